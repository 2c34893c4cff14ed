// Building a car's model objects: wheels, chassis, broken chassis, the box
// nodes, and the weapon sockets and spawn points of the chassis model.

#include <cstring>
#include <stdexcept>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Object/Car/Car.h"
#include "Source/InGame/Object/Car/CarProfileText.h"
#include "Source/InGame/Object/Car/CarState.h"
#include "Source/InGame/Object/effects/EffectManager.h"
#include "Source/InGame/Object/weapons/Gun.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "Source/InGame/Object/weapons/WeaponRack.h"
#include "Source/Landscape/ModelLocation.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Landscape/WorldObjects.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Shell/script_database.h"
#include "engine/mesh/ffm_box_gp.h"
#include "engine/mesh/normal_managing_gp.h"
#include "engine/mesh/texture_space_gp.h"
#include "engine/mesh/topology.h"
#include "engine/render/renderable.h"
#include "engine/scene/model.h"
#include "engine/scene/object3d.h"

namespace {

// Every node below root, depth first in child order (root itself excluded).
void collect(qrn::Object3D* root, std::vector<qrn::Object3D*>& out)
{
    for (qrn::Object3D* child : root->children()) {
        out.push_back(child);
        collect(child, out);
    }
}

qrn::Object3D* create(ObjectManager& objects, const std::string& path, std::uint32_t class_id, bool owner_drawn,
                      const std::string& car_name)
{
    qrn::Object3D* object = objects.create_object("", path, class_id, true, owner_drawn);
    if (!object) throw std::runtime_error("Car::Load - car " + car_name + ": cannot create model " + path);
    return object;
}

// The levels of a world object; none for other nodes.
const std::vector<ModelLocation*>& levels_of(qrn::Object3D* object)
{
    static const std::vector<ModelLocation*> none;
    const auto* drawn = dynamic_cast<LODObject3D*>(object);
    return drawn ? drawn->levels() : none;
}

// The drawn "chassi" model of a level: the first or the last of that name.
qrn::Model* chassi_of(const ModelLocation& level, bool last)
{
    qrn::Model* found = nullptr;
    for (qrn::RenderableObject3D* drawn : level.renderables) {
        auto* model = dynamic_cast<qrn::Model*>(drawn);
        if (!model || model->name() != "chassi") continue;
        found = model;
        if (!last) break;
    }
    return found;
}

// The shape a blend reads from a model: the geometry under its first
// producer when that adds normals; null for other producers.
qrn::Geometry* blend_source(const qrn::Model& model)
{
    if (model.batches().empty()) throw std::runtime_error("Geometry not present in model");
    const auto& streams = model.batches().front().streams;
    qrn::GeometryProducer* first = streams.empty() ? nullptr : streams.front();
    if (!first) return nullptr;
    if (first->is_a(qrn::TextureSpaceGP::type_id)) throw std::runtime_error("Blending this not supported");
    if (first->is_a(qrn::NormalManagingGP::type_id)) return static_cast<qrn::NormalManagingGP*>(first)->geometry;
    return nullptr;
}

const qrn::Topology* blend_topology(const qrn::Model& model)
{
    if (model.batches().empty()) throw std::runtime_error("Geometry not present in model");
    qrn::IndexProducer* indices = model.batches().front().indices;
    if (!indices || !indices->is_a(qrn::TopologyIP::type_id)) throw std::runtime_error("Trouble finding topology");
    return static_cast<qrn::TopologyIP*>(indices)->topology;
}

void hide(qrn::Object3D* node)
{
    if (auto* drawn = dynamic_cast<qrn::Renderable*>(node)) drawn->set_visible(false);
}

bool multiplayer_active()
{
    const ConnectionManager* connection = ConnectionManager::instance();
    return connection && connection->multiplayerActive();
}

SpawnPoint spawn_at(qrn::Object3D& node)
{
    node.update_world_transform();
    SpawnPoint point;
    point.direction = node.world_matrix().row(2);
    point.position = node.world_matrix().row(3);
    return point;
}

}  // namespace

