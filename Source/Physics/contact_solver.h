#pragma once

#include "Source/Physics/rigid_body.h"

// How solve_contacts treats penetration.
enum class ContactMode : int {
    // Velocity impulses, then the bodies are moved and turned out of the
    // contacts (the car's suspension end stops).
    projection = 0,
    // Velocities only; a penetration of depth d counts as an extra approach
    // speed of d / bias_time (world objects).
    velocity_bias = 2,
};

// One contact between body A and body B for solve_contacts. Callers fill the
// inputs; the rest is the solver's working storage and needs no initial value.
struct SolverContact {
    // ---- inputs ----
    CRigidBody* body_a = nullptr;  // the moving body; never null
    CRigidBody* body_b = nullptr;  // the other body, or null for the static world
    double friction = 0.0;         // exactly 0 makes the contact frictionless
    double restitution = 0.0;
    Vector3d point;      // world
    double depth = 0.0;  // > 0 when penetrating
    Vector3d normal;     // unit, world, from B towards A

    // ---- working fields; index 0 is body A, 1 body B ----
    double v_n = 0.0;  // relative velocity along the normal (negative: approaching)
    double v_1 = 0.0;  // ... and along the tangents (frictional contacts only)
    double v_2 = 0.0;
    // Next to the velocities: every impulse on a shared body reads these.
    Vector3d lever_arm[2];  // point minus the body's centre of mass
    Vector3d t1, t2;
    Matrix3d K{};  // effective mass in the contact frame (n, t1, t2)
    // K = L D L^T with unit lower L; the first pivot is K(0, 0).
    double l10 = 0.0, l20 = 0.0, l21 = 0.0, d1 = 0.0, d2 = 0.0;
    Matrix3d inverse_inertia[2]{};
    Matrix3d jacobian[2]{};           // rows r x n, r x t1, r x t2
    Matrix3d weighted_jacobian[2]{};  // the same rows times the inverse inertia
    double angular_term[2] = {};      // (r x n) . I^-1 (r x n)
    bool factored = false;            // K, its factors and the angular terms are valid
    bool angular_terms_ready = false;
    int group = -1;  // the group of contacts linked to this one through shared bodies

    CRigidBody* body(int side) const { return side == 0 ? body_a : body_b; }
    bool frictional() const { return friction != 0.0; }

    // Lever arms, inverse inertias, tangents and the relative velocity. With
    // dt > 0 half a step of each body's gravity joins the tangential velocity.
    void prepare(double dt, ContactMode mode, double bias_time);
    void factor_effective_mass();
    void compute_angular_terms();
    // Applies the impulse that changes v_n by target, limited to the friction
    // cone, to the bodies through their setters, and returns each body's change
    // of velocity and angular velocity (a null body's entries are not written).
    void apply_impulse(Vector3d dv[2], Vector3d dw[2], double target);
    // Moves and turns the bodies to remove amount of penetration. Returns per
    // body the displacement and the turning axis per unit multiplier, and the
    // multiplier; a body's part is lin * lambda + (ang x r) * lambda.
    void project(Vector3d lin[2], Vector3d ang[2], double lambda[2], double amount);
};

// Two unit tangents completing the unit normal n to a right-handed frame.
void build_tangent_basis(Vector3d& t1, Vector3d& t2, const Vector3d& n);

// Resolves count contacts (0 or below does nothing). The contacts fall into
// groups that share no body, and each group is solved on its own: a velocity
// pass applies impulses, worst approach first, until no contact of the group
// approaches faster than separation_speed (at most 4 impulses per contact of
// the group); in projection mode a position pass then moves the bodies,
// deepest contact first, until no depth exceeds allowed_penetration (at most
// 4 moves per contact of the group, each leaving half the allowance). A body
// whose contacts do not settle so uses up only its own group's impulses, never
// those of bodies elsewhere. bias_time > 0 is needed in velocity_bias mode; dt
// only adds half a step of gravity to the tangential velocity. Changes the
// bodies through their setters. Allocates nothing for up to 32 contacts; a
// larger step indexes its contacts by body in storage the thread keeps, grown
// only by a step larger than any before.
void solve_contacts(SolverContact* contacts, int count, ContactMode mode, double bias_time, double dt,
                    double separation_speed, double allowed_penetration);
// The same solution found by scanning every contact for each impulse, as
// solve_contacts does for small steps (the reference its index is tested against).
void solve_contacts_by_scanning(SolverContact* contacts, int count, ContactMode mode, double bias_time, double dt,
                                double separation_speed, double allowed_penetration);
