#include "Source/InGame/Object/effects/EffectClasses.h"

#include <cstdlib>

#include "Source/GameWorld/GameWorld.h"
#include "Source/InGame/Object/effects/ChockWave.h"
#include "Source/Sound/sound_manager.h"

namespace EffectClasses {

float game_time(const GameWorld* world) { return world != nullptr ? world->game_time() : 0.0f; }

// ---- group ----

EffectInstance* EffectCombiner::create_instance(const EffectTransform* transform, float age)
{
    Instance* group = pool_.take([this] { return std::make_unique<Instance>(*this); });
    group->children_.clear();
    for (const auto& child : children_) {
        if (EffectInstance* started = child->create_instance(transform, age)) group->children_.push_back(started);
    }
    return group;
}

void EffectCombiner::Instance::render(qrn::RenderDevice& device)
{
    // Children that died already draw nothing of their own accord.
    for (EffectInstance* child : children_) child->render(device);
}

void EffectCombiner::Instance::update()
{
    for (EffectInstance* child : children_) child->update();
}

bool EffectCombiner::Instance::is_alive()
{
    for (EffectInstance* child : children_) {
        if (child->is_alive()) return true;
    }
    return false;
}

void EffectCombiner::Instance::destroy()
{
    for (EffectInstance* child : children_) child->destroy();
    children_.clear();
    owner_.pool_.give_back(this);
}

// ---- random choice ----

EffectInstance* EffectRandomizer::create_instance(const EffectTransform* transform, float age)
{
    if (children_.empty()) return nullptr;
    const auto pick = static_cast<unsigned>(std::rand()) % static_cast<unsigned>(children_.size());
    return children_[pick]->create_instance(transform, age);
}

// ---- shock wave ----

EffectInstance* ChockWaveEffect::create_instance(const EffectTransform* transform, float)
{
    if (rings_ != nullptr && transform != nullptr) rings_->add_wave(transform->position, size_, time_);
    return &instance_;
}

// ---- 3D sound ----

SoundEffect3D::SoundEffect3D(GameWorld* world, SoundManager* sounds, Settings settings)
    : world_(world), sounds_(sounds), settings_(std::move(settings))
{
    pool_.give_back(pool_.take([this] { return make_instance(); }));
}

SoundEffect3D::~SoundEffect3D()
{
    if (sounds_ == nullptr) return;
    for (const auto& instance : pool_.all()) sounds_->release(instance->sound_);
}

std::unique_ptr<SoundEffect3D::Instance> SoundEffect3D::make_instance()
{
    SoundInstance* sound = nullptr;
    if (sounds_ != nullptr) {
        sound = sounds_->load_sample(settings_.sample, true);
        sound->set_distances(settings_.min_distance, settings_.max_distance);
        sound->set_priority(settings_.priority);
        sound->set_loop(FSOUND_LOOP_OFF);
        if (settings_.frequency != 0) sound->set_frequency(settings_.frequency);
    }
    return std::make_unique<Instance>(*this, sound);
}

EffectInstance* SoundEffect3D::create_instance(const EffectTransform* transform, float)
{
    Instance* instance = pool_.take([this] { return make_instance(); });
    float length = 0.0f;
    if (SoundInstance* sound = instance->sound_) {
        if (transform != nullptr) sound->set_position(transform->position);
        sound->set_volume(settings_.volume);
        sound->play();
        length = sound->length();
    }
    instance->end_time_ = game_time(world_) + length;
    return instance;
}

bool SoundEffect3D::Instance::is_alive() { return game_time(owner_.world_) <= end_time_; }

// ---- streak ----

EffectInstance* MotionTrailEffect::create_instance(const EffectTransform* transform, float)
{
    Instance* instance = pool_.take([this] {
        auto made = std::make_unique<Instance>(*this);
        made->trail_.width = settings_.size;
        return made;
    });
    qrn::MotionTrail& trail = instance->trail_;
    trail.clear();
    trail.lifetime = settings_.time;
    trail.colour = settings_.colour;
    const EffectTransform at = transform != nullptr ? *transform : EffectTransform{};
    const qrn::Vector3 first = at.position + at.direction * settings_.start;
    // Added twice as the streak's start, as the trail's first segment has no
    // length of its own; the trail keeps one point for the pair.
    trail.set_position(first);
    trail.set_position(first);
    trail.colour = settings_.fade_colour;
    trail.set_position(at.position + at.direction * (settings_.start + settings_.length));
    instance->end_time_ = game_time(world_) + settings_.time;
    instance->alive_ = true;
    return instance;
}

void MotionTrailEffect::Instance::render(qrn::RenderDevice& device)
{
    if (alive_) trail_.render(device);
}

void MotionTrailEffect::Instance::update()
{
    if (game_time(owner_.world_) > end_time_) alive_ = false;
}

void MotionTrailEffect::Instance::destroy()
{
    trail_.clear();
    owner_.pool_.give_back(this);
}

}  // namespace EffectClasses
