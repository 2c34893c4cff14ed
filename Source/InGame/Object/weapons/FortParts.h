#pragma once

#include <memory>
#include <string>

#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/Target.h"

namespace qrn {
class Object3D;
}

// A fort's gun turret: a Target that fires at enemies in range. Owned by its fort.
class FortCannon : public Target {
public:
    // Takes node (the placed copy of the fort file's object) and loads the
    // weapon's tower on it; the gun loader's std::runtime_error passes through.
    FortCannon(GameWorld* world, const std::string& weapon, qrn::Object3D* node, float life, float range,
               float aim_height, Clan* clan, qrn::Object3D* parent);
    ~FortCannon() override;

    bool is_a(std::uint32_t id) const override { return id == class_id::FortCannon || Target::is_a(id); }
    // Fires the death producer at the cannon, if it has one.
    void die() override;
    const qrn::Vector3* position() const override;
    const qrn::Matrix* transform() const override;
    const qrn::Vector3* velocity() const override;
    float speed() const override;
    float radius() const override;
    Clan* clan() const override;
    // Whether other's clan is an enemy of this one's.
    bool is_hostile(Target* other) const override;
    // The weapon name.
    const std::string& name() const;
    // Once per frame from the fort while its health is above 0: keeps or
    // searches a target, turns the tower and fires in bursts.
    void update();
    // Replaces the death producer by one of projectile type (none for an
    // unknown name); fired once when the cannon dies.
    void setup(const std::string& projectile);

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};

// A destructible part of a fort: a Target with a model and a dead model.
class FortHitBox : public Target {
public:
    // model (owned by the object manager) is the intact part, dead_model (may
    // be null) the hidden wreck shown by die; both stay the manager's.
    FortHitBox(GameWorld* world, const std::string& model_name, qrn::Object3D* model, float life, Clan* clan,
               const std::string& name, qrn::Object3D* dead_model);
    ~FortHitBox() override;

    bool is_a(std::uint32_t id) const override { return id == class_id::FortHitBox || Target::is_a(id); }
    // Fires the death producer at the model, then shows the wreck.
    void die() override;
    const qrn::Vector3* position() const override;
    const qrn::Matrix* transform() const override;
    const qrn::Vector3* velocity() const override;
    float speed() const override;
    float radius() const override;
    Clan* clan() const override;
    // Whether other's clan is an enemy of this one's.
    bool is_hostile(Target* other) const override;
    const std::string& name() const;
    // As the cannon's: the death producer of projectile type.
    void setup(const std::string& projectile);

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
