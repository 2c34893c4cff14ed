#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/io/archive_values.h"
#include "engine/scene/controller.h"

namespace qrn {

// One key of a keyed controller: its time and its payload (the value, and
// tangents or control rotations where the interpolation needs them).
template <class Payload>
struct Key {
    float time;
    Payload payload;
};

// Where a time falls among the keys: between previous and next at parameter
// x (0 at previous, 1 at next), span = next's time - previous's time. A null
// next means previous is the value itself (clamped); a null previous means
// there is no value at all.
template <class Payload>
struct KeySegment {
    const Payload* previous = nullptr;
    const Payload* next = nullptr;
    float x = 0.0f;
    float span = 0.0f;
};

// The shared part of the key-frame controllers: an animation range, a cycle
// switch, the range-unset flag of a controller without keys, and keys ordered
// by time with at most one key per time.
//
// Record (after the persistent name): u32 flags (bit 0 range unset, bit 1
// cycle), f32 start, f32 end, u32 key count, then each key as f32 time and its
// payload. A key count the record cannot hold throws std::runtime_error before
// anything changes; a time repeated in a file replaces the earlier payload.
template <class Base, class Payload, std::uint32_t Id>
class KeyedController : public Base {
public:
    static constexpr std::uint32_t type_id = Id;
    // The bytes of one stored key.
    static constexpr std::uint32_t kKeyBytes = sizeof(float) + sizeof(Payload);

    bool is_a(std::uint32_t id) const override { return id == type_id || Base::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    float start_time() const override { return start; }
    float end_time() const override { return end; }

    void load(Archive& archive, ReferenceMap& references) override
    {
        Base::load(archive, references);
        const auto flags = read_value<std::uint32_t>(archive);
        const auto first = read_value<float>(archive);
        const auto last = read_value<float>(archive);
        const auto count = read_value<std::uint32_t>(archive);
        if (std::uint64_t{count} * kKeyBytes > bytes_left(archive)) {
            throw std::runtime_error("KeyedController::load() the key count exceeds the record of '" +
                                     this->PersistentObject::name() + "'");
        }
        range_unset = (flags & 1u) != 0;
        cycle = (flags & 2u) != 0;
        start = first;
        end = last;
        keys_.clear();
        keys_.reserve(count);
        for (std::uint32_t k = 0; k < count; ++k) {
            const auto time = read_value<float>(archive);
            set_key(time, read_value<Payload>(archive));
        }
    }

    void save(Archive& archive, ReferenceMap& references) const override
    {
        Base::save(archive, references);
        write_value(archive, (range_unset ? 1u : 0u) | (cycle ? 2u : 0u));
        write_value(archive, start);
        write_value(archive, end);
        write_value(archive, static_cast<std::uint32_t>(keys_.size()));
        for (const Key<Payload>& key : keys_) {
            write_value(archive, key.time);
            write_value(archive, key.payload);
        }
    }

    // Keys in ascending time.
    const std::vector<Key<Payload>>& keys() const noexcept { return keys_; }

    // Stores a key at time, replacing the payload of a key at that time. The
    // range is left as it is.
    void set_key(float time, const Payload& payload)
    {
        const auto at = std::lower_bound(keys_.begin(), keys_.end(), time,
                                         [](const Key<Payload>& key, float t) { return key.time < t; });
        if (at != keys_.end() && at->time == time) {
            at->payload = payload;
        } else {
            keys_.insert(at, Key<Payload>{time, payload});
        }
    }

    float start = 0.0f;
    float end = 0.0f;
    bool cycle = false;
    bool range_unset = true;

protected:
    // Adds or replaces a key and widens the range to hold it (the first key sets it).
    void add_key_payload(float time, const Payload& payload)
    {
        set_key(time, payload);
        if (range_unset) {
            start = end = time;
            range_unset = false;
        }
        start = std::min(start, time);
        end = std::max(end, time);
    }

    // The keys around time t. Times outside the range wrap when the cycle is on
    // (fmod keeps the sign, so times before the first key stay before it);
    // times before the first key or, without cycle, after the last one clamp to
    // it. After the last key a cycle runs on towards a copy of the first key at
    // t_first + (end - start). A cycle whose end is not after its start is
    // taken as no cycle. No keys or an unset range give no value.
    KeySegment<Payload> segment_at(float t) const
    {
        KeySegment<Payload> segment;
        if (range_unset || keys_.empty()) return segment;
        const Key<Payload>& first = keys_.front();
        const bool cycling = cycle && end > start;
        if (cycling && (t < start || t > end)) t = first.time + std::fmod(t - first.time, end - start);
        const auto next = std::lower_bound(keys_.begin(), keys_.end(), t,
                                           [](const Key<Payload>& key, float time) { return key.time < time; });
        if (next == keys_.end()) {
            const Key<Payload>& last = keys_.back();
            segment.previous = &last.payload;
            const float wrapped_time = first.time + (end - start);
            // Without cycle, or with no room before the copy of the first key, the last key holds.
            if (cycling && wrapped_time > last.time) {
                segment.next = &first.payload;
                segment.span = wrapped_time - last.time;
                segment.x = (t - last.time) / segment.span;
            }
            return segment;
        }
        if (next == keys_.begin()) {
            segment.previous = &first.payload;
            return segment;
        }
        const Key<Payload>& previous = *(next - 1);
        segment.previous = &previous.payload;
        segment.next = &next->payload;
        segment.span = next->time - previous.time;
        segment.x = (t - previous.time) / segment.span;
        return segment;
    }

private:
    std::vector<Key<Payload>> keys_;
};

}  // namespace qrn
