#include "tools/lib/scene_description.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <set>
#include <sstream>

#include "engine/image/general_image_parser.h"
#include "engine/mesh/geometry.h"
#include "engine/mesh/normal_managing_gp.h"
#include "engine/mesh/topology.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/scene/bezier_group.h"
#include "engine/scene/camera.h"
#include "engine/scene/halo.h"
#include "engine/scene/key_controllers.h"
#include "engine/scene/look_at_controllers.h"
#include "engine/scene/model.h"
#include "engine/scene/object3d.h"
#include "engine/scene/particle_effectors.h"
#include "engine/scene/particle_system.h"
#include "engine/scene/scene_partition.h"
#include "engine/scene/sound.h"
#include "engine/scene/sound_object3d.h"

namespace qrn::tools {
namespace {

// Elements that name engine classes this tool does not write (yet).
// Billboard groups and sprites have no record of their own in files.
const char* const kUnsupported[] = {"billboards", "sprite"};

constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;

std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

// A flat face: its corners in order around it, counter-clockwise seen from
// outside (the camera's view matrix mirrors z, so these are the front faces the
// device keeps), with their texture coordinates; drawn as a fan.
struct Face {
    std::vector<Vector3> corners;
    std::vector<std::array<float, 2>> uvs;
};

// A quad from its top-left, top-right, bottom-left and bottom-right corners.
Face quad(const Vector3& tl, const Vector3& tr, const Vector3& bl, const Vector3& br)
{
    return {{tl, bl, br, tr}, {{{0, 0}}, {{0, 1}}, {{1, 1}}, {{1, 0}}}};
}

constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;

class Builder {
public:
    explicit Builder(const ZmlSource& source) : source_(source) {}

    SceneObjects build()
    {
        const ZMLNode& root = source_.root();
        if (root.name() != "scene") source_.fail(root, "a scene description starts with <scene>");
        source_.check_attributes(root, {});
        for (auto child = root.children_begin(); child != root.children_end(); ++child) {
            const ZMLNode& element = **child;
            const std::string name = element.attribute("name");
            if (!element.has_attribute("name") || name.empty()) continue;  // reported when built
            if (!declared_.emplace(name, &element).second)
                source_.fail(element, "the name '" + name + "' is used twice");
        }
        for (auto child = root.children_begin(); child != root.children_end(); ++child) add(**child);
        return std::move(scene_);
    }

private:
    void add(const ZMLNode& element)
    {
        const std::string kind = element.name();
        for (const char* unsupported : kUnsupported) {
            if (kind == unsupported) source_.fail(element, "this tool does not write the class '" + kind + "'");
        }
        if (kind == "texture")
            add_texture(element);
        else if (kind == "material")
            add_material(element);
        else if (kind == "light")
            add_light(element);
        else if (kind == "lightset")
            add_light_set(element);
        else if (kind == "dummy")
            add_node(element, std::make_unique<Object3D>(), {});
        else if (kind == "camera")
            add_camera(element);
        else if (kind == "model")
            add_model(element);
        else if (kind == "halo")
            add_halo(element);
        else if (kind == "partition")
            add_partition(element);
        else if (kind == "bezier")
            add_bezier(element);
        else if (kind == "controller")
            add_controller(element);
        else if (kind == "particles")
            add_particles(element);
        else if (kind == "animation")
            add_animation(element);
        else if (kind == "sound")
            add_sound(element);
        else if (kind == "emitter")
            add_emitter(element);
        else if (kind == "gravity")
            add_gravity(element);
        else if (kind == "deflect")
            add_deflect(element);
        else
            source_.fail(element, "is no class of scene descriptions");
    }

    std::string name_of(const ZMLNode& element) const
    {
        const std::string name = source_.text(element, "name");
        if (name.empty()) source_.fail(element, "has an empty name");
        return name;
    }

    template <class T>
    T* push(std::unique_ptr<T> object, const std::string& name)
    {
        object->set_name(name);
        T* raw = object.get();
        scene_.objects.push_back(std::move(object));
        return raw;
    }

    // The object a reference names: defined earlier and of class T.
    template <class T>
    T* find(const ZMLNode& element, const char* key, const std::string& name) const
    {
        const auto found = built_.find(name);
        if (found == built_.end()) {
            if (declared_.contains(name))
                source_.fail(element, std::string("'") + key + "' names '" + name + "' before it is defined");
            source_.fail(element,
                         std::string("'") + key + "' names '" + name + "', which the description does not define");
        }
        T* object = dynamic_cast<T*>(found->second);
        if (!object) source_.fail(element, std::string("'") + key + "' names '" + name + "', which is of another kind");
        return object;
    }

