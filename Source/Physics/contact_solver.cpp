#include "Source/Physics/contact_solver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <utility>
#include <vector>

namespace {

// +1 for body A, -1 for body B: the relative velocity is A's minus B's.
constexpr double side_sign(int side) { return side == 0 ? 1.0 : -1.0; }

// Which side of `selected` the body is (0 or 1), or -1 when it is neither.
// A null body matches nothing.
int matching_side(const CRigidBody* body, const SolverContact& selected)
{
    if (body == nullptr) return -1;
    if (body == selected.body_a) return 0;
    if (body == selected.body_b) return 1;
    return -1;
}

void add_to_velocities(CRigidBody& body, const Vector3d& dv, const Vector3d& dw)
{
    body.set_velocity(body.get_velocity() + dv);
    body.set_angular_velocity(body.get_angular_velocity() + dw);
}

// The record of `group` with the smallest (1 + e) v_n strictly below -separation_speed.
SolverContact* worst_approach(std::span<SolverContact> records, int group, double separation_speed)
{
    SolverContact* worst = nullptr;
    double worst_value = -separation_speed;
    for (SolverContact& c : records) {
        if (c.group != group) continue;
        const double value = (1.0 + c.restitution) * c.v_n;
        if (value < worst_value) {
            worst = &c;
            worst_value = value;
        }
    }
    return worst;
}

// The record of `group` with the largest depth strictly above allowed_penetration.
SolverContact* deepest(std::span<SolverContact> records, int group, double allowed_penetration)
{
    SolverContact* found = nullptr;
    double found_depth = allowed_penetration;
    for (SolverContact& c : records) {
        if (c.group != group) continue;
        if (c.depth > found_depth) {
            found = &c;
            found_depth = c.depth;
        }
    }
    return found;
}

// Brings every record's relative velocity up to date with an impulse of `selected`.
void propagate_impulse(std::span<SolverContact> records, const SolverContact& selected, const Vector3d dv[2],
                       const Vector3d dw[2])
{
    for (SolverContact& c : records) {
        for (int side = 0; side < 2; ++side) {
            const int k = matching_side(c.body(side), selected);
            if (k < 0) continue;
            const Vector3d delta = side_sign(side) * (dv[k] + cross(dw[k], c.lever_arm[side]));
            c.v_n += dot(delta, c.normal);
            if (c.frictional()) {
                c.v_1 += dot(delta, c.t1);
                c.v_2 += dot(delta, c.t2);
            }
        }
    }
}

// Brings every record's depth up to date with a projection of `selected`.
void propagate_projection(std::span<SolverContact> records, const SolverContact& selected, const Vector3d lin[2],
                          const Vector3d ang[2], const double lambda[2])
{
    for (SolverContact& c : records) {
        for (int side = 0; side < 2; ++side) {
            const int k = matching_side(c.body(side), selected);
            if (k < 0) continue;
            const double moved = lambda[k] * dot(cross(ang[k], c.lever_arm[side]) + lin[k], c.normal);
            c.depth -= side_sign(side) * moved;
        }
    }
}

bool shares_body_list(const CRigidBody* body, std::span<const CRigidBody* const> bodies)
{
    for (const CRigidBody* listed : bodies)
        if (listed == body) return true;
    return false;
}

// Whether c touches a body of `bodies` (null entries match nothing).
bool shares_body(const SolverContact& c, std::span<const CRigidBody* const> bodies)
{
    for (const CRigidBody* body : bodies)
        if (body != nullptr && (body == c.body_a || body == c.body_b)) return true;
    return false;
}

// Numbers the groups of records linked through shared bodies from 0, in the
// order of their first records, and returns how many there are.
int mark_groups(std::span<SolverContact> records)
{
    for (SolverContact& c : records) c.group = -1;
    int groups = 0;
    // The bodies of the group being grown; a group with more bodies than this
    // takes in the rest of the records, as they were solved before groups.
    constexpr std::size_t kMaxBodies = 64;
    std::array<const CRigidBody*, kMaxBodies> bodies{};
    for (std::size_t first = 0; first < records.size(); ++first) {
        if (records[first].group >= 0) continue;
        const int group = groups++;
        std::size_t count = 0;
        bool full = false;
        const auto take = [&](SolverContact& c) {
            c.group = group;
            for (const CRigidBody* body : {c.body_a, c.body_b}) {
                if (body == nullptr || shares_body_list(body, std::span(bodies.data(), count))) continue;
                if (count == kMaxBodies) {
                    full = true;
                    continue;
                }
                bodies[count++] = body;
            }
        };
        take(records[first]);
        for (bool grew = true; grew;) {
            grew = false;
            for (std::size_t i = first + 1; i < records.size(); ++i) {
                SolverContact& c = records[i];
                if (c.group >= 0 || !(full || shares_body(c, std::span(bodies.data(), count)))) continue;
                take(c);
                grew = true;
            }
        }
    }
    return groups;
}

std::size_t group_size(std::span<const SolverContact> records, int group)
{
    std::size_t size = 0;
    for (const SolverContact& c : records) size += c.group == group ? 1 : 0;
    return size;
}

// Above this many records the step indexes its records by body: groups grow
// through the records of each body taken in, and a group's velocity pass finds
// its worst record through the blocks' minima and updates only the records sharing a
// body with each impulse, instead of scanning every record. Both ways take the
// same records in the same order and compute the same values; small steps keep
// the scans.
constexpr std::size_t kIndexedStepSize = 32;
// A group's values in record order fall into blocks of this many, each with
// its smallest value kept; an impulse marks the blocks of the records it
// changed, which alone are scanned again before the next choice.
constexpr std::size_t kValueBlock = 32;

// The indexed step's working storage, grown to the largest step and kept by
// each thread, so that steps allocate nothing once warm.
struct IndexedSolverScratch {
    // (body, record index) for each distinct body of each record, sorted.
    std::vector<std::pair<const CRigidBody*, std::uint32_t>> by_body;
    // Per record, the entries of by_body holding its body A and its body B:
    // {A's first, A's end, B's first, B's end}; empty for a null body.
    std::vector<std::array<std::uint32_t, 4>> body_ranges;
    // The records of each group in record order: group g's are
    // members[group_start[g]] .. members[group_start[g + 1]].
    std::vector<std::uint32_t> members;
    std::vector<std::uint32_t> group_start;
    // Records waiting to be taken into the growing group, this pass and next.
    std::vector<std::uint32_t> this_pass;
    std::vector<std::uint32_t> next_pass;
    // The values of a group's records in record order; per block of
    // kValueBlock values the smallest and the place of its first holder; the
    // blocks changed since they were last scanned.
    std::vector<double> value;
    std::vector<double> block_value;
    std::vector<std::uint32_t> block_place;
    std::vector<std::uint8_t> block_stale;
    std::vector<std::uint32_t> stale_blocks;
    std::vector<std::uint32_t> place_of;  // record index -> place in its group; kNotInGroup elsewhere
};
constexpr std::uint32_t kNotInGroup = 0xFFFFFFFFu;

IndexedSolverScratch& indexed_solver_scratch()
{
    thread_local IndexedSolverScratch scratch;
    return scratch;
}

// The records holding the body on the given side of record index (0: A, 1:
// B), as a range of scratch.by_body; none for a null body.
std::span<const std::pair<const CRigidBody*, std::uint32_t>> records_of(const IndexedSolverScratch& scratch,
                                                                        std::uint32_t index, int side)
{
    const auto& range = scratch.body_ranges[index];
    const std::uint32_t first = range[static_cast<std::size_t>(2 * side)];
    const std::uint32_t end = range[static_cast<std::size_t>(2 * side + 1)];
    return {scratch.by_body.data() + first, end - first};
}

// mark_groups over the body index. A pass of mark_groups takes, in record
// order, every free record sharing a body with the group as it stands at that
// record; here the records of each body taken in wait in a min-heap for this
// pass (when after the record being taken) or the next one (when before), so
// the records are taken in the same order and the body list fills the same way.
int indexed_mark_groups(std::span<SolverContact> records, IndexedSolverScratch& scratch)
{
    for (SolverContact& c : records) c.group = -1;
    auto& list = scratch.by_body;
    list.clear();
    for (std::uint32_t i = 0; i < records.size(); ++i) {
        const SolverContact& c = records[i];
        if (c.body_a != nullptr) list.emplace_back(c.body_a, i);
        if (c.body_b != nullptr && c.body_b != c.body_a) list.emplace_back(c.body_b, i);
    }
    std::sort(list.begin(), list.end());
    scratch.body_ranges.assign(records.size(), {0, 0, 0, 0});
    for (std::size_t first = 0; first < list.size();) {
        const CRigidBody* body = list[first].first;
        std::size_t end = first + 1;
        while (end < list.size() && list[end].first == body) ++end;
        for (std::size_t k = first; k < end; ++k) {
            const SolverContact& c = records[list[k].second];
            auto& range = scratch.body_ranges[list[k].second];
            if (c.body_a == body)
                range[0] = static_cast<std::uint32_t>(first), range[1] = static_cast<std::uint32_t>(end);
            if (c.body_b == body)
                range[2] = static_cast<std::uint32_t>(first), range[3] = static_cast<std::uint32_t>(end);
        }
        first = end;
    }

    const auto later_first = std::greater<std::uint32_t>();
    int groups = 0;
    constexpr std::size_t kMaxBodies = 64;
    std::array<const CRigidBody*, kMaxBodies> bodies{};
    for (std::size_t first = 0; first < records.size(); ++first) {
        if (records[first].group >= 0) continue;
        const int group = groups++;
        std::size_t count = 0;
        bool full = false;
        std::size_t at = first;  // the record the pass stands at
        auto& now = scratch.this_pass;
        auto& next = scratch.next_pass;
        now.clear();
        next.clear();
        const auto take = [&](std::uint32_t index) {
            SolverContact& c = records[index];
            c.group = group;
            for (int side = 0; side < 2; ++side) {
                const CRigidBody* body = c.body(side);
                if (body == nullptr || shares_body_list(body, std::span(bodies.data(), count))) continue;
                if (count == kMaxBodies) {
                    full = true;
                    continue;
                }
                bodies[count++] = body;
                for (const auto& [held, other] : records_of(scratch, index, side)) {
                    if (records[other].group >= 0) continue;
                    auto& queue = other > at ? now : next;
                    queue.push_back(other);
                    std::push_heap(queue.begin(), queue.end(), later_first);
                }
            }
        };
        take(static_cast<std::uint32_t>(first));
        while (!full) {
            while (!full && !now.empty()) {
                std::pop_heap(now.begin(), now.end(), later_first);
                const std::uint32_t index = now.back();
                now.pop_back();
                if (records[index].group >= 0) continue;
                at = index;
                take(index);
            }
            if (full || next.empty()) break;
            std::swap(now, next);
            at = first;
        }
        // A full body list takes in every free record.
        if (full)
            for (std::size_t i = first + 1; i < records.size(); ++i)
                if (records[i].group < 0) records[i].group = group;
    }

    // The records of each group, in record order.
    scratch.group_start.assign(static_cast<std::size_t>(groups) + 1, 0);
    for (const SolverContact& c : records) ++scratch.group_start[static_cast<std::size_t>(c.group) + 1];
    for (int g = 0; g < groups; ++g) scratch.group_start[g + 1] += scratch.group_start[g];
    scratch.members.resize(records.size());
    scratch.place_of.assign(records.size(), 0);  // the next free place of each group, for now
    for (std::uint32_t i = 0; i < records.size(); ++i) {
        const auto g = static_cast<std::size_t>(records[i].group);
        scratch.members[scratch.group_start[g] + scratch.place_of[g]++] = i;
    }
    scratch.place_of.assign(records.size(), kNotInGroup);
    return groups;
}

// The value worst_approach minimises; a NaN never qualifies.
double approach_value(const SolverContact& c)
{
    const double value = (1.0 + c.restitution) * c.v_n;
    return std::isnan(value) ? std::numeric_limits<double>::infinity() : value;
}

// velocity_pass over the group's records (in record order) through the body
// index. The worst record is the first holder of the smallest value among the
// blocks' smallest (scanning the blocks an impulse changed first), which is the
// first holder of the smallest value of the whole group, as the scan finds it.
void indexed_velocity_pass(std::span<SolverContact> records, std::span<const std::uint32_t> group,
                           double separation_speed, IndexedSolverScratch& scratch)
{
    if (group.empty()) return;
    const std::size_t blocks = (group.size() + kValueBlock - 1) / kValueBlock;
    scratch.value.resize(group.size());
    scratch.block_value.resize(blocks);
    scratch.block_place.resize(blocks);
    scratch.block_stale.assign(blocks, 1);
    scratch.stale_blocks.clear();
    for (std::size_t b = 0; b < blocks; ++b) scratch.stale_blocks.push_back(static_cast<std::uint32_t>(b));
    for (std::size_t k = 0; k < group.size(); ++k) {
        scratch.place_of[group[k]] = static_cast<std::uint32_t>(k);
        scratch.value[k] = approach_value(records[group[k]]);
    }
    const double* const value = scratch.value.data();
    const auto refresh = [&](std::uint32_t index) {
        const std::uint32_t place = scratch.place_of[index];
        if (place == kNotInGroup) return;
        scratch.value[place] = approach_value(records[index]);
        const std::uint32_t block = place / kValueBlock;
        if (scratch.block_stale[block] == 0) {
            scratch.block_stale[block] = 1;
            scratch.stale_blocks.push_back(block);
        }
    };
    // The record with the smallest value (the first of equals) and that value.
    const auto worst = [&](double& smallest) {
        for (const std::uint32_t block : scratch.stale_blocks) {
            const std::size_t first = block * kValueBlock;
            const std::size_t end = std::min(first + kValueBlock, group.size());
            std::size_t at = first;
            double low = value[first];
            for (std::size_t k = first + 1; k < end; ++k) {
                if (value[k] < low) {
                    low = value[k];
                    at = k;
                }
            }
            scratch.block_value[block] = low;
            scratch.block_place[block] = static_cast<std::uint32_t>(at);
            scratch.block_stale[block] = 0;
        }
        scratch.stale_blocks.clear();
        std::size_t at = 0;
        smallest = scratch.block_value[0];
        for (std::size_t b = 1; b < blocks; ++b) {
            if (scratch.block_value[b] < smallest) {
                smallest = scratch.block_value[b];
                at = b;
            }
        }
        return group[scratch.block_place[at]];
    };
    // Brings one record up to date with the impulse, as propagate_impulse does.
    const auto update = [&](SolverContact& c, const SolverContact& selected, const Vector3d dv[2],
                            const Vector3d dw[2]) {
        for (int side = 0; side < 2; ++side) {
            const int k = matching_side(c.body(side), selected);
            if (k < 0) continue;
            const Vector3d delta = side_sign(side) * (dv[k] + cross(dw[k], c.lever_arm[side]));
            c.v_n += dot(delta, c.normal);
            if (c.frictional()) {
                c.v_1 += dot(delta, c.t1);
                c.v_2 += dot(delta, c.t2);
            }
        }
    };

    const std::size_t limit = 4 * group.size();
    for (std::size_t iteration = 0; iteration < limit; ++iteration) {
        double smallest = 0.0;
        const std::uint32_t chosen = worst(smallest);
        if (!(smallest < -separation_speed)) break;
        SolverContact& selected = records[chosen];
        Vector3d dv[2], dw[2];
        selected.apply_impulse(dv, dw, separation_speed - (1.0 + selected.restitution) * selected.v_n);
        // Every record holding body A, then those holding body B but not A.
        for (const auto& [body, index] : records_of(scratch, chosen, 0)) {
            update(records[index], selected, dv, dw);
            refresh(index);
        }
        if (selected.body_b != selected.body_a) {
            for (const auto& [body, index] : records_of(scratch, chosen, 1)) {
                SolverContact& c = records[index];
                if (selected.body_a != nullptr && (c.body_a == selected.body_a || c.body_b == selected.body_a))
                    continue;
                update(c, selected, dv, dw);
                refresh(index);
            }
        }
    }
    for (const std::uint32_t index : group) scratch.place_of[index] = kNotInGroup;
}

void velocity_pass(std::span<SolverContact> records, int group, double separation_speed)
{
    const std::size_t limit = 4 * group_size(records, group);
    for (std::size_t iteration = 0; iteration < limit; ++iteration) {
        SolverContact* selected = worst_approach(records, group, separation_speed);
        if (selected == nullptr) return;
        Vector3d dv[2], dw[2];
        selected->apply_impulse(dv, dw, separation_speed - (1.0 + selected->restitution) * selected->v_n);
        propagate_impulse(records, *selected, dv, dw);
    }
}

void position_pass(std::span<SolverContact> records, int group, double allowed_penetration)
{
    const std::size_t limit = 4 * group_size(records, group);
    for (std::size_t iteration = 0; iteration < limit; ++iteration) {
        SolverContact* selected = deepest(records, group, allowed_penetration);
        if (selected == nullptr) return;
        Vector3d lin[2], ang[2];
        double lambda[2];
        selected->project(lin, ang, lambda, selected->depth - 0.5 * allowed_penetration);
        propagate_projection(records, *selected, lin, ang, lambda);
    }
}

}  // namespace

