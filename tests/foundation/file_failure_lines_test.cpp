// A model, mark-up or script file that cannot be read says which file it was on
// the debug output, once, while the failure itself keeps its own text for the
// caller's box.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/io/zml_node.h"
#include "engine/persist/object_database.h"
#include "engine/script/script.h"
#include "platform/win32/debug_output.h"
#include "tests/support/memory_data_store.h"

namespace qrn {
namespace {

struct Unreadable {
    const char* what;
    const char* file;
    std::string bytes;
    std::function<void(Archive&)> load;
    const char* line;  // how the debug line begins
};

TEST(FileFailureLines, EachUnreadableFileIsNamedOnceBeforeItsFailureTravelsOn)
{
    std::vector<std::string> lines;
    win32::testing::set_debug_output_sink([&](std::string_view text) { lines.emplace_back(text); });
    const std::string unknown_class("\1\0\0\0\x78\x56\x34\x12\1\0\0\0\0\0\0\0", 16);
    const std::vector<Unreadable> cases = {
        {"model", "maps\\a\\tower.quorin", unknown_class,
         [](Archive& archive) {
             ObjectDatabase database;
             database.load_content(archive);
         },
         "ObjectDatabase: cannot load the model file maps\\a\\tower.quorin: "},
        {"mark-up", "data\\d3d\\config.xml", "<config><aspect id=\"0\"></config>",
         [](Archive& archive) { ZMLNode().load(archive); },
         "Zml: cannot read the mark-up file data\\d3d\\config.xml: "},
        {"script", "main.qsf", "init() { x := ; }", [](Archive& archive) { Script().load(archive); },
         "Script: cannot load the script file main.qsf: "},
    };
    for (const Unreadable& c : cases) {
        lines.clear();
        Archive archive = corvane_test::fixed_archive(c.file, c.bytes);
        std::string failure;
        try {
            c.load(archive);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        ASSERT_FALSE(failure.empty()) << c.what << ": no failure";
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_EQ(lines[0], c.line + failure + "\n") << c.what;
    }
    win32::testing::set_debug_output_sink({});
}

}  // namespace
}  // namespace qrn
