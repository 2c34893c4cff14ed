#include "Source/InGame/Object/weapons/BallisticProducer.h"

#include "Source/GameWorld/GameWorld.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/Target.h"
#include "Source/InGame/Object/weapons/EventLists.h"
#include "Source/InGame/Object/weapons/WorldUp.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Shell/context.h"
#include "engine/io/zml_node.h"
#include "engine/scene/renderable_object3d.h"

namespace ProjectileClasses {

namespace {

[[maybe_unused]] const bool kBallisticProducerFiled = [] {
    register_sub_producer("ballistic", [](ProjectileManager* manager, const qrn::ZMLNode&) {
        return std::make_unique<BallisticProducer>(manager);
    });
    return true;
}();

}  // namespace

void BallisticProducer::load(const qrn::ZMLNode& element, DefinitionReader& reader)
{
    exit_velocity = reader.number(element, "exit_velocity", exit_velocity);
    inherit_velocity = reader.number(element, "inherit_velocity", inherit_velocity);
    damage = reader.number(element, "damage", damage);
    gravity = reader.number(element, "gravity", gravity);
    if (element.has_attribute("gravity_target")) gravity_to_target = element.attribute("gravity_target") == "target";
    life_time = reader.number(element, "life_time", life_time);
    if (element.has_attribute("object")) {
        has_object = true;
        split_object_name(element.attribute("object"), object_folder, object_name);
        if (ObjectManager* objects = object_manager_of(*manager))
            objects->create_lod_object(object_folder, object_name);
    }
    tracer_rate = reader.whole(element, "tracer_rate", tracer_rate, 0, 1000000);
    tracer_width = reader.number(element, "tracer_width", tracer_width);
    tracer_time = reader.number(element, "tracer_time", tracer_time);
    tracer_color = read_colour(element, "tracer_color", tracer_color);
    read_event_lists(element, reader,
                     {{"on_die", &on_die},
                      {"object_impact", &object_impact},
                      {"car_impact", &car_impact},
                      {"landscape_impact", &landscape_impact}});
}

void BallisticProducer::produce(const ProjectileShot* shot, const ShotContext* context)
{
    if (shot == nullptr || context == nullptr || manager->world() == nullptr) return;
    qrn::Object3D* model = nullptr;
    if (has_object)
        model = create_model(object_manager_of(*manager), object_folder, object_name, class_id::LODObject3D, true);
    const Context* settings = Context::instance();
    const bool trail = is_tracer_shot(static_cast<std::uint32_t>(tracer_rate), context->shot_number) &&
                       settings != nullptr && settings->motiontrail;
    auto* shell = new BObject(*this, *shot, *context);
    shell->start(model, trail, shot->target);
    manager->add_object(shell);
}

BallisticProducer::BObject::BObject(BallisticProducer& producer, const ProjectileShot& shot, const ShotContext& context)
    : producer_(producer),
      position_(shot.position),
      velocity_(shot.direction * producer.exit_velocity + shot.velocity * producer.inherit_velocity),
      context_(context)
{
    trail_.width = producer.tracer_width;
    trail_.lifetime = producer.tracer_time;
    trail_.colour = producer.tracer_color;
    trail_.set_position(position_);
}

void BallisticProducer::BObject::start(qrn::Object3D* model, bool tracer, ObjectHandle target)
{
    flying_ = true;
    trail_visible_ = tracer;
    target_ = target;
    model_ = model;
    drawn_model_ = model != nullptr && model->is_a(qrn::RenderableObject3D::type_id)
                       ? static_cast<qrn::RenderableObject3D*>(model)
                       : nullptr;
    const float now = producer_.manager->world()->game_time();
    end_time_ = producer_.life_time > 0.0f ? now + producer_.life_time : -1.0f;
}

void BallisticProducer::BObject::end_flight(float now)
{
    flying_ = false;
    end_time_ = now + producer_.tracer_time;
}

void BallisticProducer::BObject::update()
{
    const GameWorld& world = *producer_.manager->world();
    const float now = world.game_time();
    if (!flying_) {
        if (trail_visible_ && now > end_time_) trail_visible_ = false;
        return;
    }
    const float dt = world.frame_time();
    const qrn::Vector3 previous = position_;

    qrn::Vector3 acceleration(0.0f, producer_.gravity, 0.0f);
    if (producer_.gravity_to_target) {
        ObjectManager* objects = object_manager_of(*producer_.manager);
        const Target* target = objects != nullptr ? objects->object_from_handle(target_) : nullptr;
        if (target != nullptr && target->position() != nullptr) {
            // Exactly at the target there is no direction to pull in: no acceleration.
            acceleration = qrn::normalized_or_zero(*target->position() - position_) * producer_.gravity;
        } else {
            acceleration = {0.0f, -producer_.gravity, 0.0f};
        }
    }
    position_ += velocity_ * dt;
    velocity_ += acceleration * dt;

    const qrn::Vector3 step = position_ - previous;
    const float length = step.length();
    // Without a frame time the speed of the step is unknown: the shell's own velocity stands for it.
    const qrn::Vector3 reported = dt > 0.0f ? step * (1.0f / dt) : velocity_;

    if (end_time_ > 0.0f && now > end_time_) {
        run_list(producer_.on_die, ProjectileShot{previous, qrn::normalized_or_zero(step), reported, target_},
                 context_);
        end_flight(now);
        return;
    }
    if (model_ != nullptr) {
        model_->set_position(position_);
        model_->look_at(position_ + velocity_, kWorldUp);
        model_->update_world_transform();
    }
    // A frame without movement has no segment to test.
    if (!(dt > 0.0f) || !(length > 0.0f)) return;

    const HitTest hit = hit_test(*producer_.manager, previous, step * (1.0f / length), length, {1, 2});
    switch (hit.what) {
        case HitTest::Object: {
            trail_.set_position(hit.point);
            const ProjectileShot impact{hit.point, hit.normal, reported, target_};
            if (hit.object_kind == 1 || hit.object_kind == 2) {
                report_hit(*producer_.manager, context_, hit.target, producer_.damage);
                run_list(producer_.car_impact, impact, context_);
            } else {
                run_list(producer_.object_impact, impact, context_);
            }
            end_flight(now);
            break;
        }
        case HitTest::Terrain:
            if (trail_visible_) trail_.set_position(hit.point);
            run_list(producer_.landscape_impact, ProjectileShot{hit.point, hit.normal, reported, target_}, context_);
            end_flight(now);
            break;
        case HitTest::Nothing:
            if (trail_visible_) trail_.set_position(position_);
            break;
    }
}

void BallisticProducer::BObject::render(qrn::RenderDevice& device)
{
    if (trail_visible_) trail_.render(device);
    if (flying_ && drawn_model_ != nullptr) drawn_model_->render(device);
}

bool BallisticProducer::BObject::alive() { return flying_ || trail_visible_; }

void BallisticProducer::BObject::remove()
{
    if (model_ != nullptr) {
        if (ObjectManager* objects = object_manager_of(*producer_.manager)) objects->unregister_object(model_);
    }
    delete this;
}

}  // namespace ProjectileClasses
