// The script members of a list box: each checks its arguments, calls the box
// and answers a script value. Members fail in one of two fixed ways: a
// ScriptError, or a message box after which they answer their default.
#include <algorithm>
#include <cmath>
#include <string>

#include "Source/Shell/font_cache.h"
#include "Source/Shell/script_list_box.h"
#include "engine/core/exceptions.h"
#include "engine/scene/camera.h"
#include "engine/scene/object3d.h"
#include "engine/scene/rendering_environment.h"
#include "engine/script/constant_values.h"
#include "engine/script/script_arguments.h"
#include "engine/script/script_math.h"
#include "platform/ui/message_box.h"
#include "platform/win32/debug_output.h"

namespace {

using qrn::ValueHandle;
using qrn::ValueList;

ValueHandle nothing() { return qrn::Void::instance(); }

bool allNumbers(const ValueList& arguments)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (qrn::number_argument(arguments, i) == nullptr) return false;
    }
    return true;
}

// One colour channel given as 0..255: scaled and clamped to 0..1; a number
// that is not finite counts as 0.
float channel(const qrn::NumberValue& number)
{
    if (!std::isfinite(number.float_value())) return 0.0f;
    return std::clamp(float(number.integer_value()) * (1.0f / 255.0f), 0.0f, 1.0f);
}

// Four channels from arguments first .. first + 3 in the order alpha, red,
// green, blue, as red, green, blue, alpha.
std::array<float, 4> argbColour(const ValueList& arguments, std::size_t first)
{
    const float alpha = channel(*qrn::number_argument(arguments, first));
    return {channel(*qrn::number_argument(arguments, first + 1)), channel(*qrn::number_argument(arguments, first + 2)),
            channel(*qrn::number_argument(arguments, first + 3)), alpha};
}

float finiteOrZero(float value) { return std::isfinite(value) ? value : 0.0f; }

// Where a script value stands on the interface: a scene node as the current
// camera projects it, anything else that is no script object the world
// origin. Answers false without a camera, or with notNode set for a script
// object that is not a scene node.
bool interfacePoint(const ValueHandle& value, float point[2], bool& notNode)
{
    notNode = false;
    qrn::Camera* camera = qrn::RenderingEnvironment::instance()->camera;
    if (camera == nullptr) return false;
    qrn::Scriptable* object = qrn::scriptable_of(value);
    qrn::Object3D* node = dynamic_cast<qrn::Object3D*>(object);
    if (object != nullptr && node == nullptr) {
        notNode = true;
        return false;
    }
    qrn::Vector3 position{0.0f, 0.0f, 0.0f};
    if (node != nullptr) {
        node->update_world_transform();
        position = node->world_matrix().translation();
    }
    camera->update_view_matrix();
    camera->update_projection_matrix();
    camera->world_to_screen(position, point);
    point[1] *= 0.75f;
    return true;
}

}  // namespace

void ScriptListBox::fail(const std::string& text) const { throw qrn::ScriptError(name_ + text); }

void ScriptListBox::showError(const std::string& text) const
{
    ui::MessageBoxA(nullptr, name_ + text, "A SCRIPT error I am", ui::MB_OK);
}

