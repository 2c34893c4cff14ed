#include "Source/Menu/MenuWorld.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "Source/Landscape/ControllerLists.h"
#include "Source/Menu/MenuServices.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Shell/application.h"
#include "Source/Shell/clock.h"
#include "Source/Shell/context.h"
#include "Source/Shell/data_file_index.h"
#include "Source/Shell/font_cache.h"
#include "Source/Shell/key_actions.h"
#include "Source/Shell/text_console.h"
#include "Source/Shell/text_input.h"
#include "engine/image/general_image_parser.h"
#include "engine/input/input_hub.h"
#include "engine/input/input_device.h"
#include "engine/input/virtual_device.h"
#include "engine/render/geometry_producer.h"
#include "engine/render/index_producer.h"
#include "engine/render/render_device.h"
#include "engine/render/texture.h"
#include "engine/scene/camera.h"
#include "engine/scene/model.h"
#include "engine/scene/rendering_environment.h"
#include "engine/script/number_values.h"
#include "platform/win32/debug_output.h"

namespace {

// The menus' data folder ("Data\Menu\").
constexpr std::int32_t kMenuFolder = 18;
// Direct3D clear bits: the colour target and the depth buffer.
constexpr std::uint32_t kClearTarget = 1;
constexpr std::uint32_t kClearDepth = 2;

qrn::RenderDevice& render_device()
{
    qrn::RenderDevice* device = context().render_device;
    if (device == nullptr) throw std::logic_error("A menu needs a render device");
    return *device;
}

// Keyboards in shared access, every device acquired again.
void share_keyboards(qrn::InputHub& hub)
{
    hub.unacquire_all();
    for (const auto& device : hub.devices())
        if (device->device_kind() == qrn::InputDevice::kKeyboard) device->set_exclusive(false);
    hub.acquire_all();
}

// Calls a script function found by lookup, dropping its result.
void call_script(const qrn::ValueHandle& function, qrn::ValueList arguments)
{
    function->call(arguments, function);
}

}  // namespace

MenuWorld::MenuWorld(const std::string& menu_name)
    : menu_name_(menu_name),
      script_(std::make_unique<qrn::Script>()),
      menu_type_id_(kFirstTypeId + created_count_++),
      bindings_list_box_("BindingsListBox", 30, 3)
{
    try {
        build();
    } catch (...) {
        // The destructor does not run: leave nothing pointing into this world.
        release();
        throw;
    }
}

void MenuWorld::build()
{
    Context& shell = context();
    win32::OutputDebugStringA("Menu: " + menu_name_ + "\n");  // a progress marker for the logs
    menu_folder_.set_folder(shell.data_path(kMenuFolder, menu_name_));
    load_scene(menu_name_ + "\\" + menu_name_ + ".quorin");
    if (camera_ == nullptr) throw std::runtime_error("Menu " + menu_name_ + " has no camera");
    camera_->update_projection_matrix();

    load_script();
    shell.callback_object().set_context(script_.get());
    text_input_ = std::make_unique<TextInput>();
    connection_manager().collectListBoxes(draw_list_);
    // Parents and controller sources are updated before what depends on them.
    build_controller_lists(animated_objects_.begin(), animated_objects_.end(), false);
    set_up_bindings_list_box();

    if (const qrn::ValueHandle init = script_->context()->lookup("init", false)) call_script(init, {});
    loop_callback_ = script_->context()->lookup("loop_cb", false);
    shell.callback_object().process();
    shell.sound_object().update();
    if (Clock* clock = Clock::application()) clock->update();

    fill_bindings_list();
    if (qrn::InputHub* hub = qrn::InputHub::instance()) share_keyboards(*hub);
}

MenuWorld::~MenuWorld()
{
    if (Context* shell = Context::instance()) shell->callback_object().clear();
    if (qrn::InputHub* hub = qrn::InputHub::instance()) {
        try {
            hub->save_bindings("bindings.xml");
        } catch (const std::exception& error) {
            // A destructor must not throw; the bindings stay in the hub for the next menu.
            std::fprintf(stderr, "Menu %s: the key bindings were not saved: %s\n", menu_name_.c_str(), error.what());
        }
    }
    release();
}

