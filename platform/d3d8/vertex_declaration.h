#pragma once

#include <array>
#include <vector>

#include "platform/d3d8/d3d8_types.h"

namespace d3d8 {

// A vertex-shader declaration read into its parts.
struct VertexElement {
    UINT stream = 0;
    UINT reg = 0;  // input register v0..v15
    D3DVSDT_TYPE type = D3DVSDT_FLOAT1;
    UINT offset = 0;  // bytes from the start of the stream's vertex
};

struct VertexConstantLoad {
    UINT first_register = 0;
    std::vector<float> values;  // 4 per register
};

struct VertexDeclaration {
    std::vector<VertexElement> elements;
    std::vector<VertexConstantLoad> constants;
    std::vector<DWORD> tokens;  // the declaration as given, end token included
    UINT register_mask = 0;     // bit r set when register r is declared
};

inline constexpr UINT kMaxVertexRegisters = 16;
inline constexpr UINT kMaxStreams = 16;

// Bytes of one element of a declaration data type (0 for an unknown type).
UINT element_size(DWORD type);

// Reads a declaration; false for a malformed one (unknown token or type, a
// register outside v0..v15 or declared twice, a register before any stream,
// no end token within `max_tokens`).
bool parse_vertex_declaration(const DWORD* tokens, VertexDeclaration& declaration, std::size_t max_tokens = 4096);

}  // namespace d3d8
