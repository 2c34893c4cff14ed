// The object manager's physics step: updating and integrating the world
// objects, the contacts of the rigid objects with the terrain, each other and
// the static world handed to the contact solver, and the contacts the cars'
// wheels and bodies ask for.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Landscape/ObjectManagerState.h"
#include "Source/Physics/Collision/contact_list.h"

namespace {

constexpr int kStepContacts = 2000;
constexpr int kStepLeaves = 2560;
constexpr int kWheelLeaves = 1000;

CollisionObject3D& solid(qrn::Object3D* object) { return *static_cast<CollisionObject3D*>(object); }

// Grows the kept buffer to at least n entries (only the first steps allocate).
template <class T>
void reserve_entries(std::vector<T>& buffer, std::size_t n)
{
    if (buffer.size() < n) buffer.resize(n);
}

// The contacts a search finds, with the pair of bodies of each.
class ContactSearch {
public:
    explicit ContactSearch(ObjectManager::State& s)
        : s_(s), list_(std::span(s.step_contacts.data(), static_cast<std::size_t>(kStepContacts)))
    {
    }
    ContactList& list() { return list_; }
    // Gives the contacts added since the last call the bodies a and b.
    void pair_new(CRigidBody* a, CRigidBody* b)
    {
        for (; paired_ < list_.count; ++paired_) s_.step_pairs[static_cast<std::size_t>(paired_)] = {a, b};
    }

private:
    ObjectManager::State& s_;
    ContactList list_;
    int paired_ = 0;
};

// Sorts s.broad_found into s.broad_pairs: a counting sort by the first index
// (every index is below the object count), then each object's few partners in
// order.
void sort_broad_phase_pairs(ObjectManager::State& s)
{
    const auto& found = s.broad_found;
    auto& pairs = s.broad_pairs;
    auto& starts = s.broad_starts;
    starts.assign(s.broad_objects.size() + 1, 0);
    for (const auto& pair : found) ++starts[pair.first + 1];
    for (std::size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
    pairs.resize(found.size());
    for (const auto& pair : found) pairs[starts[pair.first]++] = pair;
    // starts[i] now ends index i's pairs, where index i + 1's begin.
    std::uint32_t begin = 0;
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        std::sort(pairs.begin() + begin, pairs.begin() + starts[i]);
        begin = starts[i];
    }
}

// The broad phase of the rigid objects' pair tests: fills s.broad_objects (the
// rigid set in order) and s.broad_pairs with every pair, both ways round, of
// objects that take part in pair tests and whose bounding spheres (widened by a
// margin for rounding) meet; the exact test still decides each pair, so the
// contacts and their order are those of testing every pair. Also places the
// stale shapes of every group a test of every pair would have placed. False
// (with nothing filled) when a centre or radius is not finite: then every pair
// must be tested.
bool find_broad_phase_pairs(ObjectManager::State& s)
{
    auto& objects = s.broad_objects;
    auto& spans = s.broad_spans;
    auto& found = s.broad_found;
    objects.clear();
    spans.clear();
    found.clear();
    s.broad_pairs.clear();
    for (qrn::Object3D* object : s.rigid_set) objects.push_back(static_cast<RigidObject3D*>(object));
    // Room for a crowd's pairs at once, so that the kept buffer seldom grows.
    if (found.capacity() < 16 * objects.size()) found.reserve(16 * objects.size());

    // The partners of pair tests: visible, not a pickup's, with shapes; the
    // moving ones among them test their pairs.
    const auto none = static_cast<std::uint32_t>(objects.size());
    std::uint32_t first_moving = none;
    std::uint32_t last_moving = none;
    bool any_resting = false;
    for (std::uint32_t i = 0; i < objects.size(); ++i) {
        RigidObject3D& rigid = *objects[i];
        const CollisionGroup& group = *rigid.collision_group();
        if (!rigid.is_visible() || rigid.contact || !group.has_shapes()) continue;
        const qrn::Vector3 centre = group.bounding_center();
        const float radius = group.bounding_radius();
        if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z) ||
            !std::isfinite(radius)) {
            objects.clear();
            spans.clear();
            return false;
        }
        spans.push_back({centre, radius * 1.0001f + 0.001f, i});
        if (rigid.follows_body()) {
            if (first_moving == none) first_moving = i;
            last_moving = i;
        } else {
            any_resting = true;
        }
    }

    // A moving object is placed by its own tests when it has a partner (a
    // resting one, or a moving one after it) and by an earlier moving one's; a
    // resting one by any moving one's.
    for (const auto& span : spans) {
        const bool placed = objects[span.index]->follows_body()
                                ? any_resting || span.index != last_moving || span.index > first_moving
                                : first_moving != none;
        if (placed) objects[span.index]->collision_group()->place_shapes();
    }

    // Sweep along x: spans sorted by their left ends, each meets the following
    // ones that start before it ends.
    std::sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) {
        const float left_a = a.centre.x - a.radius, left_b = b.centre.x - b.radius;
        return left_a < left_b || (left_a == left_b && a.index < b.index);
    });
    for (std::size_t a = 0; a < spans.size(); ++a) {
        const auto& first = spans[a];
        const float right = first.centre.x + first.radius;
        for (std::size_t b = a + 1; b < spans.size() && spans[b].centre.x - spans[b].radius <= right; ++b) {
            const auto& second = spans[b];
            const float reach = first.radius + second.radius;
            if ((first.centre - second.centre).length_squared() > reach * reach) continue;
            found.emplace_back(first.index, second.index);
            found.emplace_back(second.index, first.index);
        }
    }
    sort_broad_phase_pairs(s);
    return true;
}

