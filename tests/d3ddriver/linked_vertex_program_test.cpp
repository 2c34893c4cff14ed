// Linked vertex programs: what the linker joins for a program, the constant
// records and their registers, the input registers, the listing, and the
// constant values sent for a draw.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/D3DDriver/linked_vertex_program.h"
#include "engine/D3DDriver/linker_binding.h"
#include "engine/core/exceptions.h"
#include "engine/math/matrix.h"
#include "engine/render/render_exceptions.h"
#include "fake_device_fixture.h"
#include "tests/support/temp_folder.h"

namespace qrn::testing {
namespace {

using Record = LinkedVertexProgram::ConstantRecord;

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Sets an environment variable for the scope of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) { ::setenv(name, value.c_str(), 1); }
    ~ScopedEnvironment() { ::unsetenv(name_); }

private:
    const char* name_;
};

// Per-pixel bump lighting: one light direction in texture space.
const std::vector<std::int32_t> kBump = {0, 1, 4, 5, 3, 15, 6, 18, 16, 19, 14, 21, 10, 8, 12, 9};
// Cubic reflection: the texture-space matrix and the eye vector in world space.
const std::vector<std::int32_t> kReflection = {0, 1, 4, 5, 3, 15, 6, 17, 20, 22, 8};

class LinkedProgramTest : public FakeDeviceTest {
protected:
    // The constant registers as they reached the device, after a flush.
    std::vector<float> sent_register(std::uint32_t reg)
    {
        device().flush();
        std::vector<float> value(4);
        device().direct3d_device()->GetVertexShaderConstant(reg, value.data(), 1);
        return value;
    }

    LinkerBinding binding_{CORVANE_DATA_D3D};
};

TEST_F(LinkedProgramTest, PositionProgramReadsFourProjectionColumnsAndThePosition)
{
    const std::vector<std::int32_t> program = {0, 15, 6};
    LinkedVertexProgram linked(binding_, program);
    EXPECT_EQ(linked.constants(), (std::vector<Record>{{5, 0, 0}, {6, 0, 1}, {7, 0, 2}, {8, 0, 3}}));
    for (std::size_t component = 0; component < kVertexComponentCount; ++component) {
        EXPECT_EQ(linked.input_slots()[component], component == VC_POSITION ? 0 : -1) << component;
    }
    EXPECT_EQ(linked.light_position_count(), 0u);
    EXPECT_FALSE(linked.function_tokens().empty());
    EXPECT_EQ(linked.function_tokens().front(), 0xFFFE0101u);  // vs.1.1
}

