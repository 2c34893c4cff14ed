// The profile rule of qrn-lint: the built profiles are in the settings store's own
// form, and a profile the store would write differently, or cannot read, is found.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "content_test_support.h"
#include "tools/lib/profile_check.h"

namespace qrn::tools::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

TEST(ProfileLint, TheBuiltProfilesAreInTheStoresOwnForm)
{
    for (const char* name : {"Settings.xml", "InGame.xml", "garage.xml"})
        EXPECT_THAT(check_profile(std::string(CORVANE_GAMEDATA_DIR) + "/data/profiles/" + name), IsEmpty()) << name;
}

struct ProfileFault {
    const char* what;
    const char* bytes;
    const char* finding;
};

const char kProfileHeader[] =
    "<?xml version=\"1.0\" ?>\r\n<!DOCTYPE ScriptDataBase SYSTEM \"ScriptDataBase.dtd\">\r\n\r\n";

const ProfileFault kProfileFaults[] = {
    {"LfLineEnds", "<ScriptDataBase name=\"p\">\n\t<block name=\"a\">\n\t\t<integer name=\"x\" value=\"1\"/>\n\t</block>\n</ScriptDataBase>\n",
     "not in the settings store's own form"},
    {"UnsortedValues",
     "<ScriptDataBase name=\"p\">\r\n\t<block name=\"a\">\r\n\t\t<integer name=\"y\" value=\"1\"/>\r\n"
     "\t\t<integer name=\"x\" value=\"2\"/>\r\n\t</block>\r\n</ScriptDataBase>\r\n",
     "not in the settings store's own form"},
    {"SpacesForTabs", "<ScriptDataBase name=\"p\">\r\n  <block name=\"a\">\r\n    <integer name=\"x\" value=\"1\"/>\r\n  </block>\r\n</ScriptDataBase>\r\n",
     "not in the settings store's own form"},
    {"BrokenMarkUp", "<ScriptDataBase name=\"p\">\r\n\t<block name=\"a\">\r\n", "p.xml: "},
};

class ProfileFaults : public ScratchFolder, public ::testing::WithParamInterface<ProfileFault> {};

TEST_P(ProfileFaults, AreFound)
{
    const std::string file = write("p.xml", std::string(kProfileHeader) + GetParam().bytes);
    const auto findings = check_profile(file);
    ASSERT_THAT(findings, SizeIs(1));
    EXPECT_THAT(findings[0], HasSubstr(GetParam().finding));
}

INSTANTIATE_TEST_SUITE_P(Lint, ProfileFaults, ::testing::ValuesIn(kProfileFaults),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace qrn::tools::testing
