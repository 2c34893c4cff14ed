#include "platform/win32/path.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/win32/ascii_case.h"

namespace win32 {
namespace {

bool path_exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// The entries of one folder, grouped by their lower-case spelling; each group is
// sorted so that the choice among names differing only in case is stable.
using Listing = std::unordered_map<std::string, std::vector<std::string>>;

std::optional<Listing> read_folder(const std::string& folder)
{
    DIR* directory = ::opendir(folder.empty() ? "." : folder.c_str());
    if (directory == nullptr) return std::nullopt;
    Listing listing;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        listing[ascii_lower(name)].emplace_back(name);
    }
    ::closedir(directory);
    for (auto& [lower, names] : listing) std::sort(names.begin(), names.end());
    return listing;
}

std::optional<std::string> match(const Listing& listing, std::string_view component)
{
    const auto group = listing.find(ascii_lower(component));
    if (group == listing.end()) return std::nullopt;
    const std::vector<std::string>& names = group->second;
    if (std::find(names.begin(), names.end(), component) != names.end()) return std::string(component);
    return names.front();
}

// Listings by folder path as resolve_path builds it ("" is the working folder,
// other keys end in '/').
class ListingCache {
public:
    // The entry of `folder` that `component` names, compared without case.
    std::optional<std::string> find(const std::string& folder, std::string_view component)
    {
        std::lock_guard lock(mutex_);
        auto cached = listings_.find(folder);
        if (cached != listings_.end()) {
            if (auto found = match(cached->second, component)) return found;
        }
        // Not listed yet, or listed before the entry was made: read the folder now.
        std::optional<Listing> listing = read_folder(folder);
        if (!listing) {
            if (cached != listings_.end()) listings_.erase(cached);
            return std::nullopt;
        }
        std::optional<std::string> found = match(*listing, component);
        listings_.insert_or_assign(folder, std::move(*listing));
        return found;
    }

    void forget(const std::string& folder)
    {
        std::lock_guard lock(mutex_);
        listings_.erase(folder);
    }

private:
    std::mutex mutex_;
    std::unordered_map<std::string, Listing> listings_;
};

// Never destroyed: paths are still resolved by handlers that run at process
// exit, after function-local statics would have gone.
ListingCache& listing_cache()
{
    static ListingCache* const cache = new ListingCache;
    return *cache;
}

struct Walk {
    std::string path;
    bool every_component_matched = true;
    std::vector<std::string> folders;  // the cached folders the walk looked into
};

Walk walk(const std::string& path)
{
    Walk result;
    std::size_t at = 0;
    if (path.front() == '/') {
        result.path.push_back('/');
        at = 1;
    }
    bool matching = true;
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        std::string component = path.substr(at, end - at);
        if (matching && !component.empty() && component != "." && component != "..") {
            result.folders.push_back(result.path);
            if (auto actual = listing_cache().find(result.path, component)) {
                component = std::move(*actual);
            } else {
                matching = false;
                result.every_component_matched = false;
            }
        }
        result.path += component;
        if (end < path.size()) result.path += '/';
        at = end + 1;
    }
    return result;
}

std::string parent_folder(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

}  // namespace

std::string resolve_path(std::string_view name)
{
    std::string path(name);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || path_exists(path)) return path;

    Walk resolved = walk(path);
    if (resolved.every_component_matched && !path_exists(resolved.path)) {
        // A cached entry was removed or renamed since it was listed.
        for (const std::string& folder : resolved.folders) listing_cache().forget(folder);
        resolved = walk(path);
    }
    return resolved.path;
}

void forget_listing_of_parent(std::string_view path) { listing_cache().forget(parent_folder(path)); }

}  // namespace win32
