#include <string>

#include "Source/Menu/MenuArguments.h"
#include "Source/Menu/MenuServices.h"
#include "Source/Menu/MenuWorld.h"
#include "Source/Menu/TaggedText.h"
#include "Source/Shell/font_cache.h"
#include "Source/Shell/text_console.h"
#include "engine/scene/camera.h"
#include "engine/scene/model.h"
#include "engine/script/constant_values.h"

// The script's text boxes: consoles placed between two models of the menu scene.
// A method called with too few arguments, or with one of the wrong kind, shows
// its count report and changes nothing.

namespace {

using menu_arguments::show_error;
using menu_arguments::text_at;
using menu_arguments::texts_at;

// Screen y (0 top, 1 bottom) becomes console y: 1 / 1.33 above and below the centre.
constexpr float kConsoleHeight = 0.7518797f;
constexpr float kColourScale = 0.003921569f;  // 1 / 255
constexpr const char* kDefaultFont = "quellit";

const qrn::NumberValue* number_at(const qrn::ValueList& arguments, std::size_t index)
{
    return qrn::number_argument(arguments, index);
}

qrn::Font* find_font(const std::string& name)
{
    FontCache* fonts = FontCache::instance();
    return fonts != nullptr ? fonts->find_font(name) : nullptr;
}

using TextBoxes = std::vector<std::unique_ptr<MenuWorld::TextBox>>;

// The first box of that name in creation order, or null.
MenuWorld::TextBox* first_box(const TextBoxes& boxes, const std::string& name)
{
    for (const auto& box : boxes)
        if (box->name == name) return box.get();
    return nullptr;
}

void set_size(TextConsole& console, float size)
{
    console.line_height = size;
    console.char_width = size * kCharAspect;
}

// The console of the box, or null after the report that there is none.
TextConsole* console_or_report(const MenuWorld::TextBox* box, const std::string& name)
{
    if (box != nullptr) return box->console.get();
    show_error("There is no such text box (\"" + name + "\")\n");
    return nullptr;
}

// The count report unless `well_formed`; else `change` on the box that the
// first argument names, or the report that there is none.
template <class Change>
void change_box(const qrn::ValueList& arguments, bool well_formed, const char* count_report, const TextBoxes& boxes,
                Change change)
{
    if (!well_formed) {
        show_error(count_report);
        return;
    }
    const std::string& name = *text_at(arguments, 0);
    if (TextConsole* console = console_or_report(first_box(boxes, name), name)) change(*console);
}

}  // namespace

MenuWorld::TextBox* MenuWorld::find_text_box(const std::string& name) const { return first_box(text_boxes_, name); }

qrn::ValueHandle MenuWorld::add_text_box(qrn::ValueList& arguments)
{
    if (!texts_at(arguments, 3) || number_at(arguments, 3) == nullptr) {
        show_error("add_text_box must have 4 params");
        return qrn::Void::instance();
    }
    const std::string& upper_left = *text_at(arguments, 1);
    const std::string& lower_right = *text_at(arguments, 2);
    const float size = number_at(arguments, 3)->float_value();
    const bool digits_only = arguments.size() > 4 && arguments[4]->truth();

    // The corners in screen fractions; a model the scene lacks leaves the whole screen.
    float x0 = 0.0f, y0 = 0.0f, x1 = 1.0f, y1 = 1.0f;
    for (qrn::Renderable* entry : draw_list_) {
        auto* model = dynamic_cast<qrn::Model*>(entry);
        if (model == nullptr) continue;
        const bool first = model->name() == upper_left;
        const bool second = model->name() == lower_right;
        if (!first && !second) continue;
        model->update_transforms();
        const qrn::Vector3 position = model->world_matrix().translation();
        // A point that does not project lands on the top-left corner.
        float screen[3] = {0.0f, 0.0f, 0.0f};
        if (camera_ != nullptr) camera_->project_point(position.x, position.y, position.z, screen);
        if (first) x0 = screen[0], y0 = screen[1];
        if (second) x1 = screen[0], y1 = screen[1];
    }

    auto box = std::make_unique<TextBox>();
    box->name = *text_at(arguments, 0);
    box->console = std::make_unique<TextConsole>();
    TextConsole& console = *box->console;
    const float left = 2.0f * x0 - 1.0f;
    const float top = (2.0f * y0 - 1.0f) * kConsoleHeight;
    console.x = left;
    console.y = top;
    console.width = (2.0f * x1 - 1.0f) - left;
    console.height = (2.0f * y1 - 1.0f) * kConsoleHeight - top;
    set_size(console, size);
    console.digits_only = digits_only;
    console.font = find_font(kDefaultFont);
    text_boxes_.push_back(std::move(box));
    return qrn::Void::instance();
}

