#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Source/InGame/Core/ClassIds.h"
#include "engine/scene/renderable_object3d.h"

class CollisionGroup;
class CRigidBody;
class TextureManager;

// The depth-sorted drawing key of a world object.
class SortValue {
public:
    virtual ~SortValue() = default;
    virtual bool is_a(std::uint32_t id) const { return id == class_id::SortValue; }
    float sort_key = 0.0f;
};

// A drawn world object with levels of detail, loaded from a model folder.
class LODObject3D : public qrn::RenderableObject3D, public SortValue {
public:
    LODObject3D();
    ~LODObject3D() override;

    bool is_a(std::uint32_t id) const override;
    std::uint32_t class_id() const override;
    void render(qrn::RenderDevice& device) override;
    // Loads the levels of folder\name, taking textures from textures.
    void load_model(const std::string& folder, const std::string& name, TextureManager* textures);
    // The bounding sphere's radius.
    float bounding_radius() const;
    // A texture projected on the ground below the object (a car's shadow).
    void set_ground_decal(const std::string& folder, const std::string& name);

    struct State;

protected:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};

// A world object that collides (static or moved by game code).
class CollisionObject3D : public LODObject3D {
public:
    CollisionObject3D();
    ~CollisionObject3D() override;
    bool is_a(std::uint32_t id) const override;
    std::uint32_t class_id() const override;
    // Its collision shapes, null without any.
    CollisionGroup* collision_group();
};

// A world object driven by a rigid body (a car's chassis, a pickup, a boulder).
class RigidObject3D : public CollisionObject3D {
public:
    RigidObject3D();
    ~RigidObject3D() override;
    bool is_a(std::uint32_t id) const override;
    std::uint32_t class_id() const override;
    // The body that moves it (not owned), and back to its resting state.
    void attach_body(CRigidBody* body);
    void reset_body();
    // Whether it touched something in the last step.
    bool contact() const;
};

class GhostObject3D : public RigidObject3D {
public:
    bool is_a(std::uint32_t id) const override;
    std::uint32_t class_id() const override;
};

class NoRaycastObject3D : public RigidObject3D {
public:
    bool is_a(std::uint32_t id) const override;
    std::uint32_t class_id() const override;
};

class Boulder : public RigidObject3D {
public:
    bool is_a(std::uint32_t id) const override;
    std::uint32_t class_id() const override;
};