void MenuWorld::release() noexcept
{
    if (Context* shell = Context::instance()) {
        shell->callback_object().clear();
        if (shell->callback_object().context() == script_.get()) shell->callback_object().set_context(nullptr);
    }
    try {
        qrn::RenderingEnvironment* environment = qrn::RenderingEnvironment::instance();
        if (environment->camera == camera_) environment->camera = nullptr;
    } catch (const std::exception&) {
        // No rendering environment: no camera to clear.
    }
    text_input_.reset();
    if (ConnectionManager* connection = ConnectionManager::instance()) {
        connection->_ipBox = nullptr;
        connection->_passwordBox = nullptr;
        connection->_hostNameBox = nullptr;
    }
    text_boxes_.clear();
    for (auto& [name, value] : list_boxes_) delete qrn::scriptable_of(value);
    list_boxes_.clear();
    loop_callback_ = qrn::ValueHandle();
}

void MenuWorld::load_scene(const std::string& file_name)
{
    const qrn::FileArchiveLocator menus(context().data_path(kMenuFolder, ""));
    const std::string path = context().data_path(kMenuFolder, file_name);
    std::unique_ptr<qrn::Archive> file = menus.open(file_name);
    if (!file) throw std::runtime_error("Unable to load file " + path);
    objects_.load_content(*file);

    std::vector<qrn::Renderable*> candidates;
    std::vector<qrn::Object3D*> candidate_nodes;
    qrn::RenderDevice& device = render_device();
    for (const auto& stored : objects_.objects()) {
        qrn::PersistentObject* object = stored.get();
        if (object->is_a(qrn::RenderableObject3D::type_id)) {
            auto* renderable = static_cast<qrn::RenderableObject3D*>(object);
            if (object->is_a(qrn::Model::type_id) && object->name() == "mouse") {
                mouse_pointer_ = renderable;
                qrn::Model::SetLayer layer(kPointerLayer);
                renderable->accept(layer);
            } else {
                candidates.push_back(renderable);
                candidate_nodes.push_back(renderable);
            }
        }
        if (object->class_id() == qrn::Camera::type_id && camera_ == nullptr) {
            camera_ = static_cast<qrn::Camera*>(object);
            qrn::RenderingEnvironment::instance()->camera = camera_;
        }
        if (object->class_id() == qrn::GeneralImageParser::type_id)
            static_cast<qrn::GeneralImageParser*>(object)->set_locator(&menu_folder_);
        if (object->is_a(qrn::Texture::type_id)) device.prepare_texture(static_cast<qrn::Texture*>(object));
        if (object->is_a(qrn::Animatable::type_id)) animated_objects_.push_back(static_cast<qrn::Animatable*>(object));
        if (object->is_a(qrn::Object3D::type_id)) script_->add_scriptable(static_cast<qrn::Object3D*>(object));
        if (object->is_a(qrn::Model::type_id) && static_cast<qrn::Model*>(object)->text() == "mouse_object")
            add_pick_entry(*static_cast<qrn::Model*>(object));
    }
    sort_draw_candidates(candidates, candidate_nodes);
}

void MenuWorld::sort_draw_candidates(const std::vector<qrn::Renderable*>& candidates,
                                     const std::vector<qrn::Object3D*>& nodes)
{
    // Ascending z, file order among equals: each goes before the first entry
    // farther up, else at the end.
    std::vector<float> depths;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const float z = nodes[i]->position().z;
        std::size_t at = 0;
        while (at < depths.size() && !(depths[at] > z)) ++at;
        depths.insert(depths.begin() + static_cast<std::ptrdiff_t>(at), z);
        draw_list_.insert(draw_list_.begin() + static_cast<std::ptrdiff_t>(at), candidates[i]);
    }
}

