#include "Source/InGame/Object/weapons/MountedGun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/ProjectileProducer.h"
#include "Source/InGame/Core/ProjectileShot.h"
#include "Source/InGame/Core/Target.h"
#include "Source/InGame/Object/Car/Car.h"
#include "Source/InGame/Object/weapons/Jacket.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "Source/InGame/Object/weapons/WeaponPool.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ModelLocation.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Landscape/WorldObjects.h"
#include "Source/Physics/Collision/contact_list.h"
#include "engine/io/archive.h"
#include "engine/scene/model.h"
#include "platform/ui/message_box.h"
#include "platform/win32/crt.h"

namespace {

constexpr unsigned kErrorIcon = 0x10;

// A value in [0, 1) from the 15-bit generator.
float unit_random() { return static_cast<float>(win32::rand() % 32000) / 32000.0f; }

ObjectManager* objects_of(GameWorld* world) { return world ? world->playfield().object_manager() : nullptr; }

// Every node of a level that may carry a muzzle or flash name.
template <class Visit>
void visit_level(LODObject3D& model, Visit visit)
{
    if (model.levels().empty() || model.levels().front() == nullptr) return;
    const ModelLocation& level = *model.levels().front();
    for (qrn::RenderableObject3D* node : level.renderables) visit(node);
    for (qrn::Object3D* node : level.special_nodes) visit(node);
}

const qrn::Model* as_model(qrn::Object3D* node)
{
    return node != nullptr && node->is_a(qrn::Model::type_id) ? static_cast<const qrn::Model*>(node) : nullptr;
}

qrn::Matrix without_translation(qrn::Matrix m)
{
    m.set_translation({});
    return m;
}

}  // namespace

MountedGun::MountedGun(GameWorld* world, ObjectHandle owner, qrn::Object3D* rack_node, AmmoBox* ammo)
    : world_(world), owner_(owner), rack_node_(rack_node), ammo_box_(ammo)
{
    fire_positions_.reserve(4);
}

MountedGun::~MountedGun()
{
    ProjectileManager* projectiles = world_ ? world_->playfield().projectile_manager() : nullptr;
    if (projectiles != nullptr) projectiles->release_producer_logged(producer_);
    producer_ = nullptr;
    if (ObjectManager* objects = objects_of(world_))
        for (auto it = created_.rbegin(); it != created_.rend(); ++it) objects->unregister_object(*it);
}

qrn::Matrix MountedGun::rotation_only(qrn::Matrix m)
{
    m.set_translation({});
    m.m[0][3] = m.m[1][3] = m.m[2][3] = 0.0f;
    m.m[3][3] = 1.0f;
    return m;
}

float MountedGun::now() const { return world_ ? world_->game_time() : 0.0f; }

const qrn::Matrix& MountedGun::world_matrix() const
{
    const qrn::Matrix& identity = qrn::Matrix::identity();
    if (aim_node_ != nullptr) return aim_node_->world_matrix();
    return rack_node_ != nullptr ? rack_node_->world_matrix() : identity;
}

void MountedGun::next_fire_position()
{
    ++fire_index_;
    if (fire_positions_.empty() || fire_index_ >= static_cast<int>(fire_positions_.size())) fire_index_ = 0;
    if (!fire_positions_.empty()) current_ = fire_positions_[fire_index_];
}

std::int32_t MountedGun::max_shots() const { return producer_ && ammo_box_ ? producer_->full_box_shots(ammo_box_) : 0; }

std::int32_t MountedGun::shots_left() const { return producer_ && ammo_box_ ? producer_->shots_left(ammo_box_) : 0; }

void MountedGun::reset_burst()
{
    if (now() - last_shot_ >= props_.burst_delay) burst_count_ = 0;
}

bool MountedGun::fire() { return fire_cycle(false, false); }