void Car::assemble_models(const ScriptDatabase&, const std::string& car_name, const std::string& folder,
                          const std::string meshes[4])
{
    State& s = *state_;
    ObjectManager* objects = s.game_world ? s.game_world->playfield().object_manager() : nullptr;
    if (!objects) throw std::runtime_error("Car::Load - car " + car_name + ": no object manager");

    const std::string front = folder + meshes[2];
    const std::string back = folder + meshes[3];
    s.wheel_objects[0] = create(*objects, front, class_id::CollisionObject3D, false, car_name);
    s.wheel_objects[3] = create(*objects, front, class_id::CollisionObject3D, false, car_name);
    s.wheel_objects[1] = create(*objects, back, class_id::CollisionObject3D, false, car_name);
    s.wheel_objects[2] = create(*objects, back, class_id::CollisionObject3D, false, car_name);
    s.chassis_object = create(*objects, folder + meshes[0], class_id::RigidObject3D, false, car_name);
    // The collision pass logs the chassis contacts for the crash sounds and the dents.
    s.chassis_log = nullptr;
    auto* body = dynamic_cast<CollisionObject3D*>(s.chassis_object);
    s.chassis_collision = body;
    if (body != nullptr) {
        body->collision_group()->enable_contact_log(true);
        s.chassis_log = &body->collision_group()->contact_log();
    }
    if (!meshes[1].empty()) {
        s.broken_chassis_object = create(*objects, folder + meshes[1], class_id::LODObject3D, true, car_name);
        hide(s.broken_chassis_object);  // it only lends its shape to the dents
        build_damage_blend(*objects);
    }

    objects->set_object_owner(s.chassis_object, s.owner_handle);
    objects->set_object_kind(s.chassis_object, 2);
    for (int i : {0, 1, 2, 3}) {
        objects->set_object_owner(s.wheel_objects[static_cast<std::size_t>(i)], s.owner_handle);
        objects->set_object_kind(s.wheel_objects[static_cast<std::size_t>(i)], 4);
    }

    // The suspension boxes of this car's own chassis: hidden, and moved with
    // the wheels in the chassis frame by place_models.
    s.fwbox_l = s.fwbox_r = s.rwbox_l = s.rwbox_r = s.fwbox_m = s.rwbox_m = nullptr;
    const std::pair<const char*, qrn::Object3D**> boxes[] = {{"fwbox_l", &s.fwbox_l}, {"fwbox_r", &s.fwbox_r},
                                                            {"rwbox_l", &s.rwbox_l}, {"rwbox_r", &s.rwbox_r},
                                                            {"fwbox_m", &s.fwbox_m}, {"rwbox_m", &s.rwbox_m}};
    if (!s.decal_texture.empty())
        if (auto* drawn = dynamic_cast<LODObject3D*>(s.chassis_object))
            drawn->set_ground_decal(s.decal_half_x, s.decal_half_z, s.decal_texture, folder, objects->texture_manager());
    // The chassis object follows the car's own body; wheel contacts skip its shapes.
    if (auto* rigid = dynamic_cast<RigidObject3D*>(s.chassis_object)) {
        rigid->attach_body(this);
        s.chassis_group = rigid->collision_group();
    }

    // Every car of a type finds the boxes in the levels its chassis shares:
    // the first takes them out of the drawn lists, later ones find them
    // among the level's nodes. A chassis without levels (a plain node) has
    // them as children.
    auto take_box = [&](qrn::Object3D* node) {
        const std::string name = car_profile::bounded(node->name(), car_name, "model node");
        for (const auto& [box, field] : boxes)
            if (name == box) {
                *field = node;
                return true;
            }
        return false;
    };
    const std::vector<ModelLocation*>& levels = levels_of(s.chassis_object);
    for (ModelLocation* level : levels) {
        for (const auto& loaded : level->database.objects()) {
            if (!loaded->is_a(qrn::Object3D::type_id)) continue;
            auto* node = static_cast<qrn::Object3D*>(loaded.get());
            if (take_box(node)) std::erase(level->renderables, node);
        }
    }
    if (levels.empty()) {
        std::vector<qrn::Object3D*> nodes;
        collect(s.chassis_object, nodes);
        for (qrn::Object3D* node : nodes)
            if (take_box(node)) hide(node);
    }
}