void MenuWorld::add_pick_entry(qrn::Model& model)
{
    const auto skip = [&](const char* why) {
        std::fprintf(stderr, "Menu %s: the pick model %s is left out: %s\n", menu_name_.c_str(), model.name().c_str(),
                     why);
    };
    if (model.batches().empty()) return skip("it has no render batch");
    const qrn::RenderBatch& batch = model.batches().front();
    if (batch.streams.empty() || batch.streams.front() == nullptr) return skip("its first batch has no vertices");
    if (batch.indices == nullptr) return skip("its first batch has no 16-bit index list");

    qrn::GeometryProducer& vertices = *batch.streams.front();
    qrn::VertexFormat format;
    std::uint32_t vertex_count = 0;
    vertices.vertex_format(format, vertex_count);
    const int channel = qrn::find_component(format, qrn::VC_POSITION);
    if (channel < 0 || format[static_cast<std::size_t>(channel)].type != qrn::CT_FLOAT3)
        return skip("its first batch has no three-float position channel");
    const std::uint32_t stride = qrn::vertex_size(format);
    const std::uint32_t offset = qrn::channel_offset(format, static_cast<std::size_t>(channel));
    std::vector<std::uint8_t> data(std::size_t{stride} * vertex_count);
    if (vertex_count > 0) vertices.fill(data.data(), 0, vertex_count);

    std::uint32_t primitive_type = 0, index_count = 0;
    batch.indices->index_format(primitive_type, index_count);
    std::vector<std::uint16_t> indices(index_count);
    if (index_count > 0) batch.indices->fill(indices.data(), 0, index_count);

    PickEntry entry;
    entry.name = model.name();
    entry.model = &model;
    for (std::uint32_t i = 0; i + 3 <= index_count; i += 3) {
        PickTriangle triangle;
        bool inside = true;
        for (int corner = 0; corner < 3; ++corner) {
            const std::uint32_t index = indices[i + static_cast<std::uint32_t>(corner)];
            // An index past the vertices would read outside the model: drop the triangle.
            if (index >= vertex_count) {
                inside = false;
                break;
            }
            std::memcpy(&triangle.vertices[corner], data.data() + std::size_t{index} * stride + offset,
                        sizeof(qrn::Vector3));
        }
        if (inside) entry.triangles.push_back(triangle);
    }
    pick_list_.push_back(std::move(entry));
}

void MenuWorld::load_script()
{
    Context& shell = context();
    const std::string plain = menu_name_ + "\\" + menu_name_ + ".qsf";
    const std::string enciphered = plain + ".enc";
    const qrn::FileArchiveLocator menus(shell.data_path(kMenuFolder, ""));
    bool deciphered = false;
    std::string file_name = plain;
    if (!menus.exists(plain)) {
        if (!menus.exists(enciphered)) throw std::runtime_error("Could not find script for menu " + menu_name_);
        file_name = enciphered;
        deciphered = true;
    }
    std::unique_ptr<qrn::Archive> file = menus.open(file_name);
    if (!file) throw std::runtime_error("Unable to open file " + shell.data_path(kMenuFolder, file_name));

    add_script_objects();
    if (deciphered)
        script_->load_encrypted(*file, Application::instance() != nullptr ? Application::instance()->decipher_table()
                                                                         : qrn::game_key_table());
    else
        script_->load(*file);
}

void MenuWorld::add_script_objects()
{
    Context& shell = context();
    connection_manager().addScriptObjects(*script_);
    script_->add_scriptable(&shell.settings());
    script_->add_scriptable(&shell.keyboard_object());
    script_->add_scriptable(&shell.context_object());
    script_->add_scriptable(this);
    for (std::int32_t action = key_action::first_mouse; action < static_cast<std::int32_t>(kKeyActionCount); ++action)
        script_->add_scriptable(shell.controll(action));
    script_->add_scriptable(&shell.sound_object());
    script_->add_scriptable(&shell.callback_object());
    script_->add_scriptable(&bindings_list_box_);
}

void MenuWorld::set_up_bindings_list_box()
{
    bindings_list_box_.setPadding(0.02f, 0.0f);
    if (FontCache* fonts = FontCache::instance()) bindings_list_box_.setFont(fonts->find_font("quellit"));
    bindings_list_box_.setTextSize(0.045f);
}

void MenuWorld::frame()
{
    Context& shell = context();
    text_input_->update();
    shell.callback_object().process();
    shell.sound_object().update();
    qrn::RenderingEnvironment::instance()->camera = camera_;
    if (loop_callback_) {
        const Clock* clock = Clock::application();
        call_script(loop_callback_, {qrn::Float::create(clock != nullptr ? clock->seconds() : 0.0f),
                                     qrn::Float::create(clock != nullptr ? clock->delta() : 0.0f)});
    }
    for (qrn::Animatable* object : animated_objects_) object->update_transforms();
    draw();
    project_pick_list();
    if (bindings_list_box_.selectedLine() != -1) capture_key_binding();
}