void build_tangent_basis(Vector3d& t1, Vector3d& t2, const Vector3d& n)
{
    if (std::abs(n.y) < std::abs(n.x))
        t1 = Vector3d{n.z, 0.0, -n.x} / std::sqrt(n.x * n.x + n.z * n.z);
    else
        t1 = Vector3d{0.0, -n.z, n.y} / std::sqrt(n.y * n.y + n.z * n.z);
    t2 = cross(n, t1);
}

void SolverContact::prepare(double dt, ContactMode mode, double bias_time)
{
    if (frictional()) build_tangent_basis(t1, t2, normal);
    v_n = v_1 = v_2 = 0.0;
    for (int side = 0; side < 2; ++side) {
        const CRigidBody* b = body(side);
        if (b == nullptr) continue;
        inverse_inertia[side] = b->get_inverse_inertia();
        // Measured from the centre of mass: a car's reported position carries
        // a display offset that is no part of its dynamics.
        lever_arm[side] = point - b->position();
        const double s = side_sign(side);
        const Vector3d u = b->get_velocity() + cross(b->get_angular_velocity(), lever_arm[side]);
        v_n += s * dot(u, normal);
        if (frictional()) {
            // Half a step of gravity: the tangential drift the coming step will add.
            const Vector3d h = dt > 0.0 ? (0.5 * dt) * b->gravity() : Vector3d{};
            v_1 += s * dot(u + h, t1);
            v_2 += s * dot(u + h, t2);
        }
    }
    if (mode == ContactMode::velocity_bias) v_n -= depth / bias_time;
}