void ScriptListBox::bind(const qrn::ScopeHandle& scope, qrn::MemberList& members)
{
    Scriptable::bind(scope, members);
    members.method("columns", this, &ScriptListBox::columnsMember);
    members.method("addLine", this, &ScriptListBox::addLineMember);
    members.method("getLine", this, &ScriptListBox::getLineMember);
    members.method("setVisibility", this, &ScriptListBox::setVisibilityMember);
    members.method("scrollUp", this, &ScriptListBox::scrollUpMember);
    members.method("scrollDown", this, &ScriptListBox::scrollDownMember);
    members.method("canScrollUp", this, &ScriptListBox::canScrollUpMember);
    members.method("canScrollDown", this, &ScriptListBox::canScrollDownMember);
    members.method("setPos", this, &ScriptListBox::setPosMember);
    members.method("setRelColWidths", this, &ScriptListBox::setRelColWidthsMember);
    members.method("setAbsColWidths", this, &ScriptListBox::setAbsColWidthsMember);
    members.method("setPadding", this, &ScriptListBox::setPaddingMember);
    members.method("setColumnAlignment", this, &ScriptListBox::setColumnAlignmentMember);
    members.method("setColor", this, &ScriptListBox::setColorMember);
    members.method("setLineColor", this, &ScriptListBox::setLineColorMember);
    members.method("setSelectionColor", this, &ScriptListBox::setSelectionColorMember);
    members.method("setTextSize", this, &ScriptListBox::setTextSizeMember);
    members.method("setFont", this, &ScriptListBox::setFontMember);
    members.method("onClick", this, &ScriptListBox::onClickMember);
    members.method("isOver", this, &ScriptListBox::isOverMember);
    members.method("unselect", this, &ScriptListBox::unselectMember);
    members.method("clear", this, &ScriptListBox::clearMember);
    members.method("lines", this, &ScriptListBox::linesMember);
    members.method("selectLine", this, &ScriptListBox::selectLineMember);
    members.method("unselectLine", this, &ScriptListBox::unselectLineMember);
    members.method("lineSelected", this, &ScriptListBox::lineSelectedMember);
    members.property("multiline", this, &ScriptListBox::multilineProperty);
    members.property("multiselect", this, &ScriptListBox::multiselectProperty);
}

ValueHandle ScriptListBox::columnsMember(ValueList&) { return qrn::Integer::create(columnCount_); }

ValueHandle ScriptListBox::addLineMember(ValueList& arguments)
{
    const std::string usage = "::addLine takes " + std::to_string(columnCount_) + " parameters (all strings)";
    if (arguments.size() != std::size_t(columnCount_)) fail(usage);
    std::vector<std::string> texts;
    texts.reserve(arguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const qrn::String* text = qrn::string_argument(arguments, i);
        if (text == nullptr) fail(usage);
        texts.push_back(text->text());
    }
    addLine(texts, 0, 0);
    return nothing();
}

ValueHandle ScriptListBox::getLineMember(ValueList& arguments)
{
    if (arguments.size() != 2) fail("::getLine takes 2 parameters!");
    const qrn::NumberValue* line = qrn::number_argument(arguments, 0);
    if (line == nullptr) fail("::getLine - parameter 1 must be a number value");
    const qrn::NumberValue* column = qrn::number_argument(arguments, 1);
    if (column == nullptr) fail("::getLine - parameter 2 must be a number value");
    const std::int32_t l = line->integer_value(), c = column->integer_value();
    if (!validLine(l) || !validColumn(c)) return qrn::String::create("");
    return qrn::String::create(lines_[std::size_t(l)].texts[std::size_t(c)]);
}

ValueHandle ScriptListBox::setVisibilityMember(ValueList& arguments)
{
    if (arguments.size() != 1) fail("::setVisibility takes 1 parameter (Boolean)");
    set_visible(arguments[0]->truth());
    return nothing();
}

ValueHandle ScriptListBox::scrollUpMember(ValueList&)
{
    scrollUp();
    return nothing();
}

ValueHandle ScriptListBox::scrollDownMember(ValueList&)
{
    scrollDown();
    return nothing();
}

ValueHandle ScriptListBox::canScrollUpMember(ValueList&) { return qrn::Boolean::instance(canScrollUp()); }

ValueHandle ScriptListBox::canScrollDownMember(ValueList&) { return qrn::Boolean::instance(canScrollDown()); }

ValueHandle ScriptListBox::setPosMember(ValueList& arguments)
{
    if (arguments.size() == 4) {
        if (!allNumbers(arguments)) fail("::setPos - when calling with 4 parameters, all must be Number Values");
        setPos(qrn::number_argument(arguments, 0)->float_value(), qrn::number_argument(arguments, 1)->float_value());
        setSize(qrn::number_argument(arguments, 2)->float_value(), qrn::number_argument(arguments, 3)->float_value());
        fitRowsToHeight();
        return nothing();
    }
    if (arguments.size() != 2) fail("::setPos takes 2 or 4 parameters");
    float topLeft[2], bottomRight[2];
    bool notNode = false;
    const bool first = interfacePoint(arguments[0], topLeft, notNode);
    if (notNode) fail("::setPos - first parameter is NOT an Object3D");
    const bool second = interfacePoint(arguments[1], bottomRight, notNode);
    if (notNode) fail("::setPos - second parameter is NOT an Object3D");
    if (!first || !second) {
        win32::OutputDebugStringA(name_ + "::setPos - no camera to project the corners with\n");
        return nothing();
    }
    setPos(topLeft[0], topLeft[1]);
    setSize(std::clamp(finiteOrZero(bottomRight[0] - topLeft[0]), 0.0f, 2.0f),
            std::clamp(finiteOrZero(bottomRight[1] - topLeft[1]), 0.0f, 2.0f));
    fitRowsToHeight();
    return nothing();
}