qrn::ValueHandle MenuWorld::text_box_print(qrn::ValueList& arguments)
{
    const bool from_file = arguments.size() >= 3;
    if (!texts_at(arguments, from_file ? 3 : 2)) {
        show_error("text_box_print must have 2 params");
        return qrn::Void::instance();
    }
    const std::string& name = *text_at(arguments, 0);
    TextConsole* console = console_or_report(find_text_box(name), name);
    if (console == nullptr) return qrn::Void::instance();
    if (!from_file) {
        console->print_text(*text_at(arguments, 1));
        return qrn::Void::instance();
    }
    const std::string& file_name = *text_at(arguments, 1);
    // The name goes in as text: a '%' in it stays a '%'.
    if (!print_tagged_section(*console, file_name, *text_at(arguments, 2))) show_error(file_name + " id missing!");
    return qrn::Void::instance();
}

qrn::ValueHandle MenuWorld::text_box_clear(qrn::ValueList& arguments)
{
    // The view keeps its place: a script scrolls back to the top itself.
    change_box(arguments, texts_at(arguments, 1), "text_box_clear must have 1 params", text_boxes_,
               [](TextConsole& console) { console.clear(); });
    return qrn::Void::instance();
}

qrn::ValueHandle MenuWorld::text_box_scroll_down(qrn::ValueList& arguments)
{
    const qrn::NumberValue* count = number_at(arguments, 1);
    change_box(arguments, texts_at(arguments, 1) && count != nullptr, "text_box_scroll_down must have 2 params",
               text_boxes_, [&](TextConsole& console) { console.scroll_down(count->integer_value()); });
    return qrn::Void::instance();
}

qrn::ValueHandle MenuWorld::text_box_scroll_up(qrn::ValueList& arguments)
{
    const qrn::NumberValue* count = number_at(arguments, 1);
    change_box(arguments, texts_at(arguments, 1) && count != nullptr, "text_box_scroll_up must have 2 params",
               text_boxes_, [&](TextConsole& console) { console.scroll_up(count->integer_value()); });
    return qrn::Void::instance();
}

qrn::ValueHandle MenuWorld::text_box_scroll_top(qrn::ValueList& arguments)
{
    change_box(arguments, texts_at(arguments, 1), "box_scroll_top must have 1 params", text_boxes_,
               [](TextConsole& console) { console.first_visible = 0; });
    return qrn::Void::instance();
}

qrn::ValueHandle MenuWorld::text_box_color(qrn::ValueList& arguments)
{
    const bool with_alpha = arguments.size() > 4;
    bool valid = texts_at(arguments, 1);
    for (std::size_t i = 1; i < (with_alpha ? 5u : 4u); ++i) valid = valid && number_at(arguments, i) != nullptr;
    const auto channel = [&](std::size_t i) { return number_at(arguments, i)->float_value() * kColourScale; };
    change_box(arguments, valid, "text_box_color must have 4 params", text_boxes_, [&](TextConsole& console) {
        console.set_color(channel(1), channel(2), channel(3), with_alpha ? channel(4) : 255.0f * kColourScale);
    });
    return qrn::Void::instance();
}

qrn::ValueHandle MenuWorld::text_box_size(qrn::ValueList& arguments)
{
    const qrn::NumberValue* size = number_at(arguments, 1);
    change_box(arguments, texts_at(arguments, 1) && size != nullptr, "text_box_size must have 2 params", text_boxes_,
               [&](TextConsole& console) { set_size(console, size->float_value()); });
    return qrn::Void::instance();
}

qrn::ValueHandle MenuWorld::text_box_alignment(qrn::ValueList& arguments)
{
    change_box(arguments, texts_at(arguments, 2), "text_box_alignment must have 2 params", text_boxes_,
               [&](TextConsole& console) {
                   const std::string& alignment = *text_at(arguments, 1);
                   if (alignment == "left") console.alignment = 0;
                   else if (alignment == "center") console.alignment = 1;
                   else if (alignment == "right") console.alignment = 2;
               });
    return qrn::Void::instance();
}

qrn::ValueHandle MenuWorld::text_box_text(qrn::ValueList& arguments)
{
    if (!texts_at(arguments, 1)) {
        show_error("text_box_text must have 1 params");
        return qrn::Void::instance();
    }
    const std::string& name = *text_at(arguments, 0);
    TextConsole* console = console_or_report(find_text_box(name), name);
    return qrn::String::create(console != nullptr ? console->input_text() : std::string());
}

qrn::ValueHandle MenuWorld::text_box_font(qrn::ValueList& arguments)
{
    change_box(arguments, texts_at(arguments, 2), "text_box_font must have 2 params", text_boxes_,
               [&](TextConsole& console) { console.font = find_font(*text_at(arguments, 1)); });
    return qrn::Void::instance();
}
