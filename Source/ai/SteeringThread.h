#pragma once

#include <cstdint>

#include "Source/ai/CooperativeThread.h"

class SteeringSet;

namespace AISteering {

// The base of the steering behaviours: a cooperative thread that belongs to a
// steering set, never finishes on its own and reports through the set's force.
class SteeringThread : public CooperativeThread {
public:
    static constexpr std::uint32_t kTypeId = 0x6a7a61f0;

    explicit SteeringThread(SteeringSet& owner) : owner_(&owner) {}
    bool is_a(std::uint32_t id) const override { return id == kTypeId || CooperativeThread::is_a(id); }
    bool finished() const override { return false; }
    bool precedes(const CooperativeThread&) const override { return false; }
    void stop() override {}

protected:
    SteeringSet& owner() const { return *owner_; }

private:
    SteeringSet* owner_;
};

// A behaviour class with its own type id; it answers that id and its bases' ids.
template <std::uint32_t Id>
class SteeringBehaviour : public SteeringThread {
public:
    static constexpr std::uint32_t kTypeId = Id;

    using SteeringThread::SteeringThread;
    bool is_a(std::uint32_t id) const override { return id == Id || SteeringThread::is_a(id); }
    std::uint32_t type_id() const override { return Id; }
};

}  // namespace AISteering
