#include "Source/InGame/Object/weapons/ProjectileClasses.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <locale.h>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Core/Messages.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Physics/Collision/contact_list.h"
#include "engine/io/zml_node.h"
#include "platform/win32/debug_output.h"

namespace ProjectileClasses {

namespace {

// The keyword table, in registration order.
std::vector<std::pair<std::string, SubProducerFactory>>& factories()
{
    static std::vector<std::pair<std::string, SubProducerFactory>> table;
    return table;
}

// sscanf in the C locale, so a decimal point is '.' whatever the program's locale.
template <class T>
T scan(const qrn::ZMLNode& element, const std::string& name, const char* format, T fallback)
{
    if (!element.has_attribute(name)) return fallback;
    const std::string text = element.attribute(name);
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    const locale_t previous = uselocale(c_locale);
    T value{};
    const int read = std::sscanf(text.c_str(), format, &value);
    uselocale(previous);
    return read == 1 ? value : fallback;
}

// An attribute's text as a debug line shows it: a file's megabyte is cut.
std::string shown_attribute(const qrn::ZMLNode& element, const std::string& name)
{
    const std::string text = element.has_attribute(name) ? element.attribute(name) : std::string();
    return text.size() <= 40 ? text : text.substr(0, 40) + "...";
}

}  // namespace

void register_sub_producer(const std::string& keyword, SubProducerFactory factory)
{
    auto& table = factories();
    for (auto& entry : table) {
        if (entry.first == keyword) {
            entry.second = std::move(factory);
            return;
        }
    }
    table.emplace_back(keyword, std::move(factory));
}

void unregister_sub_producer(const std::string& keyword)
{
    std::erase_if(factories(), [&](const auto& entry) { return entry.first == keyword; });
}

ProjectileSubProducer* make_projectile_producer(const qrn::ZMLNode& element, DefinitionReader& reader)
{
    const std::string name = element.name();
    for (const auto& [keyword, factory] : factories()) {
        if (keyword != name) continue;
        std::unique_ptr<ProjectileSubProducer> made = factory(&reader.manager(), element);
        if (!made) return nullptr;
        ProjectileSubProducer* kept = reader.manager().adopt(std::move(made));
        kept->load(element, reader);
        return kept;
    }
    return nullptr;
}

DefinitionReader::Nested::Nested(DefinitionReader& reader) : reader_(reader)
{
    if (reader_.depth_ >= kMaxDepth)
        throw std::runtime_error(reader_.file_ + ": projectile definitions nest deeper than 32 levels");
    ++reader_.depth_;
}

void DefinitionReader::read_list(const qrn::ZMLNode& list_element, SubProducers& out)
{
    Nested deeper(*this);
    std::size_t entries = 0;
    for (auto child = list_element.children_begin(); child != list_element.children_end(); ++child) {
        if (++entries > kMaxListEntries) {
            refuse(list_element, "", "more than " + std::to_string(kMaxListEntries) + " entries; the rest are skipped");
            return;
        }
        if (ProjectileSubProducer* made = make_projectile_producer(**child, *this)) out.push_back(made);
    }
}

void DefinitionReader::refuse(const qrn::ZMLNode& element, const std::string& name, const std::string& why) const
{
    win32::OutputDebugStringA("Projectile definitions " + file_ + ": <" + element.name() + ">" +
                              (name.empty() ? std::string() : " " + name) + " refused, " + why + "\n");
}

float DefinitionReader::number(const qrn::ZMLNode& element, const std::string& name, float fallback, float min,
                               float max) const
{
    const float value = read_float(element, name, fallback);
    if (std::isfinite(value) && value >= min && value <= max) return value;
    refuse(element, name, "\"" + shown_attribute(element, name) + "\" is not a number from " + std::to_string(min) + " to " +
                              std::to_string(max) + "; it stays " + std::to_string(fallback));
    return fallback;
}

std::int32_t DefinitionReader::whole(const qrn::ZMLNode& element, const std::string& name, std::int32_t fallback,
                                     std::int32_t min, std::int32_t max) const
{
    const long long value = scan<long long>(element, name, "%lld", fallback);
    if (value >= min && value <= max) return static_cast<std::int32_t>(value);
    refuse(element, name, "\"" + shown_attribute(element, name) + "\" is not a whole number from " + std::to_string(min) +
                              " to " + std::to_string(max) + "; it stays " + std::to_string(fallback));
    return fallback;
}

std::uint32_t DefinitionReader::count(const qrn::ZMLNode& element, const std::string& name, std::uint32_t fallback,
                                      std::uint32_t min, std::uint32_t max) const
{
    const long long value = scan<long long>(element, name, "%lld", fallback);
    if (value >= min && value <= max) return static_cast<std::uint32_t>(value);
    refuse(element, name, "\"" + shown_attribute(element, name) + "\" is not a count from " + std::to_string(min) + " to " +
                              std::to_string(max) + "; it stays " + std::to_string(fallback));
    return fallback;
}

float read_float(const qrn::ZMLNode& element, const std::string& name, float fallback)
{
    return scan(element, name, "%f", fallback);
}

std::int32_t read_int(const qrn::ZMLNode& element, const std::string& name, std::int32_t fallback)
{
    return scan(element, name, "%d", fallback);
}

std::uint32_t read_unsigned(const qrn::ZMLNode& element, const std::string& name, std::uint32_t fallback)
{
    return scan(element, name, "%u", fallback);
}

std::uint32_t read_hex(const qrn::ZMLNode& element, const std::string& name, std::uint32_t fallback)
{
    return scan(element, name, "%x", fallback);
}

std::uint32_t read_colour(const qrn::ZMLNode& element, const std::string& name, std::uint32_t fallback)
{
    return read_hex(element, name, fallback) | 0xFF000000u;
}

void split_object_name(const std::string& value, std::string& folder, std::string& name)
{
    const std::size_t slash = value.rfind('\\');
    if (slash == std::string::npos) {
        folder.clear();
        name = value;
        return;
    }
    folder = value.substr(0, slash);
    name = value.substr(slash + 1);
}

std::int32_t read_atoi(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 0x80000000LL) value = 0x80000000LL;  // saturate instead of overflowing
    }
    value = negative ? -value : value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

