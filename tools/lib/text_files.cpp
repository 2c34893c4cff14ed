#include "tools/lib/text_files.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "engine/io/zml_node.h"
#include "tools/lib/memory_store.h"
#include "tools/lib/source_error.h"

namespace qrn::tools {
namespace {

bool ends_with(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

LineEnd line_end_class(const std::string& path)
{
    std::string name = path;
    std::replace(name.begin(), name.end(), '\\', '/');
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const std::string base = name.substr(name.find_last_of('/') + 1);
    if (base == "properties.txt") return name.find("graphics/weapons/") != std::string::npos ? LineEnd::lf : LineEnd::crlf;
    if (base == "texts.txt" && name.find("menu/") != std::string::npos) return LineEnd::lf;
    for (const char* tail : {".qsf", ".xml", ".nvo", "render_methods.txt", "_fog.txt", "_light.txt", "_gravel.txt",
                             "_formations.txt"}) {
        if (ends_with(base, tail)) return LineEnd::crlf;
    }
    throw std::runtime_error(path + ": no line-end class is known for this file");
}

std::string convert_text(const std::string& file, const std::string& text, LineEnd end)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    int line = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            if (i + 1 >= text.size() || text[i + 1] != '\n') throw SourceError(file, line, "text", "a carriage return without a line feed");
            continue;
        }
        if (c == '\n') {
            out += end == LineEnd::crlf ? "\r\n" : "\n";
            ++line;
            continue;
        }
        if (c == 0 || c >= 128)
            throw SourceError(file, line, "text", "byte " + std::to_string(c) + " is not allowed (ASCII only)");
        out += char(c);
    }
    if (!text.empty() && text.back() != '\n') throw SourceError(file, line, "text", "the last line has no line end");
    return out;
}

std::string encipher(const std::string& bytes, const KeyTable& keys)
{
    std::string out = bytes;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = char(out[i] ^ char(keys[i % keys.size()] & 0xFF));
    return out;
}

std::string encipher_profile(const std::string& file, const std::string& text, const KeyTable& keys)
{
    try {
        ZMLNode profile;
        profile.load_from_string(text);
        std::string out;
        Archive archive = memory_archive(file, out);
        profile.save_encrypted(archive, keys);
        return out;
    } catch (const std::exception& e) {
        throw std::runtime_error(file + ": " + e.what());
    }
}

}  // namespace qrn::tools