ValueHandle ScriptListBox::setRelColWidthsMember(ValueList& arguments)
{
    if (arguments.size() != std::size_t(columnCount_) || !allNumbers(arguments))
        fail("::setRelColWidths takes " + std::to_string(columnCount_) + " parameters (all floats)");
    std::vector<float> widths(arguments.size());
    for (std::size_t c = 0; c < widths.size(); ++c)
        widths[c] = qrn::number_argument(arguments, c)->float_value() * width_ - columnPadding_;
    setColumnWidths(widths);
    return nothing();
}

ValueHandle ScriptListBox::setAbsColWidthsMember(ValueList& arguments)
{
    if (arguments.size() != std::size_t(columnCount_) || !allNumbers(arguments)) {
        showError("::setAbsColWidths takes " + std::to_string(columnCount_) + " parameters (all floats)");
        return nothing();
    }
    std::vector<float> widths(arguments.size());
    for (std::size_t c = 0; c < widths.size(); ++c) widths[c] = qrn::number_argument(arguments, c)->float_value();
    setColumnWidths(widths);
    return nothing();
}

ValueHandle ScriptListBox::setPaddingMember(ValueList& arguments)
{
    if (arguments.size() != 2 || !allNumbers(arguments)) {
        showError("::setPadding takes 2 parameters (column padding, row spacing)");
        return nothing();
    }
    setPadding(qrn::number_argument(arguments, 0)->float_value(), qrn::number_argument(arguments, 1)->float_value());
    fitRowsToHeight();
    return nothing();
}

ValueHandle ScriptListBox::setColumnAlignmentMember(ValueList& arguments)
{
    if (arguments.size() != 2 || !allNumbers(arguments)) {
        showError("::setColumnAlignment takes 2 parameters (column, alignment)");
        return nothing();
    }
    setColumnAlignment(qrn::number_argument(arguments, 0)->integer_value(),
                       qrn::number_argument(arguments, 1)->float_value());
    if (columnCount_ == 1) setColumnWidth(0, width_);
    return nothing();
}

ValueHandle ScriptListBox::setColorMember(ValueList& arguments)
{
    if (arguments.size() == 1) {
        const auto* vector = qrn::value_argument<qrn::ScriptMath::VectorValue>(arguments, 0);
        if (vector == nullptr) fail("::setColor - parameter must be a Vector value!");
        const qrn::Vector3& v = vector->vector();
        setColor({finiteOrZero(v.x), finiteOrZero(v.y), finiteOrZero(v.z), 1.0f});
        return nothing();
    }
    if (arguments.size() != 4 || !allNumbers(arguments)) fail("::setColor takes 4 or 1 parameters");
    setColor(argbColour(arguments, 0));
    return nothing();
}

ValueHandle ScriptListBox::setLineColorMember(ValueList& arguments)
{
    if (arguments.size() != 5 || !allNumbers(arguments)) {
        showError("::setLineColor takes 5 parameters (line, alpha, red, green, blue)");
        return nothing();
    }
    setLineColor(qrn::number_argument(arguments, 0)->integer_value(), argbColour(arguments, 1));
    return nothing();
}

ValueHandle ScriptListBox::setSelectionColorMember(ValueList& arguments)
{
    if (arguments.size() != 4 || !allNumbers(arguments)) {
        showError("::setSelectionColor takes 4 parameters (all integers)");
        return nothing();
    }
    setSelectionColor(argbColour(arguments, 0));
    return nothing();
}

ValueHandle ScriptListBox::setTextSizeMember(ValueList& arguments)
{
    if (arguments.size() != 1 || !allNumbers(arguments)) {
        showError("::setTextSize takes 1 parameter (all floats)");
        return nothing();
    }
    setTextSize(qrn::number_argument(arguments, 0)->float_value());
    fitRowsToHeight();
    return nothing();
}

