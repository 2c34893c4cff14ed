#pragma once

// A data tree of model folders written in the test, entered as the working
// folder, with the engine's class registry and a rendering environment.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Source/Shell/data_file_index.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"
#include "platform/ui/message_box.h"
#include "tests/support/temp_folder.h"
#include "tools/lib/model_file.h"
#include "tools/lib/scene_description.h"
#include "tools/lib/zml_source.h"

namespace world_test {

// The model file of a scene description.
inline std::string model_bytes(const std::string& scene)
{
    const qrn::tools::SceneObjects objects = qrn::tools::build_scene(qrn::tools::ZmlSource("t.scene", scene));
    return qrn::tools::model_file(objects.file_order());
}

// One box of the given size drawn with one plain material.
inline std::string box_scene(const std::string& name, const std::string& size)
{
    return "<scene>\n  <material name=\"m\"/>\n  <model name=\"" + name + "\" primitive=\"box\" size=\"" + size +
           "\" materials=\"m\"/>\n</scene>\n";
}

// Collects the message boxes shown while it lives, as "<caption>: <text>".
class MessageBoxes {
public:
    MessageBoxes()
    {
        ui::testing::set_message_box_handler([this](const std::string& caption, const std::string& text, unsigned) {
            shown.push_back(caption + ": " + text);
            return ui::IDOK;
        });
    }
    ~MessageBoxes() { ui::testing::set_message_box_handler({}); }
    std::vector<std::string> shown;
};

class DataTree {
public:
    // with_engine: makes the engine context (off where a fixture has its own).
    explicit DataTree(bool with_engine = true) : previous_(std::filesystem::current_path())
    {
        if (with_engine) engine_ = std::make_unique<qrn::EngineContext>("");
        std::filesystem::current_path(folder_.path());
    }
    ~DataTree() { std::filesystem::current_path(previous_); }

    // Writes data/objects/<model>/<file> from a scene description.
    void write_model(const std::string& model, const std::string& file, const std::string& scene) const
    {
        folder_.write("data/objects/" + model + "/" + file, model_bytes(scene));
    }
    // Writes any file below the folder.
    void write(const std::string& relative, const std::string& bytes) const { folder_.write(relative, bytes); }
    void make_folder(const std::string& model) const
    {
        std::filesystem::create_directories(folder_.path() / "data/objects" / model);
    }
    // Indexes the folders written so far; call after writing.
    void index() { index_ = std::make_unique<DataFileIndex>("data"); }

private:
    corvane_test::TempFolder folder_;
    std::filesystem::path previous_;
    std::unique_ptr<qrn::EngineContext> engine_;
    qrn::RenderingEnvironment environment_;
    std::unique_ptr<DataFileIndex> index_;
};

}  // namespace world_test
