// The render-methods table the build ships, and the checks that guard it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/render/render_method.h"
#include "engine/render/render_method_registry.h"
#include "tools/lib/memory_store.h"
#include "tools/lib/output_file.h"
#include "tools/lib/render_method_check.h"

namespace qrn::tools::testing {
namespace {

using ::testing::ElementsAre;

const std::string kBuiltMethods = std::string(CORVANE_GAMEDATA_DIR) + "/data/d3d/render_methods.txt";

TEST(RenderMethodTable, EveryNameTheEngineLooksUpResolvesAndEndsInFixedFunction)
{
    const std::string text = read_file(kBuiltMethods);
    Archive archive = reading_archive(kBuiltMethods, text);
    RenderMethodRegistry registry;
    registry.parse(archive);
    EXPECT_EQ(registry.method_count(), kRequiredRenderMethods.size());
    for (const char* name : kRequiredRenderMethods) {
        const RenderMethod* method = registry.find_method(name);
        ASSERT_NE(method, nullptr) << name;
        while (method->next) method = method->next;
        EXPECT_GE(method->pixel_shader, 0) << name;
        ASSERT_FALSE(method->program.empty()) << name;
        for (const std::int32_t id : method->program) {
            EXPECT_GE(id, RenderMethod::kFixedFunctionBegin) << name;
            EXPECT_LT(id, RenderMethod::kFixedFunctionEnd) << name;
        }
    }
    EXPECT_TRUE(render_method_findings(registry).empty());
    // The methods with linked programs keep them first.
    for (const char* name : {"Gouraud", "DiffuseBump", "EnvironmentalReflectionBump", "EMBMDistortedSelfIllumination"}) {
        const RenderMethod* first = registry.find_method(name);
        ASSERT_NE(first->next, nullptr) << name;
        EXPECT_LT(first->program.front(), RenderMethod::kFixedFunctionBegin) << name;
    }
}

TEST(RenderMethodTable, TheChecksReportMissingNamesLinkedEndsAndParseFaults)
{
    const std::string fixtures = std::string(CORVANE_CONTENT_DIR) + "/test/lint/";
    EXPECT_THAT(check_render_methods_file(fixtures + "render_methods_missing.txt"),
                ElementsAre("ShadowDecal: not defined"));
    EXPECT_THAT(check_render_methods_file(fixtures + "render_methods_linked_last.txt"),
                ElementsAre("Gouraud: the last alternative is not fixed function"));
    const auto unreadable = check_render_methods_file(fixtures + "no_such_file.txt");
    ASSERT_EQ(unreadable.size(), 1u);
    EXPECT_THAT(unreadable[0], ::testing::HasSubstr("cannot read"));
}

}  // namespace
}  // namespace qrn::tools::testing
