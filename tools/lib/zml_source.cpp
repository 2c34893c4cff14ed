#include "tools/lib/zml_source.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "tools/lib/source_error.h"

namespace qrn::tools {
namespace {

// The elements of the tree in document order: the order of their start tags.
void collect(const ZMLNode& node, std::vector<const ZMLNode*>& out)
{
    out.push_back(&node);
    for (auto child = node.children_begin(); child != node.children_end(); ++child) collect(**child, out);
}

// The line of every start tag in the text, skipping comments, processing
// instructions, end tags and quoted attribute values.
std::vector<int> start_tag_lines(const std::string& text)
{
    std::vector<int> lines;
    int line = 1;
    const auto skip_to = [&](std::size_t& i, const std::string& end) {
        const std::size_t found = text.find(end, i);
        const std::size_t stop = found == std::string::npos ? text.size() : found + end.size();
        for (; i < stop; ++i) line += text[i] == '\n';
    };
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '<') {
            line += text[i++] == '\n';
            continue;
        }
        if (text.compare(i, 4, "<!--") == 0) {
            skip_to(i, "-->");
        } else if (text.compare(i, 2, "<?") == 0) {
            skip_to(i, "?>");
        } else if (text.compare(i, 2, "</") == 0) {
            skip_to(i, ">");
        } else {
            lines.push_back(line);
            char quote = 0;
            for (++i; i < text.size(); ++i) {
                const char c = text[i];
                line += c == '\n';
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    ++i;
                    break;
                }
            }
        }
    }
    return lines;
}

}  // namespace

bool parse_colour(const std::string& text, std::uint32_t& argb)
{
    if (text.size() != 6 && text.size() != 8) return false;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    argb = text.size() == 6 ? 0xFF000000u | value : (value >> 8) | (value << 24);
    return true;
}

ZmlSource::ZmlSource(std::string file, const std::string& text) : file_(std::move(file))
{
    try {
        root_.load_from_string(text);
    } catch (const std::exception& e) {
        throw std::runtime_error(file_ + ": " + e.what());
    }
    number_lines(text);
}

void ZmlSource::number_lines(const std::string& text)
{
    std::vector<const ZMLNode*> elements;
    collect(root_, elements);
    const std::vector<int> lines = start_tag_lines(text);
    for (std::size_t i = 0; i < elements.size(); ++i) lines_[elements[i]] = i < lines.size() ? lines[i] : 0;
}

int ZmlSource::line_of(const ZMLNode& element) const
{
    const auto found = lines_.find(&element);
    return found == lines_.end() ? 0 : found->second;
}

void ZmlSource::fail(const ZMLNode& element, const std::string& what) const
{
    throw SourceError(file_, line_of(element), "<" + element.name() + ">", what);
}

void ZmlSource::check_attributes(const ZMLNode& element, std::initializer_list<const char*> known) const
{
    for (const auto& [key, value] : element.attributes()) {
        bool found = false;
        for (const char* name : known) found = found || key == name;
        if (!found) fail(element, "has no attribute '" + key + "'");
    }
}

std::string ZmlSource::text(const ZMLNode& element, const char* key) const
{
    if (!element.has_attribute(key)) fail(element, std::string("needs the attribute '") + key + "'");
    return element.attribute(key);
}

std::string ZmlSource::text(const ZMLNode& element, const char* key, const std::string& fallback) const
{
    return element.has_attribute(key) ? element.attribute(key) : fallback;
}

long ZmlSource::integer(const ZMLNode& element, const char* key, long low, long high) const
{
    const std::string value = text(element, key);
    long number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size() || value.empty())
        fail(element, std::string("'") + key + "' is no whole number: '" + value + "'");
    if (number < low || number > high)
        fail(element, std::string("'") + key + "' is " + value + ", outside " + std::to_string(low) + " to " +
                          std::to_string(high));
    return number;
}

long ZmlSource::integer(const ZMLNode& element, const char* key, long low, long high, long fallback) const
{
    return element.has_attribute(key) ? integer(element, key, low, high) : fallback;
}

float ZmlSource::number(const ZMLNode& element, const char* key, float fallback) const
{
    if (!element.has_attribute(key)) return fallback;
    const std::string value = element.attribute(key);
    float number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size() || value.empty() || !std::isfinite(number))
        fail(element, std::string("'") + key + "' is no number: '" + value + "'");
    return number;
}

std::uint32_t ZmlSource::colour(const ZMLNode& element, const char* key) const
{
    const std::string value = text(element, key);
    std::uint32_t argb = 0;
    if (!parse_colour(value, argb))
        fail(element, std::string("'") + key + "' is no colour (rrggbb or rrggbbaa): '" + value + "'");
    return argb;
}

}  // namespace qrn::tools