void SolverContact::compute_angular_terms()
{
    for (int side = 0; side < 2; ++side) {
        if (body(side) == nullptr) continue;
        const Vector3d rn = cross(lever_arm[side], normal);
        angular_term[side] = dot(rn, inverse_inertia[side] * rn);
    }
}

void SolverContact::factor_effective_mass()
{
    if (!frictional()) {
        compute_angular_terms();
        K(0, 0) = 0.0;
        for (int side = 0; side < 2; ++side)
            if (const CRigidBody* b = body(side)) K(0, 0) += 1.0 / b->mass() + angular_term[side];
        return;
    }

    K = Matrix3d{};
    for (int side = 0; side < 2; ++side) {
        const CRigidBody* b = body(side);
        if (b == nullptr) continue;
        const Vector3d& r = lever_arm[side];
        Matrix3d& j = jacobian[side];
        Matrix3d& w = weighted_jacobian[side];
        j = {{cross(r, normal), cross(r, t1), cross(r, t2)}};
        for (int k = 0; k < 3; ++k) w.row[k] = inverse_inertia[side] * j.row[k];
        const double inverse_mass = 1.0 / b->mass();
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                K(row, col) += (row == col ? inverse_mass : 0.0) + dot(j.row[row], w.row[col]);
        angular_term[side] = dot(j.row[0], w.row[0]);
    }
    l10 = K(1, 0) / K(0, 0);
    d1 = K(1, 1) - l10 * K(1, 0);
    l20 = K(2, 0) / K(0, 0);
    const double k21_reduced = K(2, 1) - l20 * K(1, 0);
    l21 = k21_reduced / d1;
    d2 = K(2, 2) - l20 * K(2, 0) - l21 * k21_reduced;
}

