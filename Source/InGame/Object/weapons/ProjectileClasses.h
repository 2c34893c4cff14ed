#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Source/InGame/Core/ObjectHandle.h"
#include "Source/InGame/Core/ProjectileProducer.h"
#include "Source/InGame/Core/ProjectileShot.h"
#include "Source/InGame/Object/weapons/AmmoBox.h"
#include "engine/math/vector3.h"

namespace qrn {
class Object3D;
class ZMLNode;
}  // namespace qrn
class ProjectileManager;

// The projectile types and the small producers they are built from: each
// element of a definition file becomes one sub-producer that does one thing
// with a shot (spawn a bullet, start an effect, cast a ray ...).
namespace ProjectileClasses {

// Who fired and which shot: every hit is reported with the owner as shooter
// and hit kind = projectile type + 3.
struct ShotContext {
    ObjectHandle owner = kNoObject;
    std::uint32_t shot_number = 0;  // this producer's shots, counting this one (the first is 1)
    std::int32_t projectile_type = 0;
};

class ProjectileSubProducer;
using SubProducers = std::vector<ProjectileSubProducer*>;  // not owned: the manager owns them

// Reading state of one definition load: the manager, the file being read and
// the nesting depth of sub-producer lists and linked files.
class DefinitionReader {
public:
    static constexpr int kMaxDepth = 32;

    // Reading file, already `depth` levels down (a linked file is one level down).
    DefinitionReader(ProjectileManager& manager, std::string file, int depth = 0)
        : manager_(manager), file_(std::move(file)), depth_(depth)
    {
    }

    // Most entries one sub-producer list takes; later ones are refused.
    static constexpr std::size_t kMaxListEntries = 256;
    // Bounds of every number of a definition file that has no closer limit:
    // far beyond any speed, range or damage in world units.
    static constexpr float kMaxMagnitude = 1.0e7f;

    ProjectileManager& manager() const { return manager_; }
    const std::string& file() const { return file_; }
    // A number attribute read like read_float / read_int. A value that is not
    // finite or lies outside min .. max is refused: the fallback stays and a
    // debug line names the file, the element and the attribute.
    float number(const qrn::ZMLNode& element, const std::string& name, float fallback,
                 float min = -kMaxMagnitude, float max = kMaxMagnitude) const;
    std::int32_t whole(const qrn::ZMLNode& element, const std::string& name, std::int32_t fallback,
                       std::int32_t min, std::int32_t max) const;
    // A count read as a signed number, so "-1" is refused rather than read as
    // 4294967295; refused as number is outside min .. max.
    std::uint32_t count(const qrn::ZMLNode& element, const std::string& name, std::uint32_t fallback,
                        std::uint32_t min, std::uint32_t max) const;
    // The debug line of a refused value.
    void refuse(const qrn::ZMLNode& element, const std::string& name, const std::string& why) const;
    // Turns every child of list_element into a sub-producer (unknown ones give
    // nothing) and appends them to out in document order; children after the
    // first kMaxListEntries are refused with a debug line. Throws
    // std::runtime_error naming the file when the lists nest deeper than kMaxDepth.
    void read_list(const qrn::ZMLNode& list_element, SubProducers& out);
    // One level deeper while it lives; throws as read_list.
    class Nested {
    public:
        explicit Nested(DefinitionReader& reader);
        ~Nested() { --reader_.depth_; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;

    private:
        DefinitionReader& reader_;
    };

private:
    ProjectileManager& manager_;
    std::string file_;
    int depth_ = 0;
};

// The base of every sub-producer kind. Each holds its manager first; the
// manager owns every sub-producer made while reading its definitions.
class ProjectileSubProducer {
public:
    explicit ProjectileSubProducer(ProjectileManager* manager) : manager(manager) {}
    virtual ~ProjectileSubProducer() = default;
    ProjectileSubProducer(const ProjectileSubProducer&) = delete;
    ProjectileSubProducer& operator=(const ProjectileSubProducer&) = delete;

    // Does this kind's thing with shot; shot and context are not kept.
    virtual void produce(const ProjectileShot* shot, const ShotContext* context) = 0;
    // Reads the element's attributes and event lists; nothing by default.
    virtual void load(const qrn::ZMLNode& element, DefinitionReader& reader)
    {
        (void)element;
        (void)reader;
    }

