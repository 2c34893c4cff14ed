#include "Source/ai/AIController.h"

#include <algorithm>
#include <array>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Interface/HUD.h"
#include "Source/InGame/Interface/Radar.h"
#include "Source/InGame/Object/Car/Car.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Shell/context.h"
#include "Source/Shell/script_database.h"
#include "Source/ai/AIOrder.h"
#include "Source/ai/AIProfile.h"
#include "Source/ai/AIStrategy.h"
#include "Source/ai/SteeringOwner.h"
#include "Source/ai/SteeringSet.h"

namespace {

constexpr float kStrategyInterval = 0.3f;
constexpr float kSteeringInterval = 0.05f;
constexpr float kReselectDelay = 1.0f;
constexpr float kKeepTargetRange2 = 1.6e9f;  // 40000 units
constexpr int kWaitingEngineSound = 3;
constexpr int kDrivingEngineSound = 2;

ObjectManager* objects_of(GameWorld* world) { return world != nullptr ? world->playfield().object_manager() : nullptr; }

AIProfile read_profile(const std::string& name)
{
    if (Context* context = Context::instance()) return AIProfile(context->settings(), name);
    const ScriptDatabase none;
    return AIProfile(none, name);
}

}  // namespace

// What the steering set asks of its driver, answered by the controller.
class AIController::SteeringLink final : public SteeringOwner {
public:
    explicit SteeringLink(AIController& controller) : controller_(&controller) {}
    CarController& controller() override { return *controller_; }
    const AIProfile& profile() const override { return controller_->profile(); }
    const std::vector<ObjectHandle>& known_targets() const override { return controller_->known_targets(); }
    bool knows_target(const Target& target) const override { return controller_->knows_target(target); }
    ObjectHandle threat() const override { return controller_->threat(); }
    float bounding_radius() const override { return controller_->radius(); }
    const WaypointPaths* waypoint_paths() const override
    {
        ObjectManager* objects = objects_of(GameWorld::instance());
        return objects != nullptr ? objects->waypoint_paths() : nullptr;
    }

private:
    AIController* controller_;
};

AIController::AIController(const qrn::FileArchiveLocator& locator, Landscape* landscape, const std::string& car_name,
                           const std::string& driver_name, GameWorld* world, float health, float sight_range,
                           net::netIoInterface* net_interface, std::uint32_t net_key)
    : TeamMember(locator, landscape, car_name, driver_name, kAI, world, health, net_interface, net_key),
      sight_range_(sight_range)
{
    known_targets_.reserve(kMaxScanned);
    next_target_time_ = world != nullptr ? world->game_time() : 0.0f;
    link_ = std::make_unique<SteeringLink>(*this);
    steering_ = std::make_unique<SteeringSet>(*link_);
    strategy_ = std::make_unique<AIStrategy>(*this);
    profile_ = std::make_unique<AIProfile>(read_profile(driver_name));
    if (world != nullptr) {
        if (HUD* hud = world->playfield().hud()) {
            if (Radar* radar = hud->radar()) {
                radar->set_entry_color(static_cast<const CarController*>(this), Radar::Color{1.0f, 0.0f, 0.0f, 1.0f});
            }
        }
    }
}

AIController::~AIController()
{
    // The reverse of construction; the strategy runs no state's exit.
    profile_.reset();
    strategy_.reset();
    steering_.reset();
    link_.reset();
}

bool AIController::is_a(std::uint32_t id) const { return id == class_id::AIController || TeamMember::is_a(id); }