void SolverContact::apply_impulse(Vector3d dv[2], Vector3d dw[2], double target)
{
    if (!factored) {
        factor_effective_mass();
        factored = angular_terms_ready = true;
    }

    Vector3d impulse;
    if (!frictional()) {
        impulse = (target / K(0, 0)) * normal;
    } else {
        // K x = (target, -v_1, -v_2) through the factors.
        const double y1 = -v_1 - l10 * target;
        const double y2 = -v_2 - (l20 * target + l21 * y1);
        double x2 = y2 / d2;
        double x1 = y1 / d1 - l21 * x2;
        double x0 = target / K(0, 0) - (l20 * x2 + l10 * x1);
        const double s = std::sqrt(x1 * x1 + x2 * x2);
        if (s > friction * x0 && s != 0.0) {
            // Outside the cone: the normal impulse that reaches the target with
            // the tangential impulse on the cone's edge, its direction kept.
            x0 = target / (K(0, 0) + friction * (K(0, 1) * x1 + K(0, 2) * x2) / s);
            if (x0 < 0.0) {
                // The edge cannot reach the target: plain restitution along the normal.
                x0 = -(1.0 + restitution) * v_n / K(0, 0);
                x1 = x2 = 0.0;
            } else {
                const double scale = friction * x0 / s;
                x1 *= scale;
                x2 *= scale;
            }
        }
        impulse = x0 * normal + x1 * t1 + x2 * t2;
    }

    for (int side = 0; side < 2; ++side) {
        CRigidBody* b = body(side);
        if (b == nullptr) continue;
        const Vector3d p = side_sign(side) * impulse;
        dv[side] = p / b->mass();
        dw[side] = inverse_inertia[side] * cross(lever_arm[side], p);
        add_to_velocities(*b, dv[side], dw[side]);
    }
}

