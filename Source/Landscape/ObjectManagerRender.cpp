// The object manager's drawing: the animated map objects, the sorted world
// objects far to near, each lit by rewriting the two shared lights from the
// terrain under it and laying its shadow decal on the terrain mesh, then the
// static instances near the view front to back; and the per-frame animation
// update of everything the manager holds.
#include <algorithm>
#include <array>
#include <cmath>

#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ModelLocation.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Landscape/ObjectManagerState.h"
#include "Source/Shell/context.h"
#include "engine/scene/camera.h"
#include "engine/scene/rendering_environment.h"

namespace {

constexpr int kViewLeaves = 5000;

qrn::RenderDevice& context_device()
{
    const Context* context = Context::instance();
    if (context == nullptr || context->render_device == nullptr)
        throw std::logic_error("ObjectManager::render needs the context's render device");
    return *context->render_device;
}

// Puts the two lights' colours and the environment's ambient colour back when
// the pass ends, also when a draw throws.
class LightRestore {
public:
    LightRestore(qrn::Light& sun, qrn::Light& shadow, qrn::RenderingEnvironment& environment)
        : sun_(sun), shadow_(shadow), sun_colour_(sun.colour), shadow_colour_(shadow.colour),
          environment_(environment), ambient_(environment.ambient)
    {
    }
    ~LightRestore()
    {
        restore_lights();
        environment_.ambient = ambient_;
    }
    LightRestore(const LightRestore&) = delete;
    LightRestore& operator=(const LightRestore&) = delete;

    void restore_lights()
    {
        sun_.colour = sun_colour_;
        shadow_.colour = shadow_colour_;
        sun_.set_cache_flags(qrn::Light::kChanged);
        shadow_.set_cache_flags(qrn::Light::kChanged);
    }
    const std::array<float, 4>& sun_colour() const { return sun_colour_; }
    const std::array<float, 4>& shadow_colour() const { return shadow_colour_; }

private:
    qrn::Light& sun_;
    qrn::Light& shadow_;
    const std::array<float, 4> sun_colour_;
    const std::array<float, 4> shadow_colour_;
    qrn::RenderingEnvironment& environment_;
    const std::uint32_t ambient_;
};

float channel(std::uint32_t colour, int shift) { return static_cast<float>((colour >> shift) & 0xFF); }

qrn::Vector3 unit_or_zero(const qrn::Vector3& v)
{
    const float length = v.length();
    return length < 0.0001f ? qrn::Vector3() : v * (1.0f / length);
}

// The object's shadow on the ground below it, fading with its height and with
// how far its x axis leans out of the ground plane.
void draw_decal(qrn::RenderDevice& device, Landscape& landscape, const LODObject3D& object, const GroundDecal& decal)
{
    const qrn::Matrix& m = object.world_matrix();
    const qrn::Vector3 position = m.translation();
    const qrn::Vector3 f = unit_or_zero(m.row(0));
    const qrn::Vector3 first(-f.x, 0.0f, -f.z);
    qrn::Matrix matrix;
    matrix.set_row(0, unit_or_zero(first));
    matrix.set_row(1, {0.0f, 1.0f, 0.0f});
    matrix.set_row(2, unit_or_zero({-f.z, 0.0f, f.x}));
    const float fade =
        std::max(0.0f, 1.0f - (position.y - landscape.height_at(position.x, position.z)) * 0.0013333333f);
    landscape.render_shadow_decal(device, decal.min, decal.max, decal.texture, matrix, fade * first.length());
}

}  // namespace

