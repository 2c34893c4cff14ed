#include "platform/d3d8/vertex_declaration.h"

#include <cstring>

namespace d3d8 {

UINT element_size(DWORD type)
{
    switch (type) {
        case D3DVSDT_FLOAT1:
            return 4;
        case D3DVSDT_FLOAT2:
            return 8;
        case D3DVSDT_FLOAT3:
            return 12;
        case D3DVSDT_FLOAT4:
            return 16;
        case D3DVSDT_D3DCOLOR:
            return 4;
        case D3DVSDT_UBYTE4:
            return 4;
        case D3DVSDT_SHORT2:
            return 4;
        case D3DVSDT_SHORT4:
            return 8;
        default:
            return 0;
    }
}

bool parse_vertex_declaration(const DWORD* tokens, VertexDeclaration& declaration, std::size_t max_tokens)
{
    declaration = VertexDeclaration();
    if (!tokens) return false;
    bool have_stream = false;
    UINT stream = 0;
    UINT offset = 0;
    for (std::size_t i = 0; i < max_tokens; ++i) {
        const DWORD token = tokens[i];
        declaration.tokens.push_back(token);
        const DWORD kind = token >> D3DVSD_TOKENTYPESHIFT;
        switch (kind) {
            case D3DVSD_TOKEN_END:
                return token == D3DVSD_END();
            case D3DVSD_TOKEN_NOP:
                break;
            case D3DVSD_TOKEN_STREAM:
                if (token & 0x10000000) return false;  // tessellator streams are not emulated
                stream = token & 0xFFFF;
                if (stream >= kMaxStreams) return false;
                have_stream = true;
                offset = 0;
                break;
            case D3DVSD_TOKEN_STREAMDATA: {
                if (!have_stream) return false;
                if (token & 0x10000000) {  // skip
                    offset += ((token >> 16) & 0xF) * 4;
                    break;
                }
                const DWORD type = (token >> 16) & 0xF;
                const DWORD reg = token & 0x1F;
                const UINT size = element_size(type);
                if (size == 0 || reg >= kMaxVertexRegisters) return false;
                if (declaration.register_mask & (1u << reg)) return false;
                declaration.register_mask |= 1u << reg;
                declaration.elements.push_back({stream, reg, D3DVSDT_TYPE(type), offset});
                offset += size;
                break;
            }
            case D3DVSD_TOKEN_CONSTMEM: {
                const DWORD count = (token >> 25) & 0xF;
                VertexConstantLoad load;
                load.first_register = token & 0x7F;
                if (i + count * 4 >= max_tokens) return false;
                load.values.resize(count * 4);
                for (DWORD k = 0; k < count * 4; ++k) {
                    const DWORD bits = tokens[++i];
                    declaration.tokens.push_back(bits);
                    std::memcpy(&load.values[k], &bits, sizeof bits);
                }
                declaration.constants.push_back(std::move(load));
                break;
            }
            default:
                return false;  // tessellator and extension tokens are not emulated
        }
    }
    return false;
}

}  // namespace d3d8
