// The screenshot reader of the end-to-end checks: fractions of the picture
// count from its top-left corner, whichever row order the file declares.

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "tests/e2e/picture.h"
#include "tests/support/temp_folder.h"

namespace {

// A 1 x 2 true-colour TGA: a red row and a blue row, in stored order, with
// the descriptor byte saying which of them is the top one.
std::string two_rows(bool first_row_on_top)
{
    const unsigned char bytes[18 + 6] = {
        0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 24, static_cast<unsigned char>(first_row_on_top ? 0x20 : 0),
        0x00, 0x00, 0xff,  // stored first: red (blue, green, red)
        0xff, 0x00, 0x00,  // stored second: blue
    };
    return std::string(std::begin(bytes), std::end(bytes));
}

TEST(Picture, TheTopOfThePictureIsTheRowTheFileDeclaresTheTop)
{
    struct Case {
        bool first_row_on_top;
        int top_red, bottom_red;
    };
    for (const Case& c : {Case{true, 255, 0}, Case{false, 0, 255}}) {
        corvane_test::TempFolder folder;
        const std::string file = folder.write("shot.tga", two_rows(c.first_row_on_top));
        const e2e::Picture picture = e2e::read_picture(file);
        ASSERT_EQ(picture.width, 1u);
        ASSERT_EQ(picture.height, 2u);
        EXPECT_EQ(picture.at(0.0, 0.0).r, c.top_red) << "first row on top: " << c.first_row_on_top;
        EXPECT_EQ(picture.at(0.0, 0.0).b, 255 - c.top_red);
        EXPECT_EQ(picture.at(0.0, 0.9).r, c.bottom_red);
    }
}

}  // namespace
