#pragma once

#include <span>

#include "engine/math/vector3.h"

// One contact found by a collision test.
struct ContactRecord {
    qrn::Vector3 point;   // world
    qrn::Vector3 normal;  // unit, from the other body (shape or terrain) towards the body that ran the test
    float depth = 0.0f;   // penetration along normal; positive inside
    float friction = 0.0f;
};

// A caller-owned array of contact records that collision tests append to.
// Tests append at count and never reset it; an owner empties a list by setting
// count to 0. A test that finds a contact when the list has no room left still
// answers true.
struct ContactList {
    ContactRecord* records = nullptr;
    int capacity = 0;
    int count = 0;

    constexpr ContactList() = default;
    // A view of storage; the caller keeps it alive while the list is used.
    constexpr explicit ContactList(std::span<ContactRecord> storage)
        : records(storage.data()), capacity(static_cast<int>(storage.size()))
    {
    }

    // Stores the record when count < capacity; answers whether it did.
    bool append(const ContactRecord& record)
    {
        if (count >= capacity) return false;
        records[count++] = record;
        return true;
    }
    // Stores the record when count + 1 < capacity, so that one record always
    // stays free (the rule of the box tests); answers whether it did.
    bool append_keeping_one_free(const ContactRecord& record)
    {
        if (count + 1 >= capacity) return false;
        records[count++] = record;
        return true;
    }

    std::span<ContactRecord> contacts() const { return {records, static_cast<std::size_t>(count)}; }
};

// The segment from origin to origin + length * direction.
struct Ray {
    qrn::Vector3 origin;
    qrn::Vector3 direction;  // unit
    float length = 0.0f;
};

// The nearest hit of a ray cast.
struct RayHit {
    qrn::Vector3 point;  // world
    // The hit box face's outward normal, or the sphere's outward normal at the point.
    qrn::Vector3 normal;
    float remaining = 0.0f;  // the length of the ray behind the hit point
    float friction = 0.0f;   // the shape's friction
    // Box hits: the offset d of the face plane that was hit (n . p = d on it).
    float plane_offset = 0.0f;
};
