#include "Source/Shell/data_file_index.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "platform/win32/path.h"

namespace {

DataFileIndex* the_instance = nullptr;

std::string lower_case(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

struct Entry {
    std::string lower;
    std::string name;
    bool folder;
};

// The entries of a folder, in the byte order of their lower-cased names (then of their
// own), so every machine lists a tree the same way. Empty when it cannot be read.
std::vector<Entry> list_folder(const std::filesystem::path& folder)
{
    std::vector<Entry> entries;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::string name = it->path().filename().string();
        std::error_code kind_error;
        const bool is_folder = it->is_directory(kind_error);  // follows links
        entries.push_back({lower_case(name), std::move(name), is_folder && !kind_error});
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return std::tie(a.lower, a.name) < std::tie(b.lower, b.name); });
    return entries;
}

using FolderId = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

void scan(DataFileIndex::Folder& folder, const std::filesystem::path& path, std::set<FolderId>& seen)
{
    for (const Entry& entry : list_folder(path)) {
        if (!entry.folder) continue;
        const std::filesystem::path child_path = path / entry.name;
        struct stat info {};
        if (::stat(child_path.c_str(), &info) != 0) continue;
        // A folder reached a second time (a link to a folder already indexed, or a loop).
        if (!seen.emplace(static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)).second)
            continue;
        // Two names differing only in letter case: the first listed keeps the name.
        if (folder.children.contains(entry.lower)) continue;
        auto child = std::make_unique<DataFileIndex::Folder>();
        child->name = entry.lower;
        child->parent = &folder;
        DataFileIndex::Folder& added = *child;
        folder.children[entry.lower] = std::move(child);
        folder.subtree[entry.lower] = &added;
        scan(added, child_path, seen);
        for (const auto& [name, found] : added.subtree) folder.subtree.try_emplace(name, found);
    }
}

bool matches_plain(std::string_view name, std::string_view pattern)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    std::size_t n = 0, p = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// Wildcard matching as the Windows directory search does it for the patterns the game
// uses: a trailing "." asks for names without an extension, and a trailing ".*" also
// accepts them.
bool matches(std::string_view name, std::string_view pattern)
{
    const bool has_extension = name.find('.') != std::string_view::npos;
    if (pattern.size() > 1 && pattern.back() == '.' && pattern.find_first_not_of('.') != std::string_view::npos)
        return !has_extension && matches_plain(name, pattern.substr(0, pattern.size() - 1));
    if (matches_plain(name, pattern)) return true;
    return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" && !has_extension &&
           matches_plain(name, pattern.substr(0, pattern.size() - 2));
}

// The folder part (resolved) and the name part of a search pattern.
std::pair<std::string, std::string> split_pattern(const std::string& pattern)
{
    const std::size_t at = pattern.find_last_of("\\/");
    if (at == std::string::npos) return {".", pattern};
    const std::string folder = at == 0 ? pattern.substr(0, 1) : pattern.substr(0, at);
    return {win32::resolve_path(folder), pattern.substr(at + 1)};
}

}  // namespace

DataFileIndex::DataFileIndex(const std::string& data_folder)
{
    root_.name = "data";
    std::set<FolderId> seen;
    const std::string path = win32::resolve_path(data_folder);
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        seen.emplace(static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino));
        scan(root_, path, seen);
    }
    the_instance = this;
}

DataFileIndex::~DataFileIndex()
{
    if (the_instance == this) the_instance = nullptr;
}

DataFileIndex* DataFileIndex::instance() noexcept { return the_instance; }

std::string DataFileIndex::lookup(std::string_view folder_path, std::string_view name) const
{
    const std::string lower_path = lower_case(folder_path);
    std::string_view rest = lower_path;
    const Folder* folder = &root_;
    while (!rest.empty()) {
        const std::size_t at = rest.find_first_of("\\/");
        const std::string component(rest.substr(0, at));
        const auto child = folder->children.find(component);
        if (child == folder->children.end()) return {};
        folder = child->second.get();
        rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 1);
    }
    const auto found = folder->subtree.find(lower_case(name));
    if (found == folder->subtree.end()) return {};
    std::string path;
    for (const Folder* step = found->second; step != nullptr; step = step->parent) path.insert(0, step->name + '\\');
    return path;
}

bool DataFileIndex::find_file(std::string_view folder_path, std::string_view name, std::string& out)
{
    out.clear();
    if (folder_path.empty()) return true;
    if (the_instance == nullptr) return false;
    out = the_instance->lookup(folder_path, name);
    return !out.empty();
}

std::vector<std::string> find_files(const std::string& pattern, bool with_folders)
{
    const auto [folder, wildcard] = split_pattern(pattern);
    std::vector<std::string> names;
    for (const Entry& entry : list_folder(folder)) {
        if (!matches(entry.name, wildcard)) continue;
        if (entry.folder && (!with_folders || entry.name[0] == '.')) continue;
        names.push_back(entry.name);
    }
    return names;
}

bool file_exists(const std::string& path)
{
    if (path.find_first_of("*?") == std::string::npos) {
        struct stat info {};
        return ::stat(win32::resolve_path(path).c_str(), &info) == 0;
    }
    const auto [folder, wildcard] = split_pattern(path);
    for (const Entry& entry : list_folder(folder))
        if (matches(entry.name, wildcard)) return true;
    return false;
}
