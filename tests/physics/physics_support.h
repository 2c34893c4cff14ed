#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "Source/Physics/rigid_body.h"

// A quiet NaN, for the checks that bad values are refused.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A rigid body that keeps the texts it reports.
class RecordingBody : public CRigidBody {
public:
    void report_error(std::string_view text) override { errors.emplace_back(text); }
    void report_warning(std::string_view text) override { warnings.emplace_back(text); }

    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

// A body of unit-ish size with gravity (0, -920, 0), resting at the origin.
inline void give_mass(CRigidBody& body, double mass = 1000.0, Vector3d toi = {150.0, 50.0, 150.0},
                      Vector3d gravity = {0.0, -920.0, 0.0})
{
    ASSERT_TRUE(body.set_mass_properties(gravity, toi, mass));
}

MATCHER_P2(VectorNear, expected, tolerance, "")
{
    return std::abs(arg.x - expected.x) <= tolerance && std::abs(arg.y - expected.y) <= tolerance &&
           std::abs(arg.z - expected.z) <= tolerance;
}

inline ::testing::Matcher<const Vector3d&> Near(Vector3d expected, double tolerance = 1e-9)
{
    return VectorNear(expected, tolerance);
}

inline std::ostream& operator<<(std::ostream& os, const Vector3d& v)
{
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

inline std::ostream& operator<<(std::ostream& os, const Quaterniond& q)
{
    return os << "(" << q.w << ", " << q.x << ", " << q.y << ", " << q.z << ")";
}
