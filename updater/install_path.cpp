#include "updater/install_path.h"

#include <algorithm>

#include "updater/package.h"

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

std::filesystem::path resolve_in_folder(const std::filesystem::path& folder, std::string_view name)
{
    std::filesystem::path path = folder;
    for (const std::string& component : name_components(name)) {
        std::error_code error;
        std::filesystem::path next = path / component;
        if (!std::filesystem::exists(std::filesystem::symlink_status(next, error))) {
            for (std::filesystem::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
                if (equal_ignoring_ascii_case(it->path().filename().string(), component)) {
                    next = it->path();
                    break;
                }
            }
        }
        path = std::move(next);
    }
    return path;
}

}  // namespace updater
