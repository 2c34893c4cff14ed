#include "Source/ai/AIStrategy.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/GameWorld/Team.h"
#include "Source/InGame/Object/Car/Car.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/ai/AIController.h"
#include "Source/ai/AIOrder.h"
#include "Source/ai/SteeringSet.h"
#include "Source/ai/SteeringWorld.h"
#include "Source/ai/WaypointPaths.h"
#include "platform/win32/debug_output.h"

namespace {

constexpr float kStuckTime = 4.0f;
constexpr float kStuckMove2 = 90000.0f;       // 300 units
constexpr float kFullThrottle = 0.9f;
constexpr float kNearLeader2 = 2.5e7f;        // 5000 units
constexpr float kNearThreat2 = 2.5e7f;        // 5000 units
constexpr float kFormationStrike2 = 2.25e8f;  // 15000 units
constexpr float kHealthDrop = 3.0f;
constexpr float kScatterStrike2 = 1e8f;       // 10000 units
constexpr float kScatterRange2 = 4e8f;        // 20000 units
constexpr float kProtectEngage2 = 6.25e8f;    // 25000 units
constexpr float kProtectRelease2 = 1.225e9f;  // 35000 units
constexpr float kPatrolStrike = 40000.0f;
constexpr float kPathEngage = 35000.0f;
constexpr float kPathRelease = 40000.0f;

float distance2(const qrn::Vector3& a, const qrn::Vector3& b) { return (a - b).length_squared(); }

TeamMember* team_leader(const AIController& c) { return c.team() != nullptr ? c.team()->group_leader(-1) : nullptr; }

TeamMember* group_leader(const AIController& c)
{
    const TeamGroup* group = c.group();
    return group != nullptr && !group->members.empty() ? group->members.front() : nullptr;
}

void set_separation(SteeringSet& s, float friend_radius, float hostile_radius)
{
    s.separation().friend_radius = friend_radius;
    s.separation().hostile_radius = hostile_radius;
}

void set_active(SteeringSet& s, std::initializer_list<CooperativeThread*> behaviours)
{
    s.active().clear();
    for (CooperativeThread* b : behaviours) s.active().add(b);
}

void escort_set(SteeringSet& s)
{
    set_active(s, {&s.fire_at_will(), &s.separation(), &s.pursuit(), &s.alignment(), &s.avoid_steep()});
}

void combat_set(SteeringSet& s)
{
    set_active(s, {&s.fire_at_will(), &s.separation(), &s.attack_position(), &s.avoid_threat(), &s.avoid_steep()});
}

const WaypointPaths* map_paths()
{
    GameWorld* world = GameWorld::instance();
    ObjectManager* objects = world != nullptr ? world->playfield().object_manager() : nullptr;
    return objects != nullptr ? objects->waypoint_paths() : nullptr;
}

}  // namespace

AIStrategy::StrategicState::StrategicState(AIStrategy& strategy, std::int32_t id)
    : strategy_(strategy), machine_(strategy.machine_), id_(id), steering_(strategy.steering())
{
}

AIStrategy::AIStrategy(AIController& controller)
    : controller_(&controller),
      start_(*this, kStart),
      empty_(*this, kEmpty),
      wait_(*this, kWait),
      flee_(*this, kFlee),
      scatter_(*this, kScatter),
      attack_(*this, kAttack),
      protect_(*this, kProtect),
      move_formation_(*this, kMoveFormation),
      path_follow_(*this, kPathFollow),
      protect_path_(*this, kProtectPath),
      machine_(*this)
{
    for (StrategicState* state : std::initializer_list<StrategicState*>{
             &start_, &empty_, &wait_, &flee_, &scatter_, &attack_, &protect_, &move_formation_, &path_follow_,
             &protect_path_}) {
        machine_.add_state(state->id(), state);
    }
    machine_.start(kStart);
    stuck_time_ = steering_world::game_time();
    stuck_position_ = *controller.position();
}

AIStrategy::~AIStrategy()
{
    queue_.clear();
    machine_.clear();
}

SteeringSet& AIStrategy::steering() const { return controller_->steering(); }

