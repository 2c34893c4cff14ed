#pragma once

#include <cstdint>
#include <vector>

#include "engine/persist/persistent_object.h"
#include "engine/render/index_producer.h"

namespace qrn {

// A primitive type with its 16-bit vertex indices, and one normal-group byte
// per vertex of the geometry it belongs to: a run of consecutive vertices with
// equal bytes shares one smoothed normal.
//
// Record: u32 primitive type, u32 index count N, N x u16, u32 group count M,
// M bytes, then the name when bytes are left.
class Topology : public PersistentObject {
public:
    static constexpr std::uint32_t type_id = 0x4c507a13;

    bool is_a(std::uint32_t id) const override { return id == type_id || PersistentObject::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    // Throws std::runtime_error for counts the record cannot hold.
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;

    // Checks that the topology can shade a geometry of vertex_count vertices:
    // a triangle list of whole triangles (AssertionException otherwise, as
    // "ptype==IndexProducer::TRIANGLE_LIST" and "indices.size()%3==0"), every
    // index below vertex_count and a group byte for every vertex
    // (std::runtime_error otherwise, naming `user`).
    void check_triangles_for(std::uint32_t vertex_count, const char* user) const;

    std::uint32_t ptype = IndexProducer::POINT_LIST;
    std::vector<std::uint16_t> indices;
    std::vector<std::uint8_t> normal_groups;
};

// The plain index producer over a topology (not owned). Record: the
// topology's object id.
class TopologyIP final : public IndexProducer {
public:
    static constexpr std::uint32_t type_id = 0x03b634bd;

    bool is_a(std::uint32_t id) const override { return id == type_id || IndexProducer::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;

    // The topology's primitive type and index count; without a topology, a
    // point list of no indices.
    void index_format(std::uint32_t& primitive_type, std::uint32_t& count) const override;
    // Copies indices first .. first + count - 1; throws std::out_of_range past the list.
    void fill(std::uint16_t* destination, std::uint32_t first, std::uint32_t count) override;

    Topology* topology = nullptr;
};

// Calls run(begin, end) for each run of consecutive vertices [begin, end) of
// 0 .. vertex_count - 1 with equal normal-group bytes; groups must hold at
// least vertex_count bytes.
template <class Run>
void for_each_normal_group(const std::vector<std::uint8_t>& groups, std::uint32_t vertex_count, Run run)
{
    std::uint32_t begin = 0;
    for (std::uint32_t v = 1; v <= vertex_count; ++v) {
        if (v == vertex_count || groups[v] != groups[begin]) {
            run(begin, v);
            begin = v;
        }
    }
}

}  // namespace qrn
