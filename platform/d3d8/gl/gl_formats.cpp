#include "platform/d3d8/gl/gl_formats.h"

namespace d3d8::gl {

namespace {

GlFormat plain(GLenum internal_format, GLenum format, GLenum type)
{
    GlFormat result;
    result.internal_format = internal_format;
    result.format = format;
    result.type = type;
    return result;
}

GlFormat with_swizzle(GlFormat result, GLint r, GLint g, GLint b, GLint a)
{
    result.swizzle[0] = r;
    result.swizzle[1] = g;
    result.swizzle[2] = b;
    result.swizzle[3] = a;
    return result;
}

GlFormat compressed(GLenum internal_format)
{
    GlFormat result;
    result.internal_format = internal_format;
    result.compressed = true;
    return result;
}

}  // namespace

GlFormat colour_format(D3DFORMAT format)
{
    // Direct3D packs its 16- and 32-bit formats little-endian with blue in the
    // lowest bits, which is OpenGL's BGRA order with the _REV packed types.
    switch (format) {
        case D3DFMT_A8R8G8B8:
            return plain(GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV);
        case D3DFMT_X8R8G8B8:
            // RGB storage reads alpha 1, in textures and render targets alike.
            return plain(GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV);
        case D3DFMT_R8G8B8:
            return plain(GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE);
        case D3DFMT_R5G6B5:
            return plain(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
        case D3DFMT_A1R5G5B5:
            return plain(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV);
        case D3DFMT_X1R5G5B5:
            return with_swizzle(plain(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV), GL_RED, GL_GREEN, GL_BLUE,
                                GL_ONE);
        case D3DFMT_A4R4G4B4:
            return plain(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV);
        case D3DFMT_X4R4G4B4:
            return with_swizzle(plain(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV), GL_RED, GL_GREEN, GL_BLUE,
                                GL_ONE);
        case D3DFMT_R3G3B2:
            return plain(GL_R3_G3_B2, GL_RGB, GL_UNSIGNED_BYTE_3_3_2);
        case D3DFMT_A8:
            // Direct3D reads colour 0 from an alpha-only texture.
            return with_swizzle(plain(GL_R8, GL_RED, GL_UNSIGNED_BYTE), GL_ZERO, GL_ZERO, GL_ZERO, GL_RED);
        case D3DFMT_DXT1:
            return compressed(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT);  // keeps the one-bit alpha of 3-colour blocks
        case D3DFMT_DXT2:
        case D3DFMT_DXT3:
            return compressed(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT);
        case D3DFMT_DXT4:
        case D3DFMT_DXT5:
            return compressed(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
        default:
            return GlFormat();
    }
}

GLenum depth_format(D3DFORMAT format)
{
    switch (format) {
        case D3DFMT_D16_LOCKABLE:
        case D3DFMT_D16:
            return GL_DEPTH_COMPONENT16;
        case D3DFMT_D24X8:
            return GL_DEPTH_COMPONENT24;
        case D3DFMT_D32:
            return GL_DEPTH_COMPONENT32F;
        case D3DFMT_D15S1:
        case D3DFMT_D24S8:
        case D3DFMT_D24X4S4:
            return GL_DEPTH24_STENCIL8;
        default:
            return 0;
    }
}

bool has_stencil(D3DFORMAT format)
{
    return format == D3DFMT_D15S1 || format == D3DFMT_D24S8 || format == D3DFMT_D24X4S4;
}

}  // namespace d3d8::gl