bool AIStrategy::order(std::int32_t code, std::int32_t argument, bool immediate)
{
    if (code < AIOrder::kEmpty || code > AIOrder::kLast) {
        win32::OutputDebugStringA("AIStrategy: order " + std::to_string(code) + " is no order, ignored\n");
        return false;
    }
    if (immediate) queue_.clear();
    queue_.push_back({code, argument});
    if (immediate) next_order();
    return true;
}

void AIStrategy::update()
{
    check_stuck();
    if (State<AIStrategy>* state = machine_.current()) state->update();
}

void AIStrategy::next_order() { take_order(true); }

void AIStrategy::take_order(bool rewrite)
{
    if (queue_.empty()) return;
    const Order taken = queue_.front();
    queue_.pop_front();
    std::int32_t code = taken.code;
    const std::int32_t argument = taken.argument;
    AIController& me = *controller_;
    TeamMember* const team_lead = team_leader(me);
    TeamMember* const group_lead = group_leader(me);

    if (code == AIOrder::kMoveFormation && (team_lead == &me || group_lead == &me)) code = AIOrder::kGuard;
    if (rewrite && code == AIOrder::kAttack && group_lead != nullptr && group_lead != &me &&
        distance2(*group_lead->position(), *me.position()) < kNearLeader2) {
        code = AIOrder::kMoveFormation;
    }
    current_order_ = code;

    switch (code) {
    case AIOrder::kEmpty:
        machine_.change_state(kEmpty);
        return;
    case AIOrder::kWait:
    case AIOrder::kGuard:
        wait_.guard = code == AIOrder::kGuard;
        machine_.change_state(kWait);
        return;
    case AIOrder::kAttack:
    case AIOrder::kAssist: {
        if (team_lead == nullptr) return;
        ObjectHandle target = argument;
        if (code == AIOrder::kAssist && team_lead != &me) target = team_lead->order_word();
        me.set_target(target);
        machine_.change_state(kAttack);
        return;
    }
    case AIOrder::kProtect: {
        ObjectHandle protectee = argument;
        if (protectee == kNoObject) {
            if (team_lead == nullptr) return;
            protectee = team_lead->order_word();
        }
        protect_.set_protectee(protectee);
        machine_.change_state(kProtect);
        return;
    }
    case AIOrder::kProtectGroupLeader:
    case AIOrder::kProtectTeamLeader: {
        if (code == AIOrder::kProtectGroupLeader ? me.group() == nullptr : me.team() == nullptr) return;
        TeamMember* leader = code == AIOrder::kProtectGroupLeader ? group_lead : team_lead;
        if (leader == nullptr || leader == &me) return;
        protect_.set_protectee(leader->handle());
        machine_.change_state(kProtect);
        return;
    }
    case AIOrder::kPatrolPath:
    case AIOrder::kFollowPath:
        path_follow_.patrol = code == AIOrder::kPatrolPath;
        steering().path_following().restart(code == AIOrder::kPatrolPath);
        if (argument >= 0) me.set_path(argument);
        machine_.change_state(kPathFollow);
        return;
    case AIOrder::kProtectPath:
        steering().path_following().restart(true);
        if (argument >= 0) me.set_path(argument);
        machine_.change_state(kProtectPath);
        return;
    case AIOrder::kMoveFormation:
        machine_.change_state(kMoveFormation);
        return;
    case AIOrder::kFlee:
        machine_.change_state(kFlee);
        return;
    case AIOrder::kScatter:
        machine_.change_state(kScatter);
        return;
    default:
        throw std::runtime_error("Unsupported order (AIstrategy)");
    }
}

void AIStrategy::attack_from_formation(ObjectHandle target)
{
    queue_.clear();
    queue_.push_back({AIOrder::kAttack, target});
    take_order(false);
}

void AIStrategy::check_stuck()
{
    const float t = steering_world::game_time();
    const qrn::Vector3& p = *controller_->position();
    const bool moved = distance2(p, stuck_position_) > kStuckMove2;
    if (!(steering().execute().throttle > kFullThrottle) || moved) {
        stuck_position_ = p;
        stuck_time_ = t;
        stuck_counter_ = 0;
        return;
    }
    if (!(t > stuck_time_ + kStuckTime)) return;
    if (stuck_counter_ == 0) steering().reset_navigation();
    if (stuck_counter_ <= 1) {
        stuck_position_ = p;
        stuck_time_ = t;
        ++stuck_counter_;
    } else {
        stuck_counter_ = 0;
    }
}