// Whether the rotation block (rows 0 to 2, columns 0 to 2) is finite: moving a
// group with such rows to a position puts its bounding sphere's world centre
// at that position exactly.
bool finite_rotation_rows(const qrn::Matrix& m)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!std::isfinite(m.m[r][c])) return false;
    return true;
}

// An instance whose placement leaves its prototype's bounding sphere exactly at
// its position, whatever finite rows the prototype had before, and whose own
// rows keep it so for the next placement (a coordinate of -0 could come out as +0).
bool exact_sphere_placement(const CollisionInstance& instance)
{
    const qrn::Vector3& p = instance.position;
    const auto negative_zero = [](float v) { return v == 0.0f && std::signbit(v); };
    return finite_rotation_rows(instance.orientation) && !negative_zero(p.x) && !negative_zero(p.y) &&
           !negative_zero(p.z);
}

// Puts the placement the model's prototype owes on it, with its shapes placed,
// as the pair test there would have left it.
void pay_owed_placement(ModelEntry& entry)
{
    CollisionInstance* owed = entry.collision_owed;
    if (owed == nullptr) return;
    entry.collision_owed = nullptr;
    entry.collision_placement = nullptr;  // placed again even where it stands
    apply_collision_placement(*owed);
    static_cast<CollisionObject3D*>(entry.prototype.get())->collision_group()->place_shapes();
}

// The pair test of a rigid object's group with a static instance of a shared
// prototype, which collide() makes after moving the prototype there and placing
// both groups' shapes, fails on the bounding spheres for most instances near the
// object. Where the sphere test can be made without moving the prototype, a
// failing one leaves the prototype where it is and owes the placement instead:
// the next real placement or the step's end puts on the last one owed, so the
// prototype ends where testing every instance leaves it. True when the test is
// settled so (no contacts); false when the caller places and tests as usual.
bool skip_instance_apart(ObjectManager::State& s, CollisionGroup& group, CollisionGroup& prototype,
                         CollisionInstance& instance)
{
    ModelEntry& entry = *instance.model;
    CollisionInstance* owed = entry.collision_owed;
    // Placed there already: the usual test moves nothing.
    if (owed == nullptr && entry.collision_placement == &instance) return false;
    // Owing nothing, the prototype's own rows are those the move starts from.
    const bool exact = group.has_shapes() && prototype.has_shapes() && exact_sphere_placement(instance) &&
                       (owed != nullptr || finite_rotation_rows(prototype.transform()));
    if (!exact) {
        pay_owed_placement(entry);
        return false;
    }
    if (group.bounds_meet_at(prototype, instance.position)) {
        // The caller moves it here from where it stands (rows checked finite),
        // even onto the placement it stands at, as after the owed one.
        if (owed != nullptr) {
            entry.collision_owed = nullptr;
            entry.collision_placement = nullptr;
        }
        return false;
    }
    group.place_shapes();  // as the test would have
    entry.collision_owed = &instance;
    if (!entry.owed_listed) {
        entry.owed_listed = true;
        s.owed_placements.push_back(&entry);
    }
    return true;
}

}  // namespace

