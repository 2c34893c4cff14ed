#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Source/Shell/script_list_box.h"
#include "Source/Shell/world.h"
#include "engine/io/file_archive_locator.h"
#include "engine/math/vector3.h"
#include "engine/persist/object_database.h"
#include "engine/script/script.h"

namespace qrn {
class Animatable;
class Camera;
class Model;
class Object3D;
class Renderable;
}  // namespace qrn
class TextConsole;
class TextInput;

// One screen of the front end: the 3D scene of "Data\Menu\<name>\<name>.quorin",
// driven by the menu's script, with the script's text boxes and list boxes, the
// one text input, a mouse pointer model (the model named "mouse", drawn last on
// layer 4), the models a script can pick (node name "mouse_object") and the list
// box of key bindings. It is also the script object "Menu" of its own script.
// The main loop makes one per menu request, enters it, calls frame once per pass
// and deletes it at the next world switch. Main thread only.
class MenuWorld final : public World, public qrn::Scriptable {
public:
    // The type id of the first menu world of a run; each later one takes the next.
    static constexpr std::uint32_t kFirstTypeId = 32498;
    // The render layer of the mouse pointer model.
    static constexpr std::uint32_t kPointerLayer = 4;

    // One triangle of a pick model: its corners in the model's own coordinates,
    // and their screen x, y (0..1 from the top left) and depth as the last frame
    // projected them; x and y are all -1 when a corner did not project.
    struct PickTriangle {
        qrn::Vector3 vertices[3];
        float projected[3][3] = {};
    };
    // A model that picking can find: its object name, the model (for its world
    // matrix; owned by the menu's database) and its triangles.
    struct PickEntry {
        std::string name;
        qrn::Model* model = nullptr;
        std::vector<PickTriangle> triangles;
    };
    // A script's text box: its name and the console that shows it.
    struct TextBox {
        std::string name;
        std::unique_ptr<TextConsole> console;
    };

    // Builds the menu `menu_name`: loads the scene and the script, runs the
    // script's "init" and fills the bindings list. Needs the context, the render
    // device, the rendering environment, the input hub with the key actions, the
    // connection manager and the font cache. Throws std::runtime_error "Unable to
    // load file <path>", "Menu <name> has no camera", "Could not find script for
    // menu <name>" and "Unable to open file <path>"; the scene file's, the
    // script's and the rendering environment's errors pass through.
    explicit MenuWorld(const std::string& menu_name);
    // Drops the script callbacks, writes "bindings.xml" through the input hub,
    // clears the current camera and the connection manager's text-box pointers,
    // then frees the text input, the boxes, the script and the scene.
    ~MenuWorld() override;
    MenuWorld(const MenuWorld&) = delete;
    MenuWorld& operator=(const MenuWorld&) = delete;

    // True for this world's own type id only (not even World's).
    bool is_a(std::uint32_t id) const override { return id == menu_type_id_; }
    std::uint32_t type_id() const override { return menu_type_id_; }
    void enter() override { entered_ = true; }
    // One menu frame: input, callbacks, "loop_cb", animation, drawing into the
    // centred band 1 / aspect width wide, projecting the pick triangles, and the
    // key capture when a binding line is selected. Script errors pass through.
    void frame() override;
    // Nothing to undo: the destructor does the cleaning up.
    void leave() override {}

    // The script object "Menu": "name" and the menu's 24 methods in table order.
    void bind(const qrn::ScopeHandle& scope, qrn::MemberList& members) override;
    std::string name() const override { return "Menu"; }

    // The name of the pick entry nearest to the viewer whose projected triangle
    // covers the screen point (px, py), or the empty string.
    std::string pick(float px, float py) const;