// --- the states -------------------------------------------------------------

void AIStrategy::Start::enter() { steering_.active().clear(); }

void AIStrategy::Start::update()
{
    AIController& me = strategy_.controller();
    if (!strategy_.queue().empty()) {
        strategy_.next_order();
        return;
    }
    if (Target* threat = steering_world::resolve(me.threat())) {
        const ObjectHandle h = threat->handle();
        strategy_.order(AIOrder::kAttack, kNoObject, true);
        me.set_target(h);
        return;
    }
    TeamMember* group_lead = group_leader(me);
    if (group_lead != nullptr && group_lead != &me) {
        strategy_.order(AIOrder::kMoveFormation, 0, true);
        return;
    }
    TeamMember* team_lead = team_leader(me);
    if (team_lead != nullptr && team_lead != &me) {
        strategy_.order(AIOrder::kProtect, team_lead->handle(), true);
        return;
    }
    strategy_.order(AIOrder::kGuard, 0, true);
}

void AIStrategy::Empty::enter() { steering_.active().clear(); }

void AIStrategy::Wait::enter()
{
    set_separation(steering_, 1000.0f, 1000.0f);
    set_active(steering_, {&steering_.separation(), &steering_.avoid_steep()});
}

void AIStrategy::Wait::update()
{
    AIController& me = strategy_.controller();
    if (Target* threat = steering_world::resolve_alive(me.threat())) {
        const Car* car = me.car();
        const qrn::Vector3& at = car != nullptr ? car->position() : *me.position();
        if (guard || distance2(at, *threat->position()) < kNearThreat2) {
            machine_.change_state(kStart);
            return;
        }
    }
    if (guard && me.attacker() != kNoObject) {
        const ObjectHandle attacker = me.attacker();
        // A driver outside any group has nobody to call on.
        if (TeamGroup* group = me.group()) group->order(AIOrder::kAttack, attacker, true);
        me.set_attacker(kNoObject);
    }
}

void AIStrategy::Flee::enter()
{
    set_separation(steering_, 1000.0f, 100000.0f);
    set_active(steering_, {&steering_.separation(), &steering_.avoid_steep()});
}

void AIStrategy::Flee::update()
{
    if (strategy_.controller().enemy_count() == 0) strategy_.order(AIOrder::kGuard, 0, true);
}

void AIStrategy::Scatter::enter()
{
    set_separation(steering_, 40000.0f, 3000.0f);
    set_active(steering_, {&steering_.separation(), &steering_.avoid_steep()});
}

void AIStrategy::Scatter::update()
{
    AIController& me = strategy_.controller();
    TeamMember* lead = team_leader(me);
    if (lead == nullptr) return;
    if (Target* threat = steering_world::resolve(me.threat())) {
        if (distance2(*threat->position(), *me.position()) < kScatterStrike2) {
            strategy_.order(AIOrder::kAttack, threat->handle(), true);
        }
    }
    if (distance2(*me.position(), *lead->position()) > kScatterRange2) strategy_.order(AIOrder::kGuard, 0, true);
}

void AIStrategy::Attack::enter()
{
    set_separation(steering_, 1000.0f, 600.0f);
    combat_set(steering_);
}

void AIStrategy::Attack::update()
{
    if (steering_.attack_position().no_target()) machine_.change_state(kStart);
}

void AIStrategy::Protect::set_protectee(ObjectHandle handle)
{
    protectee = handle;
    steering_.pursuit().target = handle;
    steering_.alignment().target = handle;
}

void AIStrategy::Protect::enter()
{
    steering_.pursuit().keep_distance = 3000.0f;
    set_separation(steering_, 1000.0f, 1000.0f);
    escort_set(steering_);
}

void AIStrategy::Protect::update()
{
    AIController& me = strategy_.controller();
    Target* p = steering_world::resolve(protectee);
    if (p == &me) {
        machine_.change_state(kStart);
        return;
    }
    Target* threat = steering_world::resolve(me.threat());
    bool engage = false;
    if (p == nullptr || !(p->health > 0.0f)) {
        if (TeamMember* lead = team_leader(me)) protectee = lead->handle();
        if (steering_world::resolve_alive(protectee) == nullptr) {
            machine_.change_state(kStart);
            return;
        }
        engage = true;
    } else {
        engage = threat != nullptr &&
                 distance2(*threat->position(), *p->position()) <= (engaged ? kProtectRelease2 : kProtectEngage2);
    }
    if (engage == engaged) return;
    engaged = engage;
    if (engaged && threat != nullptr) {
        me.set_target(threat->handle());
        combat_set(steering_);
    } else {
        escort_set(steering_);
    }
}

