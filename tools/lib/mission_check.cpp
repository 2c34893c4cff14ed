#include "tools/lib/mission_check.h"

#include <exception>
#include <filesystem>
#include <memory>

#include "engine/script/script.h"
#include "engine/script/scriptable.h"
#include "tools/lib/check_names.h"
#include "tools/lib/memory_store.h"
#include "tools/lib/output_file.h"

namespace qrn::tools {
namespace {

namespace fs = std::filesystem;

}  // namespace

const char* const kMissionScriptObjects[9] = {"ScriptDatabase", "Context",  "Callback", "SoundManager", "GameWorld",
                                              "Playfield",      "RemoteCall", "HUD",    "GameDialog"};

std::vector<std::string> check_map_script(const std::string& file, const std::string& bytes)
{
    std::vector<std::string> findings;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 128) {
            findings.push_back(file + ": a byte of 128 or above");
            break;
        }
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) {
            findings.push_back(file + ": a line ends without CR LF");
            break;
        }
    }
    if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0)
        findings.push_back(file + ": the last line has no line end");
    try {
        std::vector<std::unique_ptr<NamedObject>> objects;
        Script script;
        for (const char* name : kMissionScriptObjects) {
            objects.push_back(std::make_unique<NamedObject>(name));
            script.add_scriptable(objects.back().get());
        }
        Archive archive = reading_archive(file, bytes);
        script.load(archive);
    } catch (const std::exception& e) {
        findings.push_back(file + ": " + e.what());
    }
    return findings;
}

std::vector<std::string> check_map_scripts(const std::string& data_root)
{
    std::vector<std::string> findings;
    const fs::path maps = fs::path(data_root) / "data" / "maps";
    if (!fs::is_directory(maps)) return findings;
    for (const auto& entry : fs::directory_iterator(maps)) {
        if (!entry.is_directory()) continue;
        const fs::path script = entry.path() / "map.qsf";
        if (fs::is_regular_file(script)) {
            for (const std::string& finding : check_map_script(script.string(), read_file(script.string())))
                findings.push_back(finding);
        } else if (!fs::is_regular_file(entry.path() / "map.qsf.enc")) {
            findings.push_back(script.string() + ": missing from the map " + entry.path().filename().string());
        }
    }
    return findings;
}

}  // namespace qrn::tools
