#include "updater/install_names.h"

#include <algorithm>

namespace updater {

std::vector<std::string> name_components(std::string_view name)
{
    std::vector<std::string> components;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find_first_of("\\/", start);
        components.emplace_back(name.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return components;
        start = end + 1;
    }
}

bool is_safe_relative_name(std::string_view name)
{
    if (name.empty() || name.find(':') != std::string_view::npos) return false;
    const auto components = name_components(name);
    return std::none_of(components.begin(), components.end(),
                        [](const std::string& c) { return c.empty() || c == "." || c == ".."; });
}

}  // namespace updater
