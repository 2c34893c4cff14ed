#include "tests/menu/menu_support.h"

#include <cstdio>

#include "engine/io/key_table.h"
#include "engine/render/shader_parameter_source.h"
#include "engine/scene/model.h"
#include "tools/lib/model_file.h"
#include "tools/lib/scene_description.h"
#include "tools/lib/zml_source.h"

namespace menu_test {

void SequenceDevice::set_viewport(float x, float y, float width, float height)
{
    char line[96];
    std::snprintf(line, sizeof line, "viewport %.3f %.3f %.3f %.3f", x, y, width, height);
    log.push_back(line);
}

void SequenceDevice::draw_indexed(qrn::RenderItem* item)
{
    RecordingDevice::draw_indexed(item);
    log_draw(*item);
}

void SequenceDevice::draw(qrn::RenderItem* item)
{
    RecordingDevice::draw(item);
    log_draw(*item);
}

void SequenceDevice::log_draw(qrn::RenderItem& item)
{
    std::string line = "draw";
    if (const auto named = item_names.find(&item); named != item_names.end()) {
        line += " " + named->second;
    } else if (item.parameters != nullptr) {
        const auto labelled = texture_names.find(item.parameters->diffuse_map());
        if (labelled != texture_names.end()) line += " " + labelled->second;
    }
    if (log.empty() || log.back() != line) log.push_back(line);
}

std::string model_bytes(const std::string& scene)
{
    const qrn::tools::SceneObjects objects = qrn::tools::build_scene(qrn::tools::ZmlSource("menu.scene", scene));
    return qrn::tools::model_file(objects.file_order());
}

std::string enciphered_script(const std::string& text)
{
    const qrn::KeyTable& keys = qrn::game_key_table();
    std::string bytes = text;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^ (keys[i % keys.size()] & 0xFF));
    return bytes;
}

MenuFixture::MenuFixture() : previous_folder_(std::filesystem::current_path())
{
    std::filesystem::current_path(folder.path());
    start();
    context->render_device = &device;
}

MenuFixture::~MenuFixture()
{
    context->render_device = nullptr;
    std::filesystem::current_path(previous_folder_);
}

void write_menu_files(const corvane_test::TempFolder& folder, const std::string& name, const std::string& scene,
                      const std::string& script, bool plain, bool enciphered)
{
    const std::string stem = "Data/Menu/" + name + "/" + name;
    if (!scene.empty()) folder.write(stem + ".quorin", model_bytes(scene));
    if (plain) folder.write(stem + ".qsf", script);
    if (enciphered) folder.write(stem + ".qsf.enc", enciphered_script(script));
}

std::unique_ptr<MenuWorld> MenuFixture::make_menu(const std::string& name, const std::string& scene,
                                                  const std::string& script)
{
    write_menu(name, scene, script);
    auto menu = std::make_unique<MenuWorld>(name);
    name_items(*menu);
    return menu;
}

void MenuFixture::name_items(const MenuWorld& menu)
{
    for (const auto& object : menu.objects().objects()) {
        if (!object->is_a(qrn::Model::type_id)) continue;
        const auto& model = static_cast<const qrn::Model&>(*object);
        for (const qrn::RenderBatch& batch : model.batches()) device.item_names[&batch] = model.name();
    }
}

}  // namespace menu_test