int make_solver_contacts(std::span<const ContactRecord> records,
                         std::span<const std::pair<CRigidBody*, CRigidBody*>> pairs, SolverContact* out)
{
    int count = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const ContactRecord& record = records[i];
        // A negative depth means the shapes are apart: handing it over (as its
        // size) would push apart bodies that do not touch.
        if (record.depth < 0.0f) continue;
        SolverContact& contact = out[count++];
        contact = SolverContact{};
        contact.body_a = pairs[i].first;
        contact.body_b = pairs[i].second;
        contact.point = {record.point.x, record.point.y, record.point.z};
        contact.normal = {record.normal.x, record.normal.y, record.normal.z};
        contact.depth = record.depth;
        contact.friction = record.friction;
        contact.restitution = static_cast<double>(0.3f);
    }
    return count;
}

void ObjectManager::step_objects(float dt)
{
    State& s = *state_;
    // By index: an update may add objects to the list.
    for (std::size_t i = 0; i < s.object_list.size(); ++i) {
        qrn::Object3D* object = s.object_list[i];
        object->update_transforms();
        if (!object->is_a(class_id::RigidObject3D)) continue;
        // A boulder placed at rest keeps its place: its body is not advanced,
        // or gravity would sink it into the ground it was placed on and the
        // contacts would throw it off again, step after step.
        auto& rigid = *static_cast<RigidObject3D*>(object);
        if (rigid.follows_body()) rigid.step(dt);
    }
    // The integrators above read the contacts of the last resolve_collisions.
    for (qrn::Object3D* object : s.rigid_set) solid(object).collision_group()->contact_log().count = 0;
}

void ObjectManager::resolve_collisions(float dt)
{
    State& s = *state_;
    reserve_entries(s.step_contacts, kStepContacts);
    reserve_entries(s.step_pairs, kStepContacts);
    reserve_entries(s.step_leaves, kStepLeaves);
    ContactSearch search(s);
    ContactList& list = search.list();
    const bool broad_phase = !s.all_pairs_collisions && find_broad_phase_pairs(s);
    std::size_t next_pair = 0;  // the first broad-phase pair of the object at index

    std::uint32_t index = 0;
    for (auto it = s.rigid_set.begin(); it != s.rigid_set.end(); ++it, ++index) {
        auto& rigid = static_cast<RigidObject3D&>(solid(*it));
        // A resting boulder is met by the others, as part of the static world.
        if (!rigid.is_visible() || !rigid.follows_body()) continue;
        CollisionGroup& group = *rigid.collision_group();
        CRigidBody* body = rigid.body();

        if (s.landscape != nullptr) group.collide_landscape(*s.landscape, list);
        search.pair_new(body, nullptr);

        if (!rigid.contact) {
            for (qrn::Object3D* other : s.collision_set) {
                CollisionObject3D& partner = solid(other);
                if (!partner.is_visible() || partner.contact) continue;
                if (group.collide(*partner.collision_group(), list)) search.pair_new(body, nullptr);
            }
            // Each pair of moving rigid objects once, from the earlier one in
            // set order; a resting boulder, wherever it stands in the set, as
            // an immovable partner. The broad phase gives the partners whose
            // spheres may meet this one's, in set order.
            if (broad_phase) {
                const auto& pairs = s.broad_pairs;
                while (next_pair < pairs.size() && pairs[next_pair].first < index) ++next_pair;
                for (; next_pair < pairs.size() && pairs[next_pair].first == index; ++next_pair) {
                    const std::uint32_t other = pairs[next_pair].second;
                    RigidObject3D& partner = *s.broad_objects[other];
                    const bool moving = partner.follows_body();
                    if (moving && other < index) continue;
                    if (group.collide(*partner.collision_group(), list))
                        search.pair_new(body, moving ? partner.body() : nullptr);
                }
            } else {
                bool later = false;
                for (qrn::Object3D* other : s.rigid_set) {
                    if (other == *it) {
                        later = true;
                        continue;
                    }
                    auto& partner = static_cast<RigidObject3D&>(solid(other));
                    if (!partner.is_visible() || partner.contact) continue;
                    const bool moving = partner.follows_body();
                    if (moving && !later) continue;
                    if (group.collide(*partner.collision_group(), list))
                        search.pair_new(body, moving ? partner.body() : nullptr);
                }
            }
        } else {
            // Pickups and dropped objects meet only the ground, the wheel set and the static world.
            for (qrn::Object3D* other : s.wheel_set) {
                CollisionObject3D& partner = solid(other);
                if (!partner.is_visible()) continue;
                if (group.collide(*partner.collision_group(), list)) search.pair_new(body, nullptr);
            }
        }

        if (s.quadtree) {
            const qrn::Vector3& centre = rigid.world_centre();
            const int leaves = s.quadtree->query(centre.x, centre.y, centre.z, rigid.bounding_radius(), kStepLeaves,
                                                 s.step_leaves.data());
            s.quadtree->begin_visits();
            for (int l = 0; l < leaves; ++l) {
                for (const std::int32_t index : s.step_leaves[static_cast<std::size_t>(l)]->instances) {
                    if (!s.quadtree->first_visit(index)) continue;
                    CollisionInstance& instance = s.instances[static_cast<std::size_t>(index)];
                    LODObject3D* prototype = instance.model->prototype.get();
                    if (!prototype->is_a(class_id::CollisionObject3D) || !prototype->is_visible()) continue;
                    CollisionGroup& placed = *static_cast<CollisionObject3D*>(prototype)->collision_group();
                    if (!s.all_pairs_collisions && skip_instance_apart(s, group, placed, instance)) continue;
                    apply_collision_placement(instance);
                    if (group.collide(placed, list)) search.pair_new(body, nullptr);
                }
            }
        }
    }
    for (ModelEntry* entry : s.owed_placements) {
        pay_owed_placement(*entry);
        entry->owed_listed = false;
    }
    s.owed_placements.clear();

    reserve_entries(s.solver_contacts, static_cast<std::size_t>(list.count));
    const int count = make_solver_contacts(list.contacts(), s.step_pairs, s.solver_contacts.data());
    const double bias_time = static_cast<double>(3.0f * dt);
    if (s.contact_solver)
        s.contact_solver(s.solver_contacts.data(), count, ContactMode::velocity_bias, bias_time, dt, 10.0, 1.0);
    else
        solve_contacts(s.solver_contacts.data(), count, ContactMode::velocity_bias, bias_time, dt, 10.0, 1.0);

    for (qrn::Object3D* object : s.rigid_set) {
        auto& rigid = static_cast<RigidObject3D&>(solid(object));
        if (!rigid.is_visible() || !rigid.follows_body()) continue;
        rigid.body()->step(0.0, false);
        rigid.sync_from_body();
    }
}

