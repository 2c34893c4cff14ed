#include "platform/d3d8/gl/fixed_function.h"

#include <functional>

namespace d3d8::gl {

namespace {

std::uint64_t field(std::uint64_t value, int shift, int bits)
{
    return (value & ((std::uint64_t(1) << bits) - 1)) << shift;
}

std::uint64_t unfield(std::uint64_t key, int shift, int bits)
{
    return (key >> shift) & ((std::uint64_t(1) << bits) - 1);
}

// Stage key layout.
constexpr int kColorOp = 0, kColorArg1 = 5, kColorArg2 = 11, kColorArg0 = 17, kAlphaOp = 23, kAlphaArg1 = 28,
              kAlphaArg2 = 34, kAlphaArg0 = 40, kResultTemp = 46, kTexture = 47, kProjected = 49, kProjectedCount = 50;

// Vertex stage layout.
constexpr int kSet = 0, kGeneration = 3, kTransformCount = 5, kTransformProjected = 8;

bool uses_texture(DWORD op, DWORD arg0, DWORD arg1, DWORD arg2)
{
    auto texture = [](DWORD arg) { return (arg & D3DTA_SELECTMASK) == D3DTA_TEXTURE; };
    switch (op) {
        case D3DTOP_DISABLE:
            return false;
        case D3DTOP_SELECTARG1:
            return texture(arg1);
        case D3DTOP_SELECTARG2:
            return texture(arg2);
        case D3DTOP_BLENDTEXTUREALPHA:
        case D3DTOP_BLENDTEXTUREALPHAPM:
        case D3DTOP_BUMPENVMAP:
        case D3DTOP_BUMPENVMAPLUMINANCE:
        case D3DTOP_PREMODULATE:
            return true;
        case D3DTOP_MULTIPLYADD:
        case D3DTOP_LERP:
            return texture(arg0) || texture(arg1) || texture(arg2);
        default:
            return texture(arg1) || texture(arg2);
    }
}

}  // namespace

std::uint32_t make_epilogue(const DWORD* rs, bool specular_add)
{
    std::uint32_t epilogue = 0;
    if (specular_add && rs[D3DRS_SPECULARENABLE]) epilogue |= kEpilogueSpecular;
    const DWORD fog_mode = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
    if (rs[D3DRS_FOGENABLE] && fog_mode != D3DFOG_NONE) epilogue |= kEpilogueFog;
    if (rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] != D3DCMP_ALWAYS) {
        epilogue |= std::uint32_t(rs[D3DRS_ALPHAFUNC] & 0xF) << 4;
    }
    return epilogue;
}

FragmentKey make_fragment_key(const FixedFunctionState& state)
{
    FragmentKey key;
    for (DWORD s = 0; s < kTextureStageCount; ++s) {
        const auto& ts = state.stage_states[s];
        const DWORD color_op = ts[D3DTSS_COLOROP];
        if (color_op == D3DTOP_DISABLE || color_op > D3DTOP_LERP) break;
        std::uint64_t stage = field(color_op, kColorOp, 5) | field(ts[D3DTSS_COLORARG1], kColorArg1, 6) |
                              field(ts[D3DTSS_COLORARG2], kColorArg2, 6) | field(ts[D3DTSS_COLORARG0], kColorArg0, 6);
        const DWORD alpha_op = ts[D3DTSS_ALPHAOP] > D3DTOP_LERP ? DWORD(D3DTOP_DISABLE) : ts[D3DTSS_ALPHAOP];
        stage |= field(alpha_op, kAlphaOp, 5) | field(ts[D3DTSS_ALPHAARG1], kAlphaArg1, 6) |
                 field(ts[D3DTSS_ALPHAARG2], kAlphaArg2, 6) | field(ts[D3DTSS_ALPHAARG0], kAlphaArg0, 6);
        stage |= field(ts[D3DTSS_RESULTARG] == D3DTA_TEMP, kResultTemp, 1);
        const bool sampled = uses_texture(color_op, ts[D3DTSS_COLORARG0], ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2]) ||
                             uses_texture(alpha_op, ts[D3DTSS_ALPHAARG0], ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2]);
        if (sampled) {
            stage |= field(std::uint64_t(state.textures[s]), kTexture, 2);
            const DWORD flags = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
            if (flags & D3DTTFF_PROJECTED) {
                stage |= field(1, kProjected, 1) | field(flags & 7, kProjectedCount, 3);
            }
        }
        key.stages[s] = stage;
        key.stage_count = s + 1;
    }
    key.epilogue = make_epilogue(state.render_states, true);
    return key;
}

