#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The index of every folder below the game's "data" folder, built once at start-up, so
// that loaders can find an object's folder from its bare name and the region of the
// tree it lies in ("graphics\vehicles", "maps") at any depth below that region.
// Only folders are indexed, under their names in ASCII lower case.
class DataFileIndex {
public:
    struct Folder {
        std::string name;  // lower case
        Folder* parent = nullptr;
        std::map<std::string, std::unique_ptr<Folder>> children;  // owned, by name
        // One folder of each name anywhere below this one: a direct child first, else
        // what the first child (in name order) that has one holds for it.
        std::map<std::string, Folder*> subtree;
    };

    // Scans the tree at `data_folder` (names as the game spells them, resolved without
    // regard to letter case) and becomes the instance. A missing or unreadable folder
    // gives an empty index. Folders are taken in the byte order of their lower-cased
    // names; a folder met twice (through a link) is indexed only the first time, so
    // link loops end. Throws nothing for file-system reasons.
    explicit DataFileIndex(const std::string& data_folder = "data");
    // Clears the instance when it is this index.
    ~DataFileIndex();

    DataFileIndex(const DataFileIndex&) = delete;
    DataFileIndex& operator=(const DataFileIndex&) = delete;

    // The index alive now, or null.
    static DataFileIndex* instance() noexcept;

    // The path of the folder `name` below the region `folder_path` (components separated
    // by '\' or '/', any letter case; a trailing separator is allowed, an empty component
    // finds nothing): "data\" + the lower-cased folders down to it, ending in '\'; empty
    // when there is none. Touches no file.
    std::string lookup(std::string_view folder_path, std::string_view name) const;

    // Through the instance: an empty folder path answers true with `out` empty (callers
    // use the bare file name); otherwise `out` becomes lookup's answer and the result
    // says whether it is non-empty. False when no index exists.
    static bool find_file(std::string_view folder_path, std::string_view name, std::string& out);

    const Folder& root() const noexcept { return root_; }

private:
    Folder root_;
};

// The bare names of the entries matching `pattern`: a folder path, then a wildcard name
// ('*' and '?', letter case ignored; "*." matches names without an extension, "x.*" also
// names without one). Files always (also those beginning with '.'); folders only when
// with_folders is set, and never those beginning with '.'. Sorted by the byte order of
// the lower-cased names. Empty when the folder cannot be listed.
std::vector<std::string> find_files(const std::string& pattern, bool with_folders);

// True when `path` names an existing file or folder, or, holding a wildcard, matches
// any entry of its folder.
bool file_exists(const std::string& path);