TEST_F(LinkedProgramTest, EachLightDirectionReadsItsOwnLightPosition)
{
    // Two light directions; the list writes every temporary before reading it.
    const std::vector<std::int32_t> program = {0, 1, 4, 5, 15, 6, 18, 18, 16, 14, 21, 13};
    LinkedVertexProgram linked(binding_, program);
    ASSERT_EQ(linked.constants().size(), 7u);  // units once, four columns, two light positions
    EXPECT_EQ(linked.constants()[0].code, 0u);
    const Record first = linked.constants()[5], second = linked.constants()[6];
    EXPECT_EQ(first.code, 9u);
    EXPECT_EQ(first.offset, 0u);
    EXPECT_EQ(second.code, 9u);
    EXPECT_EQ(second.offset, 1u);
    EXPECT_NE(first.slot, second.slot);
    EXPECT_EQ(linked.light_position_count(), 2u);

    // One light: the second position reads zero; the first is in object space.
    device().go_windowed();
    Matrix world;
    world.set_translation({10.0f, 0.0f, 0.0f});
    const Vector3 light[] = {{10.0f, 5.0f, 0.0f}};
    linked.write_constants(device(), world, Matrix::identity(), Matrix::identity(), light);
    EXPECT_EQ(sent_register(first.slot), (std::vector<float>{0.0f, 5.0f, 0.0f, 1.0f}));
    EXPECT_EQ(sent_register(second.slot), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(LinkedProgramTest, FetchesGiveTheInputRegistersOfTheirComponents)
{
    LinkedVertexProgram linked(binding_, kBump);
    std::vector<int> read;
    for (std::size_t component = 0; component < kVertexComponentCount; ++component) {
        if (linked.input_slots()[component] >= 0) read.push_back(int(component));
    }
    EXPECT_EQ(read, (std::vector<int>{VC_POSITION, VC_NORMAL, VC_TEXCOORD0, VC_S, VC_T}));
    EXPECT_EQ(linked.input_slots()[VC_POSITION], 0);
    EXPECT_EQ(linked.input_slots()[VC_S], 2);  // fetched third
}

TEST_F(LinkedProgramTest, ConstantValuesFollowTheDrawsTransformsAndCamera)
{
    LinkedVertexProgram linked(binding_, kReflection);
    device().go_windowed();
    // The object turned a quarter about z and moved; the camera backed off along z.
    Matrix world;
    world.set_rotation(0.0f, 0.0f, std::acos(0.0f));
    world.set_translation({1.0f, 2.0f, 3.0f});
    Matrix view;
    view.set_translation({0.0f, 0.0f, 5.0f});
    const Matrix projection(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 1, 0, 0, -1, 0);
    linked.write_constants(device(), world, view, projection, {});

    const Matrix wvp = world * view * projection;
    Matrix inverse = world;
    inverse.invert_rigid();
    for (const Record& record : linked.constants()) {
        const std::vector<float> value = sent_register(record.slot);
        std::vector<float> expected;
        if (record.code >= 5 && record.code <= 8) {
            const int k = int(record.code) - 5;
            expected = {wvp.m[0][k], wvp.m[1][k], wvp.m[2][k], wvp.m[3][k]};
        } else if (record.code >= 1 && record.code <= 4) {
            const int k = int(record.code) - 1;
            expected = {inverse.m[0][k], inverse.m[1][k], inverse.m[2][k], inverse.m[3][k]};
        } else if (record.code == 10) {
            expected = {0.0f, 0.0f, -5.0f, 1.0f};  // the camera in world space
        }
        ASSERT_EQ(expected.size(), 4u) << "unexpected record " << record.code;
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(value[c], expected[c], 1e-5f) << record.code << " " << c;
    }
    // Three columns of the inverse world, four of the projection, and the camera.
    EXPECT_EQ(linked.constants().size(), 8u);
}

TEST_F(LinkedProgramTest, ProgramsTheLinkerCannotJoinHaveNoShader)
{
    const std::vector<std::vector<std::int32_t>> programs = {{0, 15, 6, 23}, {26}, {0, -1}, {0, 99}, {}};
    for (const auto& program : programs) {
        EXPECT_THROW(LinkedVertexProgram(binding_, program), CapabilityViolationException) << program.size();
    }
}

TEST_F(LinkedProgramTest, AConstantWithoutRegisterBreaksTheAssertion)
{
    // A projection fragment that reads only three columns.
    std::string file = read_file(std::filesystem::path(CORVANE_DATA_D3D) / "fragments.nvo");
    std::erase(file, '\r');
    const std::string full =
        "constants c_worldviewprojection_0 c_worldviewprojection_1 c_worldviewprojection_2 "
        "c_worldviewprojection_3\n";
    const std::size_t at = file.find(full);
    ASSERT_NE(at, std::string::npos);
    file.replace(at, full.size(),
                 "constants c_worldviewprojection_0 c_worldviewprojection_1 c_worldviewprojection_2\n");
    const std::string fourth = "    dp4 r_clip.w, r_position, c_worldviewprojection_3\n";
    file.replace(file.find(fourth), fourth.size(), "    mov r_clip.w, r_position.w\n");
    corvane_test::TempFolder folder;
    folder.write("fragments.nvo", file);
    LinkerBinding binding(folder.path().string());

    const std::vector<std::int32_t> program = {0, 15, 6};
    try {
        LinkedVertexProgram linked(binding, program);
        ADD_FAILURE() << "linked without a register for c_worldviewprojection_3";
    } catch (const AssertionException& error) {
        EXPECT_EQ(error.expression(),
                  "0==linker->GetConstantSlot(cid_lut[_constants[i].id], _constants[i].offset, &_constants[i].slot)");
    }
}

TEST_F(LinkedProgramTest, TheListingGoesToTheFolderNamedInTheEnvironmentOnly)
{
    corvane_test::TempFolder folder;
    const std::filesystem::path listing = folder.path() / "out_code.txt";
    {
        ScopedEnvironment named("CORVANE_SHADER_LISTING", folder.path().string());
        LinkedVertexProgram first(binding_, kBump);
        const std::string bump = read_file(listing);
        LinkedVertexProgram second(binding_, std::vector<std::int32_t>{0, 15, 6});
        const std::string position = read_file(listing);
        // Each link replaces the file with the joined shader's listing.
        EXPECT_NE(bump.find("make_lightdir_objspace"), std::string::npos);
        EXPECT_NE(position.find("vs.1.1"), std::string::npos);
        EXPECT_EQ(position.find("make_lightdir_objspace"), std::string::npos);
        const std::vector<int> ids = {binding_.fragment_ids()[0], binding_.fragment_ids()[15],
                                      binding_.fragment_ids()[6]};
        EXPECT_EQ(position, binding_.linker().link(ids)->listing());
    }
    {
        // Without the variable nothing is written, here or in the working folder.
        std::filesystem::remove(listing);
        LinkedVertexProgram linked(binding_, kBump);
        EXPECT_FALSE(std::filesystem::exists(listing));
        EXPECT_FALSE(std::filesystem::exists("out_code.txt"));
    }
    {
        // A folder that cannot take the file only loses the listing.
        ScopedEnvironment missing("CORVANE_SHADER_LISTING", (folder.path() / "no such folder").string());
        EXPECT_NO_THROW(LinkedVertexProgram(binding_, kBump));
    }
}

}  // namespace
}  // namespace qrn::testing