VertexKey make_vertex_key(const FixedFunctionState& state, std::uint32_t stage_count)
{
    const DWORD* rs = state.render_states;
    VertexKey key;
    key.inputs = state.input_mask;
    key.texcoord_sizes = state.texcoord_sizes;
    if (rs[D3DRS_LIGHTING] && (state.input_mask & (1u << D3DVSDE_NORMAL))) {
        key.lighting = kLightingOn;
        if (rs[D3DRS_SPECULARENABLE]) key.lighting |= kSpecularOn;
        if (rs[D3DRS_LOCALVIEWER]) key.lighting |= kLocalViewer;
        if (rs[D3DRS_NORMALIZENORMALS]) key.lighting |= kNormalize;
        if (rs[D3DRS_COLORVERTEX]) key.lighting |= kColorVertex;
        const DWORD sources[] = {rs[D3DRS_DIFFUSEMATERIALSOURCE], rs[D3DRS_SPECULARMATERIALSOURCE],
                                 rs[D3DRS_AMBIENTMATERIALSOURCE], rs[D3DRS_EMISSIVEMATERIALSOURCE]};
        for (int i = 0; i < 4; ++i) key.lighting |= (sources[i] & 3) << (kMaterialSourceShift + 2 * i);
        key.lights = std::uint32_t(state.light_count);
        for (int i = 0; i < state.light_count; ++i) key.lights |= (state.light_types[i] & 3) << (4 + 2 * i);
    } else if (rs[D3DRS_LIGHTING]) {
        // Lighting without normals: Direct3D lights with a zero normal, which leaves
        // emissive and ambient terms.
        key.lighting = kLightingOn;
        if (rs[D3DRS_COLORVERTEX]) key.lighting |= kColorVertex;
        const DWORD sources[] = {rs[D3DRS_DIFFUSEMATERIALSOURCE], rs[D3DRS_SPECULARMATERIALSOURCE],
                                 rs[D3DRS_AMBIENTMATERIALSOURCE], rs[D3DRS_EMISSIVEMATERIALSOURCE]};
        for (int i = 0; i < 4; ++i) key.lighting |= (sources[i] & 3) << (kMaterialSourceShift + 2 * i);
        key.lights = std::uint32_t(state.light_count);
        for (int i = 0; i < state.light_count; ++i) key.lights |= (state.light_types[i] & 3) << (4 + 2 * i);
    }
    const DWORD fog_mode = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
    if (rs[D3DRS_FOGENABLE] && fog_mode != D3DFOG_NONE) key.fog = (fog_mode & 3) | (rs[D3DRS_RANGEFOGENABLE] ? 4 : 0);
    key.stage_count = stage_count;
    for (std::uint32_t s = 0; s < stage_count && s < kTextureStageCount; ++s) {
        const auto& ts = state.stage_states[s];
        const DWORD index = ts[D3DTSS_TEXCOORDINDEX];
        const DWORD flags = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
        key.stages[s] = std::uint32_t(field(index & 7, kSet, 3) | field((index >> 16) & 3, kGeneration, 2) |
                                      field(flags & 7, kTransformCount, 3) |
                                      field((flags & D3DTTFF_PROJECTED) != 0, kTransformProjected, 1));
    }
    return key;
}

