#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/scene/animatable.h"

namespace qrn {

class Object3D;

// The bones of a skin: one scene node and one offset matrix per bone, and the
// matrices computed from them that skinning blends with. Nodes are not owned.
//
// Record (after the animatable part): reference node id, bone count N, N bone
// node ids, then, when N > 0, N offset matrices (and a subclass's own
// matrices), 64 bytes each, row by row.
class Bones : public Animatable {
public:
    static constexpr std::uint32_t type_id = 0x57892a08;

    bool is_a(std::uint32_t id) const override { return id == type_id || Animatable::is_a(id); }
    // Throws std::runtime_error for a bone count the record cannot hold.
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;
    // Computes the bone matrices once; throws std::runtime_error when a bone
    // node is missing or no scene node.
    void post_load() override;
    // Recomputes the bone matrices from the nodes' current world matrices.
    void update_transforms() override;
    // The channels' dependencies, every bone node in bone order, then the reference node.
    void collect_dependencies(std::vector<Object3D*>& list) const override;

    std::size_t bone_count() const noexcept { return bones.size(); }
    const Matrix* bone_matrix(std::size_t i) const { return &bone_matrices_.at(i); }

    // The bone matrices are multiplied by the inverse of this node's world matrix.
    Object3D* reference_node = nullptr;
    std::vector<Object3D*> bones;
    std::vector<Matrix> offset_matrices;

protected:
    // The product, for every bone, of its offset matrix, its node's world matrix
    // and `tail`, with column 3 set to (0, 0, 0, 1).
    void compute(const Matrix& tail);
    // The inverse of the reference node's world matrix, or the identity.
    Matrix reference_inverse() const;
    // Reads and writes a subclass's matrices after the offset matrices.
    virtual void load_tail(Archive&) {}
    virtual void save_tail(Archive&) const {}
    virtual std::uint32_t tail_bytes() const { return 0; }

private:
    void check_bones() const;

    std::vector<Matrix> bone_matrices_;
};

// Bones with a base matrix applied last: after loading O x W x B, then O x W x R x B.
class SkinBones final : public Bones {
public:
    static constexpr std::uint32_t type_id = 0x65cc1825;

    bool is_a(std::uint32_t id) const override { return id == type_id || Bones::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    void post_load() override;
    void update_transforms() override;

    Matrix base_matrix;

private:
    void load_tail(Archive& archive) override;
    void save_tail(Archive& archive) const override;
    std::uint32_t tail_bytes() const override { return sizeof(Matrix); }
};

// Bones whose matrices are O x W x R, after loading as at every update.
class PhysiqueBones final : public Bones {
public:
    static constexpr std::uint32_t type_id = 0x72d27441;

    bool is_a(std::uint32_t id) const override { return id == type_id || Bones::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
};

}  // namespace qrn