ValueHandle ScriptListBox::setFontMember(ValueList& arguments)
{
    const qrn::String* fontName = qrn::string_argument(arguments, 0);
    if (arguments.size() != 1 || fontName == nullptr) {
        showError("::setFont takes 1 parameter (string)");
        return nothing();
    }
    FontCache* cache = FontCache::instance();
    setFont(cache != nullptr ? cache->find_font(fontName->text()) : nullptr);
    fitRowsToHeight();
    return nothing();
}

ValueHandle ScriptListBox::onClickMember(ValueList& arguments)
{
    if (arguments.size() != 1) {
        showError("::onClick takes 1 parameters (object)");
        return nothing();
    }
    float point[2];
    bool notNode = false;
    const bool projected = interfacePoint(arguments[0], point, notNode);
    if (notNode) showError("::onClick - parameter 1 is NOT an Object3D");
    if (projected) clickAt(point[0], point[1]);
    return nothing();
}

ValueHandle ScriptListBox::isOverMember(ValueList& arguments)
{
    if (arguments.size() != 1) {
        showError("::isOver takes 1 parameters (object)");
        return qrn::Boolean::instance(false);
    }
    float point[2];
    bool notNode = false;
    const bool projected = interfacePoint(arguments[0], point, notNode);
    if (notNode) showError("::isOver - parameter 1 is NOT an Object3D");
    return qrn::Boolean::instance(projected && contains(point[0], point[1]));
}

ValueHandle ScriptListBox::unselectMember(ValueList& arguments)
{
    if (!arguments.empty()) {
        showError("::unselect takes 0 parameters");
        return nothing();
    }
    unselectAll();
    return nothing();
}

ValueHandle ScriptListBox::clearMember(ValueList& arguments)
{
    if (!arguments.empty()) {
        showError("::clear takes 0 parameters");
        return nothing();
    }
    clear();
    return nothing();
}

ValueHandle ScriptListBox::linesMember(ValueList& arguments)
{
    if (!arguments.empty()) {
        showError("::lines takes 0 parameters");
        return qrn::Integer::create(0);
    }
    return qrn::Integer::create(lineCount());
}

ValueHandle ScriptListBox::selectLineMember(ValueList& arguments)
{
    if (arguments.size() != 1) {
        showError("::selectLine takes 1 parameters");
        return nothing();
    }
    const qrn::NumberValue* line = qrn::number_argument(arguments, 0);
    if (line == nullptr) {
        showError("::selectLine, param 1 must be a number value");
        return nothing();
    }
    if (!multiselect_) unselectAll();
    setSelected(line->integer_value(), true);
    return nothing();
}

ValueHandle ScriptListBox::unselectLineMember(ValueList& arguments)
{
    if (arguments.size() != 1) {
        showError("::unselectLine takes 1 parameters");
        return nothing();
    }
    const qrn::NumberValue* line = qrn::number_argument(arguments, 0);
    if (line == nullptr) {
        showError("::unselectLine, param 1 must be a number value");
        return nothing();
    }
    setSelected(line->integer_value(), false);
    return nothing();
}

ValueHandle ScriptListBox::lineSelectedMember(ValueList& arguments)
{
    if (arguments.size() != 1) {
        showError("::lineSelected takes 1 parameters");
        return qrn::Boolean::instance(false);
    }
    const qrn::NumberValue* line = qrn::number_argument(arguments, 0);
    if (line == nullptr) {
        showError("::lineSelected, param 1 must be a number value");
        return qrn::Boolean::instance(false);
    }
    const std::int32_t index = line->integer_value();
    return qrn::Boolean::instance(validLine(index) && lines_[std::size_t(index)].selected);
}

ValueHandle ScriptListBox::multilineProperty(const ValueHandle& value, const ValueHandle&, bool set)
{
    if (!set) return qrn::Boolean::instance(multiline_);
    setMultiline(value->truth());
    return nothing();
}

ValueHandle ScriptListBox::multiselectProperty(const ValueHandle& value, const ValueHandle&, bool set)
{
    if (!set) return qrn::Boolean::instance(multiselect_);
    multiselect_ = value->truth();
    return nothing();
}
