#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/io/archive_locator.h"
#include "engine/scene/sound.h"
#include "engine/scene/wav_sound_parser.h"
#include "tests/foundation/persistent_test_classes.h"
#include "tests/support/memory_data_store.h"

namespace qrn::testing {

// A locator over files held in memory, by exact name.
class MemoryLocator final : public ArchiveLocator {
public:
    std::map<std::string, std::string> files;

    bool exists(const std::string& name) const override { return files.count(name) != 0; }
    std::unique_ptr<Archive> open(const std::string& name) const override
    {
        const auto found = files.find(name);
        if (found == files.end()) return nullptr;
        return std::make_unique<Archive>(corvane_test::fixed_archive(name, found->second));
    }
    void set_folder(const std::string&) override {}
};

inline std::string u16_bytes(std::uint16_t value) { return std::string(reinterpret_cast<const char*>(&value), 2); }

inline std::string chunk(const std::string& id, const std::string& body)
{
    return id + corvane_test::u32_bytes(static_cast<std::uint32_t>(body.size())) + body;
}

// The 16 bytes of a "fmt " chunk body.
inline std::string fmt_body(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits)
{
    using corvane_test::u32_bytes;
    const auto align = static_cast<std::uint16_t>(channels * bits / 8);
    return u16_bytes(1) + u16_bytes(channels) + u32_bytes(rate) + u32_bytes(rate * align) + u16_bytes(align) +
           u16_bytes(bits);
}

// A RIFF WAVE file of the chunks given.
inline std::string riff_wave(const std::string& chunks)
{
    return "RIFF" + corvane_test::u32_bytes(static_cast<std::uint32_t>(chunks.size() + 4)) + "WAVE" + chunks;
}

// Sample bytes 0, 1, 2, ... (mod 251) of the given length.
inline std::string ramp_bytes(std::size_t length)
{
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

inline void register_wav_parser()
{
    GeneralSoundParser::register_extension(".wav", [](Archive& archive) -> std::unique_ptr<SoundProducer> {
        return std::make_unique<WavSoundParser>(archive);
    });
}

}  // namespace qrn::testing
