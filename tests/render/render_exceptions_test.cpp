#include <gtest/gtest.h>

#include "engine/render/render_exceptions.h"

namespace qrn {
namespace {

TEST(D3DCallFailedException, TextIsTheMessageALineFeedAndTheCodesDescription)
{
    struct Case {
        std::uint32_t code;
        const char* description;
    };
    const Case cases[] = {
        {0x8876086C, "The method call is invalid (probably due to invalid parameters)."},
        {0x88760818, "The pixel format of the surface invalid."},
        {0x8876017C, "Direct3D does not have enough display memory to perform the operation."},
        {0x8007000E, "Direct3D could not allocate sufficient memory to complete the call."},
        {0x00000000, "No error occurred."},
        {0x80004001, "Unrecognized error code (80004001)"},  // E_NOTIMPL is not in the table
        {0x00000005, "Unrecognized error code (5)"},         // no leading zeros
        {0x8876ABCD, "Unrecognized error code (8876abcd)"},  // lower-case digits
    };
    const std::string message = "Could not go to windowed mode because IDirect3D8::CreateDevice call failed.";
    for (const Case& c : cases) {
        const D3DCallFailedException error(message, static_cast<std::int32_t>(c.code));
        EXPECT_EQ(error.what(), message + "\n" + c.description);
        EXPECT_EQ(static_cast<std::uint32_t>(error.code()), c.code);
    }
}

TEST(D3DCallFailedException, IsCaughtAsARenderApiAndRuntimeError)
{
    try {
        throw D3DCallFailedException("Lock failed.", static_cast<std::int32_t>(0x88760868));
    } catch (const RenderAPIException& error) {
        EXPECT_STREQ(error.what(),
                     "Lock failed.\nThe device is lost and cannot be restored at the current time, so rendering is "
                     "not possible.");
    }
    EXPECT_THROW(throw RenderAPIException("x"), std::runtime_error);
}

}  // namespace
}  // namespace qrn
