// The vertex-program linker over the game's fragment file: ids, linking,
// constant and input slots, refusals, and a linked program drawn on the
// OpenGL device.

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/shader/shader_program.h"
#include "platform/vplink/linker.h"

namespace vplink {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string fragment_file()
{
    std::ifstream file(CORVANE_FRAGMENTS, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The engine's names, in the order of its id tables.
const char* const kFragments[] = {"fetch_position",
                                  "fetch_normal",
                                  "fetch_color0",
                                  "fetch_texcoord0",
                                  "fetch_s",
                                  "fetch_t",
                                  "output_position",
                                  "output_color0",
                                  "output_texcoord0",
                                  "output_texcoord1",
                                  "output_texcoord2",
                                  "output_texcoord3",
                                  "texcoord0_to_texcoord1",
                                  "position_clipspace_to_texcoord1",
                                  "lightdir_texspace_normalized_to_texcoord2",
                                  "xform_position_objspace_clipspace_4x4",
                                  "xform_lightdir_objspace_texspace",
                                  "xform_texspacematrix_objspace_worldspace",
                                  "make_lightdir_objspace",
                                  "normalize_lightdir_texspace",
                                  "make_eyevector_worldspace",
                                  "scale_texcoord2_signed_to_unsigned",
                                  "pack_texspacematrix_and_eyevector_worldspace_to_texcoord123"};
const char* const kConstants[] = {"c_units1",
                                  "c_worldinv_0",
                                  "c_worldinv_1",
                                  "c_worldinv_2",
                                  "c_worldinv_3",
                                  "c_worldviewprojection_0",
                                  "c_worldviewprojection_1",
                                  "c_worldviewprojection_2",
                                  "c_worldviewprojection_3",
                                  "c_lightpos",
                                  "c_camerapos"};
const char* const kInputs[] = {
    "v_position",     "v_normal",       "v_position2",    "v_normal2",      "v_color0",    "v_color1",    "v_texcoord0",
    "v_texcoord1",    "v_texcoord2",    "v_texcoord3",    "v_texcoord4",    "v_texcoord5", "v_texcoord6", "v_texcoord7",
    "v_boneindices1", "v_boneindices2", "v_boneweights1", "v_boneweights2", "v_pointsize", "v_s",         "v_t",
    "v_aux1",         "v_aux2",         "v_aux3"};

class LinkerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(linker_.load(fragment_file())) << linker_.error(); }

    std::unique_ptr<LinkedProgram> link(std::initializer_list<const char*> names)
    {
        std::vector<int> ids;
        for (const char* name : names) ids.push_back(linker_.fragment_id(name));
        return linker_.link(ids);
    }

