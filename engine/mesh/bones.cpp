#include "engine/mesh/bones.h"

#include <stdexcept>

#include "engine/io/archive_values.h"
#include "engine/persist/reference_map.h"
#include "engine/scene/object3d.h"

namespace qrn {

void Bones::load(Archive& archive, ReferenceMap& references)
{
    Animatable::load(archive, references);
    references.add_reference(read_value<std::uint32_t>(archive), reference_node);
    const auto count = read_value<std::uint32_t>(archive);
    const std::uint64_t per_bone = sizeof(std::uint32_t) + sizeof(Matrix);
    if (count > 0 && count * per_bone + tail_bytes() > bytes_left(archive)) {
        throw std::runtime_error("Bones::load() the bone count exceeds the record in '" + archive.name() + "'");
    }
    bones.assign(count, nullptr);
    for (Object3D*& bone : bones) references.add_reference(read_value<std::uint32_t>(archive), bone);
    offset_matrices.resize(count);
    bone_matrices_.resize(count);
    if (count == 0) return;
    read_values(archive, offset_matrices.data(), count);
    load_tail(archive);
}

void Bones::save(Archive& archive, ReferenceMap& references) const
{
    Animatable::save(archive, references);
    write_value(archive, references.reference_id(reference_node));
    write_value(archive, static_cast<std::uint32_t>(bones.size()));
    for (const Object3D* bone : bones) write_value(archive, references.reference_id(bone));
    if (bones.empty()) return;
    for (const Matrix& offset : offset_matrices) write_value(archive, offset);
    save_tail(archive);
}

void Bones::check_bones() const
{
    for (const Object3D* bone : bones) {
        if (!bone) throw std::runtime_error("Bones: a bone of '" + name() + "' is no scene node");
    }
    if (offset_matrices.size() != bones.size()) {
        throw std::runtime_error("Bones: '" + name() + "' has not one offset matrix per bone");
    }
}

void Bones::post_load() { compute(reference_inverse()); }

void Bones::update_transforms() { compute(reference_inverse()); }

void Bones::collect_dependencies(std::vector<Object3D*>& list) const
{
    Animatable::collect_dependencies(list);
    list.insert(list.end(), bones.begin(), bones.end());
    if (reference_node) list.push_back(reference_node);
}

Matrix Bones::reference_inverse() const
{
    Matrix inverse = reference_node ? reference_node->world_matrix() : Matrix::identity();
    inverse.invert();
    return inverse;
}

void Bones::compute(const Matrix& tail)
{
    check_bones();
    bone_matrices_.resize(bones.size());
    for (std::size_t i = 0; i < bones.size(); ++i) {
        Matrix& m = bone_matrices_[i];
        m = offset_matrices[i] * bones[i]->world_matrix() * tail;
        for (int r = 0; r < 3; ++r) m.m[r][3] = 0;
        m.m[3][3] = 1;
    }
}

void SkinBones::post_load() { compute(base_matrix); }

void SkinBones::update_transforms() { compute(reference_inverse() * base_matrix); }

void SkinBones::load_tail(Archive& archive) { base_matrix = read_value<Matrix>(archive); }

void SkinBones::save_tail(Archive& archive) const { write_value(archive, base_matrix); }

}  // namespace qrn
