#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "engine/io/archive.h"
#include "engine/io/zml_node.h"
#include "engine/persist/object_database.h"
#include "tests/foundation/persistent_test_classes.h"

// Broken and hostile files must load or fail with an exception, never crash or run
// away: each valid sample is mutated a few thousand times, deterministically, and the
// sanitizer build checks every run for memory faults.
namespace qrn {
namespace {

using namespace corvane_test;

constexpr int kMutationsPerSample = 2000;

// Small random edits of the kinds a damaged or hand-made file shows.
class Mutator {
public:
    explicit Mutator(std::uint32_t seed) : random_(seed) {}

    std::string mutate(std::string bytes)
    {
        const int edits = 1 + below(4);
        for (int i = 0; i < edits; ++i) edit(bytes);
        return bytes;
    }

private:
    static constexpr char kInteresting[] = {'<',  '>',  '/', '"',  '\'', '=', '!',    '-',    '?',   '\0',
                                            '\n', '\r', ' ', '\t', 'a',  '_', '\x7F', '\x80', '\xFF'};

    int below(std::size_t limit) { return limit == 0 ? 0 : static_cast<int>(random_() % limit); }

    void edit(std::string& bytes)
    {
        const std::size_t at = static_cast<std::size_t>(below(bytes.size() + 1));
        switch (below(7)) {
            case 0:  // flip bits
                if (at < bytes.size()) bytes[at] = static_cast<char>(bytes[at] ^ (1 << below(8)));
                break;
            case 1:
                bytes.insert(at, 1, kInteresting[below(sizeof kInteresting)]);
                break;
            case 2:
                if (at < bytes.size()) bytes[at] = kInteresting[below(sizeof kInteresting)];
                break;
            case 3:
                bytes.erase(at, static_cast<std::size_t>(1 + below(8)));
                break;
            case 4:
                bytes.resize(at);
                break;
            case 5: {  // repeat a slice somewhere else
                const std::size_t from = static_cast<std::size_t>(below(bytes.size() + 1));
                const std::string slice = bytes.substr(from, static_cast<std::size_t>(below(32)));
                bytes.insert(at, slice);
                break;
            }
            default:  // a 32-bit field set to an extreme
                if (at + 4 <= bytes.size()) {
                    const std::uint32_t extremes[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFF0};
                    const std::uint32_t value = extremes[below(std::size(extremes))];
                    bytes.replace(at, 4, u32_bytes(value));
                }
                break;
        }
    }

    std::mt19937 random_;
};

// Names, attributes and children of two trees (text is not kept by a save and load).
bool same_structure(const ZMLNode& a, const ZMLNode& b)
{
    if (a.name() != b.name() || a.attributes() != b.attributes() || a.child_count() != b.child_count()) return false;
    for (auto x = a.children_begin(), y = b.children_begin(); x != a.children_end(); ++x, ++y)
        if (!same_structure(**x, **y)) return false;
    return true;
}

const char* const kZmlSamples[] = {
    "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<!DOCTYPE ScriptDataBase>\r\n"
    "<ScriptDataBase name=\"Settings\">\r\n"
    "\t<block name=\"graphics\">\r\n"
    "\t\t<float name=\"gamma\" value=\"0.5\"/>\r\n"
    "\t\t<integer name='shadow' value=1/>\r\n"
    "\t\t<!-- a comment between children -->\r\n"
    "\t\t<string name=\"player\" value='Dan \"The Man\"'/>\r\n"
    "\t</block>\r\n"
    "</ScriptDataBase>\r\n",
    "<bindings>\n\t<action name=\"Primary Fire\" key=\"29\" device=\"keyboard\" flag/>\n"
    "\t<text>mixed <b/> content<!-- c --> here</text>\n</bindings>\n",
};

TEST(MutatedInput, ZmlTextLoadsOrThrowsAndWhatLoadsWritesBackTheSameTree)
{
    const KeyTable& keys = game_key_table();
    Mutator mutator(20240611);
    int loaded = 0;
    for (const char* sample : kZmlSamples) {
        for (int i = 0; i < kMutationsPerSample; ++i) {
            const std::string text = mutator.mutate(sample);
            ZMLNode from_string;
            try {
                from_string.load_from_string(text);
            } catch (const std::runtime_error&) {
            }

            std::string enciphered = text;
            for (std::size_t b = 0; b < enciphered.size(); ++b) enciphered[b] ^= static_cast<char>(keys[b % 32] & 0xFF);
            Archive plain_archive = fixed_archive("mutated.xml", text);
            Archive enciphered_archive = fixed_archive("mutated.xml.enc", enciphered);
            ZMLNode plain;
            ZMLNode from_enciphered;
            bool plain_loaded = true;
            try {
                plain.load(plain_archive);
            } catch (const std::runtime_error&) {
                plain_loaded = false;
            }
            // The enciphered reader also drops a CR before a NUL; otherwise both read alike.
            const bool comparable = text.find(std::string("\r\0", 2)) == std::string::npos;
            try {
                from_enciphered.load_encrypted(enciphered_archive, keys);
                EXPECT_TRUE(!comparable || (plain_loaded && same_structure(plain, from_enciphered))) << text;
            } catch (const std::runtime_error&) {
                EXPECT_TRUE(!comparable || !plain_loaded) << text;
            }
            if (!plain_loaded) continue;

            ++loaded;
            auto saved = std::make_shared<std::string>();
            Archive out = growable_archive("out", saved);
            try {
                plain.save(out);
            } catch (const std::runtime_error&) {
                EXPECT_TRUE(saved->empty()) << text;  // refused before writing
                continue;
            }
            ZMLNode reread;
            reread.load_from_string(*saved);
            EXPECT_TRUE(same_structure(plain, reread)) << text << "\n--- written as ---\n" << *saved;
        }
    }
    EXPECT_GT(loaded, 500);  // enough mutated files load to test the writer on them
}

TEST(MutatedInput, ModelFilesLoadOrThrow)
{
    register_test_classes();
    Node a, b, c;
    a.set_name("a");
    a.next = &c;
    b.set_name("bee");
    b.next = &a;
    c.set_name("c");
    c.next = &c;
    Plain plain;
    plain.set_name("plain");
    const std::string samples[] = {write_database({&a, &b, &c}), write_database({&plain, &c, &a})};

    Mutator mutator(77);
    int loaded = 0;
    for (const std::string& sample : samples) {
        for (int i = 0; i < kMutationsPerSample; ++i) {
            Archive archive = fixed_archive("mutated.quorin", mutator.mutate(sample));
            ObjectDatabase database;
            try {
                database.load_content(archive);
                ++loaded;
            } catch (const std::exception&) {
            }
        }
    }
    EXPECT_GT(loaded, 100);  // and enough model files get past the framing checks
}

}  // namespace
}  // namespace qrn
