#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/parameter_block.h"

namespace startup_test {

// A parameter block of five display properties and two advanced ones that
// records every request, answering as a device block does.
class RecordingBlock final : public qrn::ParameterBlock {
public:
    std::vector<std::string> log;
    std::vector<qrn::PropertyInfo> described{{1, 0, "Adapter"},          {0, 1, "Windowed"},
                                             {1, 2, "Screen Area"},      {1, 3, "Refresh Frequency"},
                                             {1, 4, "Color Depth"},      {1, 5, "Z-Buffer Depth"},
                                             {0, 6, "Texture filtering"}};
    bool windowed = false;
    bool filtering = true;
    std::vector<std::uint32_t> chosen = {0, 0, 1, 0, 0, 0};

    std::string to_text() override { return "block"; }
    bool from_text(const std::string&) override { return false; }
    void set_callback(qrn::ParameterChangeCallback* callback) override { callback_ = callback; }
    void properties(std::vector<qrn::PropertyInfo>& list) override
    {
        list.insert(list.end(), described.begin(), described.end());
    }
    void announce_all() override
    {
        log.push_back("announce_all");
        if (callback_ == nullptr) return;
        for (const qrn::PropertyInfo& info : described) {
            if (info.kind == 0) {
                callback_->boolean_changed(info.id, get_boolean(info.id));
            } else {
                callback_->choices_changed(info.id, choices(info.id));
                callback_->selection_changed(info.id, static_cast<std::int32_t>(chosen[info.id]));
            }
        }
    }
    bool set_boolean(std::uint32_t id, bool value) override
    {
        log.push_back("set_boolean " + std::to_string(id) + " " + (value ? "1" : "0"));
        (id == 1 ? windowed : filtering) = value;
        if (callback_) callback_->boolean_changed(id, value);
        return false;
    }
    bool get_boolean(std::uint32_t id) override { return id == 1 ? windowed : filtering; }
    bool select(std::uint32_t id, std::uint32_t index) override
    {
        log.push_back("select " + std::to_string(id) + " " + std::to_string(index));
        if (id < chosen.size()) chosen[id] = index;
        return false;
    }
    std::int32_t integer_value(std::uint32_t id) override { return static_cast<std::int32_t>(chosen.at(id)); }

    static std::vector<std::string> choices(std::uint32_t id)
    {
        switch (id) {
        case 0: return {"Adapter A"};
        case 2: return {"640 x 480", "800 x 600", "1024 x 768"};
        case 3: return {"Default", "60 Hz"};
        case 4: return {"16 bit", "32 bit"};
        default: return {"16", "24"};
        }
    }

private:
    qrn::ParameterChangeCallback* callback_ = nullptr;
};

inline void write_file(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Three aspects as the game's data holds them.
inline const char kThreeAspects[] =
    "<config>\n<screen_aspects>\n<aspect id=\"0\" ratio=\"1.0\">4:3</aspect>\n"
    "<aspect id=\"1\" ratio=\"1.333333\">16:9</aspect>\n<aspect id=\"2\" ratio=\"1.2\">16:10</aspect>\n"
    "</screen_aspects>\n</config>\n";

}  // namespace startup_test