std::string vertex_position_output(const char* clip)
{
    // Rows are stored top-down (so render targets sample upright), hence the y
    // flip; z goes from Direct3D's 0..1 to OpenGL's -1..1; uPixelOffset moves
    // pixel centres by half a pixel to where Direct3D puts them.
    std::string c = clip;
    return "    gl_Position = vec4(" + c + ".x + uPixelOffset.x * " + c + ".w, -" + c + ".y + uPixelOffset.y * " + c +
           ".w, 2.0 * " + c + ".z - " + c + ".w, " + c + ".w);\n";
}

std::string vertex_shader_source(const VertexKey& key)
{
    std::string s = "#version 330 core\n";
    auto has = [&](DWORD reg) { return (key.inputs & (1u << reg)) != 0; };
    s += "layout(location = 0) in vec4 aPosition;\n";
    if (has(D3DVSDE_NORMAL)) s += "layout(location = 3) in vec3 aNormal;\n";
    if (has(D3DVSDE_DIFFUSE)) s += "layout(location = 5) in vec4 aDiffuse;\n";
    if (has(D3DVSDE_SPECULAR)) s += "layout(location = 6) in vec4 aSpecular;\n";
    for (int t = 0; t < 8; ++t) {
        if (has(D3DVSDE_TEXCOORD0 + t)) {
            s += "layout(location = " + std::to_string(7 + t) + ") in vec4 aTex" + std::to_string(t) + ";\n";
        }
    }
    // Only what the program reads stays active, so an unlit, unfogged draw
    // uploads one matrix.
    s += "uniform mat4 uWorldViewProjection;\nuniform mat4 uWorldView;\nuniform mat3 uNormalMatrix;\nuniform vec2 "
         "uPixelOffset;\n"
         "uniform mat4 uTexMatrix[8];\n"
         "uniform vec4 uMatDiffuse, uMatAmbient, uMatSpecular, uMatEmissive;\nuniform float uMatPower;\n"
         "uniform vec4 uAmbient;\n"
         "uniform vec4 uLightPosition[8], uLightDirection[8], uLightDiffuse[8], uLightSpecular[8], "
         "uLightAmbient[8], uLightAttenuation[8], uLightSpot[8];\n"
         "uniform vec4 uFog;\n"
         "out vec4 vD0;\nout vec4 vD1;\nout vec4 vT0, vT1, vT2, vT3, vT4, vT5, vT6, vT7;\nout float vFog;\n"
         "void main() {\n"
         "    vec4 eye = uWorldView * aPosition;\n";
    s += vertex_position_output("(uWorldViewProjection * aPosition)");
    const bool lit = (key.lighting & kLightingOn) != 0;
    const bool normals = has(D3DVSDE_NORMAL);
    if (normals) {
        s += (key.lighting & kNormalize) ? "    vec3 N = normalize(uNormalMatrix * aNormal);\n"
                                         : "    vec3 N = uNormalMatrix * aNormal;\n";
    }
    const char* diffuse_input = has(D3DVSDE_DIFFUSE) ? "aDiffuse" : "vec4(1.0)";
    const char* specular_input = has(D3DVSDE_SPECULAR) ? "aSpecular" : "vec4(0.0)";
    if (lit) {
        auto source = [&](int which, const char* material) -> std::string {
            const DWORD mcs = (key.lighting >> (kMaterialSourceShift + 2 * which)) & 3;
            if (!(key.lighting & kColorVertex)) return material;
            if (mcs == D3DMCS_COLOR1 && has(D3DVSDE_DIFFUSE)) return "aDiffuse";
            if (mcs == D3DMCS_COLOR2 && has(D3DVSDE_SPECULAR)) return "aSpecular";
            return material;
        };
        s += "    vec4 mDiffuse = " + source(0, "uMatDiffuse") + ";\n";
        s += "    vec4 mSpecular = " + source(1, "uMatSpecular") + ";\n";
        s += "    vec4 mAmbient = " + source(2, "uMatAmbient") + ";\n";
        s += "    vec4 mEmissive = " + source(3, "uMatEmissive") + ";\n";
        s += "    vec3 ambient = uAmbient.rgb;\n    vec3 diffuse = vec3(0.0);\n    vec3 specular = vec3(0.0);\n";
        const int count = int(key.lights & 0xF);
        for (int i = 0; normals && i < count; ++i) {
            const DWORD type = (key.lights >> (4 + 2 * i)) & 3;
            const std::string n = std::to_string(i);
            s += "    {\n";
            if (type == D3DLIGHT_DIRECTIONAL) {
                s += "        vec3 L = -uLightDirection[" + n + "].xyz;\n        float att = 1.0;\n";
            } else {
                s += "        vec3 toLight = uLightPosition[" + n +
                     "].xyz - eye.xyz;\n"
                     "        float dist = length(toLight);\n"
                     "        vec3 L = toLight / max(dist, 1e-20);\n"
                     "        vec4 a = uLightAttenuation[" +
                     n +
                     "];\n"
                     "        float att = dist > a.w ? 0.0 : 1.0 / max(a.x + a.y * dist + a.z * dist * dist, 1e-20);\n";
                if (type == D3DLIGHT_SPOT) {
                    s += "        vec4 spot = uLightSpot[" + n +
                         "];\n"
                         "        float rho = dot(-L, uLightDirection[" +
                         n +
                         "].xyz);\n"
                         "        att *= rho > spot.x ? 1.0 : (rho <= spot.y ? 0.0 : "
                         "pow((rho - spot.y) / max(spot.x - spot.y, 1e-20), spot.z));\n";
                }
            }
            s += "        ambient += att * uLightAmbient[" + n +
                 "].rgb;\n"
                 "        float ndl = max(dot(N, L), 0.0);\n"
                 "        diffuse += att * ndl * uLightDiffuse[" +
                 n + "].rgb;\n";
            if (key.lighting & kSpecularOn) {
                s += (key.lighting & kLocalViewer) ? "        vec3 H = normalize(L - normalize(eye.xyz));\n"
                                                   : "        vec3 H = normalize(L - vec3(0.0, 0.0, 1.0));\n";
                s += "        if (ndl > 0.0) specular += att * pow(max(dot(N, H), 0.0), uMatPower) * uLightSpecular[" +
                     n + "].rgb;\n";
            }
            s += "    }\n";
        }
        s += "    vD0 = clamp(vec4(mEmissive.rgb + mAmbient.rgb * ambient + mDiffuse.rgb * diffuse, mDiffuse.a), "
             "0.0, 1.0);\n";
        s += "    vD1 = clamp(vec4(mSpecular.rgb * specular, mSpecular.a), 0.0, 1.0);\n";
    } else {
        s += std::string("    vD0 = ") + diffuse_input + ";\n    vD1 = " + specular_input + ";\n";
    }
    // Fog factor from the camera-space depth.
    const DWORD fog_mode = key.fog & 3;
    if (fog_mode == D3DFOG_NONE) {
        s += "    vFog = 1.0;\n";
    } else {
        s += (key.fog & 4) ? "    float d = length(eye.xyz);\n" : "    float d = abs(eye.z);\n";
        if (fog_mode == D3DFOG_EXP) s += "    vFog = clamp(exp(-d * uFog.z), 0.0, 1.0);\n";
        if (fog_mode == D3DFOG_EXP2) s += "    vFog = clamp(exp(-(d * uFog.z) * (d * uFog.z)), 0.0, 1.0);\n";
        if (fog_mode == D3DFOG_LINEAR) s += "    vFog = clamp((uFog.y - d) / (uFog.y - uFog.x), 0.0, 1.0);\n";
    }
    // Texture coordinates per stage.
    for (int t = 0; t < 8; ++t) s += "    vT" + std::to_string(t) + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
    for (std::uint32_t st = 0; st < key.stage_count; ++st) {
        const std::uint64_t stage = key.stages[st];
        const int set = int(unfield(stage, kSet, 3));
        const DWORD generation = DWORD(unfield(stage, kGeneration, 2)) << 16;
        const int count = int(unfield(stage, kTransformCount, 3));
        const std::string out = "vT" + std::to_string(st);
        std::string source;
        int size = 4;
        if (generation == D3DTSS_TCI_CAMERASPACENORMAL) {
            source = normals ? "N" : "vec3(0.0)";
            size = 3;
        } else if (generation == D3DTSS_TCI_CAMERASPACEPOSITION) {
            source = "eye.xyz";
            size = 3;
        } else if (generation == D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR) {
            source = normals ? "reflect(normalize(eye.xyz), N)" : "vec3(0.0, 0.0, 1.0)";
            size = 3;
        } else if (has(D3DVSDE_TEXCOORD0 + set)) {
            source = "aTex" + std::to_string(set);
            size = int((key.texcoord_sizes >> (3 * set)) & 7);
            if (size == 0) size = 4;
        } else {
            source = "vec4(0.0, 0.0, 0.0, 1.0)";
        }
        const bool generated = generation != D3DTSS_TCI_PASSTHRU;  // a vec3 expression, not an input
        if (count == 0) {
            s += "    " + out + " = " + (generated ? "vec4(" + source + ", 1.0)" : source) + ";\n";
        } else {
            // The matrix sees the coordinate with a 1 after its last component.
            std::string v;
            if (size == 1)
                v = "vec4((" + source + ").x, 1.0, 0.0, 0.0)";
            else if (size == 2)
                v = "vec4((" + source + ").xy, 1.0, 0.0)";
            else if (size == 3)
                v = generated ? "vec4(" + source + ", 1.0)" : "vec4((" + source + ").xyz, 1.0)";
            else
                v = source;
            s += "    " + out + " = uTexMatrix[" + std::to_string(st) + "] * " + v + ";\n";
        }
    }
    s += "}\n";
    return s;
}

