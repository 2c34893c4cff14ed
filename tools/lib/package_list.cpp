#include "tools/lib/package_list.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "tools/lib/output_file.h"
#include "tools/lib/zml_source.h"
#include "updater/control_texts.h"
#include "updater/install_names.h"
#include "updater/package.h"
#include "updater/package_writer.h"

namespace qrn::tools {
namespace {

struct Entry {
    std::string name;
    std::string contents;
    bool packed = false;
};

class PackageList {
public:
    PackageList(const std::string& file) : source_(file, read_file(file)), folder_(std::filesystem::path(file).parent_path())
    {
        const ZMLNode& root = source_.root();
        if (root.name() != "package") source_.fail(root, "the list must be a <package> element");
        for (auto child = root.children_begin(); child != root.children_end(); ++child) read(**child);
        if (!registry_) source_.fail(root, "has no <registry> element: the updater finds the game through it");
    }

    // Control entries first, then the files.
    std::vector<Entry> entries() const
    {
        std::vector<Entry> all;
        all.push_back({std::string(updater::kRegistryKeysEntry), *registry_});
        if (startup_) all.push_back({std::string(updater::kStartupMsgEntry), *startup_});
        if (!folders_.empty()) all.push_back({std::string(updater::kFoldersEntry), updater::string_list_of(folders_)});
        if (!removals_.empty())
            all.push_back({std::string(updater::kFilesToRemoveEntry), updater::string_list_of(removals_)});
        if (!names_.empty()) all.push_back({std::string(updater::kXlatNamesTableEntry), updater::string_list_of(names_)});
        all.insert(all.end(), files_.begin(), files_.end());
        return all;
    }

private:
    void read(const ZMLNode& element)
    {
        const std::string kind = element.name();
        if (kind == "registry") {
            source_.check_attributes(element, {"key", "path_value", "name_value", "level_value", "level"});
            if (registry_) source_.fail(element, "a second <registry> element");
            registry_ = updater::registry_keys_text(
                source_.text(element, "key"), source_.text(element, "path_value"), source_.text(element, "name_value"),
                source_.text(element, "level_value"), std::uint32_t(source_.integer(element, "level", 0, 0x7FFFFFFF)));
        } else if (kind == "startup") {
            source_.check_attributes(element, {"caption", "text"});
            if (startup_) source_.fail(element, "a second <startup> element");
            startup_ = updater::string_list({source_.text(element, "caption"), source_.text(element, "text")}, false);
        } else if (kind == "folder" || kind == "remove") {
            source_.check_attributes(element, {"name"});
            const std::string name = safe_name(element, source_.text(element, "name"));
            (kind == "folder" ? folders_ : removals_).push_back(name);
        } else if (kind == "file") {
            read_file_entry(element);
        } else {
            source_.fail(element, "unknown element <" + kind + ">");
        }
    }

    void read_file_entry(const ZMLNode& element)
    {
        source_.check_attributes(element, {"entry", "source", "install", "packed"});
        const std::string entry = source_.text(element, "entry");
        if (entry.empty() || entry.size() >= updater::kPackageEntryNameSize)
            source_.fail(element, "the entry name " + entry + " must have 1 to " +
                                      std::to_string(updater::kPackageEntryNameSize - 1) + " bytes");
        if (entry.front() == ':') source_.fail(element, "entry names beginning with ':' are the updater's own");
        for (const Entry& file : files_) {
            if (updater::equal_ignoring_ascii_case(file.name, entry)) source_.fail(element, "the entry " + entry + " twice");
        }
        const std::string install = source_.text(element, "install", "");
        if (install.empty()) {
            safe_name(element, entry);
        } else {
            names_.push_back(entry);
            names_.push_back(safe_name(element, install));
        }
        const std::string packed = source_.text(element, "packed", "no");
        if (packed != "yes" && packed != "no") source_.fail(element, "packed must be yes or no");
        const std::filesystem::path source = folder_ / source_.text(element, "source");
        std::string contents;
        try {
            contents = read_file(source.string());
        } catch (const std::exception& e) {
            source_.fail(element, e.what());
        }
        files_.push_back({entry, std::move(contents), packed == "yes"});
    }

    std::string safe_name(const ZMLNode& element, const std::string& name) const
    {
        if (!updater::is_safe_relative_name(name)) source_.fail(element, "the name " + name + " leaves the program folder");
        return name;
    }

    ZmlSource source_;
    std::filesystem::path folder_;
    std::optional<std::string> registry_, startup_;
    std::vector<std::string> folders_, removals_, names_;
    std::vector<Entry> files_;
};

// The package as the updater reads it must hold exactly what was written.
void check_read_back(const std::string& output, const std::vector<Entry>& entries)
{
    const updater::Package package = updater::Package::open_file(output);
    if (package.entries().size() != entries.size()) throw std::runtime_error(output + ": the entry count reads back wrong");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const updater::PackageEntry& read = package.entries()[i];
        if (read.name != entries[i].name || package.contents(read) != entries[i].contents)
            throw std::runtime_error(output + ": the entry " + entries[i].name + " reads back wrong");
    }
}

}  // namespace

void make_package(const std::string& list_file, const std::string& output)
{
    const std::vector<Entry> entries = PackageList(list_file).entries();
    updater::PackageWriter writer;
    for (const Entry& entry : entries) writer.add(entry.name, entry.contents, entry.packed);
    write_file(output, writer.bytes());
    try {
        check_read_back(output, entries);
    } catch (...) {
        remove_file(output);
        throw;
    }
}

}  // namespace qrn::tools