void SolverContact::project(Vector3d lin[2], Vector3d ang[2], double lambda[2], double amount)
{
    if (!angular_terms_ready) {
        compute_angular_terms();
        angular_terms_ready = true;
    }

    double w = 0.0;
    for (int side = 0; side < 2; ++side)
        if (const CRigidBody* b = body(side)) w += 1.0 / b->mass() + angular_term[side];

    for (int side = 0; side < 2; ++side) {
        CRigidBody* b = body(side);
        if (b == nullptr) continue;
        const double s = side_sign(side);
        // The amount splits into a turning share and a moving share by the
        // body's angular and linear compliance.
        double turn = s * amount * angular_term[side] / w;
        double move = s * amount / (b->mass() * w);
        // Turning is capped at a tenth of the lever arm across the normal; the
        // rest is removed by moving.
        const Vector3d& r = lever_arm[side];
        const double cap = 0.1 * length(r - dot(r, normal) * normal);
        if (std::abs(turn) > cap) {
            const double capped = turn > 0.0 ? cap : -cap;
            move += turn - capped;
            turn = capped;
        }

        Vector3d u;
        if (turn == 0.0) {
            ang[side] = {};
            lambda[side] = 1.0;
        } else {
            u = inverse_inertia[side] * cross(r, normal);
            ang[side] = u;
            lambda[side] = turn / angular_term[side];
        }
        lin[side] = (move / lambda[side]) * normal;

        // Moves the centre of mass itself (see prepare).
        b->set_position(b->position() + move * normal);
        Quaterniond q = b->get_orientation();
        const double u_length = length(u);
        if (u_length != 0.0) {
            // Half of the linearised turn lambda |u| about u.
            const double h = 0.25 * lambda[side] * u_length;
            const double k = std::sin(h) / u_length;
            q = quaternion_multiply({std::cos(h), k * u.x, k * u.y, k * u.z}, q);
        }
        b->set_orientation(q);
    }
}

