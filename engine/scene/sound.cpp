#include "engine/scene/sound.h"

#include <map>
#include <stdexcept>

#include "engine/io/archive.h"
#include "engine/io/archive_locator.h"
#include "engine/io/archive_values.h"
#include "engine/persist/object_database.h"
#include "engine/persist/reference_map.h"

namespace qrn {

namespace {

// Fills a sound's producer once the referenced object is known, refusing one
// that would make the sound its own producer.
class ProducerPatcher final : public ReferencePatcher {
public:
    explicit ProducerPatcher(Sound& sound) : sound_(sound) {}
    bool patch(PersistentObject* object) override
    {
        auto* producer = dynamic_cast<SoundProducer*>(object);
        if (producer && Sound::leads_to(producer, &sound_))
            throw std::runtime_error("Sound '" + sound_.name() + "': its producers lead back to itself");
        sound_.set_producer(producer);
        return producer != nullptr;
    }

private:
    Sound& sound_;
};

std::map<std::string, GeneralSoundParser::Factory>& parser_registry()
{
    static std::map<std::string, GeneralSoundParser::Factory> registry;
    return registry;
}

}  // namespace

// The flags word starts with every bit set.
Sound::Sound() : CachedObject(0xFFFFFFFFu) {}

bool Sound::leads_to(const SoundProducer* producer, const Sound* sound) noexcept
{
    // Chains are loop-free (set_producer refuses loops), so the walk ends.
    while (producer) {
        if (producer == sound) return true;
        const auto* next = dynamic_cast<const Sound*>(producer);
        producer = next ? next->producer_ : nullptr;
    }
    return false;
}

void Sound::set_producer(SoundProducer* producer)
{
    if (leads_to(producer, this)) throw std::invalid_argument("Sound '" + name() + "': its producers lead back to itself");
    producer_ = producer;
}

void Sound::open()
{
    if (producer_) producer_->open();
}

void Sound::close()
{
    if (producer_) producer_->close();
}

void Sound::reopen()
{
    if (producer_) producer_->reopen();
}

std::uint32_t Sound::data_size() { return producer_ ? producer_->data_size() : 0; }

SoundFormat& Sound::format(SoundFormat& format) { return producer_ ? producer_->format(format) : format; }

std::uint32_t Sound::read(void* buffer, std::uint32_t count, std::uint32_t offset)
{
    return producer_ ? producer_->read(buffer, count, offset) : 0;
}

void Sound::load(Archive& archive, ReferenceMap& references)
{
    PersistentObject::load(archive, references);
    stored_word_ = read_value<std::uint32_t>(archive);
    const auto id = read_value<std::uint32_t>(archive);
    producer_ = nullptr;
    if (id != 0) references.add_patch(id, std::make_unique<ProducerPatcher>(*this));
}

void Sound::save(Archive& archive, ReferenceMap& references) const
{
    PersistentObject::save(archive, references);
    write_value(archive, stored_word_);
    write_value(archive, references.reference_id(dynamic_cast<const PersistentObject*>(producer_)));
}

GeneralSoundParser::GeneralSoundParser(std::string file_name, const ArchiveLocator* locator)
    : locator_(locator), file_name_(std::move(file_name))
{
}

GeneralSoundParser::~GeneralSoundParser()
{
    // The parser reads the archive: it goes first.
    parser_.reset();
}

void GeneralSoundParser::open()
{
    std::unique_ptr<Archive> archive = locator_ ? locator_->open(file_name_) : nullptr;
    parser_.reset();
    archive_ = std::move(archive);
    if (!archive_) return;
    const Factory* factory = factory_for(extension_of(file_name_));
    if (factory) parser_ = (*factory)(*archive_);
}

void GeneralSoundParser::close() { parser_.reset(); }

void GeneralSoundParser::reopen()
{
    if (!parser_) return;
    close();
    open();
}

std::uint32_t GeneralSoundParser::data_size() { return parser_ ? parser_->data_size() : 0; }

SoundFormat& GeneralSoundParser::format(SoundFormat& format) { return parser_ ? parser_->format(format) : format; }

std::uint32_t GeneralSoundParser::read(void* buffer, std::uint32_t count, std::uint32_t offset)
{
    return parser_ ? parser_->read(buffer, count, offset) : 0;
}

void GeneralSoundParser::load(Archive& archive, ReferenceMap& references)
{
    PersistentObject::load(archive, references);
    archive.read_string(file_name_);
}

void GeneralSoundParser::save(Archive& archive, ReferenceMap& references) const
{
    PersistentObject::save(archive, references);
    archive.checked_write(file_name_.c_str(), static_cast<std::uint32_t>(file_name_.size() + 1));
}

void GeneralSoundParser::register_extension(const std::string& extension, Factory factory)
{
    parser_registry().try_emplace(extension, std::move(factory));
}

std::string GeneralSoundParser::extension_of(const std::string& file_name)
{
    const auto dot = file_name.rfind('.');
    if (dot == std::string::npos) return {};
    std::string extension = file_name.substr(dot);
    // ASCII only: the result must not depend on the locale.
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

const GeneralSoundParser::Factory* GeneralSoundParser::factory_for(const std::string& extension)
{
    if (extension.empty()) return nullptr;
    const auto& registry = parser_registry();
    const auto found = registry.find(extension);
    return found == registry.end() ? nullptr : &found->second;
}

void set_sound_locator(const ObjectDatabase& database, const ArchiveLocator* locator)
{
    for (const auto& object : database.objects())
        if (auto* parser = dynamic_cast<GeneralSoundParser*>(object.get())) parser->set_locator(locator);
}

}  // namespace qrn
