#include "Source/InGame/Object/weapons/RayCastProducer.h"

#include "Source/GameWorld/GameWorld.h"
#include "Source/InGame/Object/weapons/EventLists.h"
#include "engine/io/zml_node.h"

namespace ProjectileClasses {

namespace {

[[maybe_unused]] const bool kRayCastProducerFiled = [] {
    register_sub_producer("raycast", [](ProjectileManager* manager, const qrn::ZMLNode&) {
        return std::make_unique<RayCastProducer>(manager);
    });
    return true;
}();

}  // namespace

RayCastProducer::BObject::BObject(RayCastProducer& producer) : producer_(producer)
{
    trail.width = producer.tracer_width;
    trail.lifetime = producer.tracer_time;
    trail.colour = producer.tracer_color;
}

void RayCastProducer::BObject::render(qrn::RenderDevice& device) { trail.render(device); }

bool RayCastProducer::BObject::alive()
{
    const GameWorld* world = producer_.manager->world();
    return world != nullptr && world->game_time() < expiry;
}

void RayCastProducer::BObject::remove() { producer_.free_.push_back(this); }

RayCastProducer::~RayCastProducer() = default;

void RayCastProducer::load(const qrn::ZMLNode& element, DefinitionReader& reader)
{
    damage = reader.number(element, "damage", damage);
    range = reader.number(element, "range", range);
    reported_speed = reader.number(element, "reported_speed", reported_speed);
    tracer_rate = reader.whole(element, "tracer_rate", tracer_rate, 0, 1000000);
    tracer_width = reader.number(element, "tracer_width", tracer_width);
    tracer_time = reader.number(element, "tracer_time", tracer_time);
    tracer_color = read_colour(element, "tracer_color", tracer_color);
    read_event_lists(element, reader,
                     {{"object_impact", &object_impact},
                      {"car_impact", &car_impact},
                      {"landscape_impact", &landscape_impact},
                      {"no_impact", &no_impact}});
}

void RayCastProducer::leave_tracer(const qrn::Vector3& from, const qrn::Vector3& to)
{
    BObject* tracer = nullptr;
    if (free_.empty()) {
        made_.push_back(std::make_unique<BObject>(*this));
        tracer = made_.back().get();
    } else {
        tracer = free_.back();
        free_.pop_back();
    }
    tracer->trail.clear();
    tracer->trail.set_position(from);
    tracer->trail.set_position(to);
    tracer->expiry = manager->world()->game_time() + tracer_time;
    manager->add_object(tracer);
}

void RayCastProducer::produce(const ProjectileShot* shot, const ShotContext* context)
{
    if (shot == nullptr || context == nullptr || manager->world() == nullptr) return;
    const HitTest hit = hit_test(*manager, shot->position, shot->direction, range, {1, 2, 4});
    const bool tracer = is_tracer_shot(static_cast<std::uint32_t>(tracer_rate), context->shot_number);
    const qrn::Vector3 reported = shot->direction * reported_speed;

    switch (hit.what) {
        case HitTest::Object: {
            if (tracer) leave_tracer(shot->position, hit.point);
            const ProjectileShot impact{hit.point, hit.normal, reported, shot->target};
            if (hit.object_kind == 1 || hit.object_kind == 2 || hit.object_kind == 4) {
                report_hit(*manager, *context, hit.target, damage);
                run_list(car_impact, impact, *context);
            } else {
                run_list(object_impact, impact, *context);
            }
            break;
        }
        case HitTest::Terrain: {
            if (tracer) leave_tracer(shot->position, hit.point);
            run_list(landscape_impact, ProjectileShot{hit.point, hit.normal, reported, shot->target}, *context);
            break;
        }
        case HitTest::Nothing:
            // A miss shows only on a tracer shot.
            if (!tracer) break;
            leave_tracer(shot->position, shot->position + shot->direction * range);
            run_list(no_impact, ProjectileShot{shot->position, shot->direction, reported, shot->target}, *context);
            break;
    }
}

}  // namespace ProjectileClasses
