#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Source/InGame/Object/weapons/ProjectileClasses.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "engine/scene/motion_trail.h"

namespace ProjectileClasses {

// "raycast": the instant hit. One ray along the shot finds the first world
// object or terrain; a target object is reported hit and the list of what was
// hit runs. Tracer shots leave a short straight trail, taken from the
// producer's free list (a new one only when the list is empty).
class RayCastProducer final : public ProjectileSubProducer {
public:
    // A tracer line in the manager's live list until its expiry; remove puts
    // it back on its producer's free list.
    class BObject final : public ProjectileManager::ManagedObject {
    public:
        explicit BObject(RayCastProducer& producer);
        void render(qrn::RenderDevice& device) override;
        void update() override {}
        // Game time before the expiry.
        bool alive() override;
        void remove() override;

        qrn::MotionTrail trail;
        float expiry = 0.0f;

    private:
        RayCastProducer& producer_;
    };

    using ProjectileSubProducer::ProjectileSubProducer;
    // Deletes every tracer it made; live ones must have been removed first
    // (the manager's kill_all at the end of a map).
    ~RayCastProducer() override;

    // The attributes (absent or unreadable ones keep their defaults) and the
    // object_impact, car_impact, landscape_impact and no_impact lists.
    void load(const qrn::ZMLNode& element, DefinitionReader& reader) override;
    void produce(const ProjectileShot* shot, const ShotContext* context) override;

    std::size_t tracers_made() const { return made_.size(); }
    std::size_t tracers_free() const { return free_.size(); }

    float damage = 0.0f;
    float range = 1000.0f;
    float reported_speed = 1.0f;
    std::int32_t tracer_rate = 0;
    float tracer_width = 5.0f;
    float tracer_time = 0.125f;
    std::uint32_t tracer_color = 0xFF808080;
    SubProducers object_impact;
    SubProducers car_impact;
    SubProducers landscape_impact;
    SubProducers no_impact;

private:
    // A tracer from `from` to `to` in the live list until game time + tracer_time.
    void leave_tracer(const qrn::Vector3& from, const qrn::Vector3& to);

    std::vector<std::unique_ptr<BObject>> made_;
    std::vector<BObject*> free_;
};

}  // namespace ProjectileClasses
