#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Source/InGame/Core/EffectTransform.h"
#include "engine/render/renderable.h"
#include "engine/scene/motion_trail.h"

class ChockWave;
class GameWorld;
class SoundInstance;
class SoundManager;

// The producers an effect definition turns into and the instances they start.
// The effect manager asks a root producer for an instance, keeps it while it
// is alive and ends it with destroy; groups pass every call on to their
// children. Main thread only.
namespace EffectClasses {

// One running effect. Its user never deletes it: destroy returns it to its
// producer (or does nothing for the shared empty instance); the producer
// deletes the instances it made when it is itself deleted.
class EffectInstance : public qrn::Renderable {
public:
    // Once per frame.
    virtual void update() = 0;
    // True while the effect is still running.
    virtual bool is_alive() = 0;
    // Ends the instance; it must not be used afterwards.
    virtual void destroy() = 0;
};

// Starts instances of one effect definition.
class EffectProducer {
public:
    virtual ~EffectProducer() = default;
    // A started instance (owned by this producer), or null when none can start.
    // age: seconds of game time since the event that starts the effect.
    virtual EffectInstance* create_instance(const EffectTransform* transform, float age) = 0;
};

using Producers = std::vector<std::unique_ptr<EffectProducer>>;

// The instances a producer made: all of them owned, the finished ones on a
// free list. Once the free list has room for every instance made, ending
// and restarting instances allocates nothing.
template <class Instance>
class InstancePool {
public:
    // The last finished instance, or a new one from make().
    template <class Make>
    Instance* take(Make make)
    {
        if (!free_.empty()) {
            Instance* reused = free_.back();
            free_.pop_back();
            return reused;
        }
        made_.push_back(make());
        free_.reserve(made_.size());
        return made_.back().get();
    }
    void give_back(Instance* instance) { free_.push_back(instance); }
    std::size_t made() const noexcept { return made_.size(); }
    std::size_t free() const noexcept { return free_.size(); }
    const std::vector<std::unique_ptr<Instance>>& all() const noexcept { return made_; }

private:
    std::vector<std::unique_ptr<Instance>> made_;
    std::vector<Instance*> free_;
};

// The instances of a default-constructible kind, made in chunks: one
// allocation per chunk, each chunk (after the first) as large as all before
// it, so a pool that reaches n instances has allocated about log2(n) times
// (twice that counting its free list). Instances never move; the free list
// always has room for every instance made, so giving back allocates nothing.
template <class Instance>
class ChunkedInstancePool {
public:
    static constexpr std::size_t kFirstChunk = 16;

    // A finished instance, or one of a new chunk; set_up(instance) runs once
    // on every instance of a new chunk.
    template <class SetUp>
    Instance* take(SetUp set_up)
    {
        if (free_.empty()) grow(std::max(made_, kFirstChunk), set_up);
        Instance* reused = free_.back();
        free_.pop_back();
        return reused;
    }
    // Makes instances ahead of use until at least count exist.
    template <class SetUp>
    void reserve(std::size_t count, SetUp set_up)
    {
        if (count > made_) grow(count - made_, set_up);
    }
    void give_back(Instance* instance) { free_.push_back(instance); }
    std::size_t made() const noexcept { return made_; }
    std::size_t free() const noexcept { return free_.size(); }

private:
    template <class SetUp>
    void grow(std::size_t count, SetUp set_up)
    {
        auto chunk = std::make_unique<Instance[]>(count);
        // Chunks double, so the list of them never needs to grow past this.
        if (chunks_.empty()) chunks_.reserve(32);
        free_.reserve(made_ + count);
        chunks_.push_back(std::move(chunk));
        Instance* first = chunks_.back().get();
        // The lowest address is handed out first.
        for (std::size_t i = count; i-- > 0;) {
            set_up(first[i]);
            free_.push_back(&first[i]);
        }
        made_ += count;
    }

    std::vector<std::unique_ptr<Instance[]>> chunks_;
    std::vector<Instance*> free_;
    std::size_t made_ = 0;
};

// The instance of effects that act only when they start: never alive, no
// state, so one serves every start of its producer at once.
class EmptyInstance final : public EffectInstance {
public:
    void render(qrn::RenderDevice&) override {}
    void update() override {}
    bool is_alive() override { return false; }
    void destroy() override {}
};

// Several effects started together; alive while one of them is.
class EffectCombiner final : public EffectProducer {
public:
    class Instance final : public EffectInstance {
    public:
        explicit Instance(EffectCombiner& owner) : owner_(owner) { children_.reserve(owner.children_.size()); }
        void render(qrn::RenderDevice& device) override;
        void update() override;
        bool is_alive() override;
        // Destroys every child, then returns to the group's free list.
        void destroy() override;
        const std::vector<EffectInstance*>& children() const noexcept { return children_; }

    private:
        friend class EffectCombiner;
        EffectCombiner& owner_;
        std::vector<EffectInstance*> children_;
    };