void Car::build_damage_blend(ObjectManager& objects)
{
    State& s = *state_;
    auto* broken = dynamic_cast<LODObject3D*>(s.broken_chassis_object);
    if (!broken) return;
    s.model_root_active = true;
    // The car draws the blend itself; the manager only keeps it updated.
    s.model_root.manager_flag = true;
    objects.add_object(&s.model_root);
    s.model_root.set_parent(s.chassis_object);
    const std::vector<ModelLocation*>& intact_levels = levels_of(s.chassis_object);
    for (std::size_t i = 0; i < intact_levels.size(); ++i) s.model_root.add_level(std::make_unique<ModelLocation>());

    const std::vector<ModelLocation*>& broken_levels = broken->levels();
    const std::size_t pairs = std::min(intact_levels.size(), broken_levels.size());
    for (std::size_t i = 0; i < pairs; ++i) {
        qrn::Model* intact = chassi_of(*intact_levels[i], false);
        qrn::Model* wreck = chassi_of(*broken_levels[i], true);
        if (!intact || !wreck) continue;
        qrn::Geometry* intact_shape = blend_source(*intact);
        qrn::Geometry* broken_shape = blend_source(*wreck);
        const qrn::Topology* topology = blend_topology(*intact);
        if (!intact_shape || !broken_shape || !topology) continue;

        auto lattice = std::make_unique<qrn::FFMBoxGP>();
        lattice->set_primary(intact_shape);
        lattice->set_secondary(broken_shape);
        lattice->set_source(*topology);
        lattice->set_lattice_size(3, 3, 3);
        lattice->fit_to_bounds(*intact);

        auto copy = std::make_unique<qrn::Model>(*intact);
        intact->set_visible(false);
        intact->update_world_transform();
        qrn::Matrix rotation = intact->world_matrix();
        rotation.set_translation({});
        copy->set_local_orientation(rotation);
        copy->set_position(intact->world_matrix().translation());
        s.model_root.set_local_orientation(qrn::Matrix::identity());
        s.model_root.set_position({0.0f, 0.0f, 0.0f});
        copy->set_visible(true);
        copy->set_parent(&s.model_root);
        copy->replace_stream(intact->batches().front().streams.front(), lattice.get());
        ModelLocation& level = *s.model_root.levels()[i];
        level.renderables.push_back(copy.get());
        level.animatables.push_back(copy.get());
        s.blend_models.push_back(copy.release());
        s.deformers.push_back(lattice.release());
    }
}

void Car::add_sockets_and_spawns(const ScriptDatabase& profile)
{
    State& s = *state_;
    PlayFieldDescription& playfield = s.game_world->playfield();
    // The special nodes of the chassis's first level (a chassis without
    // levels: its child nodes).
    std::vector<qrn::Object3D*> nodes;
    if (const std::vector<ModelLocation*>& levels = levels_of(s.chassis_object); !levels.empty())
        nodes = levels.front()->special_nodes;
    else
        collect(s.chassis_object, nodes);
    const bool multiplayer = multiplayer_active();

    for (qrn::Object3D* node : nodes) {
        if (!node->is_a(qrn::Model::type_id)) continue;
        const std::string name = node->name();
        if (name.compare(0, 7, "rootbox") == 0) {
            const std::string socket = name.size() > 8 ? name.substr(8) : std::string();
            auto* rack = new WeaponRack(s.game_world, s.ammo_box);
            s.weapon_racks.push_back(rack);
            rack->set_name(socket);
            node->update_world_transform();
            rack->attach_to(s.chassis_object);
            rack->set_transform(node->world_matrix());
            rack->set_owner(s.owner_handle);
            rack->set_sockets(profile.get_integer(socket, "sockets"));
            rack->add_weapon_name(profile.get_string(socket, "weapon"));
            const std::string gun = profile.get_string(socket, "add_weapon");
            if (!multiplayer && !gun.empty()) rack->add_gun(gun);
            rack->next_gun();
            if (socket == "primary") {
                s.primary_rack = static_cast<std::int32_t>(s.weapon_racks.size() - 1);
                continue;
            }
            const Gun* current = rack->current_gun();
            if (rack->gun_count() < 1 || !current) continue;
            // The first empty slot, or the first whose weapon is the same.
            for (auto& slot : s.secondary_slots) {
                const Gun* held = slot.empty() ? nullptr : slot.front()->current_gun();
                if (slot.empty() || (held && held->name() == current->name())) {
                    slot.push_back(rack);
                    break;
                }
            }
            continue;
        }
        const std::vector<std::string> parts = car_profile::words(name);
        if (parts.empty()) continue;
        const std::string second = parts.size() > 1 ? parts[1] : std::string();
        if (parts[0] == "gib_spawn:") {
            ProjectileManager* projectiles = playfield.projectile_manager();
            ProjectileProducer* producer = projectiles ? projectiles->create_producer(second, s.owner_handle) : nullptr;
            if (!producer) continue;
            SpawnPoint point = spawn_at(*node);
            point.producer = producer;
            s.gib_spawns.push_back(point);
        } else if (parts[0] == "nitro_spawn:" || parts[0] == "exhaust_spawn:") {
            EffectManager* effects = playfield.effect_manager();
            const int effect = effects ? effects->find_effect(second) : -1;
            if (effect < 0) continue;
            SpawnPoint point = spawn_at(*node);
            point.effect = effect;
            (parts[0] == "nitro_spawn:" ? s.nitro_spawns : s.exhaust_spawns).push_back(point);
        }
    }
}