bool MountedGun::fire_cycle(bool strict_rate, bool alternate_effects)
{
    const float time = now();
    const float since = time - last_shot_;
    if (strict_rate ? since <= props_.shot_interval : since < props_.shot_interval) return false;
    if (time < burst_pause_until_) return false;

    bool asked = false;
    bool went_off = false;
    if (producer_ != nullptr) {
        ProjectileShot shot;
        shot.position = fire_position();
        shot.direction = fire_direction();
        // A vanished owner fires with no velocity of its own.
        ObjectManager* objects = objects_of(world_);
        Target* owner = objects ? objects->object_from_handle(owner_) : nullptr;
        if (owner != nullptr && owner->velocity() != nullptr) shot.velocity = *owner->velocity();
        shot.target = target_;
        asked = true;
        went_off = producer_->fire(&shot, ammo_box_);
    }

    const int fired = fire_index_;
    last_shot_ = time;
    next_fire_position();
    if (++burst_count_ >= props_.burst) {
        burst_pause_until_ = time + props_.burst_delay;
        burst_count_ = 0;
    }

    if (went_off) {
        // The fired muzzle (not the next one) shows its flash.
        if (fired >= 0 && fired < static_cast<int>(fire_positions_.size()) && fire_positions_[fired].flash) {
            fire_positions_[fired].flash->set_visible(true);
            fire_positions_[fired].flash_frames = kFlashFrames;
            if (fired == fire_index_) current_.flash_frames = kFlashFrames;
        }
        if (props_.has_jacket) eject_case(props_.jacket_type);
        push_player(props_.recoil);
    } else if (asked && alternate_effects) {
        if (props_.has_alt_jacket) eject_case(props_.alt_jacket_type);
        if (props_.has_alt_recoil) push_player(props_.alt_recoil);
    }
    return went_off;
}

void MountedGun::eject_case(const std::string& type)
{
    WeaponPool* pool = world_ ? world_->playfield().weapon_pool() : nullptr;
    if (pool == nullptr) return;
    const qrn::Vector3 spin{unit_random() * 0.5f - 0.25f, unit_random() * 0.5f - 0.25f, unit_random() * 0.5f - 0.25f};
    const float speed = static_cast<float>(win32::rand() % 500 + 1500);
    Weapon* jacket = new (*pool) Jacket(type, jacket_position(), jacket_matrix(), jacket_direction(), spin, speed);
    jacket->set_shooter(owner_);
    jacket->world = world_;
    jacket->init();
}

void MountedGun::push_player(float impulse)
{
    ObjectManager* objects = objects_of(world_);
    Target* owner = objects ? objects->object_from_handle(owner_) : nullptr;
    // Only the local player's car feels its guns.
    if (owner == nullptr || !owner->is_a(class_id::InteractiveController)) return;
    auto* driver = dynamic_cast<CarController*>(owner);
    Car* car = driver ? driver->car() : nullptr;
    if (car != nullptr) car->apply_impulse(fire_position(), fire_direction() * -impulse);
}

float MountedGun::rate_target(const qrn::Vector3& point, const qrn::Vector3&, float radius) const
{
    const qrn::Vector3 p0 = fire_position();
    const qrn::Vector3 d = fire_direction();
    const qrn::Vector3 v = point - p0;
    const float d2 = qrn::dot(v, v);
    const float far = radius + props_.range;
    const float close = radius + props_.near;
    if (d2 > far * far || d2 < close * close) return 0.0f;
    const float along = qrn::dot(v, d);
    if (along < 0.0f) return 0.0f;
    Landscape* landscape = world_ ? world_->playfield().landscape() : nullptr;
    if (landscape != nullptr) {
        ContactRecord hit{};
        if (landscape->ray_cast(p0, d, std::sqrt(d2), hit) >= 0.0f) return 0.0f;
    }
    const float q = (v - d * along).length();
    const float w = along * props_.cone_tan;
    if (w <= 0.0f) return 0.0f;
    return (std::min(q + radius, w) - std::max(q - radius, -w)) / (2.0f * w);
}

qrn::Vector3 MountedGun::threat_vector(const qrn::Vector3& point, const qrn::Vector3&, float radius) const
{
    const qrn::Matrix& frame = world_matrix();
    const qrn::Vector3 v = point - frame.translation();
    const qrn::Vector3 f = frame.row(0);
    const float reach = radius + props_.range;
    const float along = qrn::dot(v, f);
    if (qrn::dot(v, v) > reach * reach || along < 0.0f) return {};
    const qrn::Vector3 h{v.x - along * f.x, 0.0f, v.z - along * f.z};
    const float l = std::max(h.length(), 1.0f);
    const float strength = 100000.0f / std::max(l - radius, 100.0f) * props_.shot_interval;
    return h * (strength / l);
}

