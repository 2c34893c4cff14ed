#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/persist/class_registry.h"
#include "engine/persist/object_database.h"
#include "engine/scene/sound.h"
#include "engine/scene/wav_sound_parser.h"
#include "tests/scene/scene_support.h"
#include "tests/scene/sound_test_support.h"

namespace qrn::testing {
namespace {

using corvane_test::record;
using corvane_test::u32_bytes;

struct WavCase {
    const char* name;
    std::string file;
    SoundFormat format;
    std::string data;
};

void PrintTo(const WavCase& c, std::ostream* out) { *out << c.name; }

const std::string kSamples = ramp_bytes(400);

class WavParse : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavParse, FindsFormatAndDataChunks)
{
    const WavCase& c = GetParam();
    Archive archive = corvane_test::fixed_archive("x.wav", c.file);
    WavSoundParser parser(archive);
    SoundFormat format;
    parser.format(format);
    EXPECT_EQ(format.format_tag, c.format.format_tag);
    EXPECT_EQ(format.channels, c.format.channels);
    EXPECT_EQ(format.samples_per_second, c.format.samples_per_second);
    EXPECT_EQ(format.average_bytes_per_second, c.format.average_bytes_per_second);
    EXPECT_EQ(format.block_alignment, c.format.block_alignment);
    EXPECT_EQ(format.bits_per_sample, c.format.bits_per_sample);
    ASSERT_EQ(parser.data_size(), c.data.size());
    std::string read(c.data.size(), '\0');
    EXPECT_EQ(parser.read(read.data(), parser.data_size(), 0), c.data.size());
    EXPECT_EQ(read, c.data);
}

INSTANTIATE_TEST_SUITE_P(
    Files, WavParse,
    ::testing::Values(
        WavCase{"stereo16", riff_wave(chunk("fmt ", fmt_body(2, 44100, 16)) + chunk("data", kSamples)),
                {1, 2, 44100, 176400, 4, 16}, kSamples},
        WavCase{"list_before_fmt_and_fact_before_data",
                riff_wave(chunk("LIST", "INFOsoftware") + chunk("fmt ", fmt_body(2, 44100, 16)) +
                          chunk("fact", u32_bytes(100)) + chunk("data", kSamples)),
                {1, 2, 44100, 176400, 4, 16}, kSamples},
        WavCase{"fmt_of_18_bytes_uses_its_first_16",
                riff_wave(chunk("fmt ", fmt_body(1, 22050, 8) + u16_bytes(0)) + chunk("data", "abc")),
                {1, 1, 22050, 22050, 1, 8}, "abc"},
        WavCase{"data_before_fmt", riff_wave(chunk("data", "abcd") + chunk("fmt ", fmt_body(1, 8000, 16))),
                {1, 1, 8000, 16000, 2, 16}, "abcd"},
        WavCase{"leading_other_riff_form_skipped",
                "RIFF" + u32_bytes(4) + "AVI " + "xxxx" +
                    riff_wave(chunk("fmt ", fmt_body(1, 8000, 8)) + chunk("data", "zz")),
                {1, 1, 8000, 8000, 1, 8}, "zz"},
        WavCase{"no_riff_wave", "RIFF" + u32_bytes(4) + "AVI " + "abcd", {}, ""},
        WavCase{"no_data_chunk", riff_wave(chunk("fmt ", fmt_body(1, 8000, 8))), {1, 1, 8000, 8000, 1, 8}, ""},
        WavCase{"empty_file", "", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WavParseErrors, ChunkSizeLeadingPastTheEndThrowsRangeError)
{
    const std::string cases[] = {
        riff_wave("LIST" + u32_bytes(5000) + "abcd" + chunk("fmt ", fmt_body(1, 8000, 8))),
        riff_wave("LIST" + u32_bytes(0xFFFFFFF0u) + "abcd" + chunk("fmt ", fmt_body(1, 8000, 8))),
        "JUNK" + u32_bytes(0xFFFFFFFFu) + "abcd",
        riff_wave("fmt " + u32_bytes(16) + "abc"),
    };
    for (const std::string& file : cases) {
        Archive archive = corvane_test::fixed_archive("x.wav", file);
        EXPECT_THROW(WavSoundParser parser(archive), std::range_error);
    }
}

struct ReadCase {
    const char* name;
    std::uint32_t offset;
    std::uint32_t count;
    std::string expected;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class WavRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(WavRead, CopiesWithinTheDataAndWrapsToItsStart)
{
    const ReadCase& c = GetParam();
    // Data, then a trailing chunk the reads must never touch.
    Archive archive = corvane_test::fixed_archive(
        "x.wav", riff_wave(chunk("fmt ", fmt_body(1, 8000, 8)) + chunk("data", kSamples) + chunk("LIST", "tail")));
    WavSoundParser parser(archive);
    std::string buffer(c.count + 8, '#');
    const std::uint32_t copied = parser.read(buffer.data(), c.count, c.offset);
    EXPECT_EQ(copied, c.expected.size());
    EXPECT_EQ(buffer.substr(0, copied), c.expected);
    EXPECT_EQ(buffer.substr(copied), std::string(buffer.size() - copied, '#')) << "wrote past what it copied";
}

INSTANTIATE_TEST_SUITE_P(
    Reads, WavRead,
    ::testing::Values(ReadCase{"whole", 0, 400, kSamples},
                      ReadCase{"last_10_then_first_20", 390, 30, kSamples.substr(390) + kSamples.substr(0, 20)},
                      ReadCase{"middle", 100, 50, kSamples.substr(100, 50)},
                      ReadCase{"wraps_more_than_once", 300, 1000,
                               kSamples.substr(300) + kSamples + kSamples + kSamples.substr(0, 100)},
                      ReadCase{"offset_at_data_size_reads_nothing", 400, 30, ""},
                      ReadCase{"offset_past_data_size_reads_nothing", 1000, 30, ""},
                      ReadCase{"count_zero", 5, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WavRead, DataChunkClaimingMoreThanTheFileHoldsReadsOnlyWhatIsThere)
{
    const std::string file = riff_wave(chunk("fmt ", fmt_body(1, 8000, 8))) + "data" + u32_bytes(1000) + "abcdef";
    Archive archive = corvane_test::fixed_archive("x.wav", file);
    WavSoundParser parser(archive);
    EXPECT_EQ(parser.data_size(), 1000u);
    std::string buffer(14, '#');
    EXPECT_EQ(parser.read(buffer.data(), 14, 2), 14u);
    EXPECT_EQ(buffer, "cdefabcdefabcd");
    EXPECT_EQ(parser.read(buffer.data(), 4, 6), 0u);
}

class SoundParserRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        register_wav_parser();
        const std::string wav = riff_wave(chunk("fmt ", fmt_body(1, 8000, 8)) + chunk("data", "abc"));
        for (const char* name : {"x.wav", "X.WAV", "x.wav.bak", "xwav", "a.b\\c"}) locator.files[name] = wav;
    }
    MemoryLocator locator;
};

TEST_F(SoundParserRegistry, ExtensionDecidesTheParserWhateverItsCase)
{
    const struct {
        const char* name;
        bool parsed;
    } cases[] = {{"x.wav", true}, {"X.WAV", true}, {"x.wav.bak", false}, {"xwav", false}, {"a.b\\c", false},
                 {"missing.wav", false}};
    for (const auto& c : cases) {
        GeneralSoundParser parser(c.name, &locator);
        parser.open();
        EXPECT_EQ(parser.parser() != nullptr, c.parsed) << c.name;
        EXPECT_EQ(parser.data_size(), c.parsed ? 3u : 0u) << c.name;
    }
}

TEST_F(SoundParserRegistry, SecondRegistrationOfAnExtensionKeepsTheFirst)
{
    bool second_used = false;
    GeneralSoundParser::register_extension(".wav", [&](Archive&) -> std::unique_ptr<SoundProducer> {
        second_used = true;
        return nullptr;
    });
    GeneralSoundParser parser("x.wav", &locator);
    parser.open();
    EXPECT_FALSE(second_used);
    EXPECT_NE(dynamic_cast<WavSoundParser*>(parser.parser()), nullptr);
}

TEST_F(SoundParserRegistry, WithoutLocatorNothingIsFoundAndCloseDropsTheParser)
{
    GeneralSoundParser lost("x.wav", nullptr);
    lost.open();
    EXPECT_EQ(lost.data_size(), 0u);
    char byte = '#';
    EXPECT_EQ(lost.read(&byte, 1, 0), 0u);

    GeneralSoundParser found("x.wav", &locator);
    found.open();
    found.reopen();
    EXPECT_EQ(found.data_size(), 3u);
    found.close();
    EXPECT_EQ(found.data_size(), 0u);
}

class SoundDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        register_wav_parser();
        ClassRegistry& registry = ClassRegistry::instance();
        registry.register_class(Sound::type_id, &ClassRegistry::make<Sound>);
        registry.register_class(GeneralSoundParser::type_id, &ClassRegistry::make<GeneralSoundParser>);
        locator.files["engine.wav"] = riff_wave(chunk("fmt ", fmt_body(2, 44100, 16)) + chunk("data", kSamples));
    }
    static std::string sound_data(const std::string& name, std::uint32_t word, std::uint32_t producer)
    {
        return name + std::string(1, '\0') + u32_bytes(word) + u32_bytes(producer);
    }
    MemoryLocator locator;
};

TEST_F(SoundDatabase, SoundReadsThroughItsParserWithTheModelsLocator)
{
    const std::string file = u32_bytes(2) + record(Sound::type_id, 1, sound_data("hum", 7, 2)) +
                             record(GeneralSoundParser::type_id, 2, std::string("p\0engine.wav\0", 13));
    auto database = load_file(file);
    set_sound_locator(*database, &locator);
    auto* sound = dynamic_cast<Sound*>(database->objects()[0].get());
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->stored_word(), 7u);
    sound->open();
    EXPECT_EQ(sound->data_size(), kSamples.size());
    SoundFormat format;
    EXPECT_EQ(sound->format(format).channels, 2u);
    std::string bytes(4, '\0');
    EXPECT_EQ(sound->read(bytes.data(), 4, 398), 4u);
    EXPECT_EQ(bytes, kSamples.substr(398) + kSamples.substr(0, 2));
    // Saving numbers the producer first (its first mention).
    EXPECT_EQ(save_file(*database), u32_bytes(2) + record(Sound::type_id, 2, sound_data("hum", 7, 1)) +
                                        record(GeneralSoundParser::type_id, 1, std::string("p\0engine.wav\0", 13)));
}

TEST_F(SoundDatabase, SoundWithoutProducerStoresIdZeroAndLoadsBackWithout)
{
    Sound sound;
    sound.set_name("quiet");
    const std::string file = corvane_test::write_database({&sound});
    EXPECT_EQ(file, u32_bytes(1) + record(Sound::type_id, 1, sound_data("quiet", 0, 0)));
    auto database = load_file(file);
    auto* loaded = dynamic_cast<Sound*>(database->objects()[0].get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->producer(), nullptr);
    EXPECT_EQ(loaded->data_size(), 0u);
    EXPECT_EQ(loaded->cache_flags(), 0xFFFFFFFFu);
}

TEST_F(SoundDatabase, ProducerChainLeadingBackToTheSoundIsRefused)
{
    const std::string cases[] = {
        u32_bytes(1) + record(Sound::type_id, 1, sound_data("self", 0, 1)),
        u32_bytes(2) + record(Sound::type_id, 1, sound_data("a", 0, 2)) + record(Sound::type_id, 2, sound_data("b", 0, 1)),
        u32_bytes(3) + record(Sound::type_id, 1, sound_data("a", 0, 2)) + record(Sound::type_id, 2, sound_data("b", 0, 3)) +
            record(Sound::type_id, 3, sound_data("c", 0, 1)),
    };
    for (const std::string& file : cases) EXPECT_THROW(load_file(file), std::runtime_error);

    Sound a, b;
    b.set_producer(&a);
    EXPECT_THROW(a.set_producer(&b), std::invalid_argument);
    EXPECT_EQ(a.producer(), nullptr);
}

}  // namespace
}  // namespace qrn::testing