std::string fragment_prologue()
{
    return "#version 330 core\n"
           "in vec4 vD0;\nin vec4 vD1;\nin vec4 vT0, vT1, vT2, vT3, vT4, vT5, vT6, vT7;\nin float vFog;\n"
           "uniform vec4 uTFactor;\nuniform vec4 uFogColor;\nuniform float uAlphaRef;\n"
           "uniform vec4 uBumpEnv[8];\n"
           "out vec4 fragColor;\n";
}

std::string fragment_epilogue(std::uint32_t epilogue)
{
    std::string s;
    if (epilogue & kEpilogueSpecular) s += "    color.rgb = clamp(color.rgb + vD1.rgb, 0.0, 1.0);\n";
    const DWORD func = (epilogue >> 4) & 0xF;
    if (func != 0) {
        static const char* const tests[] = {"",      "false",  "a < r",  "a == r", "a <= r",
                                            "a > r", "a != r", "a >= r", "true"};
        if (func <= 8) {
            s += "    { float a = floor(color.a * 255.0 + 0.5); float r = uAlphaRef; if (!(" +
                 std::string(tests[func]) + ")) discard; }\n";
        }
    }
    if (epilogue & kEpilogueFog) s += "    color.rgb = mix(uFogColor.rgb, color.rgb, vFog);\n";
    s += "    fragColor = color;\n";
    return s;
}

