#pragma once

#include <cstdint>

#include "engine/core/rtti.h"

// A small unit of work that an active set runs once per step, in the set's
// order, until it reports itself finished. The AI's steering behaviours are
// cooperative threads; an active set never owns them.
class CooperativeThread : public qrn::RTTI {
public:
    static constexpr std::uint32_t kTypeId = 0x15012170;

    ~CooperativeThread() override = default;
    // True for the class's own id and its bases' ids.
    bool is_a(std::uint32_t id) const override { return id == kTypeId; }
    // One run of the thread.
    virtual void step() = 0;
    // True when the thread is done and may leave the active set.
    virtual bool finished() const = 0;
    // Whether this thread runs before other in an ordered set.
    virtual bool precedes(const CooperativeThread& other) const = 0;
    // Called when the thread leaves the active set.
    virtual void stop() = 0;
    // The class's own type id.
    virtual std::uint32_t type_id() const = 0;
};