void ObjectManager::render(float x, float y, float z, float radius)
{
    State& s = *state_;
    qrn::RenderDevice& device = context_device();
    qrn::RenderingEnvironment& environment = *qrn::RenderingEnvironment::instance();
    LightRestore restore(s.sun_light, s.shadow_light, environment);
    environment.ambient = s.ambient_color;

    for (AnimatedObject& animated : s.animated_objects)
        if (auto* drawn = dynamic_cast<qrn::RenderableObject3D*>(animated.object)) drawn->render(device);

    s.render_sort.sort();
    const std::vector<SortValue*>& sorted = s.render_sort.values();
    const float k = s.sun_multiplier / 256.0f;
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        auto& object = *static_cast<LODObject3D*>(*it);
        if (object.manager_flag) continue;
        const qrn::Vector3 p = object.world_matrix().translation();
        float h = 0.0f;
        if (s.landscape != nullptr) {
            if (const GroundDecal* decal = object.decal()) draw_decal(device, *s.landscape, object, *decal);
            h = p.y - s.landscape->height_at(p.x, p.z);
        }

        // The sun fades into the ground's top light near the ground.
        float sun = 0.0f;
        if (h < s.sun_falloff_start)
            sun = std::min(1.0f, (s.sun_falloff_start - h) / (s.sun_falloff_start - s.sun_falloff_end));
        const std::uint32_t top = s.landscape != nullptr ? s.landscape->toplight_at(p.x, p.z) : 0;
        for (int c = 0; c < 3; ++c) {
            const int shift = 16 - 8 * c;
            s.sun_light.colour[static_cast<std::size_t>(c)] =
                channel(s.sun_color, shift) * (1.0f - sun) * k + channel(top, shift) * sun * k;
        }
        s.sun_light.colour[3] = restore.sun_colour()[3];
        s.sun_light.set_cache_flags(qrn::Light::kChanged);

        // The shadow light takes the ground's light map, fading out with height.
        float shade = 0.0f;
        if (h < s.shadow_falloff) shade = std::min(1.0f / 256.0f, (1.0f - h / s.shadow_falloff) / 256.0f);
        const std::uint32_t light = s.landscape != nullptr ? s.landscape->light_at(p.x, p.z) : 0;
        for (int c = 0; c < 3; ++c) {
            const auto i = static_cast<std::size_t>(c);
            s.shadow_light.colour[i] = channel(light, 16 - 8 * c) * restore.shadow_colour()[i] * shade;
        }
        s.shadow_light.colour[3] = restore.shadow_colour()[3];
        s.shadow_light.set_cache_flags(qrn::Light::kChanged);

        object.render(device);
    }
    restore.restore_lights();

    if (!s.quadtree) return;
    if (s.step_leaves.size() < static_cast<std::size_t>(kViewLeaves)) s.step_leaves.resize(kViewLeaves);
    const int leaves = s.quadtree->query(x, y, z, radius, kViewLeaves, s.step_leaves.data());
    const qrn::Camera* camera = environment.camera;
    const qrn::Vector3 view = camera != nullptr ? camera->world_matrix().row(2) : qrn::Vector3();
    s.drawn_instances.clear();
    s.quadtree->begin_visits();
    for (int l = 0; l < leaves; ++l)
        for (const std::int32_t index : s.step_leaves[static_cast<std::size_t>(l)]->instances)
            if (s.quadtree->first_visit(index))
                s.drawn_instances.emplace_back(qrn::dot(view, s.instances[static_cast<std::size_t>(index)].position), index);
    // Nearest along the view first; equal keys in index order.
    std::sort(s.drawn_instances.begin(), s.drawn_instances.end());
    for (const auto& [key, index] : s.drawn_instances) {
        CollisionInstance& instance = s.instances[static_cast<std::size_t>(index)];
        ModelEntry& entry = *instance.model;
        LODObject3D& prototype = *entry.prototype;
        if (entry.render_placement != &instance) {
            prototype.set_position(instance.position);
            prototype.set_local_orientation(instance.orientation);
            prototype.update_transforms();
            entry.render_placement = &instance;
            entry.collision_placement = &instance;
        }
        prototype.render(device);
    }
}

void ObjectManager::update_animations()
{
    State& s = *state_;
    // Playback stops at the end while active, and always at the start.
    for (AnimatedObject& animated : s.animated_objects) {
        if (animated.active && animated.ramp.time() > animated.length) {
            animated.ramp.set_rate(0.0f);
            animated.ramp.set_value(animated.length);
        }
    }
    for (AnimatedObject& animated : s.animated_objects) {
        if (animated.ramp.time() < 0.0f) {
            animated.ramp.set_rate(0.0f);
            animated.ramp.set_value(0.0f);
        }
    }
    if (s.map_scene && !s.map_scene->levels().empty())
        for (qrn::Animatable* animatable : s.map_scene->levels().front()->animatables) animatable->update_transforms();
    for (AnimatedObject& animated : s.animated_objects)
        if (animated.object != nullptr) animated.object->update_transforms();
    for (std::size_t i = 0; i < s.object_list.size(); ++i) s.object_list[i]->update_transforms();
    // Updating a shared prototype moves its collision group back to the
    // prototype's own pose, which is not the placement last applied for a
    // collision test: the next test places the group again.
    for (CollisionInstance& instance : s.instances) {
        instance.model->prototype->update_transforms();
        instance.model->collision_placement = nullptr;
    }
    for (qrn::Camera* camera : s.cameras) camera->update_transforms();
}