    std::vector<float> numbers(const ZMLNode& element, const char* key, std::size_t count,
                               const std::vector<float>& fallback) const
    {
        if (!element.has_attribute(key)) return fallback;
        std::vector<float> values;
        for (const std::string& word : words(element.attribute(key))) {
            std::size_t used = 0;
            float value = 0;
            try {
                value = std::stof(word, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used != word.size() || !std::isfinite(value))
                source_.fail(element, std::string("'") + key + "' holds no number: '" + word + "'");
            values.push_back(value);
        }
        if (values.size() != count)
            source_.fail(element, std::string("'") + key + "' needs " + std::to_string(count) + " numbers");
        return values;
    }

    std::array<float, 4> colour_of(const ZMLNode& element, const char* key, std::array<float, 4> fallback) const
    {
        if (!element.has_attribute(key)) return fallback;
        const std::uint32_t argb = source_.colour(element, key);
        return {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f,
                float(argb >> 24) / 255.0f};
    }

    void add_texture(const ZMLNode& element)
    {
        source_.check_attributes(element, {"name"});
        const std::string name = name_of(element);
        GeneralImageParser* image = push(std::make_unique<GeneralImageParser>(name, nullptr), name);
        SimpleTexture* texture = push(std::make_unique<SimpleTexture>(), name);
        texture->image = image;
        built_[name] = texture;
    }

    void add_material(const ZMLNode& element)
    {
        source_.check_attributes(
            element, {"name", "diffuse", "self_illumination", "bump", "distortion", "environment", "blend", "sides",
                      "wireframe", "colour", "second_colour", "opacity", "second_value"});
        const std::string name = name_of(element);
        auto material = std::make_unique<Material>();
        const std::pair<const char*, Material::Map> maps[] = {{"diffuse", Material::kDiffuse},
                                                              {"self_illumination", Material::kSelfIllumination},
                                                              {"bump", Material::kBump},
                                                              {"distortion", Material::kDistortion},
                                                              {"environment", Material::kEnvironment}};
        for (const auto& [key, index] : maps) {
            if (element.has_attribute(key)) material->maps[index] = find<Texture>(element, key, element.attribute(key));
        }
        const std::string blend = source_.text(element, "blend", "opaque");
        if (blend == "opaque")
            material->blend = Material::kOpaque;
        else if (blend == "alpha")
            material->blend = Material::kAlphaBlend;
        else if (blend == "additive")
            material->blend = Material::kAdditive;
        else
            source_.fail(element, "'blend' must be opaque, alpha or additive, not '" + blend + "'");
        const std::string sides = source_.text(element, "sides", "one");
        if (sides != "one" && sides != "two") source_.fail(element, "'sides' must be one or two");
        if (sides == "two") material->flags |= Material::kTwoSided;
        if (yes(element, "wireframe")) material->flags |= Material::kWireframe;
        material->first_colour = colour_of(element, "colour", material->first_colour);
        material->second_colour = colour_of(element, "second_colour", material->second_colour);
        material->opacity = source_.number(element, "opacity", material->opacity);
        material->second_value = source_.number(element, "second_value", material->second_value);
        built_[name] = push(std::move(material), name);
    }

    bool yes(const ZMLNode& element, const char* key) const
    {
        const std::string value = source_.text(element, key, "no");
        if (value != "yes" && value != "no") source_.fail(element, std::string("'") + key + "' must be yes or no");
        return value == "yes";
    }

    // The scene-node part: name, parent, position and rotation.
    template <class T>
    T* add_node(const ZMLNode& element, std::unique_ptr<T> node, std::initializer_list<const char*> own)
    {
        std::vector<const char*> known{"name", "parent", "position", "rotation"};
        known.insert(known.end(), own.begin(), own.end());
        for (const auto& attribute : element.attributes()) {
            const std::string& key = attribute.first;
            if (std::none_of(known.begin(), known.end(), [&](const char* k) { return key == k; }))
                source_.fail(element, "has no attribute '" + key + "'");
        }
        const std::string name = name_of(element);
        if (element.has_attribute("parent"))
            node->set_parent(find<Object3D>(element, "parent", element.attribute("parent")));
        const auto p = numbers(element, "position", 3, {0, 0, 0});
        node->set_position({p[0], p[1], p[2]});
        const auto r = numbers(element, "rotation", 3, {0, 0, 0});
        Matrix orientation;
        orientation.set_rotation(r[0] * kDegrees, r[1] * kDegrees, r[2] * kDegrees);
        node->set_local_orientation(orientation);
        T* raw = push(std::move(node), name);
        built_[name] = raw;
        return raw;
    }

    void add_light(const ZMLNode& element)
    {
        auto light = std::make_unique<Light>();
        const std::string type = source_.text(element, "type", "point");
        if (type == "point")
            light->type = Light::kPoint;
        else if (type == "directional")
            light->type = Light::kDirectional;
        else
            source_.fail(element, "'type' must be point or directional, not '" + type + "'");
        light->colour = colour_of(element, "colour", light->colour);
        light->range = source_.number(element, "range", light->range);
        add_node(element, std::move(light), {"type", "colour", "range"});
    }

    void add_light_set(const ZMLNode& element)
    {
        source_.check_attributes(element, {"name", "lights"});
        const std::string name = name_of(element);
        auto set = std::make_unique<LightSet>();
        for (const std::string& light : words(source_.text(element, "lights")))
            set->lights.push_back(find<Light>(element, "lights", light));
        built_[name] = push(std::move(set), name);
    }

    void add_camera(const ZMLNode& element)
    {
        auto camera = std::make_unique<Camera>();
        camera->field_of_view = source_.number(element, "fov", camera->field_of_view / kDegrees) * kDegrees;
        camera->near_distance = source_.number(element, "near", camera->near_distance);
        camera->far_distance = source_.number(element, "far", camera->far_distance);
        if (!(camera->near_distance > 0 && camera->far_distance > camera->near_distance))
            source_.fail(element, "needs 0 < near < far");
        add_node(element, std::move(camera), {"fov", "near", "far"});
    }

    void add_halo(const ZMLNode& element)
    {
        auto halo = std::make_unique<Halo>();
        if (element.has_attribute("texture"))
            halo->texture = find<Texture>(element, "texture", element.attribute("texture"));
        halo->size = source_.number(element, "size", 1.0f);
        if (!(halo->size >= 0)) source_.fail(element, "'size' must not be negative");
        // The blend is the game's to set: the record does not hold it.
        add_node(element, std::move(halo), {"texture", "size"});
    }

    // A part of the scene: the drawables defined before it, each named once in
    // members, and the volume "min max" (x y z each) that holds them; its
    // radius reaches the farthest corner from the node's origin, as a model's.
    void add_partition(const ZMLNode& element)
    {
        auto partition = std::make_unique<ScenePartition>();
        std::set<std::string> named;
        for (const std::string& member : words(source_.text(element, "members"))) {
            if (!named.insert(member).second) source_.fail(element, "'members' names '" + member + "' twice");
            partition->members.push_back(find<RenderableObject3D>(element, "members", member));
        }
        if (!element.has_attribute("bounds")) source_.fail(element, "needs the attribute 'bounds'");
        const auto b = numbers(element, "bounds", 6, {});
        Bounds& bounds = partition->partition_bounds;
        float reach = 0;
        for (int a = 0; a < 3; ++a) {
            if (b[a] > b[a + 3]) source_.fail(element, "'bounds' must give the least corner first");
            bounds.min[a] = b[a];
            bounds.max[a] = b[a + 3];
            reach += std::max(b[a] * b[a], b[a + 3] * b[a + 3]);
        }
        bounds.radius = std::sqrt(reach);
        add_node(element, std::move(partition), {"members", "bounds"});
    }

    // A node of curves, each <curve points="x y z .."/> of whole cubic
    // segments: 3n + 1 points, n >= 1 (the engine would drop any others).
    void add_bezier(const ZMLNode& element)
    {
        auto group = std::make_unique<BezierGroup>();
        for (auto child = element.children_begin(); child != element.children_end(); ++child) {
            const ZMLNode& curve = **child;
            if (curve.name() != "curve") source_.fail(curve, "a bezier holds only <curve> elements");
            source_.check_attributes(curve, {"points"});
            const std::size_t count = words(source_.text(curve, "points")).size();
            const std::size_t points = count / 3;
            if (count % 3 != 0 || points < 4 || (points - 1) % 3 != 0)
                source_.fail(
                    curve, "'points' needs 3n + 1 points of x y z (n >= 1), not " + std::to_string(count) + " numbers");
            const auto v = numbers(curve, "points", count, {});
            BezierGroup::Curve& made = group->curves.emplace_back();
            for (std::size_t i = 0; i < points; ++i) made.points.push_back({v[3 * i], v[3 * i + 1], v[3 * i + 2]});
            made.measure();
        }
        if (group->curves.empty()) source_.fail(element, "has no <curve>");
        add_node(element, std::move(group), {});
    }

    // A sound over a general sound parser of its file; both carry the name.
    void add_sound(const ZMLNode& element)
    {
        source_.check_attributes(element, {"name", "file"});
        const std::string name = name_of(element);
        const std::string file = source_.text(element, "file");
        if (file.empty()) source_.fail(element, "has an empty 'file'");
        GeneralSoundParser* parser = push(std::make_unique<GeneralSoundParser>(file, nullptr), name);
        Sound* sound = push(std::make_unique<Sound>(), name);
        sound->set_producer(parser);
        built_[name] = sound;
    }

    // A scene node carrying a sound defined before it (its settings stay zero).
    void add_emitter(const ZMLNode& element)
    {
        auto emitter = std::make_unique<SoundObject3D>();
        emitter->set_sound(find<Sound>(element, "sound", source_.text(element, "sound")));
        add_node(element, std::move(emitter), {"sound"});
    }

    // A pull towards the node: strength and decay + node attributes.
    void add_gravity(const ZMLNode& element)
    {
        auto gravity = std::make_unique<GravityEffector>();
        gravity->strength = source_.number(element, "strength", gravity->strength);
        gravity->decay = source_.number(element, "decay", gravity->decay);
        add_node(element, std::move(gravity), {"strength", "decay"});
    }

    // A bouncing plane of width x height: elasticity, friction, randomness.
    void add_deflect(const ZMLNode& element)
    {
        auto deflect = std::make_unique<DeflectEffector>();
        deflect->elasticity = source_.number(element, "elasticity", deflect->elasticity);
        deflect->friction = source_.number(element, "friction", deflect->friction);
        deflect->width = source_.number(element, "width", deflect->width);
        deflect->height = source_.number(element, "height", deflect->height);
        deflect->randomness = source_.number(element, "randomness", deflect->randomness);
        if (!(deflect->width > 0 && deflect->height > 0)) source_.fail(element, "needs a positive width and height");
        add_node(element, std::move(deflect), {"elasticity", "friction", "width", "height", "randomness"});
    }

    // A snow particle system: texture, blend="alpha|additive", effectors
    // (gravity and deflect nodes defined before it), pool and the emission
    // parameters + node attributes.
    void add_particles(const ZMLNode& element)
    {
        auto snow = std::make_unique<SnowParticleSystem>();
        if (element.has_attribute("texture"))
            snow->texture = find<Texture>(element, "texture", element.attribute("texture"));
        const std::string blend = source_.text(element, "blend", "alpha");
        if (blend == "alpha")
            snow->set_blend_mode(1);
        else if (blend == "additive")
            snow->set_blend_mode(2);
        else
            source_.fail(element, "'blend' must be alpha or additive, not '" + blend + "'");
        if (element.has_attribute("animation"))
            snow->vertex_animation = find<VertexAnimationData>(element, "animation", element.attribute("animation"));
        for (const std::string& effector : words(source_.text(element, "effectors", "")))
            snow->effectors.push_back(find<ParticleEffector>(element, "effectors", effector));
        snow->set_pool_size(std::uint32_t(source_.integer(element, "pool", 1, SnowParticleSystem::kMaxPool, 64)));
        const std::pair<const char*, float*> fields[] = {{"lifetime", &snow->lifetime},
                                                         {"birth_rate", &snow->birth_rate},
                                                         {"size_scale", &snow->size_scale},
                                                         {"width", &snow->width},
                                                         {"depth", &snow->depth},
                                                         {"spread", &snow->spread},
                                                         {"speed", &snow->speed},
                                                         {"spin_rate", &snow->spin_rate},
                                                         {"spin_probability", &snow->positive_spin_probability}};
        for (const auto& [key, field] : fields) *field = source_.number(element, key, *field);
        if (!(snow->lifetime > 0 && snow->birth_rate >= 0))
            source_.fail(element, "needs a positive lifetime and a birth_rate of 0 or more");
        add_node(element, std::move(snow),
                 {"texture", "animation", "blend", "effectors", "pool", "lifetime", "birth_rate", "size_scale", "width",
                  "depth", "spread", "speed", "spin_rate", "spin_probability"});
    }

    // Colour, size and texture rectangle of particles over their life, keys
    // spread evenly from birth to death:
    //   <animation name><key colour="r g b" alpha size rect="u v w h"/> ...</animation>
    // Colour and alpha run from 0 to 1. The record stores no name.
    void add_animation(const ZMLNode& element)
    {
        source_.check_attributes(element, {"name"});
        const std::string name = name_of(element);
        auto animation = std::make_unique<VertexAnimationData>();
        for (auto child = element.children_begin(); child != element.children_end(); ++child) {
            const ZMLNode& key = **child;
            if (key.name() != "key") source_.fail(key, "an animation holds only <key> elements");
            source_.check_attributes(key, {"colour", "alpha", "size", "rect"});
            VertexAnimationData::Key& made = animation->keys.emplace_back();
            const auto colour = numbers(key, "colour", 3, {made.red, made.green, made.blue});
            const float alpha = source_.number(key, "alpha", made.alpha);
            for (const float part : {colour[0], colour[1], colour[2], alpha}) {
                if (!(part >= 0 && part <= 1)) source_.fail(key, "'colour' and 'alpha' must lie between 0 and 1");
            }
            made.red = colour[0];
            made.green = colour[1];
            made.blue = colour[2];
            made.alpha = alpha;
            made.size = source_.number(key, "size", made.size);
            if (!(made.size >= 0)) source_.fail(key, "'size' must not be negative");
            const auto rect = numbers(key, "rect", 4, {made.u, made.v, made.width, made.height});
            made.u = rect[0];
            made.v = rect[1];
            made.width = rect[2];
            made.height = rect[3];
        }
        if (animation->keys.empty()) source_.fail(element, "has no <key>");
        built_[name] = push(std::move(animation), name);
    }

    // A key-frame track driving a channel of a scene node defined before it:
    //   <controller name target channel=".." cycle="yes|no" interpolation="linear|bezier">
    //     <key t="0" value=".." in=".." out=".."/> ...
    //   </controller>
    // Bezier keys add the slopes arriving (in) and leaving (out), 0 when left
    // out; on rotation tracks they are control rotations, the key's own value
    // when left out. Tracks: position (x y z) and rotation (x y z in degrees, as the
    // node attribute) of any node; fov (degrees), near and far of a camera;
    // colour (r g b), intensity and range of a light.
    void add_controller(const ZMLNode& element)
    {
        source_.check_attributes(element, {"name", "target", "channel", "cycle", "interpolation", "look_at"});
        const std::string name = name_of(element);
        Object3D* target = find<Object3D>(element, "target", source_.text(element, "target"));
        const std::string channel = source_.text(element, "channel");
        if (element.has_attribute("look_at")) {
            add_look_at(element, name, *target, channel);
            return;
        }
        struct Track {
            const char* channel;
            std::uint32_t owner;  // the class whose channel it is
            std::size_t index;
            std::uint32_t kind;
            float scale;  // applied to float keys
        };
        static const Track kTracks[] = {
            {"position", Object3D::type_id, 0, AnimationChannel::kVector, 1},
            {"rotation", Object3D::type_id, 1, AnimationChannel::kRotation, 1},
            {"fov", Camera::type_id, 2, AnimationChannel::kFloat, kDegrees},
            {"far", Camera::type_id, 3, AnimationChannel::kFloat, 1},
            {"near", Camera::type_id, 4, AnimationChannel::kFloat, 1},
            {"colour", Light::type_id, 2, AnimationChannel::kVector, 1},
            {"intensity", Light::type_id, 3, AnimationChannel::kFloat, 1},
            {"range", Light::type_id, 4, AnimationChannel::kFloat, 1},
        };
        const Track* track = nullptr;
        for (const Track& t : kTracks) {
            if (channel == t.channel && target->is_a(t.owner)) track = &t;
        }
        if (!track)
            source_.fail(element,
                         "'channel' must be position or rotation (fov, near, far of a camera; colour, "
                         "intensity, range of a light), not '" +
                             channel + "'");

        const std::string interpolation = source_.text(element, "interpolation", "linear");
        if (interpolation != "linear" && interpolation != "bezier")
            source_.fail(element, "'interpolation' must be linear or bezier, not '" + interpolation + "'");
        const bool bezier = interpolation == "bezier";
        std::unique_ptr<PersistentObject> controller;
        // Fills a track of the engine's controller class from the <key> children,
        // each made into that class's key by key_of.
        auto keyed_track = [&](auto keyed, auto&& key_of) {
            keyed->cycle = yes(element, "cycle");
            float last = -1.0f;
            for (auto child = element.children_begin(); child != element.children_end(); ++child) {
                const ZMLNode& key = **child;
                if (key.name() != "key") source_.fail(key, "a controller holds only <key> elements");
                if (bezier)
                    source_.check_attributes(key, {"t", "value", "in", "out"});
                else
                    source_.check_attributes(key, {"t", "value"});
                if (!key.has_attribute("t")) source_.fail(key, "needs the attribute 't'");
                const float time = source_.number(key, "t", 0.0f);
                if (time <= last) source_.fail(key, "keys must come in rising time");
                last = time;
                if (!key.has_attribute("value")) source_.fail(key, "needs the attribute 'value'");
                keyed->add_key(time, key_of(key));
            }
            if (keyed->keys().empty()) source_.fail(element, "has no <key>");
            controller = std::move(keyed);
        };
        const auto vector = [&](const ZMLNode& key, const char* field) {
            const auto v = numbers(key, field, 3, {0, 0, 0});
            return Vector3{v[0], v[1], v[2]};
        };
        const auto scalar = [&](const ZMLNode& key, const char* field) {
            return numbers(key, field, 1, {0})[0] * track->scale;
        };
        // A rotation given as x y z in degrees, with one sign per rotation: w >= 0.
        const auto rotation = [&](const ZMLNode& key, const char* field) {
            const auto r = numbers(key, field, 3, numbers(key, "value", 3, {}));
            Matrix orientation;
            orientation.set_rotation(r[0] * kDegrees, r[1] * kDegrees, r[2] * kDegrees);
            GQuat q;
            q.from_matrix(orientation);
            if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
            return q;
        };
        if (track->kind == AnimationChannel::kVector) {
            if (bezier)
                keyed_track(std::make_unique<BezierVector3Controller>(), [&](const ZMLNode& key) {
                    return BezierVector3Key{vector(key, "value"), vector(key, "in"), vector(key, "out")};
                });
            else
                keyed_track(std::make_unique<LinearVector3Controller>(),
                            [&](const ZMLNode& key) { return vector(key, "value"); });
        } else if (track->kind == AnimationChannel::kRotation) {
            if (bezier)
                keyed_track(std::make_unique<QuatBezRotationController>(), [&](const ZMLNode& key) {
                    return QuatBezKey{rotation(key, "value"), rotation(key, "in"), rotation(key, "out")};
                });
            else
                keyed_track(std::make_unique<QuatLinearRotationController>(),
                            [&](const ZMLNode& key) { return rotation(key, "value"); });
        } else {
            if (bezier)
                keyed_track(std::make_unique<BezierFloatController>(), [&](const ZMLNode& key) {
                    return BezierFloatKey{scalar(key, "value"), scalar(key, "in"), scalar(key, "out")};
                });
            else
                keyed_track(std::make_unique<LinearFloatController>(),
                            [&](const ZMLNode& key) { return scalar(key, "value"); });
        }
        std::vector<AnimationChannel> channels = target->channels();
        if (channels.size() <= track->index) channels.resize(track->index + 1);
        if (channels[track->index].controller)
            source_.fail(element, "the " + channel + " of '" + target->name() + "' already has a controller");
        channels[track->index] = {dynamic_cast<Controller*>(controller.get()), track->kind, track->owner};
        target->assign_channels(channels);
        built_[name] = push(std::move(controller), name);
    }

    // A rotation track that aims the target's -z axis at the node `look_at`
    // (defined before it): <controller name target channel="rotation" look_at/>.
    void add_look_at(const ZMLNode& element, const std::string& name, Object3D& target, const std::string& channel)
    {
        if (channel != "rotation") source_.fail(element, "a look-at controller drives the rotation channel");
        if (element.child_count() != 0 || element.has_attribute("cycle") || element.has_attribute("interpolation"))
            source_.fail(element, "a look-at controller has no keys, cycle or interpolation");
        auto controller = std::make_unique<LookAtRotationController>();
        controller->target = find<Object3D>(element, "look_at", source_.text(element, "look_at"));
        controller->owner = &target;
        std::vector<AnimationChannel> channels = target.channels();
        if (channels.size() <= 1) channels.resize(2);
        if (channels[1].controller)
            source_.fail(element, "the rotation of '" + target.name() + "' already has a controller");
        channels[1] = {controller.get(), AnimationChannel::kRotation, Object3D::type_id};
        target.assign_channels(channels);
        built_[name] = push(std::move(controller), name);
    }

    std::vector<Face> faces_of(const ZMLNode& element) const
    {
        const std::string primitive = source_.text(element, "primitive");
        if (primitive == "quad") {
            const auto s = numbers(element, "size", 2, {1, 1});
            const float x = s[0] / 2, y = s[1] / 2;
            return {quad({-x, y, 0}, {x, y, 0}, {-x, -y, 0}, {x, -y, 0})};
        }
        if (primitive == "grid") {
            // Cells of a ground plane facing +y, row by row from -z.
            const auto s = numbers(element, "size", 2, {1, 1});
            const long columns = source_.integer(element, "columns", 1, 64, 1),
                       rows = source_.integer(element, "rows", 1, 64, 1);
            std::vector<Face> faces;
            for (long r = 0; r < rows; ++r) {
                for (long col = 0; col < columns; ++col) {
                    const float x0 = s[0] * (float(col) / float(columns) - 0.5f),
                                x1 = s[0] * (float(col + 1) / float(columns) - 0.5f);
                    const float z0 = s[1] * (float(r) / float(rows) - 0.5f),
                                z1 = s[1] * (float(r + 1) / float(rows) - 0.5f);
                    faces.push_back(quad({x0, 0, z0}, {x1, 0, z0}, {x0, 0, z1}, {x1, 0, z1}));
                }
            }
            return faces;
        }
        if (primitive == "cylinder") {
            // Side quads around the y axis, then the top and bottom caps.
            const auto s = numbers(element, "size", 2, {1, 1});
            const float r = s[0], h = s[1] / 2;
            const long sides = source_.integer(element, "sides", 3, 64, 12);
            std::vector<Face> faces;
            Face top, bottom;
            for (long i = 0; i < sides; ++i) {
                const float a0 = kTurn * float(i) / float(sides), a1 = kTurn * float(i + 1) / float(sides);
                const Vector3 p0{r * std::sin(a0), 0, r * std::cos(a0)}, p1{r * std::sin(a1), 0, r * std::cos(a1)};
                faces.push_back(quad({p0.x, h, p0.z}, {p1.x, h, p1.z}, {p0.x, -h, p0.z}, {p1.x, -h, p1.z}));
                top.corners.push_back({p0.x, h, p0.z});
                top.uvs.push_back({0.5f + 0.5f * std::sin(a0), 0.5f + 0.5f * std::cos(a0)});
            }
            for (std::size_t i = top.corners.size(); i-- > 0;) {
                bottom.corners.push_back({top.corners[i].x, -h, top.corners[i].z});
                bottom.uvs.push_back(top.uvs[i]);
            }
            // Seen from above, rising angle (x = sin, z = cos) runs counter-clockwise.
            faces.push_back(top);
            faces.push_back(bottom);
            return faces;
        }
        if (primitive == "ring") {
            // A flat annulus facing +y: one quad per segment between the radii.
            const auto s = numbers(element, "size", 2, {1, 0.5f});
            const float outer = s[0], inner = s[1];
            if (!(outer > inner && inner >= 0)) source_.fail(element, "'size' of a ring needs outer > inner >= 0");
            const long sides = source_.integer(element, "sides", 3, 64, 12);
            std::vector<Face> faces;
            for (long i = 0; i < sides; ++i) {
                const float a0 = kTurn * float(i) / float(sides), a1 = kTurn * float(i + 1) / float(sides);
                const float s0 = std::sin(a0), c0 = std::cos(a0), s1 = std::sin(a1), c1 = std::cos(a1);
                // Rising angle across, outwards down: the grid's turn, so the face looks up.
                faces.push_back(quad({inner * s0, 0, inner * c0}, {inner * s1, 0, inner * c1},
                                     {outer * s0, 0, outer * c0}, {outer * s1, 0, outer * c1}));
            }
            return faces;
        }
        if (primitive == "dome") {
            // A half ellipsoid over y = 0, open below: `rows` bands from the rim
            // up, each of `sides` quads as the cylinder's, the top band closing
            // in triangles on the pole.
            const auto s = numbers(element, "size", 2, {1, 1});
            const float r = s[0], h = s[1];
            const long sides = source_.integer(element, "sides", 3, 64, 12),
                       rows = source_.integer(element, "rows", 1, 32, 4);
            const auto at = [&](long i, long band) {
                const float a = kTurn * float(i) / float(sides);
                const float e = kTurn / 4 * float(band) / float(rows);
                return Vector3{r * std::cos(e) * std::sin(a), h * std::sin(e), r * std::cos(e) * std::cos(a)};
            };
            std::vector<Face> faces;
            for (long band = 0; band < rows; ++band) {
                for (long i = 0; i < sides; ++i) {
                    Face face = quad(at(i, band + 1), at(i + 1, band + 1), at(i, band), at(i + 1, band));
                    if (band + 1 == rows) {  // both upper corners are the pole
                        face.corners.pop_back();
                        face.uvs.pop_back();
                        face.uvs[0] = {0.5f, 0};
                    }
                    faces.push_back(face);
                }
            }
            return faces;
        }
        if (primitive == "arrow") {
            // A flat arrow facing +y and pointing to +z: a shaft a third of the
            // head's width, then the head, as long as it is wide, ending in the tip.
            // The tip is the model's origin, so a pointer picks where it points.
            const auto s = numbers(element, "size", 2, {1, 0.5f});
            const float length = s[0], width = s[1];
            if (!(length > width && width > 0)) source_.fail(element, "'size' of an arrow needs length > width > 0");
            const float shaft = width / 6, tail = -length, neck = -width, tip = 0;
            // Corners in the order quad() gives them (top-left, bottom, top-right).
            const Face head{{{-width / 2, 0, neck}, {0, 0, tip}, {width / 2, 0, neck}},
                            {{{0, 0}}, {{0.5f, 1}}, {{1, 0}}}};
            return {quad({-shaft, 0, tail}, {shaft, 0, tail}, {-shaft, 0, neck}, {shaft, 0, neck}), head};
        }
        if (primitive != "box")
            source_.fail(element,
                         "'primitive' must be box, quad, grid, cylinder, dome, arrow or ring, not '" + primitive + "'");
        const auto s = numbers(element, "size", 3, {1, 1, 1});
        const float x = s[0] / 2, y = s[1] / 2, z = s[2] / 2;
        return {
            quad({x, y, z}, {x, y, -z}, {x, -y, z}, {x, -y, -z}),      // +x
            quad({-x, y, -z}, {-x, y, z}, {-x, -y, -z}, {-x, -y, z}),  // -x
            quad({-x, y, -z}, {x, y, -z}, {-x, y, z}, {x, y, z}),      // +y
            quad({-x, -y, z}, {x, -y, z}, {-x, -y, -z}, {x, -y, -z}),  // -y
            quad({-x, y, z}, {x, y, z}, {-x, -y, z}, {x, -y, z}),      // +z
            quad({x, y, -z}, {-x, y, -z}, {x, -y, -z}, {-x, -y, -z}),  // -z
        };
    }

    void add_model(const ZMLNode& element)
    {
        const std::string name = name_of(element);
        const std::vector<Face> faces = faces_of(element);
        const std::size_t count = faces.size();

        std::vector<std::uint32_t> colours(count, 0xFFFFFFFFu);
        // A vertical shade instead: "<top> <bottom>", each corner coloured by its
        // height between the model's highest and lowest corner, so faces that
        // share an edge share its colours and no seam shows.
        std::vector<std::uint32_t> shade;
        if (element.has_attribute("shade")) {
            if (element.has_attribute("colours")) source_.fail(element, "takes 'colours' or 'shade', not both");
            const auto list = words(element.attribute("shade"));
            if (list.size() != 2) source_.fail(element, "'shade' needs two colours, the top's and the bottom's");
            shade.resize(2);
            for (std::size_t i = 0; i < 2; ++i) {
                if (!parse_colour(list[i], shade[i])) source_.fail(element, "'shade' holds no colour: '" + list[i] + "'");
            }
        }
        float low_y = 0, high_y = 0;
        for (std::size_t f = 0; f < faces.size(); ++f) {
            for (std::size_t c = 0; c < faces[f].corners.size(); ++c) {
                const float y = faces[f].corners[c].y;
                low_y = f == 0 && c == 0 ? y : std::min(low_y, y);
                high_y = f == 0 && c == 0 ? y : std::max(high_y, y);
            }
        }
        // shade_from: the fraction of the height up to which corners keep the
        // bottom colour; the shade runs from there to the top.
        const float from = element.has_attribute("shade_from") ? numbers(element, "shade_from", 1, {0})[0] : 0.0f;
        if (!(from >= 0 && from < 1)) source_.fail(element, "'shade_from' must be at least 0 and below 1");
        const auto shaded = [&](float y) {
            const float h = high_y > low_y ? (y - low_y) / (high_y - low_y) : 1.0f;
            const float t = std::max(0.0f, (h - from) / (1.0f - from));
            std::uint32_t argb = 0;
            for (int bit = 0; bit < 32; bit += 8) {
                const float top = float((shade[0] >> bit) & 0xFF), bottom = float((shade[1] >> bit) & 0xFF);
                argb |= std::uint32_t(std::lround(bottom + (top - bottom) * t)) << bit;
            }
            return argb;
        };
        if (element.has_attribute("colours")) {
            const auto list = words(element.attribute("colours"));
            if (list.size() != count && list.size() != 1)
                source_.fail(element, "'colours' needs 1 or " + std::to_string(count) + " colours");
            for (std::size_t i = 0; i < count; ++i) {
                const std::string& word = list[list.size() == 1 ? 0 : i];
                if (!parse_colour(word, colours[i])) source_.fail(element, "'colours' holds no colour: '" + word + "'");
            }
        }
        auto group = std::make_unique<MaterialGroup>();
        for (const std::string& material : words(source_.text(element, "materials")))
            group->materials.push_back(find<Material>(element, "materials", material));
        if (group->materials.empty()) source_.fail(element, "'materials' names no material");
        std::vector<std::uint32_t> face_material(count, 0);
        if (element.has_attribute("faces")) {
            const auto list = words(element.attribute("faces"));
            if (list.size() != count)
                source_.fail(element, "'faces' needs " + std::to_string(count) + " material numbers");
            for (std::size_t i = 0; i < count; ++i) {
                const std::string& word = list[i];
                const bool digits = !word.empty() && word.size() < 4 &&
                                    std::all_of(word.begin(), word.end(), [](char d) { return d >= '0' && d <= '9'; });
                if (!digits || std::stoul(word) >= group->materials.size())
                    source_.fail(element, "'faces' holds no material number of 'materials': '" + word + "'");
                face_material[i] = std::uint32_t(std::stoul(word));
            }
        }
        if (source_.text(element, "normals", "generated") != "generated")
            source_.fail(element, "'normals' must be generated");
        if (source_.text(element, "indices", "topology") != "topology")
            source_.fail(element, "'indices' must be topology");
        LightSet* lights =
            element.has_attribute("lights") ? find<LightSet>(element, "lights", element.attribute("lights")) : nullptr;
        const std::uint32_t layer = std::uint32_t(source_.integer(element, "layer", 0, 15, 1));
        std::string text;
        for (auto child = element.children_begin(); child != element.children_end(); ++child) {
            if ((*child)->name() != "text") source_.fail(**child, "a model holds only <text>");
            text = model_text(source_, **child);
        }

        // Faces grouped by material, so that each material draws one run of indices.
        std::vector<std::size_t> order(count);
        for (std::size_t i = 0; i < count; ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](auto a, auto b) { return face_material[a] < face_material[b]; });

        std::size_t vertex_total = 0;
        for (const Face& face : faces) vertex_total += face.corners.size();
        if (vertex_total > 0xFFFF) source_.fail(element, "has more vertices than 16-bit indices reach");
        auto geometry = std::make_unique<Geometry>();
        geometry->set_format(std::uint32_t(vertex_total),
                             {{CT_FLOAT3, VC_POSITION}, {CT_COLOR, VC_COLOR0}, {CT_FLOAT2, VC_TEXCOORD0}});
        auto topology = std::make_unique<Topology>();
        topology->ptype = IndexProducer::TRIANGLE_LIST;
        auto* positions = reinterpret_cast<Vector3*>(geometry->channel_data(0));
        auto* vertex_colours = reinterpret_cast<std::uint32_t*>(geometry->channel_data(1));
        auto* uvs = reinterpret_cast<float*>(geometry->channel_data(2));
        // Per face in drawing order: its first index and its index count.
        std::vector<std::uint32_t> first_index(count), index_count(count);
        std::size_t v = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const Face& face = faces[order[k]];
            const std::size_t base = v;
            for (std::size_t c = 0; c < face.corners.size(); ++c, ++v) {
                positions[v] = face.corners[c];
                const std::uint32_t colour = shade.empty() ? colours[order[k]] : shaded(face.corners[c].y);
                std::memcpy(&vertex_colours[v], &colour, 4);
                uvs[2 * v] = face.uvs[c][0];
                uvs[2 * v + 1] = face.uvs[c][1];
                topology->normal_groups.push_back(std::uint8_t(k));  // flat faces
            }
            first_index[k] = std::uint32_t(topology->indices.size());
            for (std::size_t c = 1; c + 1 < face.corners.size(); ++c) {
                for (const std::size_t i : {std::size_t{0}, c, c + 1})
                    topology->indices.push_back(std::uint16_t(base + i));
            }
            index_count[k] = std::uint32_t(topology->indices.size()) - first_index[k];
        }
        Geometry* geometry_raw = push(std::move(geometry), name + "_geometry");
        Topology* topology_raw = push(std::move(topology), name + "_topology");
        auto producer = std::make_unique<NormalManagingGP>();
        producer->geometry = geometry_raw;
        producer->topology = topology_raw;
        NormalManagingGP* producer_raw = push(std::move(producer), name + "_normals");
        auto indices = std::make_unique<TopologyIP>();
        indices->topology = topology_raw;
        TopologyIP* indices_raw = push(std::move(indices), name + "_indices");
        MaterialGroup* group_raw = push(std::move(group), name + "_materials");

