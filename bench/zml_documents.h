#pragma once

#include <cstddef>
#include <string>

// Documents that the Zml benchmarks generate at run time.
namespace corvane_bench {

// A settings store as the game writes it: a processing instruction, blocks of
// attribute-only float, integer and string values, a comment per block and CR
// LF lines; about `size` bytes.
inline std::string settings_document(std::size_t size)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<ScriptDataBase name=\"Settings\">\r\n";
    for (int block = 0; text.size() < size; ++block) {
        text += "\t<block name=\"block_" + std::to_string(block) + "\">\r\n";
        text += "\t\t<!-- values of block " + std::to_string(block) + " -->\r\n";
        for (int value = 0; value < 20; ++value) {
            const std::string name = "value_" + std::to_string(value);
            text += "\t\t<float name=\"" + name + "_f\" value=\"" + std::to_string(value * 0.125) + "\"/>\r\n";
            text += "\t\t<integer name=\"" + name + "_i\" value=\"" + std::to_string(block * 100 + value) + "\"/>\r\n";
            text += "\t\t<string name=\"" + name + "_s\" value='Player \"" + std::to_string(value) + "\"'/>\r\n";
        }
        text += "\t</block>\r\n";
    }
    return text + "</ScriptDataBase>\r\n";
}

// Mixed content: nested elements with attributes and text, comments between
// them and CR LF lines; about `size` bytes. No entities (Zml has none).
inline std::string mixed_document(std::size_t size)
{
    std::string text = "<?xml version=\"1.0\"?>\r\n<library name=\"main\">\r\n";
    for (int shelf = 0; text.size() < size; ++shelf) {
        const std::string n = std::to_string(shelf);
        text += "  <!-- shelf " + n + " of the library -->\r\n";
        text += "  <shelf id=\"" + n + "\" room=\"" + std::to_string(shelf % 17) + "\">\r\n";
        for (int book = 0; book < 8; ++book) {
            const std::string b = std::to_string(book);
            text += "    <book isbn=\"978-" + n + "-" + b + "\" year=\"" + std::to_string(1950 + book * 7) + "\">\r\n";
            text += "      <title>The collected works, volume " + b + " of shelf " + n + "</title>\r\n";
            text += "      <author>Author " + b + "</author>\r\n";
            text += "      <note>A longer note about this book, spanning a few words, so that text\r\n"
                    "        runs over a line break as written notes do.</note>\r\n";
            text += "    </book>\r\n";
        }
        text += "  </shelf>\r\n";
    }
    return text + "</library>\r\n";
}

}  // namespace corvane_bench