void AIStrategy::MoveFormation::enter()
{
    AIController& me = strategy_.controller();
    health_threshold = me.health - kHealthDrop;
    TeamMember* leader = group_leader(me);
    if (leader == &me) leader = team_leader(me);
    if (leader == nullptr) return;
    steering_.formation_arrival().set_leader(leader->handle());
    steering_.alignment().target = leader->handle();
    set_separation(steering_, 500.0f, 700.0f);
    set_active(steering_, {&steering_.formation_arrival(), &steering_.fire_at_will(), &steering_.separation(),
                           &steering_.alignment(), &steering_.avoid_steep()});
    me.set_debug_text("State", "MOVE FORMATION", false);
}

void AIStrategy::MoveFormation::update()
{
    AIController& me = strategy_.controller();
    Target* threat = steering_world::resolve_alive(me.threat());
    if (threat == nullptr) return;
    const ObjectHandle h = threat->handle();
    Car* car = me.car();
    if (car != nullptr) car->set_target(h);
    const qrn::Vector3& at = car != nullptr ? car->position() : *me.position();
    if (distance2(at, *threat->position()) < kFormationStrike2 || me.health < health_threshold) {
        // Taken as it stands: near the leader it would be turned back into formation.
        strategy_.attack_from_formation(h);
    }
}

void AIStrategy::PathFollow::enter()
{
    steering_.path_following().select_nearest();
    set_separation(steering_, 1000.0f, 1000.0f);
    set_active(steering_, {&steering_.path_following(), &steering_.fire_at_will(), &steering_.separation()});
}

void AIStrategy::PathFollow::update()
{
    AIController& me = strategy_.controller();
    if (!patrol) {
        if (steering_.path_following().path_finished()) machine_.change_state(kStart);
        return;
    }
    Target* threat = steering_world::resolve_alive(me.threat());
    if (threat == nullptr) return;
    const float gap = (*threat->position() - *me.position()).length() - me.radius() - threat->radius();
    // A driver outside any group has nobody to call on.
    if (gap < kPatrolStrike && me.group() != nullptr) me.group()->order(AIOrder::kAttack, threat->handle(), true);
}

float AIStrategy::ProtectPath::distance_to_path(const qrn::Vector3& point, const std::vector<qrn::Vector3>& path)
{
    float best2 = -1.0f;
    for (const qrn::Vector3& w : path) {
        if (WaypointPaths::is_unset(w)) continue;  // a waypoint the map never defined
        const float dx = point.x - w.x;
        const float dz = point.z - w.z;
        const float d2 = dx * dx + dz * dz;
        if (best2 < 0.0f || d2 < best2) best2 = d2;
    }
    return best2 < 0.0f ? std::numeric_limits<float>::max() : std::sqrt(best2);
}

void AIStrategy::ProtectPath::enter()
{
    steering_.path_following().select_nearest();
    set_separation(steering_, 1000.0f, 1000.0f);
    set_active(steering_, {&steering_.fire_at_will(), &steering_.path_following(), &steering_.separation(),
                           &steering_.avoid_steep()});
}

void AIStrategy::ProtectPath::update()
{
    AIController& me = strategy_.controller();
    Target* threat = steering_world::resolve(me.threat());
    bool engage = false;
    if (threat != nullptr) {
        const WaypointPaths* paths = map_paths();
        if (paths != nullptr) {
            const float d = distance_to_path(*threat->position(), paths->path(me.path()));
            engage = d <= (engaged ? kPathRelease : kPathEngage);
        }
    }
    if (engage == engaged) return;
    engaged = engage;
    if (engaged) {
        me.set_target(threat->handle());
        combat_set(steering_);
    } else {
        steering_.path_following().select_nearest();
        set_active(steering_, {&steering_.fire_at_will(), &steering_.separation(), &steering_.path_following(),
                               &steering_.avoid_steep()});
    }
}