        auto model = std::make_unique<Model>();
        for (std::size_t k = 0; k < count;) {
            std::size_t end = k;
            while (end < count && face_material[order[end]] == face_material[order[k]]) ++end;
            RenderBatch batch;
            batch.layer = layer;
            batch.primitive_type = IndexProducer::TRIANGLE_LIST;
            batch.streams = {producer_raw};
            batch.indices = indices_raw;
            batch.first_index = first_index[k];
            std::uint32_t indices_in_run = 0;
            for (std::size_t f = k; f < end; ++f) indices_in_run += index_count[f];
            batch.primitive_count = indices_in_run / 3;
            batch.vertex_count = std::uint32_t(vertex_total);
            model->add_batch(batch, face_material[order[k]]);
            k = end;
        }
        model->set_material_group(group_raw);
        if (lights) model->set_light_set(lights);
        model->set_text(text);
        Bounds bounds;
        float radius = 0;
        for (const Face& face : faces) {
            for (const Vector3& p : face.corners) {
                const float xyz[3] = {p.x, p.y, p.z};
                for (int a = 0; a < 3; ++a) {
                    bounds.min[a] = std::min(bounds.min[a], xyz[a]);
                    bounds.max[a] = std::max(bounds.max[a], xyz[a]);
                }
                radius = std::max(radius, std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
            }
        }
        bounds.radius = radius;
        model->set_bounds(bounds);
        add_node(element, std::move(model),
                 {"primitive", "size", "columns", "rows", "sides", "colours", "shade", "shade_from", "materials", "faces", "lights",
                  "layer", "normals", "indices"});
    }