    Linker linker_;
};

TEST_F(LinkerTest, NamesHaveTheIdsOfTheEngineTables)
{
    EXPECT_EQ(linker_.fragment_count(), 23u);
    for (int i = 0; i < 23; ++i) EXPECT_EQ(linker_.fragment_id(kFragments[i]), i) << kFragments[i];
    for (int i = 0; i < 11; ++i) EXPECT_EQ(linker_.constant_id(kConstants[i]), i) << kConstants[i];
    for (int i = 0; i < 24; ++i) EXPECT_EQ(linker_.input_id(kInputs[i]), i) << kInputs[i];
    EXPECT_EQ(linker_.fragment_id("d3dff_transform"), -1);
}

TEST_F(LinkerTest, PositionProgramUsesTheFourProjectionColumnsAndOnlyThePosition)
{
    const auto program = linker_.link(std::vector<int>{0, 15, 6});
    ASSERT_NE(program, nullptr) << linker_.error();
    std::vector<std::uint32_t> slots;
    for (int column = 5; column <= 8; ++column) {
        const auto slot = program->constant_slot(column, 0);
        ASSERT_TRUE(slot.has_value()) << kConstants[column];
        slots.push_back(*slot);
    }
    EXPECT_EQ(slots, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    for (int other : {0, 1, 2, 3, 4, 9, 10}) EXPECT_FALSE(program->constant_slot(other, 0).has_value());
    EXPECT_FALSE(program->constant_slot(5, 1).has_value());
    EXPECT_EQ(program->input_slot(0), 0);
    for (int input = 1; input < 24; ++input) EXPECT_EQ(program->input_slot(input), -1) << kInputs[input];
    d3d8::shader::Program decoded;
    std::string error;
    ASSERT_TRUE(d3d8::shader::decode(program->tokens().data(), program->tokens().size(), decoded, error)) << error;
    EXPECT_FALSE(decoded.pixel);
    EXPECT_EQ(decoded.instructions.size(), 6u);  // mov, four dp4, mov
    EXPECT_THAT(program->listing(), HasSubstr("c0 = c_worldviewprojection_0[0]"));
    EXPECT_THAT(program->listing(), HasSubstr("v0 = v_position"));
}

TEST_F(LinkerTest, PerUseConstantsGetOneRegisterPerInstance)
{
    const auto program =
        link({"fetch_position", "fetch_normal", "fetch_s", "fetch_t", "xform_position_objspace_clipspace_4x4",
              "output_position", "make_lightdir_objspace", "make_lightdir_objspace", "xform_lightdir_objspace_texspace",
              "lightdir_texspace_normalized_to_texcoord2", "scale_texcoord2_signed_to_unsigned",
              "position_clipspace_to_texcoord1"});
    ASSERT_NE(program, nullptr) << linker_.error();
    const auto first = program->constant_slot(9, 0);
    const auto second = program->constant_slot(9, 1);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_FALSE(program->constant_slot(9, 2).has_value());
    // A shared constant read by two fragments has one register.
    ASSERT_TRUE(program->constant_slot(0, 0).has_value());
    EXPECT_FALSE(program->constant_slot(0, 1).has_value());
}

TEST_F(LinkerTest, EveryEngineFragmentLinksWithTheConstantsItDeclares)
{
    // The full bump-mapping and reflection chains.
    const auto bump = link({"fetch_position", "fetch_normal", "fetch_s", "fetch_t", "fetch_texcoord0",
                            "xform_position_objspace_clipspace_4x4", "output_position", "make_lightdir_objspace",
                            "xform_lightdir_objspace_texspace", "normalize_lightdir_texspace",
                            "lightdir_texspace_normalized_to_texcoord2", "scale_texcoord2_signed_to_unsigned",
                            "output_texcoord2", "output_texcoord0", "texcoord0_to_texcoord1", "output_texcoord1"});
    ASSERT_NE(bump, nullptr) << linker_.error();
    EXPECT_EQ(bump->input_slot(linker_.input_id("v_s")), 2);
    const auto reflection = link({"fetch_position", "fetch_normal", "fetch_s", "fetch_t", "fetch_texcoord0",
                                  "xform_position_objspace_clipspace_4x4", "output_position",
                                  "xform_texspacematrix_objspace_worldspace", "make_eyevector_worldspace",
                                  "pack_texspacematrix_and_eyevector_worldspace_to_texcoord123", "output_texcoord0"});
    ASSERT_NE(reflection, nullptr) << linker_.error();
    for (int constant : {1, 2, 3, 5, 6, 7, 8, 10}) {
        EXPECT_TRUE(reflection->constant_slot(constant, 0).has_value()) << kConstants[constant];
    }
}

TEST_F(LinkerTest, EveryFragmentInOneListSharesTwelveRegistersByLiveness)
{
    // All fragments but output_texcoord3 (nothing writes r_texcoord3): seventeen named temporaries.
    const auto program = link(
        {"fetch_position", "fetch_normal", "fetch_color0", "fetch_texcoord0", "fetch_s", "fetch_t",
         "xform_position_objspace_clipspace_4x4", "output_position", "output_color0", "output_texcoord0",
         "texcoord0_to_texcoord1", "position_clipspace_to_texcoord1", "output_texcoord1", "make_lightdir_objspace",
         "xform_lightdir_objspace_texspace", "normalize_lightdir_texspace", "lightdir_texspace_normalized_to_texcoord2",
         "scale_texcoord2_signed_to_unsigned", "output_texcoord2", "xform_texspacematrix_objspace_worldspace",
         "make_eyevector_worldspace", "pack_texspacematrix_and_eyevector_worldspace_to_texcoord123"});
    ASSERT_NE(program, nullptr) << linker_.error();
    d3d8::shader::Program decoded;
    std::string error;
    ASSERT_TRUE(d3d8::shader::decode(program->tokens().data(), program->tokens().size(), decoded, error)) << error;
    // Every temporary the program uses is in range, and some register serves two names.
    std::map<std::string, std::set<std::string>> names_of;
    std::istringstream listing(program->listing());
    for (std::string line; std::getline(listing, line);) {
        std::smatch match;
        if (std::regex_match(line, match, std::regex("; (r[0-9]+) = (r_[a-z0-9_]+)"))) {
            names_of[match[1]].insert(match[2]);
        }
    }
    EXPECT_LE(names_of.size(), 12u);
    std::size_t named = 0;
    for (const auto& [reg, names] : names_of) named += names.size();
    EXPECT_GE(named, 17u);
    EXPECT_GT(named, names_of.size());
}

TEST_F(LinkerTest, RefusesAReadOfATemporaryNoEarlierFragmentWrote)
{
    struct Case {
        std::initializer_list<const char*> names;
        const char* error;
    };
    const Case cases[] = {
        {{"output_position"}, "fragment \"output_position\" reads r_clip before any fragment writes it"},
        {{"fetch_position", "output_texcoord3"}, "reads r_texcoord3 before"},
        // Written only after it is read.
        {{"fetch_position", "output_position", "xform_position_objspace_clipspace_4x4"}, "reads r_clip before"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(link(c.names), nullptr);
        EXPECT_THAT(linker_.error(), HasSubstr(c.error));
    }
}

TEST(LinkerTemporaries, LinksAnyLengthWhileFewAreAliveAndReusesTheirRegisters)
{
    // Forty fragments, each turning the previous fragment's value into its own.
    std::string file = "input v_a\nfragment first\n    inputs v_a\n    mov r_n0, v_a\nend\n";
    for (int i = 1; i < 40; ++i) {
        file += "fragment step" + std::to_string(i) + "\n    add r_n" + std::to_string(i) + ", r_n" +
                std::to_string(i - 1) + ", r_n" + std::to_string(i - 1) + "\nend\n";
    }
    file += "fragment last\n    mov oPos, r_n39\nend\n";
    Linker linker;
    ASSERT_TRUE(linker.load(file)) << linker.error();
    std::vector<int> ids;
    for (int id = 0; id < int(linker.fragment_count()); ++id) ids.push_back(id);
    const auto program = linker.link(ids);
    ASSERT_NE(program, nullptr) << linker.error();
    // Each value dies where the next is made, so one register carries the chain.
    EXPECT_THAT(program->listing(), HasSubstr("add r0, r0, r0"));
    EXPECT_THAT(program->listing(), Not(HasSubstr("r1")));
}

TEST_F(LinkerTest, RefusesUnknownIdsAndEmptyLists)
{
    for (const std::vector<int>& ids :
         {std::vector<int>{0, 23, 6}, std::vector<int>{0, 26}, std::vector<int>{-1}, std::vector<int>{}}) {
        EXPECT_EQ(linker_.link(ids), nullptr);
        EXPECT_FALSE(linker_.error().empty());
    }
}

TEST(LinkerLoading, RefusesDamagedFragmentFiles)
{
    struct Case {
        std::string text;
        const char* error;
    };
    const std::string file = fragment_file();
    // Thirteen values written, then all read: thirteen alive at once.
    std::string thirteen_alive = "input v_a\nfragment f\n    inputs v_a\n";
    for (char name = 'a'; name <= 'm'; ++name) thirteen_alive += std::string("    mov r_") + name + ", v_a\n";
    for (char name = 'b'; name <= 'm'; ++name) thirteen_alive += std::string("    add r_a, r_a, r_") + name + "\n";
    thirteen_alive += "    mov oPos, r_a\nend\n";
    const std::vector<Case> cases = {
        {"constant c_a\nfragment f\n    mov r_x, c_a\n", "has no end"},
        {"fragment f\n    constants c_missing\nend\n", "unknown constant"},
        {"input v_a\nfragment f\n    inputs v_a\n    frobnicate r_x, v_a\nend\n", "unknown instruction"},
        {"constant c_a\nfragment f\n    mov r_x, c_a\nend\n", "undeclared constant"},
        {"constant c_a\nconstant c_a\n", "defined twice"},
        {"bogus line\n", "unexpected"},
        {file.substr(0, file.size() / 2), "fragments line"},
        {thirteen_alive, "more than 12 temporary"},
    };
    for (const Case& c : cases) {
        Linker linker;
        EXPECT_FALSE(linker.load(c.text)) << c.text;
        EXPECT_THAT(linker.error(), HasSubstr(c.error));
        EXPECT_EQ(linker.fragment_count(), 0u);
    }
}

// A linked Gouraud program (position to clip space, colour 0) on the device.
TEST(LinkedProgramOnTheDevice, DrawsWithTheSlotsTheLinkerGave)
{
    Linker linker;
    ASSERT_TRUE(linker.load(fragment_file())) << linker.error();
    const auto program = linker.link(std::vector<int>{0, 15, 6, 2, 7});
    ASSERT_NE(program, nullptr) << linker.error();

    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    SDL_Window* window = SDL_CreateWindow("vplink", 0, 0, 32, 32, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    d3d8::IDirect3D8* d3d = d3d8::Direct3DCreate8(d3d8::D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    d3d8::D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferFormat = d3d8::D3DFMT_X8R8G8B8;
    parameters.Windowed = 1;
    parameters.SwapEffect = d3d8::D3DSWAPEFFECT_DISCARD;
    d3d8::IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, d3d8::D3DDEVTYPE_HAL, window, 0, &parameters, &device), d3d8::D3D_OK);

    // The declaration maps each channel to the input register the linker chose.
    struct Vertex {
        float x, y, z;
        d3d8::D3DCOLOR colour;
    };
    const d3d8::DWORD declaration[] = {
        d3d8::D3DVSD_STREAM(0),
        d3d8::D3DVSD_REG(d3d8::DWORD(program->input_slot(linker.input_id("v_position"))), d3d8::D3DVSDT_FLOAT3),
        d3d8::D3DVSD_REG(d3d8::DWORD(program->input_slot(linker.input_id("v_color0"))), d3d8::D3DVSDT_D3DCOLOR),
        d3d8::D3DVSD_END()};
    d3d8::DWORD shader = 0;
    ASSERT_EQ(device->CreateVertexShader(declaration, program->tokens().data(), &shader, 0), d3d8::D3D_OK);
    // World x view x projection halves x and y; column k goes to c_worldviewprojection_k.
    const float columns[4][4] = {{0.5f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int k = 0; k < 4; ++k) {
        const auto slot = program->constant_slot(linker.constant_id(kConstants[5 + k]), 0);
        ASSERT_TRUE(slot);
        device->SetVertexShaderConstant(*slot, columns[k], 1);
    }
    const Vertex quad[4] = {
        {-1, 1, 0.5f, 0xFF00FF00}, {1, 1, 0.5f, 0xFF00FF00}, {-1, -1, 0.5f, 0xFF00FF00}, {1, -1, 0.5f, 0xFF00FF00}};
    d3d8::IDirect3DVertexBuffer8* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof quad, d3d8::D3DUSAGE_WRITEONLY, 0, d3d8::D3DPOOL_MANAGED, &buffer),
              d3d8::D3D_OK);
    d3d8::BYTE* data = nullptr;
    buffer->Lock(0, 0, &data, 0);
    std::memcpy(data, quad, sizeof quad);
    buffer->Unlock();
    device->SetVertexShader(shader);
    device->SetStreamSource(0, buffer, sizeof(Vertex));
    device->SetRenderState(d3d8::D3DRS_CULLMODE, d3d8::D3DCULL_NONE);
    device->SetRenderState(d3d8::D3DRS_ZENABLE, 0);
    device->SetTextureStageState(0, d3d8::D3DTSS_COLOROP, d3d8::D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, d3d8::D3DTSS_COLORARG2, d3d8::D3DTA_DIFFUSE);
    device->Clear(0, nullptr, d3d8::D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(device->DrawPrimitive(d3d8::D3DPT_TRIANGLESTRIP, 0, 2), d3d8::D3D_OK);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    d3d8::IDirect3DSurface8* surface = nullptr;
    ASSERT_EQ(device->CreateImageSurface(32, 32, d3d8::D3DFMT_A8R8G8B8, &surface), d3d8::D3D_OK);
    ASSERT_EQ(device->GetFrontBuffer(surface), d3d8::D3D_OK);
    d3d8::D3DLOCKED_RECT locked{};
    surface->LockRect(&locked, nullptr, d3d8::D3DLOCK_READONLY);
    auto pixel = [&](int x, int y) {
        return static_cast<const std::uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] & 0xFFFFFF;
    };
    EXPECT_EQ(pixel(16, 16), 0x00FF00u);  // the centre is covered
    EXPECT_EQ(pixel(2, 2), 0x000000u);    // the corner is outside the halved quad
    surface->UnlockRect();
    surface->Release();
    buffer->Release();
    device->Release();
    d3d->Release();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace vplink