    ProjectileManager* manager;
};

// Makes the sub-producer of a keyword for an element, or null when the
// element does not suit the kind (it then counts as unknown).
using SubProducerFactory =
    std::function<std::unique_ptr<ProjectileSubProducer>(ProjectileManager* manager, const qrn::ZMLNode& element)>;

// Files the factory of a keyword; a keyword filed again replaces the
// earlier factory. The kinds register at program start, before any load.
void register_sub_producer(const std::string& keyword, SubProducerFactory factory);
// Drops a keyword (tests that filed their own kinds).
void unregister_sub_producer(const std::string& keyword);

// The sub-producer for element by its name, adopted by the reader's manager
// and loaded from the element; null for an unknown name.
ProjectileSubProducer* make_projectile_producer(const qrn::ZMLNode& element, DefinitionReader& reader);

// Reading conventions of the kinds' attributes: an absent or unreadable value
// keeps the default (C locale, read like sscanf "%f", "%d", "%u" and "%x").
float read_float(const qrn::ZMLNode& element, const std::string& name, float fallback);
std::int32_t read_int(const qrn::ZMLNode& element, const std::string& name, std::int32_t fallback);
std::uint32_t read_unsigned(const qrn::ZMLNode& element, const std::string& name, std::uint32_t fallback);
std::uint32_t read_hex(const qrn::ZMLNode& element, const std::string& name, std::uint32_t fallback);
// A colour "%x" A8R8G8B8 value with its alpha forced to 0xFF.
std::uint32_t read_colour(const qrn::ZMLNode& element, const std::string& name, std::uint32_t fallback);
// An `object` value "folder\name" split at the last backslash (no backslash: empty folder).
void split_object_name(const std::string& value, std::string& folder, std::string& name);
// Read like atoi: leading blanks and a sign, digits up to the first other
// character; nothing readable gives 0.
std::int32_t read_atoi(const std::string& text);

// Whether a shot with this number is a tracer shot at tracer rate `rate` (never for 0).
inline bool is_tracer_shot(std::uint32_t rate, std::uint32_t shot_number)
{
    return rate != 0 && shot_number % rate == 0;
}

// What the shared hit test found: an object (of the kinds that count as
// targets, its owner's handle) or the terrain, with the point and normal.
struct HitTest {
    enum What { Nothing, Object, Terrain } what = Nothing;
    float distance = -1.0f;
    qrn::Vector3 point;
    qrn::Vector3 normal;
    qrn::Object3D* object = nullptr;
    std::int32_t object_kind = -1;
    ObjectHandle target = kNoObject;  // the hit object's owner when its kind counts, else -1
};

// Casts the ray from start along direction (unit) for length against the
// world objects and the terrain of manager's map; an object exactly as far
// as the terrain wins. target_kinds lists the object kinds that count as targets.
HitTest hit_test(ProjectileManager& manager, const qrn::Vector3& start, const qrn::Vector3& direction, float length,
                 std::initializer_list<std::int32_t> target_kinds);

// Sends the hit report: a RangedHitMessage at the game time with the
// context's owner as shooter, target, hit kind = projectile type + 3 and damage.
void report_hit(ProjectileManager& manager, const ShotContext& context, ObjectHandle target, float damage);

// One projectile type: its on_fire and on_click lists and its ammunition
// requirements. It refers to its sub-producers; the manager owns them.
class ProducerCreator {
public:
    // What a weapon holds: fires this type for one owner and counts the shots.
    class Producer final : public ProjectileProducer {
    public:
        Producer(ProducerCreator* type, ObjectHandle owner, std::int32_t type_index)
            : type_(type), owner_(owner), type_index_(type_index)
        {
        }
        std::int32_t shots_left(AmmoBox* box) override;
        std::int32_t full_box_shots(AmmoBox* box) override;
        // Counts the shot, then fires the type (on_click instead when the box is empty).
        bool fire(const ProjectileShot* shot, AmmoBox* box) override;
        std::uint32_t shots_fired() const { return shot_counter_; }
        ObjectHandle owner() const { return owner_; }

    private:
        ProducerCreator* type_;
        ObjectHandle owner_;
        std::uint32_t shot_counter_ = 0;
        std::int32_t type_index_;
    };

    explicit ProducerCreator(ProjectileManager* manager) : manager_(manager) {}

    // Reads a projectile element's children: the run of ammo elements, then an
    // on_fire list, then an on_click list; anything else ends the reading.
    void load(const qrn::ZMLNode& element, DefinitionReader& reader);
    // Adds change for an ammunition type: to its entry when there is one, else as a new entry.
    void add_requirement(std::int32_t type, std::int32_t change);
    // Runs the type for a shot; true when on_fire ran, false when the box was empty (on_click ran).
    bool fire(const ProjectileShot* shot, AmmoBox* box, const ShotContext& context);

    const SubProducers& on_fire() const { return on_fire_; }
    const SubProducers& on_click() const { return on_click_; }
    const AmmoRequirements& requirements() const { return requirements_; }

private:
    ProjectileManager* manager_;
    SubProducers on_fire_;
    SubProducers on_click_;
    AmmoRequirements requirements_;
};

}  // namespace ProjectileClasses
