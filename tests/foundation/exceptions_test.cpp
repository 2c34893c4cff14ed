#include <gtest/gtest.h>

#include "engine/core/exceptions.h"

namespace qrn {
namespace {

TEST(AssertionException, MessageNamesExpressionLineAndFile)
{
    const AssertionException error("_instance!=0", "world.cpp", 42);
    EXPECT_STREQ(error.what(), "The assertion\n\n  _instance!=0\n\nfailed on line 42 of world.cpp.");
    EXPECT_EQ(error.expression(), "_instance!=0");
    EXPECT_EQ(error.file(), "world.cpp");
    EXPECT_EQ(error.line(), 42);
}

TEST(AssertionException, EmptyExpressionKeepsItsIndentAndNegativeLinesKeepTheirSign)
{
    const AssertionException error("", "f", -3);
    EXPECT_STREQ(error.what(), "The assertion\n\n  \n\nfailed on line -3 of f.");
}

TEST(AssertionException, CaughtThroughStandardBasesAndMacroKeepsTheMessage)
{
    try {
        QRN_ASSERT(1 + 1 == 3);
        FAIL() << "the assertion did not throw";
    } catch (const std::logic_error& error) {
        const AssertionException copy = dynamic_cast<const AssertionException&>(error);
        EXPECT_EQ(copy.expression(), "1 + 1 == 3");
        EXPECT_STREQ(copy.what(), error.what());
        EXPECT_NE(std::string(error.what()).find("exceptions_test.cpp."), std::string::npos);
    }
}

TEST(ScriptError, IsARuntimeErrorCarryingItsMessage)
{
    const std::runtime_error& error = ScriptError("");
    EXPECT_STREQ(error.what(), "");
    EXPECT_STREQ(ScriptError("boom").what(), "boom");
}

}  // namespace
}  // namespace qrn
