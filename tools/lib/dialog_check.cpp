#include "tools/lib/dialog_check.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <regex>

#include "Source/InGame/Interface/GameDialog.h"
#include "tools/lib/check_names.h"
#include "tools/lib/memory_store.h"
#include "tools/lib/output_file.h"

namespace qrn::tools {
namespace {

namespace fs = std::filesystem;

bool exists_any_case(const fs::path& folder, const std::string& name)
{
    if (!fs::is_directory(folder)) return false;
    for (const auto& entry : fs::directory_iterator(folder))
        if (lower(entry.path().filename().string()) == lower(name)) return true;
    return false;
}

// The working folder for the reader, restored on every way out.
class WorkingFolder {
public:
    explicit WorkingFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
    ~WorkingFolder()
    {
        std::error_code ignored;
        fs::current_path(previous_, ignored);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    fs::path previous_;
};

}  // namespace

std::vector<std::string> check_dialog(const std::string& data_root)
{
    std::vector<std::string> findings;
    const fs::path root = fs::absolute(data_root);
    const fs::path folder = root / "data" / "dialog";
    const std::string file = (folder / "game_dialog.xml").string();
    std::string text;
    try {
        text = read_file(file);
    } catch (const std::exception& e) {
        return {e.what()};
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            findings.push_back(file + ": a line ends without CR LF");
            break;
        }
    }

    std::vector<std::string> maps;
    if (fs::is_directory(root / "data" / "maps"))
        for (const auto& entry : fs::directory_iterator(root / "data" / "maps"))
            if (entry.is_directory()) maps.push_back(entry.path().filename().string());
    std::sort(maps.begin(), maps.end());
    for (const std::string& map : maps) {
        try {
            const WorkingFolder in_data(root);
            GameDialog dialog;
            Archive archive = reading_archive(file, text);
            dialog.load(archive, map);
        } catch (const std::exception& e) {
            findings.push_back(file + " for the map " + map + ": " + e.what());
        }
    }

    static const std::regex voice(R"re(\bsound\s*=\s*"([^"]*)")re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), voice); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1].str();
        if (!name.empty() && !exists_any_case(folder, name))
            findings.push_back(file + ": the voice " + name + " is not in the dialogue folder");
    }
    return findings;
}

}  // namespace qrn::tools