void MountedGun::read_properties(const std::string& name, GunKind kind)
{
    name_ = name;
    folder_ = weapon_folder(name);
    std::unique_ptr<qrn::Archive> holder;
    qrn::Archive* archive = open_gun_properties(name, folder_, holder);
    props_ = read_gun_properties(*archive, kind);
    ProjectileManager* projectiles = world_ ? world_->playfield().projectile_manager() : nullptr;
    producer_ = projectiles ? projectiles->create_producer(props_.projectile_type, owner_) : nullptr;
    if (producer_ == nullptr) {
        const char* text = kind == GunKind::FixedCannon ? "Projectile type not found: " : "Projectile not found: ";
        ui::MessageBoxA(nullptr, text + props_.projectile_type, name, ui::MB_OK | kErrorIcon);
    }
}

LODObject3D* MountedGun::create_model(const std::string& path, bool collision_model)
{
    ObjectManager* objects = objects_of(world_);
    if (objects == nullptr) throw std::runtime_error("Gun " + name_ + ": no object manager");
    const std::uint32_t id = collision_model ? class_id::CollisionObject3D : class_id::LODObject3D;
    qrn::Object3D* object = objects->create_object("", path, id, true, false);
    created_.push_back(object);
    auto* model = dynamic_cast<LODObject3D*>(object);
    if (model == nullptr) throw std::runtime_error("Gun " + name_ + ": " + path + " is no level-of-detail model");
    return model;
}

void MountedGun::read_fire_positions(LODObject3D& model, bool detach)
{
    FirePosition record;
    bool found = false;
    auto scan = [&](const std::string& fire, const std::string& jacket, const std::string& direction) {
        found = false;
        visit_level(model, [&](qrn::Object3D* node) {
            if (detach && node != nullptr) node->remove_from_parent();
            const qrn::Model* named = as_model(node);
            if (named == nullptr) return;
            const std::string& text = named->text();
            if (text == fire) {
                record.position = node->position();
                record.orientation = without_translation(node->world_matrix());
                found = true;
            } else if (text == jacket) {
                record.jacket_position = node->position();
                record.jacket_orientation = node->object_to_world();
            } else if (text == direction) {
                record.jacket_direction = node->world_matrix().row(0);
            }
        });
    };
    char letter[2] = {'a', 0};
    for (; letter[0] <= 'z'; ++letter[0]) {
        scan(std::string("rootbox_firepos_") + letter, std::string("rootbox_jacketpos_") + letter,
             std::string("rootbox_jacketdir_") + letter);
        if (!found) break;
        add_fire_position(record);
    }
    record = FirePosition{};
    scan("rootbox_firepos", "rootbox_jacketpos", "rootbox_jacketdir");
    if (found) add_fire_position(record);
    if (fire_positions_.empty()) throw std::runtime_error("Gun " + name_ + ": the gun model has no fire position");
    next_fire_position();
}

void MountedGun::make_flashes(LODObject3D& model, qrn::Object3D& parent)
{
    char flash_name[32];
    for (std::size_t i = 0; i < fire_positions_.size(); ++i) {
        std::snprintf(flash_name, sizeof flash_name, "flash_%zu", i);
        visit_level(model, [&](qrn::Object3D* node) {
            const qrn::Model* named = as_model(node);
            if (named == nullptr || node->name() != flash_name) return;
            // Several matching nodes: the last one serves.
            LODObject3D* flash = create_model(folder_ + named->text(), false);
            flash->set_parent(&parent);
            flash->set_visible(false);
            fire_positions_[i].flash = flash;
            fire_positions_[i].flash_frames = 0;
        });
    }
    if (fire_index_ >= 0) current_ = fire_positions_[fire_index_];
    if (ObjectManager* objects = objects_of(world_)) objects->refresh_controller_lists();
}
