#pragma once

#include "platform/d3d8/d3d8_types.h"
#include "platform/d3d8/gl/gl_api.h"

namespace d3d8::gl {

// How a Direct3D format is stored and uploaded in OpenGL.
struct GlFormat {
    GLenum internal_format = 0;
    GLenum format = 0;  // upload format; 0 for compressed formats
    GLenum type = 0;
    bool compressed = false;
    // Channel sources for the texture swizzle (GL_RED.. GL_ALPHA, GL_ZERO, GL_ONE).
    GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    bool valid() const { return internal_format != 0; }
};

// Colour formats usable for textures and render targets; an invalid result for others.
GlFormat colour_format(D3DFORMAT format);

// Depth-stencil render-buffer format; 0 for non-depth formats.
GLenum depth_format(D3DFORMAT format);
bool has_stencil(D3DFORMAT format);

}  // namespace d3d8::gl