    explicit EffectCombiner(Producers children) : children_(std::move(children)) {}
    // The children's instances (those that start), in file order.
    EffectInstance* create_instance(const EffectTransform* transform, float age) override;
    const Producers& children() const noexcept { return children_; }
    const InstancePool<Instance>& pool() const noexcept { return pool_; }

private:
    Producers children_;
    InstancePool<Instance> pool_;
};

// One of its children, drawn anew with rand() at every start.
class EffectRandomizer final : public EffectProducer {
public:
    explicit EffectRandomizer(Producers children) : children_(std::move(children)) {}
    // Null without children.
    EffectInstance* create_instance(const EffectTransform* transform, float age) override;
    const Producers& children() const noexcept { return children_; }

private:
    Producers children_;
};

// An effect that shows nothing.
class EmptyEffect final : public EffectProducer {
public:
    EffectInstance* create_instance(const EffectTransform*, float) override { return &instance_; }

private:
    EmptyInstance instance_;
};

// A shock-wave ring added to the weapon pool's rings at every start.
class ChockWaveEffect final : public EffectProducer {
public:
    // rings: not owned, outlive the producer; null adds nothing.
    ChockWaveEffect(ChockWave* rings, float time, float size) : rings_(rings), time_(time), size_(size) {}
    EffectInstance* create_instance(const EffectTransform* transform, float age) override;
    float time() const noexcept { return time_; }
    float size() const noexcept { return size_; }

private:
    ChockWave* rings_;
    EmptyInstance instance_;
    float time_;
    float size_;
};

// A 3D sound played once at the start position; alive until the sample ends
// (game time).
class SoundEffect3D final : public EffectProducer {
public:
    struct Settings {
        std::string sample;  // the sample file, as the sound manager opens it
        float min_distance = 1000.0f;
        float max_distance = 1e9f;
        float volume = 0.5f;
        std::uint32_t priority = 1;   // the low byte counts
        std::uint32_t frequency = 0;  // 0 keeps the sample's own
    };

    class Instance final : public EffectInstance {
    public:
        Instance(SoundEffect3D& owner, SoundInstance* sound) : owner_(owner), sound_(sound) {}
        void render(qrn::RenderDevice&) override {}
        void update() override {}
        bool is_alive() override;
        // Back to the free list; the sample has ended by then, so it is not stopped.
        void destroy() override { owner_.pool_.give_back(this); }
        SoundInstance* sound() const noexcept { return sound_; }
        float end_time() const noexcept { return end_time_; }

    private:
        friend class SoundEffect3D;
        SoundEffect3D& owner_;
        SoundInstance* sound_;
        float end_time_ = 0.0f;
    };

    // Prepares one instance at once, so the sample is loaded now and not at
    // the first start. sounds (not owned) may be null: the effect then plays
    // nothing and ends at once.
    SoundEffect3D(GameWorld* world, SoundManager* sounds, Settings settings);
    // Gives every instance's sound back to the sound manager.
    ~SoundEffect3D() override;
    EffectInstance* create_instance(const EffectTransform* transform, float age) override;
    const Settings& settings() const noexcept { return settings_; }
    const InstancePool<Instance>& pool() const noexcept { return pool_; }

private:
    std::unique_ptr<Instance> make_instance();

    GameWorld* world_;
    SoundManager* sounds_;
    Settings settings_;
    InstancePool<Instance> pool_;
};

// A short streak from the start position along the direction, faded from
// one colour to another.
class MotionTrailEffect final : public EffectProducer {
public:
    struct Settings {
        float time = 0.01f;   // seconds the streak lives
        float start = 0.0f;   // distance along the direction where it begins
        float length = 0.0f;  // its length along the direction
        std::uint32_t colour = 0xFF404040;
        std::uint32_t fade_colour = 0xFF404040;
        float size = 32.0f;  // its width
    };

    class Instance final : public EffectInstance {
    public:
        explicit Instance(MotionTrailEffect& owner) : owner_(owner) {}
        // Draws the trail while alive.
        void render(qrn::RenderDevice& device) override;
        // Ends the streak once the game time passes its end.
        void update() override;
        bool is_alive() override { return alive_; }
        // Clears the points and returns to the free list.
        void destroy() override;
        const qrn::MotionTrail& trail() const noexcept { return trail_; }

    private:
        friend class MotionTrailEffect;
        MotionTrailEffect& owner_;
        qrn::MotionTrail trail_;
        float end_time_ = 0.0f;
        bool alive_ = false;
    };

    MotionTrailEffect(GameWorld* world, Settings settings) : world_(world), settings_(settings) {}
    EffectInstance* create_instance(const EffectTransform* transform, float age) override;
    const Settings& settings() const noexcept { return settings_; }

private:
    GameWorld* world_;
    Settings settings_;
    InstancePool<Instance> pool_;
};

// Seconds of game time of world; 0 without one.
float game_time(const GameWorld* world);

}  // namespace EffectClasses