void MenuWorld::draw()
{
    qrn::RenderDevice& device = render_device();
    device.set_clear_colour(0);
    device.clear(kClearTarget | kClearDepth);
    const float aspect = context().aspect_width < 1.0f ? 1.0f : context().aspect_width;
    device.set_viewport((1.0f - 1.0f / aspect) / 2.0f, 0.0f, 1.0f / aspect, 1.0f);
    device.begin_scene();
    for (qrn::Renderable* renderable : draw_list_) renderable->render(device);
    for (const auto& box : text_boxes_) box->console->render();
    if (bindings_list_box_.attached()) bindings_list_box_.render(device);
    for (const auto& [name, value] : list_boxes_) {
        auto* list_box = dynamic_cast<ScriptListBox*>(qrn::scriptable_of(value));
        if (list_box == nullptr) throw std::runtime_error("shouldnt be something else, error in code");
        list_box->render(device);
    }
    if (mouse_pointer_ != nullptr) mouse_pointer_->render(device);
    device.end_scene();
    device.set_viewport(0.0f, 0.0f, 1.0f, 1.0f);
    device.present(0);
}

void MenuWorld::project_pick_list()
{
    for (PickEntry& entry : pick_list_) {
        const qrn::Matrix& world = entry.model->world_matrix();
        for (PickTriangle& triangle : entry.triangles) {
            bool projected = true;
            for (int corner = 0; corner < 3; ++corner) {
                const qrn::Vector3& v = triangle.vertices[corner];
                float p[3];
                for (int axis = 0; axis < 3; ++axis)
                    p[axis] = v.x * world.m[0][axis] + v.y * world.m[1][axis] + v.z * world.m[2][axis] +
                              world.m[3][axis];
                projected = camera_->project_point(p[0], p[1], p[2], triangle.projected[corner]) && projected;
            }
            if (!projected)
                for (auto& corner : triangle.projected) corner[0] = corner[1] = -1.0f;
        }
    }
}

void MenuWorld::bind(const qrn::ScopeHandle& scope, qrn::MemberList& members)
{
    Scriptable::bind(scope, members);
    members.method("object_at", this, &MenuWorld::object_at);
    members.method("link", this, &MenuWorld::link);
    members.method("add_text_box", this, &MenuWorld::add_text_box);
    members.method("text_box_print", this, &MenuWorld::text_box_print);
    members.method("text_box_clear", this, &MenuWorld::text_box_clear);
    members.method("text_box_scroll_down", this, &MenuWorld::text_box_scroll_down);
    members.method("text_box_scroll_up", this, &MenuWorld::text_box_scroll_up);
    members.method("text_box_scroll_top", this, &MenuWorld::text_box_scroll_top);
    members.method("text_box_color", this, &MenuWorld::text_box_color);
    members.method("text_box_size", this, &MenuWorld::text_box_size);
    members.method("text_box_alignment", this, &MenuWorld::text_box_alignment);
    members.method("text_box_text", this, &MenuWorld::text_box_text);
    members.method("text_box_font", this, &MenuWorld::text_box_font);
    members.method("set_input_focus", this, &MenuWorld::set_input_focus);
    members.method("set_input_max_length", this, &MenuWorld::set_input_max_length);
    members.method("input_return", this, &MenuWorld::input_return);
    members.method("input_escape", this, &MenuWorld::input_escape);
    members.method("set_ip_text_box", this, &MenuWorld::set_ip_text_box);
    members.method("set_psw_text_box", this, &MenuWorld::set_psw_text_box);
    members.method("set_hostname_text_box", this, &MenuWorld::set_hostname_text_box);
    members.method("find_multiplayer_maps", this, &MenuWorld::find_multiplayer_maps);
    members.method("new_list_box", this, &MenuWorld::new_list_box);
    members.method("delete_list_box", this, &MenuWorld::delete_list_box);
    members.method("get_list_box", this, &MenuWorld::get_list_box);
}