void AIController::update()
{
    GameWorld* world = GameWorld::instance();
    const float t = world != nullptr ? world->game_time() : 0.0f;
    if (Car* my_car = car()) {
        my_car->set_engine_sound(strategy_->current_order() == AIOrder::kEmpty ? kWaitingEngineSound
                                                                               : kDrivingEngineSound);
    }
    CarController::update();
    scan_threats();

    ObjectManager* objects = objects_of(world);
    const Target* current = objects != nullptr ? objects->object_from_handle(target()) : nullptr;
    const bool lost = current == nullptr || (*current->position() - *position()).length_squared() > kKeepTargetRange2;
    if (lost && t > next_target_time_ + kReselectDelay) {
        next_target_time_ = t;
        select_next_target();
    }

    if (t - last_strategy_time_ > kStrategyInterval) {
        strategy_->update();
        last_strategy_time_ = t;
    }
    if (t - last_steering_time_ > kSteeringInterval) {
        steering_->update();
        last_steering_time_ = t;
    }
}

void AIController::order(std::int32_t kind, std::int32_t argument, bool replace)
{
    if (strategy_->order(kind, argument, replace) && replace) strategy_->update();
}

void AIController::set_formation_offset(float x, float y, float z) { steering_->formation_arrival().set_offset(x, y, z); }

void AIController::snap_to_formation()
{
    const AISteering::FormationArrival& formation = steering_->formation_arrival();
    if (formation.leader < 0) return;
    ObjectManager* objects = objects_of(GameWorld::instance());
    const Target* leader = objects != nullptr ? objects->object_from_handle(formation.leader) : nullptr;
    if (leader == nullptr || !(leader->health > 0.0f) || car() == nullptr) return;

    const qrn::Matrix& m = *leader->transform();
    const qrn::Vector3 f = m.row(0);
    const qrn::Vector3 side{f.z, 0.0f, -f.x};
    qrn::Vector3 q = *leader->position() + f * formation.offset.x + side * formation.offset.z;
    Landscape* ground = landscape_;
    if (ground == nullptr && GameWorld::instance() != nullptr) ground = GameWorld::instance()->playfield().landscape();
    q.y = (ground != nullptr ? ground->height_at(q.x, q.z) : 0.0f) + 200.0f;
    car()->set_position(q);
    car()->set_orientation(m);
    reset_track();
}

void AIController::set_attacker(ObjectHandle attacker) { attacker_ = attacker; }

void AIController::scan_threats()
{
    friend_health_ = health;
    friend_count_ = 1;
    enemy_health_ = 0.0f;
    enemy_count_ = 0;
    known_targets_.clear();
    threat_ = 0;

    ObjectManager* objects = objects_of(GameWorld::instance());
    if (objects == nullptr) return;
    const qrn::Vector3& me = *position();
    std::array<ObjectHandle, kMaxScanned> found{};
    const int count = std::clamp(objects->find_targets_in_radius(me.x, me.y, me.z, sight_range_, kMaxScanned,
                                                                 found.data()),
                                 0, kMaxScanned);
    float best = sight_range_;
    // This driver's end of every sight line, found once for the scan.
    ObjectManager::SightEnd eye;
    const bool has_eye = objects->sight_end(handle(), eye);
    for (int i = 0; i < count; ++i) {
        const ObjectHandle h = found[static_cast<std::size_t>(i)];
        Target* target = objects->object_from_handle(h);
        if (target == nullptr || target->is_a(class_id::AimTarget)) continue;
        if (!has_eye || !objects->line_of_sight(eye, h)) continue;
        known_targets_.push_back(h);
        if (is_hostile(target)) {
            enemy_health_ += target->health;
            ++enemy_count_;
            const float d = (*target->position() - me).length();
            if (d < best) {
                best = d;
                threat_ = h;
            }
        } else {
            friend_health_ += target->health;
            ++friend_count_;
        }
    }
}

bool AIController::knows_target(const Target& target) const
{
    return std::find(known_targets_.begin(), known_targets_.end(), target.handle()) != known_targets_.end();
}

void AIController::set_debug_text(const std::string& name, const std::string& text, bool repaint)
{
    debug_texts_[name] = text;
    (void)repaint;  // there is never a window to repaint
}

const std::string* AIController::debug_text(const std::string& name) const
{
    const auto it = debug_texts_.find(name);
    return it != debug_texts_.end() ? &it->second : nullptr;
}
