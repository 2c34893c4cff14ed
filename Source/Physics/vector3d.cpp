#include "Source/Physics/vector3d.h"

namespace {

// The branch of the conversion for a dominant diagonal element i. The three
// branches differ only in which components they pair, so the indices do it:
// j and k are the other two axes in cyclic order.
Quaterniond from_dominant_diagonal(const Matrix3d& m, int i)
{
    const int j = (i + 1) % 3;
    const int k = (i + 2) % 3;
    const double s = std::sqrt(m(i, i) - (m(j, j) + m(k, k)) + 1.0);
    const double f = 0.5 / s;
    double v[3];
    v[i] = 0.5 * s;
    v[j] = (m(j, i) + m(i, j)) * f;
    v[k] = (m(k, i) + m(i, k)) * f;
    const double w = -(m(k, j) - m(j, k)) * f;
    return {w, v[0], v[1], v[2]};
}

}  // namespace

Quaterniond matrix_to_quaternion(const Matrix3d& m)
{
    const double trace = m(0, 0) + m(1, 1) + m(2, 2);
    if (trace >= 0.0) {
        const double s = std::sqrt(trace + 1.0);
        const double f = 0.5 / s;
        return {-0.5 * s, (m(2, 1) - m(1, 2)) * f, (m(0, 2) - m(2, 0)) * f, (m(1, 0) - m(0, 1)) * f};
    }
    // The largest diagonal element; ties go to the lower index.
    int i = 0;
    if (m(1, 1) > m(0, 0)) i = 1;
    if (m(2, 2) > m(i, i)) i = 2;
    return from_dominant_diagonal(m, i);
}