namespace {

std::string argument(DWORD arg, const std::string& texture)
{
    std::string value;
    switch (arg & D3DTA_SELECTMASK) {
        case D3DTA_DIFFUSE:
            value = "vD0";
            break;
        case D3DTA_CURRENT:
            value = "current";
            break;
        case D3DTA_TEXTURE:
            value = texture;
            break;
        case D3DTA_TFACTOR:
            value = "uTFactor";
            break;
        case D3DTA_SPECULAR:
            value = "vD1";
            break;
        case D3DTA_TEMP:
            value = "temp";
            break;
        default:
            value = "vec4(0.0)";
            break;
    }
    if (arg & D3DTA_ALPHAREPLICATE) value = "vec4((" + value + ").a)";
    if (arg & D3DTA_COMPLEMENT) value = "(vec4(1.0) - " + value + ")";
    return value;
}

// One combiner operation on 4-vectors; the caller takes .rgb or .a.
std::string operation(DWORD op, const std::string& a0, const std::string& a1, const std::string& a2,
                      const std::string& texture)
{
    switch (op) {
        case D3DTOP_SELECTARG1:
            return a1;
        case D3DTOP_SELECTARG2:
            return a2;
        case D3DTOP_MODULATE:
            return a1 + " * " + a2;
        case D3DTOP_MODULATE2X:
            return "2.0 * " + a1 + " * " + a2;
        case D3DTOP_MODULATE4X:
            return "4.0 * " + a1 + " * " + a2;
        case D3DTOP_ADD:
            return a1 + " + " + a2;
        case D3DTOP_ADDSIGNED:
            return a1 + " + " + a2 + " - vec4(0.5)";
        case D3DTOP_ADDSIGNED2X:
            return "2.0 * (" + a1 + " + " + a2 + " - vec4(0.5))";
        case D3DTOP_SUBTRACT:
            return a1 + " - " + a2;
        case D3DTOP_ADDSMOOTH:
            return a1 + " + " + a2 + " - " + a1 + " * " + a2;
        case D3DTOP_BLENDDIFFUSEALPHA:
            return "mix(" + a2 + ", " + a1 + ", vD0.a)";
        case D3DTOP_BLENDTEXTUREALPHA:
            return "mix(" + a2 + ", " + a1 + ", " + texture + ".a)";
        case D3DTOP_BLENDFACTORALPHA:
            return "mix(" + a2 + ", " + a1 + ", uTFactor.a)";
        case D3DTOP_BLENDTEXTUREALPHAPM:
            return a1 + " + " + a2 + " * (1.0 - " + texture + ".a)";
        case D3DTOP_BLENDCURRENTALPHA:
            return "mix(" + a2 + ", " + a1 + ", current.a)";
        case D3DTOP_PREMODULATE:
            return a1;
        case D3DTOP_MODULATEALPHA_ADDCOLOR:
            return a1 + " + " + a1 + ".a * " + a2;
        case D3DTOP_MODULATECOLOR_ADDALPHA:
            return a1 + " * " + a2 + " + vec4(" + a1 + ".a)";
        case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
            return "(1.0 - " + a1 + ".a) * " + a2 + " + " + a1;
        case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
            return "(vec4(1.0) - " + a1 + ") * " + a2 + " + vec4(" + a1 + ".a)";
        case D3DTOP_DOTPRODUCT3:
            return "vec4(clamp(4.0 * dot((" + a1 + ").rgb - vec3(0.5), (" + a2 + ").rgb - vec3(0.5)), 0.0, 1.0))";
        case D3DTOP_MULTIPLYADD:
            return a0 + " + " + a1 + " * " + a2;
        case D3DTOP_LERP:
            return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
        default:
            return "current";
    }
}

}  // namespace

