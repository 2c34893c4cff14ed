// Binding the vertex-program linker: the fragment file of the data folder and
// the ids of the engine's names, asked for in the order of its tables.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/D3DDriver/linker_binding.h"
#include "engine/render/render_method_registry.h"
#include "tests/support/temp_folder.h"

namespace qrn {
namespace {

using ::testing::HasSubstr;

// The real linker, noting every call the binding makes.
class RecordingLinker : public vplink::LinkerInterface {
public:
    explicit RecordingLinker(std::vector<std::string>& calls) : calls_(calls) {}

    bool load(std::string_view text) override
    {
        calls_.push_back("load " + std::to_string(text.size()));
        return real_.load(text);
    }
    const std::string& error() const override { return real_.error(); }
    int fragment_id(std::string_view name) const override { return note("fragment ", name, real_.fragment_id(name)); }
    int constant_id(std::string_view name) const override { return note("constant ", name, real_.constant_id(name)); }
    int input_id(std::string_view name) const override { return note("input ", name, real_.input_id(name)); }
    std::unique_ptr<vplink::LinkedProgram> link(std::span<const int> ids) override
    {
        calls_.push_back("link");
        return real_.link(ids);
    }

private:
    int note(const char* kind, std::string_view name, int id) const
    {
        calls_.push_back(kind + std::string(name));
        return id;
    }

    std::vector<std::string>& calls_;
    vplink::Linker real_;
};

std::string read_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(LinkerBinding, AsksForEveryNameInTableOrderAfterLoadingTheFragmentFile)
{
    std::vector<std::string> calls;
    LinkerBinding binding(CORVANE_DATA_D3D, std::make_unique<RecordingLinker>(calls));

    std::vector<std::string> expected = {"load " + std::to_string(read_file(CORVANE_DATA_D3D "/fragments.nvo").size())};
    for (std::int32_t id = 0; id < 23; ++id)
        expected.push_back("fragment " + std::string(RenderMethodRegistry::fragment_name(id)));
    for (const char* name : LinkerBinding::kConstantNames) expected.push_back("constant " + std::string(name));
    for (const char* name : LinkerBinding::kInputNames) expected.push_back("input " + std::string(name));
    ASSERT_EQ(expected.size(), 1u + 58u);
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(expected[1], "fragment fetch_position");
    EXPECT_EQ(expected[23], "fragment pack_texspacematrix_and_eyevector_worldspace_to_texcoord123");
    EXPECT_EQ(expected.back(), "input v_aux3");

    // The ids land in the engine's numbering, whatever order the file defines them in.
    vplink::Linker real;
    ASSERT_TRUE(real.load(read_file(CORVANE_DATA_D3D "/fragments.nvo")));
    EXPECT_EQ(binding.fragment_ids()[18], real.fragment_id("make_lightdir_objspace"));
    EXPECT_EQ(binding.constant_ids()[9], real.constant_id("c_lightpos"));
    EXPECT_EQ(binding.input_ids()[19], real.input_id("v_s"));  // vertex component 20
}

TEST(LinkerBinding, TakesIdsInTheEngineNumberingFromAFileInAnotherOrder)
{
    // The same file with its constant and input declarations reversed.
    std::string file = read_file(CORVANE_DATA_D3D "/fragments.nvo");
    std::vector<std::string> declarations;
    std::string rest;
    std::istringstream lines(file);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("constant ", 0) == 0 || line.rfind("input ", 0) == 0) {
            declarations.insert(declarations.begin(), line + "\n");
        } else {
            rest += line + "\n";
        }
    }
    corvane_test::TempFolder folder;
    folder.write("fragments.nvo", std::accumulate(declarations.begin(), declarations.end(), std::string()) + rest);
    LinkerBinding binding(folder.path().string());
    EXPECT_EQ(binding.constant_ids()[0], 10);  // c_units1, declared last
    EXPECT_EQ(binding.constant_ids()[10], 0);
    EXPECT_EQ(binding.input_ids()[0], 23);
    EXPECT_EQ(binding.fragment_ids()[22], 22);
    // A program of the engine's ids links with the fragments it names.
    const std::vector<int> ids = {binding.fragment_ids()[0], binding.fragment_ids()[15], binding.fragment_ids()[6]};
    const auto program = binding.linker().link(ids);
    ASSERT_NE(program, nullptr) << binding.linker().error();
    EXPECT_EQ(program->input_slot(binding.input_ids()[0]), 0);
    EXPECT_TRUE(program->constant_slot(binding.constant_ids()[5], 0).has_value());
}

TEST(LinkerBinding, FailsWithoutAUsableFragmentFile)
{
    struct Case {
        const char* file;  // null: no fragment file at all
        const char* message;
    };
    const Case cases[] = {
        {nullptr, "Could not find fragments.nvo"},
        {"fragment f\n    mov r_a, r_b\n", "Could not load fragments.nvo: fragments line 2: fragment \"f\" has no end"},
        {"", "fragments.nvo does not define fetch_position"},
        {"constant c_units1\nfragment fetch_position\nend\n", "fragments.nvo does not define fetch_normal"},
    };
    for (const Case& c : cases) {
        corvane_test::TempFolder folder;
        if (c.file) folder.write("fragments.nvo", c.file);
        std::vector<std::string> calls;
        try {
            LinkerBinding binding(folder.path().string(), std::make_unique<RecordingLinker>(calls));
            ADD_FAILURE() << "bound " << (c.file ? c.file : "(no file)");
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        if (!c.file) {
            EXPECT_TRUE(calls.empty());  // the linker was made, and given nothing
        }
    }
}

}  // namespace
}  // namespace qrn