bool ObjectManager::collide_group(CollisionGroup& group, ContactList& list, const CollisionGroup* self)
{
    State& s = *state_;
    list.count = 0;
    if (!s.quadtree) return false;
    reserve_entries(s.step_leaves, kStepLeaves);
    const qrn::Vector3 centre = group.bounding_center();
    const float radius = group.bounding_radius();
    const int leaves = s.quadtree->query(centre.x, centre.y, centre.z, radius, kWheelLeaves, s.step_leaves.data());
    s.quadtree->begin_visits();
    for (int l = 0; l < leaves; ++l) {
        for (const std::int32_t index : s.step_leaves[static_cast<std::size_t>(l)]->instances) {
            CollisionInstance& instance = s.instances[static_cast<std::size_t>(index)];
            LODObject3D* prototype = instance.model->prototype.get();
            if (!prototype->is_a(class_id::CollisionObject3D) || !prototype->is_visible()) continue;
            CollisionGroup& other = *static_cast<CollisionObject3D*>(prototype)->collision_group();
            if (&other == self || other.wheel_shapes().empty()) continue;
            const qrn::Vector3 d = instance.position - centre;
            const float reach = instance.bounding_radius + radius;
            if (d.x * d.x + d.y * d.y + d.z * d.z > reach * reach) continue;
            if (!s.quadtree->first_visit(index)) continue;
            apply_collision_placement(instance);
            group.collide_wheels(other, list);
        }
    }
    return list.count > 0;
}

bool ObjectManager::collide_group_with_moving(CollisionGroup& group, ContactList& list, const CollisionGroup* self)
{
    list.count = 0;
    for (qrn::Object3D* object : state_->wheel_set) {
        CollisionObject3D& partner = solid(object);
        if (partner.contact || partner.collision_group() == self || !partner.is_visible()) continue;
        group.collide_wheels(*partner.collision_group(), list);
    }
    return list.count > 0;
}
