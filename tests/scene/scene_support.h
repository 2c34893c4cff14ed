#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/exceptions.h"
#include "engine/io/archive.h"
#include "engine/persist/class_registry.h"
#include "engine/persist/object_database.h"
#include "engine/scene/animation_data.h"
#include "engine/scene/application_clock.h"
#include "engine/scene/bezier_group.h"
#include "engine/scene/constant_controllers.h"
#include "engine/scene/euler_rotation_controller.h"
#include "engine/scene/key_controllers.h"
#include "engine/scene/look_at_controllers.h"
#include "engine/scene/object3d.h"
#include "engine/scene/renderable_object3d.h"
#include "engine/scene/scene_partition.h"
#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"
#include "engine/script/script_math.h"
#include "tests/foundation/persistent_test_classes.h"
#include "tests/render/test_controllers.h"

namespace qrn::testing {

// The smallest drawable: draws nothing.
class Drawable final : public RenderableObject3D {
public:
    void render(RenderDevice&) override {}
};

// Installs a reading as the application clock's for a test's scope.
class SetApplicationClock {
public:
    explicit SetApplicationClock(float seconds = 0.0f, float delta = 0.0f) : reading_{seconds, delta}
    {
        ApplicationClock::install(&reading_);
    }
    ~SetApplicationClock() { ApplicationClock::install(nullptr); }
    SetApplicationClock(const SetApplicationClock&) = delete;
    SetApplicationClock& operator=(const SetApplicationClock&) = delete;

    void set(float seconds, float delta = 0.0f) { reading_ = {seconds, delta}; }

private:
    ClockReading reading_;
};

// The scene classes and the fixed controllers, registered for database loads.
inline void register_scene_test_classes()
{
    ClassRegistry& registry = ClassRegistry::instance();
    registry.register_class(Object3D::type_id, &ClassRegistry::make<Object3D>);
    registry.register_class(AnimationData::type_id, &ClassRegistry::make<AnimationData>);
    registry.register_class(FixedFloat().class_id(), &ClassRegistry::make<FixedFloat>);
    registry.register_class(FixedVector().class_id(), &ClassRegistry::make<FixedVector>);
    registry.register_class(FixedRotation().class_id(), &ClassRegistry::make<FixedRotation>);
    registry.register_class(BezierGroup::type_id, &ClassRegistry::make<BezierGroup>);
    registry.register_class(ScenePartition::type_id, &ClassRegistry::make<ScenePartition>);
    registry.register_class(ConstFloatController::type_id, &ClassRegistry::make<ConstFloatController>);
    registry.register_class(LinearFloatController::type_id, &ClassRegistry::make<LinearFloatController>);
    registry.register_class(BezierFloatController::type_id, &ClassRegistry::make<BezierFloatController>);
    registry.register_class(ConstVector3Controller::type_id, &ClassRegistry::make<ConstVector3Controller>);
    registry.register_class(LinearVector3Controller::type_id, &ClassRegistry::make<LinearVector3Controller>);
    registry.register_class(BezierVector3Controller::type_id, &ClassRegistry::make<BezierVector3Controller>);
    registry.register_class(ConstRotationController::type_id, &ClassRegistry::make<ConstRotationController>);
    registry.register_class(EulerRotationController::type_id, &ClassRegistry::make<EulerRotationController>);
    registry.register_class(QuatLinearRotationController::type_id, &ClassRegistry::make<QuatLinearRotationController>);
    registry.register_class(QuatBezRotationController::type_id, &ClassRegistry::make<QuatBezRotationController>);
    registry.register_class(LookAtRotationController::type_id, &ClassRegistry::make<LookAtRotationController>);
    registry.register_class(LookAtConstrRotationController::type_id,
                            &ClassRegistry::make<LookAtConstrRotationController>);
}

// A ramp that stands at time t whatever the application clock reads.
inline TimeRamp at_time(float t) { return TimeRamp{0.0f, t, 0.0f}; }

// Loads a database file's bytes; faults pass through.
inline std::unique_ptr<ObjectDatabase> load_file(const std::string& bytes)
{
    auto database = std::make_unique<ObjectDatabase>();
    Archive archive = corvane_test::fixed_archive("scene.quorin", bytes);
    database->load_content(archive);
    return database;
}

// The database's objects written back as a file.
inline std::string save_file(const ObjectDatabase& database)
{
    std::vector<const PersistentObject*> objects;
    for (const auto& object : database.objects()) objects.push_back(object.get());
    return corvane_test::write_database(objects);
}

inline std::string f32_bytes(float value) { return std::string(reinterpret_cast<const char*>(&value), 4); }

inline std::string matrix_bytes(const Matrix& m) { return std::string(reinterpret_cast<const char*>(m.m), 64); }

// One stored channel entry: controller id, kind, class id.
inline std::string channel_entry(std::uint32_t controller_id, std::uint32_t kind, std::uint32_t class_id)
{
    using corvane_test::u32_bytes;
    return u32_bytes(controller_id) + u32_bytes(kind) + u32_bytes(class_id);
}

// A scene node record's data: name, channel count and entries as stored, then
// the node's own part.
inline std::string node_data(const std::string& name, std::uint32_t channel_count, const std::string& entries,
                             const Matrix& offset, const Matrix& orientation, const Vector3& position,
                             std::uint32_t parent_id)
{
    using corvane_test::u32_bytes;
    return name + std::string(1, '\0') + u32_bytes(channel_count) + entries + matrix_bytes(offset) +
           matrix_bytes(orientation) + f32_bytes(position.x) + f32_bytes(position.y) + f32_bytes(position.z) +
           u32_bytes(parent_id);
}

inline std::string plain_node_data(const std::string& name, std::uint32_t parent_id, const Vector3& position = {})
{
    return node_data(name, 0, "", Matrix(), Matrix(), position, parent_id);
}

// Calls a script member as a script would and describes the outcome: "Void",
// "Vector x y z", "Rotation x y z w", "Boolean true|false", or
// "ScriptError: <text>" / "runtime_error: <text>" for what it throws.
inline std::string call_member(Scriptable& object, const std::string& name, ValueList arguments)
{
    MemberList members;
    object.bind(ScopeHandle(), members);
    for (auto& [member, value] : members) {
        if (member != name) continue;
        try {
            const ValueHandle result = value->call(arguments, value);
            if (result->is_a(Void::type_id)) return "Void";
            if (result->is_a(Boolean::type_id)) return result->truth() ? "Boolean true" : "Boolean false";
            if (result->is_a(ScriptMath::VectorValue::type_id)) {
                const Vector3& v = static_cast<ScriptMath::VectorValue&>(*result).vector();
                return "Vector " + std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
            }
            if (result->is_a(ScriptMath::RotationValue::type_id)) {
                const GQuat& q = static_cast<ScriptMath::RotationValue&>(*result).rotation();
                return "Rotation " + std::to_string(q.x) + " " + std::to_string(q.y) + " " + std::to_string(q.z) + " " +
                       std::to_string(q.w);
            }
            return "other";
        } catch (const ScriptError& error) {
            return std::string("ScriptError: ") + error.what();
        } catch (const std::runtime_error& error) {
            return std::string("runtime_error: ") + error.what();
        }
    }
    return "no member " + name;
}

// The member names a scriptable lists, in order.
inline std::vector<std::string> member_names(Scriptable& object)
{
    MemberList members;
    object.bind(ScopeHandle(), members);
    std::vector<std::string> names;
    for (auto& [member, value] : members) names.push_back(member);
    return names;
}

}  // namespace qrn::testing
