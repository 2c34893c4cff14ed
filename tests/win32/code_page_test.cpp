#include <gtest/gtest.h>

#include "platform/win32/code_page.h"

namespace {

TEST(Cp1251ToUtf8, ConvertsCyrillicPunctuationAndKeepsAscii)
{
    const struct {
        const char* cp1251;
        const char* utf8;
    } cases[] = {
        {"OK\r\n", "OK\r\n"},
        {"\xCE\xE1\xED\xEE\xE2\xEB\xE5\xED\xE8\xE5", "Обновление"},  // upper and lower case letters
        {"\xA8\xB8", "Ёё"},
        {"\xB9 \x85 \x88", "№ … €"},  // three-byte sequences
        {"\x98", "\xEF\xBF\xBD"},     // undefined in the code page
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(win32::cp1251_to_utf8(c.cp1251), c.utf8) << c.utf8;
}

}  // namespace