    const ZmlSource& source_;
    SceneObjects scene_;
    std::map<std::string, const ZMLNode*> declared_;
    std::map<std::string, PersistentObject*> built_;
};

}  // namespace

std::vector<const PersistentObject*> SceneObjects::file_order() const
{
    std::vector<const PersistentObject*> order;
    for (const auto& object : objects) order.push_back(object.get());
    return order;
}

SceneObjects build_scene(const ZmlSource& source) { return Builder(source).build(); }

std::string model_text(const ZmlSource& source, const ZMLNode& element)
{
    source.check_attributes(element, {"value"});
    if (!element.has_attribute("value")) return unescape_text(source, element, element.text());
    if (!element.text().empty()) source.fail(element, "gives its text both as 'value' and as content");
    return unescape_text(source, element, element.attribute("value"));
}

std::string unescape_text(const ZmlSource& source, const ZMLNode& element, const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') source.fail(element, "holds a raw line break; write the line end as \\r or \\n");
        if (c != '\\') {
            out += c;
            continue;
        }
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (next == 'r')
            out += '\r';
        else if (next == 'n')
            out += '\n';
        else if (next == '\\')
            out += '\\';
        else
            source.fail(element, std::string("holds the unknown escape '\\") + next + "'");
        ++i;
    }
    return out;
}

}  // namespace qrn::tools