std::string fragment_shader_source(const FragmentKey& key)
{
    std::string s = fragment_prologue();
    for (std::uint32_t st = 0; st < key.stage_count; ++st) {
        const auto kind = TextureKind(unfield(key.stages[st], kTexture, 2));
        if (kind == TextureKind::flat) s += "uniform sampler2D uTex" + std::to_string(st) + ";\n";
        if (kind == TextureKind::cube) s += "uniform samplerCube uTex" + std::to_string(st) + ";\n";
    }
    s += "void main() {\n    vec4 current = vD0;\n    vec4 temp = vec4(0.0);\n    vec2 bump = vec2(0.0);\n";
    for (std::uint32_t st = 0; st < key.stage_count; ++st) {
        const std::uint64_t stage = key.stages[st];
        const std::string n = std::to_string(st);
        const auto kind = TextureKind(unfield(stage, kTexture, 2));
        const std::string texture = "tex" + n;
        s += "    {\n";
        if (kind == TextureKind::flat) {
            std::string uv = "vT" + n + ".xy";
            if (unfield(stage, kProjected, 1)) {
                const int count = int(unfield(stage, kProjectedCount, 3));
                const char* w = count == 3 ? "z" : (count == 2 ? "y" : "w");
                uv = "(vT" + n + ".xy / vT" + n + "." + w + ")";
            }
            s += "        vec4 " + texture + " = texture(uTex" + n + ", " + uv + " + bump);\n";
        } else if (kind == TextureKind::cube) {
            s += "        vec4 " + texture + " = texture(uTex" + n + ", vT" + n + ".xyz);\n";
        } else {
            s += "        vec4 " + texture + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
        }
        const DWORD color_op = DWORD(unfield(stage, kColorOp, 5));
        const DWORD alpha_op = DWORD(unfield(stage, kAlphaOp, 5));
        const std::string target = unfield(stage, kResultTemp, 1) ? "temp" : "current";
        if (color_op == D3DTOP_BUMPENVMAP || color_op == D3DTOP_BUMPENVMAPLUMINANCE) {
            // Offsets the next stage's coordinates by this texture's (unsigned,
            // re-centred) du/dv through the stage's bump matrix; colour passes.
            s += "        vec2 duv = " + texture +
                 ".rg * 2.0 - 1.0;\n"
                 "        vec4 m = uBumpEnv[" +
                 n +
                 "];\n"
                 "        bump = vec2(m.x * duv.x + m.z * duv.y, m.y * duv.x + m.w * duv.y);\n";
            s += "    }\n";
            continue;
        } else {
            const std::string c0 = argument(DWORD(unfield(stage, kColorArg0, 6)), texture);
            const std::string c1 = argument(DWORD(unfield(stage, kColorArg1, 6)), texture);
            const std::string c2 = argument(DWORD(unfield(stage, kColorArg2, 6)), texture);
            s += "        vec3 rgb = clamp((" + operation(color_op, c0, c1, c2, texture) + ").rgb, 0.0, 1.0);\n";
        }
        if (alpha_op == D3DTOP_DISABLE || alpha_op == D3DTOP_BUMPENVMAP || alpha_op == D3DTOP_BUMPENVMAPLUMINANCE) {
            s += "        float alpha = current.a;\n";
        } else {
            const std::string a0 = argument(DWORD(unfield(stage, kAlphaArg0, 6)), texture);
            const std::string a1 = argument(DWORD(unfield(stage, kAlphaArg1, 6)), texture);
            const std::string a2 = argument(DWORD(unfield(stage, kAlphaArg2, 6)), texture);
            s += "        float alpha = clamp((" + operation(alpha_op, a0, a1, a2, texture) + ").a, 0.0, 1.0);\n";
        }
        s += "        " + target + " = vec4(rgb, alpha);\n";
        if (color_op != D3DTOP_BUMPENVMAP) s += "        bump = vec2(0.0);\n";
        s += "    }\n";
    }
    s += "    vec4 color = current;\n";
    s += fragment_epilogue(key.epilogue);
    s += "}\n";
    return s;
}

std::size_t KeyHash::operator()(const VertexKey& key) const
{
    std::size_t h = std::hash<std::uint64_t>()(std::uint64_t(key.inputs) << 32 | key.lighting);
    auto mix = [&](std::uint64_t v) {
        h ^= std::hash<std::uint64_t>()(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    };
    mix(std::uint64_t(key.lights) << 32 | key.fog);
    mix(std::uint64_t(key.texcoord_sizes) << 32 | key.stage_count);
    for (std::uint32_t stage : key.stages) mix(stage);
    return h;
}

std::size_t KeyHash::operator()(const FragmentKey& key) const
{
    std::size_t h = std::hash<std::uint64_t>()(std::uint64_t(key.stage_count) << 32 | key.epilogue);
    for (std::uint64_t stage : key.stages) {
        h ^= std::hash<std::uint64_t>()(stage) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    }
    return h;
}

}  // namespace d3d8::gl