    const std::string& menu_name() const noexcept { return menu_name_; }
    bool entered() const noexcept { return entered_; }
    qrn::Camera* camera() const noexcept { return camera_; }
    const std::vector<qrn::Renderable*>& draw_list() const noexcept { return draw_list_; }
    qrn::Renderable* mouse_pointer() const noexcept { return mouse_pointer_; }
    const std::vector<qrn::Animatable*>& animated_objects() const noexcept { return animated_objects_; }
    const std::vector<PickEntry>& pick_list() const noexcept { return pick_list_; }
    const std::vector<std::unique_ptr<TextBox>>& text_boxes() const noexcept { return text_boxes_; }
    TextInput& text_input() noexcept { return *text_input_; }
    ScriptListBox& bindings_list_box() noexcept { return bindings_list_box_; }
    const std::map<std::string, qrn::ValueHandle>& list_boxes() const noexcept { return list_boxes_; }
    const qrn::ObjectDatabase& objects() const noexcept { return objects_; }
    qrn::Script& script() noexcept { return *script_; }

private:
    // Construction parts (MenuWorld.cpp).
    void build();
    // What the destructor frees early, also after a failed construction: the
    // callbacks' script, the current camera, the text input, the connection
    // manager's text-box pointers, the text boxes and the script's list boxes.
    void release() noexcept;
    void load_scene(const std::string& file_name);
    void sort_draw_candidates(const std::vector<qrn::Renderable*>& candidates,
                              const std::vector<qrn::Object3D*>& nodes);
    void add_pick_entry(qrn::Model& model);
    void load_script();
    void add_script_objects();
    void set_up_bindings_list_box();
    void draw();
    void project_pick_list();

    // Scene queries (MenuSceneQueries.cpp).
    qrn::ValueHandle object_at(qrn::ValueList& arguments);
    qrn::ValueHandle link(qrn::ValueList& arguments);

    // Text boxes.
    qrn::ValueHandle add_text_box(qrn::ValueList& arguments);
    qrn::ValueHandle text_box_print(qrn::ValueList& arguments);
    qrn::ValueHandle text_box_clear(qrn::ValueList& arguments);
    qrn::ValueHandle text_box_scroll_down(qrn::ValueList& arguments);
    qrn::ValueHandle text_box_scroll_up(qrn::ValueList& arguments);
    qrn::ValueHandle text_box_scroll_top(qrn::ValueList& arguments);
    qrn::ValueHandle text_box_color(qrn::ValueList& arguments);
    qrn::ValueHandle text_box_size(qrn::ValueList& arguments);
    qrn::ValueHandle text_box_alignment(qrn::ValueList& arguments);
    qrn::ValueHandle text_box_text(qrn::ValueList& arguments);
    qrn::ValueHandle text_box_font(qrn::ValueList& arguments);
    // The first text box of that name in creation order, or null.
    TextBox* find_text_box(const std::string& name) const;

    // Text input and the lobby's boxes.
    qrn::ValueHandle set_input_focus(qrn::ValueList& arguments);
    qrn::ValueHandle set_input_max_length(qrn::ValueList& arguments);
    qrn::ValueHandle input_return(qrn::ValueList& arguments);
    qrn::ValueHandle input_escape(qrn::ValueList& arguments);
    qrn::ValueHandle set_ip_text_box(qrn::ValueList& arguments);
    qrn::ValueHandle set_psw_text_box(qrn::ValueList& arguments);
    qrn::ValueHandle set_hostname_text_box(qrn::ValueList& arguments);

    // The script's list boxes.
    qrn::ValueHandle find_multiplayer_maps(qrn::ValueList& arguments);
    qrn::ValueHandle new_list_box(qrn::ValueList& arguments);
    qrn::ValueHandle delete_list_box(qrn::ValueList& arguments);
    qrn::ValueHandle get_list_box(qrn::ValueList& arguments);

    // Key re-binding: fills the bindings list box with key actions 0 to 28
    // (construction), and captures a new binding for the selected line (the
    // last step of a frame that finds one selected).
    void fill_bindings_list();
    void capture_key_binding();

    static inline std::uint32_t created_count_ = 0;

    std::map<std::string, qrn::ValueHandle> list_boxes_;
    std::string menu_name_;
    std::vector<qrn::Renderable*> draw_list_;
    qrn::Renderable* mouse_pointer_ = nullptr;
    qrn::FileArchiveLocator menu_folder_;
    qrn::Camera* camera_ = nullptr;
    std::vector<qrn::Animatable*> animated_objects_;
    qrn::ObjectDatabase objects_;
    std::unique_ptr<qrn::Script> script_;
    std::uint32_t menu_type_id_;
    bool entered_ = false;
    std::vector<PickEntry> pick_list_;
    std::vector<std::unique_ptr<TextBox>> text_boxes_;
    std::unique_ptr<TextInput> text_input_;
    ScriptListBox bindings_list_box_;
    // Found once after the load; null when the script does not define them.
    qrn::ValueHandle loop_callback_;
};
