#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/persist/persistent_object.h"
#include "engine/scene/sound_producer.h"
#include "engine/scene/uploadable_resource.h"

namespace qrn {

class Archive;
class ArchiveLocator;
class ObjectDatabase;

// A stored sound: hands every request to its producer (a GeneralSoundParser
// or another Sound), which it refers to but does not own. Without a producer
// data_size is 0 and the other requests do nothing.
//
// Record (after the persistent name): stored word (u32, kept, not used), then
// the producer's object id (u32, 0 = none).
class Sound final : public SoundProducer, public PersistentObject, public UploadableResource {
public:
    static constexpr std::uint32_t type_id = 0x728871AC;

    Sound();

    void open() override;
    void close() override;
    void reopen() override;
    std::uint32_t data_size() override;
    SoundFormat& format(SoundFormat& format) override;
    std::uint32_t read(void* buffer, std::uint32_t count, std::uint32_t offset) override;

    bool is_a(std::uint32_t id) const override { return id == type_id || PersistentObject::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    // The producer reference is filled when its object is known; a producer
    // whose chain of sounds leads back to this one is refused with
    // std::runtime_error (it would recurse without end). Archive faults pass through.
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;

    SoundProducer* producer() const noexcept { return producer_; }
    // Throws std::invalid_argument when producer's chain leads back to this sound.
    void set_producer(SoundProducer* producer);
    std::uint32_t stored_word() const noexcept { return stored_word_; }
    void set_stored_word(std::uint32_t word) noexcept { stored_word_ = word; }

    // True when following producers from `producer` through sounds reaches `sound`.
    static bool leads_to(const SoundProducer* producer, const Sound* sound) noexcept;

private:
    SoundProducer* producer_ = nullptr;
    std::uint32_t stored_word_ = 0;
};

// A sound file named by its file name: open asks the locator for the file and
// makes the parser registered for its extension (the name from its last '.' on,
// lower-cased; a name without '.' has none). Owns the parser and the archive.
//
// Record (after the persistent name): the file name, NUL-terminated. The
// locator is not stored: whoever loads a model gives each parser the locator
// of the model's folder (set_sound_locator); without one no file is found.
class GeneralSoundParser final : public SoundProducer, public PersistentObject {
public:
    static constexpr std::uint32_t type_id = 0x7F3E6151;
    // Makes a parser over an opened archive (not owned by the parser).
    using Factory = std::function<std::unique_ptr<SoundProducer>(Archive& archive)>;

    GeneralSoundParser() = default;
    // locator is not owned and must outlive the parser's opens.
    GeneralSoundParser(std::string file_name, const ArchiveLocator* locator);
    ~GeneralSoundParser() override;

    // Opens the file and makes its parser; a missing file or an unknown
    // extension leaves no parser. What the parser's construction throws (a
    // damaged file) passes through.
    void open() override;
    // Drops the parser; the archive stays until the next open.
    void close() override;
    // Only with a parser: close, then open.
    void reopen() override;
    std::uint32_t data_size() override;
    SoundFormat& format(SoundFormat& format) override;
    std::uint32_t read(void* buffer, std::uint32_t count, std::uint32_t offset) override;

    bool is_a(std::uint32_t id) const override { return id == type_id || PersistentObject::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;

    const std::string& file_name() const noexcept { return file_name_; }
    const ArchiveLocator* locator() const noexcept { return locator_; }
    void set_locator(const ArchiveLocator* locator) noexcept { locator_ = locator; }
    SoundProducer* parser() const noexcept { return parser_.get(); }

    // Enters the factory for extension (lower case with its dot, ".wav") when the
    // extension has none yet; the first registration stays.
    static void register_extension(const std::string& extension, Factory factory);
    // The extension a file name is looked up by: from the last '.' on,
    // lower-cased; empty when the name has no '.'.
    static std::string extension_of(const std::string& file_name);
    // The factory of an extension, or null.
    static const Factory* factory_for(const std::string& extension);

private:
    const ArchiveLocator* locator_ = nullptr;
    std::unique_ptr<SoundProducer> parser_;
    std::unique_ptr<Archive> archive_;
    std::string file_name_;
};

// Gives every GeneralSoundParser of a loaded model the locator of the model's
// folder (not owned; it must outlive their opens).
void set_sound_locator(const ObjectDatabase& database, const ArchiveLocator* locator);

}  // namespace qrn
