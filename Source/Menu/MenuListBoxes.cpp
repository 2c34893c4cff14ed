#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "Source/Menu/MenuServices.h"
#include "Source/Menu/MenuWorld.h"
#include "Source/Shell/context.h"
#include "Source/Shell/data_file_index.h"
#include "engine/core/exceptions.h"
#include "engine/script/constant_values.h"
#include "engine/script/safe_value.h"
#include "engine/script/string_value.h"

// The list boxes a menu script makes, keeps by name and deletes, and the list of
// multiplayer maps. Every failure is a script error; nothing changes then.

namespace {

// Data folder 9: "Data\Maps\", one folder per map.
constexpr std::int32_t kMapsFolder = 9;
constexpr const char* kMultiplayerScript = "mp_script.qsf";

[[noreturn]] void fail(const std::string& text) { throw qrn::ScriptError(text); }

// The list box behind a table entry: every entry is the guard of a list box's value.
ScriptListBox& list_box_of(const qrn::ValueHandle& value)
{
    ScriptListBox* box = nullptr;
    if (value && value->is_a(qrn::SafeValue::type_id)) {
        const qrn::ValueHandle target = static_cast<const qrn::SafeValue&>(*value).handle_ref_copy();
        if (target && target->is_a(qrn::ScriptableValue::type_id))
            box = dynamic_cast<ScriptListBox*>(static_cast<const qrn::ScriptableValue&>(*target).object());
    }
    if (box == nullptr) throw std::runtime_error("shouldnt be something else, error in code");
    return *box;
}

// The name argument of "new_list_box" and "get_list_box".
const std::string& name_of(const qrn::ValueList& arguments, const char* missing)
{
    if (arguments.empty()) fail(missing);
    if (!arguments[0]->is_a(qrn::String::type_id)) fail("Listbox must be named as a string");
    return static_cast<const qrn::String&>(*arguments[0]).text();
}

// The entry the first argument names, by name or by the list box's own value; the
// table's end for a name it does not hold.
std::map<std::string, qrn::ValueHandle>::iterator
find_entry(std::map<std::string, qrn::ValueHandle>& table, const qrn::ValueList& arguments, const char* missing)
{
    if (arguments.empty()) fail(missing);
    const qrn::ValueHandle& argument = arguments[0];
    if (argument->is_a(qrn::String::type_id)) return table.find(static_cast<const qrn::String&>(*argument).text());
    if (!argument->is_a(qrn::SafeValue::type_id)) fail("Name must be a string or listbox object");
    for (auto entry = table.begin(); entry != table.end(); ++entry) {
        if (entry->second.get() == argument.get()) return entry;
    }
    fail("Listbox can not be found");
}

}  // namespace

qrn::ValueHandle MenuWorld::new_list_box(qrn::ValueList& arguments)
{
    const std::string& name = name_of(arguments, "You must name listbox to create");
    if (list_boxes_.count(name) != 0) fail("Listbox already created");
    auto box = std::make_unique<ScriptListBox>(name, 1, 1);
    const qrn::ScopeHandle members = qrn::make_handle<qrn::ScriptContext>(qrn::ScopeHandle());
    box->declare_members(*box, members);
    const qrn::ValueHandle value = box->create_value(members);
    list_boxes_.emplace(name, value);
    box.release();  // owned through the table from here on
    return value;
}

qrn::ValueHandle MenuWorld::get_list_box(qrn::ValueList& arguments)
{
    const std::string& name = name_of(arguments, "You must name listbox to fetch");
    const auto found = list_boxes_.find(name);
    if (found == list_boxes_.end()) fail("Listbox not found");
    return found->second;
}

qrn::ValueHandle MenuWorld::delete_list_box(qrn::ValueList& arguments)
{
    const auto entry = find_entry(list_boxes_, arguments, "You must name listbox to delete");
    if (entry == list_boxes_.end()) return qrn::Void::instance();
    // Destroying the box cuts off every value a script still holds for it.
    ScriptListBox* box = &list_box_of(entry->second);
    list_boxes_.erase(entry);
    delete box;
    return qrn::Void::instance();
}

qrn::ValueHandle MenuWorld::find_multiplayer_maps(qrn::ValueList& arguments)
{
    const auto entry = find_entry(list_boxes_, arguments, "You must name listbox to fill");
    if (entry == list_boxes_.end()) return qrn::Void::instance();
    ScriptListBox& box = list_box_of(entry->second);
    const Context& shell = context();
    std::string folder = shell.data_path(kMapsFolder, "");
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    for (const std::string& name : find_files(folder + "\\*.", true)) {
        if (name.empty() || name.front() == '.') continue;
        if (!find_files(shell.file_path(kMapsFolder, name, kMultiplayerScript), false).empty())
            box.addLine({name}, 0, 0);
    }
    return qrn::Void::instance();
}
