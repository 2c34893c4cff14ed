#include <limits>
#include <string>

#include "Source/Menu/MenuWorld.h"
#include "engine/scene/camera.h"
#include "engine/scene/renderable_object3d.h"
#include "engine/script/constant_values.h"
#include "engine/script/script_arguments.h"
#include "platform/ui/message_box.h"

namespace {

constexpr const char* kErrorCaption = "An error I am";

void report(const std::string& text) { ui::MessageBoxA(nullptr, text, kErrorCaption, ui::MB_OK); }

// A name argument; anything but a string names nothing.
std::string name_argument(const qrn::ValueList& arguments, std::size_t index)
{
    const qrn::String* text = qrn::string_argument(arguments, index);
    return text != nullptr ? text->text() : std::string();
}

}  // namespace

qrn::ValueHandle MenuWorld::object_at(qrn::ValueList& arguments)
{
    const qrn::NumberValue* coordinates[3] = {qrn::number_argument(arguments, 0), qrn::number_argument(arguments, 1),
                                              qrn::number_argument(arguments, 2)};
    for (const qrn::NumberValue* coordinate : coordinates) {
        if (coordinate == nullptr) {
            report("object_at must have 3 params");
            return qrn::String::create("");
        }
    }
    // A point that does not project is looked up at the top-left corner.
    float screen[3] = {0.0f, 0.0f, 0.0f};
    camera_->project_point(coordinates[0]->float_value(), coordinates[1]->float_value(), coordinates[2]->float_value(),
                           screen);
    return qrn::String::create(pick(screen[0], screen[1]));
}

std::string MenuWorld::pick(float px, float py) const
{
    float best_depth = std::numeric_limits<float>::max();
    const std::string* best = nullptr;
    for (const PickEntry& entry : pick_list_) {
        for (const PickTriangle& triangle : entry.triangles) {
            const float* a = triangle.projected[0];
            const float* b = triangle.projected[1];
            const float* c = triangle.projected[2];
            const float dx = px - a[0], dy = py - a[1];
            const float e1x = b[0] - a[0], e1y = b[1] - a[1];
            const float e2x = c[0] - a[0], e2y = c[1] - a[1];
            // Barycentric coordinates of the point along the two edges from A.
            // Comparisons with a not-a-number fail, so degenerate triangles never match.
            float s, t;
            if (e1x == 0.0f) {
                s = dx / e2x;
                if (!(s >= 0.0f && s <= 1.0f)) continue;
                t = (dy - s * e2y) / e1y;
            } else {
                s = (e1x * dy - e1y * dx) / (e2y * e1x - e2x * e1y);
                if (!(s >= 0.0f && s <= 1.0f)) continue;
                t = (dx - s * e2x) / e1x;
            }
            if (!(t >= 0.0f) || !(s + t <= 1.0f)) continue;
            const float depth = (a[2] + b[2] + c[2]) * 0.33333334f;
            if (depth < best_depth) {
                best_depth = depth;
                best = &entry.name;
            }
        }
    }
    return best != nullptr ? *best : std::string();
}

qrn::ValueHandle MenuWorld::link(qrn::ValueList& arguments)
{
    if (arguments.size() < 2) {
        report("link must have 2 params");
        return qrn::Void::instance();
    }
    const std::string child_name = name_argument(arguments, 0);
    const std::string parent_name = name_argument(arguments, 1);
    qrn::Object3D* child = nullptr;
    qrn::Object3D* parent = nullptr;
    for (qrn::Animatable* object : animated_objects_) {
        if (!object->is_a(qrn::RenderableObject3D::type_id)) continue;
        auto* node = static_cast<qrn::RenderableObject3D*>(object);
        if (node->name() == child_name) child = node;
        if (node->name() == parent_name) parent = node;
    }
    // The names go in as text: a '%' in a name stays a '%'.
    const std::string refused = "Couldn\xB4t link " + child_name + " to " + parent_name;
    if (child == nullptr) {
        report(refused);
        return qrn::Void::instance();
    }
    if (parent == nullptr) return qrn::Void::instance();
    try {
        child->set_parent(parent);
    } catch (const std::invalid_argument&) {
        // The parent is the child or lies below it: the tree would loop.
        report(refused);
    }
    return qrn::Void::instance();
}