HitTest hit_test(ProjectileManager& manager, const qrn::Vector3& start, const qrn::Vector3& direction, float length,
                 std::initializer_list<std::int32_t> target_kinds)
{
    HitTest result;
    GameWorld* world = manager.world();
    if (world == nullptr) return result;
    PlayFieldDescription& field = world->playfield();
    ObjectManager* objects = field.object_manager();
    Landscape* terrain = field.landscape();

    float object_distance = -1.0f;
    qrn::Object3D* object = nullptr;
    RayHit object_hit{};
    if (objects != nullptr) {
        const float fraction = objects->ray_cast(&object, &object_hit, start, direction, length);
        if (fraction >= 0.0f) object_distance = fraction * length;
    }
    float terrain_distance = -1.0f;
    ContactRecord terrain_hit{};
    if (terrain != nullptr) {
        const float fraction = terrain->ray_cast(start, direction, length, terrain_hit);
        if (fraction >= 0.0f) terrain_distance = fraction * length;
    }

    if (object_distance >= 0.0f && (terrain_distance < 0.0f || terrain_distance >= object_distance)) {
        result.what = HitTest::Object;
        result.distance = object_distance;
        result.point = object_hit.point;
        result.normal = object_hit.normal;
        result.object = object;
        result.object_kind = objects->object_kind(object);
        if (std::find(target_kinds.begin(), target_kinds.end(), result.object_kind) != target_kinds.end())
            result.target = objects->object_owner(object);
    } else if (terrain_distance >= 0.0f) {
        result.what = HitTest::Terrain;
        result.distance = terrain_distance;
        result.point = terrain_hit.point;
        result.normal = terrain_hit.normal;
    }
    return result;
}

void report_hit(ProjectileManager& manager, const ShotContext& context, ObjectHandle target, float damage)
{
    MessageRouter* router = MessageRouter::instance();
    if (router == nullptr) return;
    const float time = manager.world() != nullptr ? manager.world()->game_time() : 0.0f;
    router->send(RangedHitMessage(time, context.owner, target, context.projectile_type + 3, damage));
}

// ---- projectile types ----

void ProducerCreator::load(const qrn::ZMLNode& element, DefinitionReader& reader)
{
    auto child = element.children_begin();
    const auto end = element.children_end();
    for (; child != end && (*child)->name() == "ammo" && (*child)->has_attribute("type"); ++child) {
        const int type = manager_->ammo_type_index((*child)->attribute("type"));
        if (type >= 0) add_requirement(type, -read_atoi((*child)->attribute("required")));
    }
    if (child != end && (*child)->name() == "on_fire") {
        reader.read_list(**child, on_fire_);
        ++child;
    }
    if (child != end && (*child)->name() == "on_click") reader.read_list(**child, on_click_);
}

void ProducerCreator::add_requirement(std::int32_t type, std::int32_t change)
{
    for (AmmoRequirement& entry : requirements_) {
        if (entry.type == type) {
            entry.change += change;
            return;
        }
    }
    requirements_.push_back({type, change});
}

bool ProducerCreator::fire(const ProjectileShot* shot, AmmoBox* box, const ShotContext& context)
{
    if (box != nullptr) {
        if (box->shots_available(requirements_) == 0) {
            for (ProjectileSubProducer* producer : on_click_) producer->produce(shot, &context);
            return false;
        }
        box->apply_requirement(requirements_);
    }
    for (ProjectileSubProducer* producer : on_fire_) producer->produce(shot, &context);
    return true;
}

std::int32_t ProducerCreator::Producer::shots_left(AmmoBox* box)
{
    return box != nullptr ? box->shots_available(type_->requirements()) : -1;
}

std::int32_t ProducerCreator::Producer::full_box_shots(AmmoBox* box)
{
    return box != nullptr ? box->shots_when_full(type_->requirements()) : -1;
}

bool ProducerCreator::Producer::fire(const ProjectileShot* shot, AmmoBox* box)
{
    ++shot_counter_;
    return type_->fire(shot, box, ShotContext{owner_, shot_counter_, type_index_});
}

}  // namespace ProjectileClasses
