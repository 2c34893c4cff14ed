#pragma once

#include <cstdint>
#include <string>

#include "Source/InGame/Object/weapons/ProjectileClasses.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "engine/scene/motion_trail.h"

namespace qrn {
class RenderableObject3D;
}  // namespace qrn

namespace ProjectileClasses {

// "ballistic": a shell under constant acceleration (gravity along y, or a
// pull toward the shot's target), optionally drawn as a model facing its
// flight and followed by a trail. Each frame it tests the segment it flew; a
// hit reports damage on a car or fort part and runs the list of what was hit;
// when its life time runs out in the air it runs on_die.
class BallisticProducer final : public ProjectileSubProducer {
public:
    // One shell in the manager's live list. After its flight ends it stays
    // until its trail has faded (at once when it shows none).
    class BObject final : public ProjectileManager::ManagedObject {
    public:
        BObject(BallisticProducer& producer, const ProjectileShot& shot, const ShotContext& context);
        // Flying, with the model (null for none), whether the trail shows,
        // the target and the death time by the producer's life time.
        void start(qrn::Object3D* model, bool tracer, ObjectHandle target);
        void render(qrn::RenderDevice& device) override;
        void update() override;
        // Flying, or the trail still shows.
        bool alive() override;
        // Gives the model back to the object manager and deletes the shell.
        void remove() override;

        const qrn::Vector3& position() const { return position_; }
        const qrn::Vector3& velocity() const { return velocity_; }
        bool flying() const { return flying_; }
        bool trail_visible() const { return trail_visible_; }
        const qrn::MotionTrail& trail() const { return trail_; }
        qrn::Object3D* model() const { return model_; }

    private:
        void end_flight(float now);

        BallisticProducer& producer_;
        qrn::Vector3 position_;
        qrn::Vector3 velocity_;
        qrn::MotionTrail trail_;
        ShotContext context_;
        bool flying_ = false;
        bool trail_visible_ = false;
        float end_time_ = -1.0f;
        qrn::Object3D* model_ = nullptr;
        qrn::RenderableObject3D* drawn_model_ = nullptr;
        ObjectHandle target_ = kNoObject;
    };

    using ProjectileSubProducer::ProjectileSubProducer;
    // The attributes (absent or unreadable ones keep their defaults), the
    // on_die, object_impact, car_impact and landscape_impact lists; a model
    // named by `object` is prepared now.
    void load(const qrn::ZMLNode& element, DefinitionReader& reader) override;
    // Launches one shell into the manager's live list.
    void produce(const ProjectileShot* shot, const ShotContext* context) override;

    float exit_velocity = 0.0f;
    float inherit_velocity = 0.0f;
    float damage = 0.0f;
    float gravity = -9820.0f;
    bool gravity_to_target = false;
    float life_time = -1.0f;
    bool has_object = false;
    std::string object_folder;
    std::string object_name;
    std::int32_t tracer_rate = 1;
    float tracer_width = 5.0f;
    float tracer_time = 0.5f;
    std::uint32_t tracer_color = 0xFF808080;
    SubProducers on_die;
    SubProducers object_impact;
    SubProducers car_impact;
    SubProducers landscape_impact;
};

}  // namespace ProjectileClasses
