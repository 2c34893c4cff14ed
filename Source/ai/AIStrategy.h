#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "Source/InGame/Core/ObjectHandle.h"
#include "Source/ai/StateMachine.h"
#include "engine/math/vector3.h"

class AIController;
class SteeringSet;

// A computer driver's orders and the state machine that carries them out.
// Every strategy step (the controller runs one each 0.3 s of game time) first
// checks whether the car is stuck, then updates the current state. Entering a
// state chooses the active steering behaviours and their parameters; a state's
// update watches threat, distances, health and timers and gives new orders.
// Queued orders are taken only in Start; a replacing order starts at once.
// Main thread only.
class AIStrategy {
public:
    enum StateId : std::int32_t {
        kStart = 0,
        kAttack = 1,
        kEmpty = 2,
        kWait = 3,
        kFlee = 4,
        kScatter = 5,
        kProtect = 6,
        kMoveFormation = 7,
        kPathFollow = 8,
        kProtectPath = 9,
    };

    struct Order {
        std::int32_t code;
        std::int32_t argument;
    };

    // The base of the ten states; enter, update and exit do nothing here.
    class StrategicState : public State<AIStrategy> {
    public:
        StrategicState(AIStrategy& strategy, std::int32_t id);
        std::int32_t id() const { return id_; }

    protected:
        AIStrategy& strategy_;
        StateMachine<AIStrategy>& machine_;
        std::int32_t id_;
        SteeringSet& steering_;
    };

    class Start final : public StrategicState {
    public:
        using StrategicState::StrategicState;
        void enter() override;
        void update() override;
    };
    class Empty final : public StrategicState {
    public:
        using StrategicState::StrategicState;
        void enter() override;
    };
    class Wait final : public StrategicState {
    public:
        using StrategicState::StrategicState;
        void enter() override;
        void update() override;
        bool guard = false;
    };
    class Flee final : public StrategicState {
    public:
        using StrategicState::StrategicState;
        void enter() override;
        void update() override;
    };
    class Scatter final : public StrategicState {
    public:
        using StrategicState::StrategicState;
        void enter() override;
        void update() override;
    };
    class Attack final : public StrategicState {
    public:
        using StrategicState::StrategicState;
        void enter() override;
        void update() override;
    };
    class Protect final : public StrategicState {
    public:
        using StrategicState::StrategicState;
        void enter() override;
        void update() override;
        // Stores the protectee and makes it the pursuit and alignment target.
        void set_protectee(ObjectHandle handle);
        bool engaged = false;
        ObjectHandle protectee = kNoObject;
    };
    class MoveFormation final : public StrategicState {
    public:
        using StrategicState::StrategicState;
        void enter() override;
        void update() override;
        float health_threshold = 0.0f;
    };
    class PathFollow final : public StrategicState {
    public:
        using StrategicState::StrategicState;
        void enter() override;
        void update() override;
        bool patrol = true;
    };
    class ProtectPath final : public StrategicState {
    public:
        using StrategicState::StrategicState;
        void enter() override;
        void update() override;
        // The smallest ground distance from point to a defined waypoint of
        // path; the largest finite float when it has none.
        static float distance_to_path(const qrn::Vector3& point, const std::vector<qrn::Vector3>& path);
        bool engaged = false;
    };

    // Builds the states, starts in Start and takes the stuck reference from
    // the controller's position and the game time. The controller's steering
    // set must exist.
    explicit AIStrategy(AIController& controller);
    // Drops the queued orders without running any; no state's exit runs.
    ~AIStrategy();
    AIStrategy(const AIStrategy&) = delete;
    AIStrategy& operator=(const AIStrategy&) = delete;

    // Queues the order, or with immediate empties the queue and takes it at
    // once. A code outside 1 to 18 is no order: it is logged and dropped, the
    // queue untouched; the answer is false then.
    bool order(std::int32_t code, std::int32_t argument, bool immediate);
    // One strategy step: check_stuck, then the current state's update.
    void update();
    // Takes the front order (nothing when the queue is empty), rewrites it
    // for the controller's place in its group and enters its state. Codes 15
    // to 18 throw std::runtime_error "Unsupported order (AIstrategy)" after
    // the order left the queue and became current_order.
    void next_order();
    // Resets the steering's navigation once when the car has been driven at
    // full throttle without moving 300 units for 4 seconds (see the .cpp).
    void check_stuck();

    AIController& controller() const { return *controller_; }
    SteeringSet& steering() const;
    StateMachine<AIStrategy>& machine() { return machine_; }
    std::int32_t current_state() const { return machine_.current_id(); }
    // The code of the order last taken, after rewriting; 0 before the first.
    std::int32_t current_order() const { return current_order_; }
    const std::deque<Order>& queue() const { return queue_; }
    std::int32_t stuck_counter() const { return stuck_counter_; }

    Wait& wait_state() { return wait_; }
    Protect& protect_state() { return protect_; }
    MoveFormation& move_formation_state() { return move_formation_; }
    PathFollow& path_follow_state() { return path_follow_; }
    ProtectPath& protect_path_state() { return protect_path_; }

private:
    void take_order(bool rewrite);
    // The formation state's own attack: it is not turned back into formation
    // however near the leader the car is.
    void attack_from_formation(ObjectHandle target);

    AIController* controller_;
    Start start_;
    Empty empty_;
    Wait wait_;
    Flee flee_;
    Scatter scatter_;
    Attack attack_;
    Protect protect_;
    MoveFormation move_formation_;
    PathFollow path_follow_;
    ProtectPath protect_path_;
    StateMachine<AIStrategy> machine_;
    std::deque<Order> queue_;
    float stuck_time_ = 0.0f;
    qrn::Vector3 stuck_position_;
    std::int32_t stuck_counter_ = 0;
    std::int32_t current_order_ = 0;
};