void solve_contacts(SolverContact* contacts, int count, ContactMode mode, double bias_time, double dt,
                    double separation_speed, double allowed_penetration)
{
    if (contacts == nullptr || count <= 0) return;
    const std::span<SolverContact> records(contacts, static_cast<std::size_t>(count));
    for (SolverContact& c : records) {
        c.prepare(dt, mode, bias_time);
        c.factored = c.angular_terms_ready = false;
    }
    if (records.size() > kIndexedStepSize) {
        IndexedSolverScratch& scratch = indexed_solver_scratch();
        const int groups = indexed_mark_groups(records, scratch);
        for (int group = 0; group < groups; ++group) {
            const std::span<const std::uint32_t> members(scratch.members.data() + scratch.group_start[group],
                                                         scratch.group_start[group + 1] - scratch.group_start[group]);
            indexed_velocity_pass(records, members, separation_speed, scratch);
            if (mode == ContactMode::projection) position_pass(records, group, allowed_penetration);
        }
        return;
    }
    const int groups = mark_groups(records);
    for (int group = 0; group < groups; ++group) {
        velocity_pass(records, group, separation_speed);
        if (mode == ContactMode::projection) position_pass(records, group, allowed_penetration);
    }
}

void solve_contacts_by_scanning(SolverContact* contacts, int count, ContactMode mode, double bias_time, double dt,
                                double separation_speed, double allowed_penetration)
{
    if (contacts == nullptr || count <= 0) return;
    const std::span<SolverContact> records(contacts, static_cast<std::size_t>(count));
    for (SolverContact& c : records) {
        c.prepare(dt, mode, bias_time);
        c.factored = c.angular_terms_ready = false;
    }
    const int groups = mark_groups(records);
    for (int group = 0; group < groups; ++group) {
        velocity_pass(records, group, separation_speed);
        if (mode == ContactMode::projection) position_pass(records, group, allowed_penetration);
    }
}
