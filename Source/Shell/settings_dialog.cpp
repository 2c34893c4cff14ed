#include "Source/Shell/settings_dialog.h"

#include "Source/Shell/settings_dialog_view.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "engine/io/archive.h"
#include "engine/io/file_data_store.h"
#include "engine/io/zml_node.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/win32/crt.h"
#include "platform/win32/file.h"

namespace {

// Sizes of the dialog in dialog units: 202 x 170, the advanced part below the
// separator line at 80.
constexpr int kDialogWidth = 202, kDialogHeight = 170, kSeparatorTop = 80;

SettingsDialog::Presenter& presenter()
{
    static SettingsDialog::Presenter installed;
    return installed;
}

// sscanf "%f": the ratio stays 1.0 when the text holds no number.
float read_ratio(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    const float value = std::strtof(begin, &end);
    return end == begin ? 1.0f : value;
}

}  // namespace


SettingsDialog::SettingsDialog(const std::string& d3d_folder)
    : collapsed_height_(static_cast<int>(kSeparatorTop * ui::kPixelsPerDialogUnitY)),
      full_height_(static_cast<int>(kDialogHeight * ui::kPixelsPerDialogUnitY)),
      width_(static_cast<int>(kDialogWidth * ui::kPixelsPerDialogUnitX))
{
    lists_[2].visible = false;  // the value list shares its place with "Enable"
    show_on_startup_box_.checked = true;

    // Read only: a read-only installation keeps its aspects.
    const std::string path = d3d_folder + "config.xml";
    auto store = std::make_unique<qrn::FileDataStore>(path, win32::OPEN_EXISTING, win32::GENERIC_READ,
                                                      win32::FILE_SHARE_READ);
    if (!store->is_open()) return;
    qrn::ZMLNode root;
    try {
        const std::uint64_t size = store->size();
        if (size > 0xFFFFFFFFu) throw std::runtime_error("file too large");
        qrn::Archive archive(path, std::move(store), 0, static_cast<std::uint32_t>(size), false);
        root.load(archive);
    } catch (const std::exception& error) {
        throw std::runtime_error("The screen aspects in " + path + " cannot be read: " + error.what());
    }
    for (auto group = root.children_begin(); group != root.children_end(); ++group) {
        if ((*group)->name() != "screen_aspects") continue;
        for (auto aspect = (*group)->children_begin(); aspect != (*group)->children_end(); ++aspect) {
            const qrn::ZMLNode& node = **aspect;
            if (node.name() != "aspect" || !node.has_attribute("id") || !node.has_attribute("ratio")) continue;
            aspects_.push_back({win32::atol(node.attribute("id")), read_ratio(node.attribute("ratio"))});
            aspect_labels_.push_back(node.text());
        }
    }
}

SettingsDialog::~SettingsDialog()
{
    // A block that outlives the dialog must not announce to it.
    if (block_.get() != nullptr) block_->set_callback(nullptr);
}

void SettingsDialog::select_aspect(std::int32_t id)
{
    selected_aspect_ = 0;
    for (std::size_t i = 0; i < aspects_.size(); ++i)
        if (aspects_[i].id == id) {
            selected_aspect_ = static_cast<std::int32_t>(i);
            return;
        }
}

std::int32_t SettingsDialog::aspect_id() const
{
    return aspects_.empty() ? 0 : aspects_[static_cast<std::size_t>(selected_aspect_)].id;
}

float SettingsDialog::aspect_ratio() const
{
    return aspects_.empty() ? 1.0f : aspects_[static_cast<std::size_t>(selected_aspect_)].ratio;
}

void SettingsDialog::set_presenter(Presenter presenter_function) { presenter() = std::move(presenter_function); }

bool SettingsDialog::run(const qrn::SmartHandle<qrn::ParameterBlock>& block)
{
    block_ = block;
    properties_.clear();
    std::vector<qrn::PropertyInfo> described;
    block_->properties(described);
    for (const qrn::PropertyInfo& info : described) properties_.push_back({info.kind, info.id, info.name});
    block_->set_callback(this);
    end_code_ = 0;
    open();

    int code;
    if (presenter())
        code = presenter()(*this);
    else if (!ui::display_available())
        code = answer_scripted();
    else
        code = run_settings_window(*this);
    end_code_ = code;
    return code == kRunGame;
}

void SettingsDialog::open()
{
    advanced_.checked = false;
    bool windowed_possible = false;
    for (const PropertyDescriptor& property : properties_)
        if (property.id == 1) windowed_possible = true;
    show_on_startup_box_.checked = show_on_startup;

    advanced_entries_.clear();
    for (std::size_t i = 0; i < properties_.size(); ++i)
        if (properties_[i].id > 4) advanced_entries_.push_back(static_cast<std::int32_t>(i));
    advanced_count_ = static_cast<std::int32_t>(advanced_entries_.size());
    if (!aspects_.empty()) advanced_entries_.push_back(0);

    List& property_list = list_of(kProperty);
    property_list.items.clear();
    if (!advanced_entries_.empty()) {
        for (std::int32_t n = 0; n < static_cast<std::int32_t>(advanced_entries_.size()); ++n)
            property_list.items.push_back(n < advanced_count_
                                              ? properties_[static_cast<std::size_t>(advanced_entries_[n])].name
                                              : std::string("Screen Aspect"));
        property_list.selection = 0;
        select_advanced(0);
    } else {
        property_list.enabled = false;
        enable_.visible = false;
        list_of(kValue).visible = false;
    }
    if (setup_only) {
        ok_text_ = "&Ok";
        cancel_text_ = "&Cancel";
    }
    windowed_.enabled = windowed_possible;
    block_->announce_all();
}

void SettingsDialog::select_advanced(std::int32_t entry)
{
    current_entry_ = entry;
    List& values = list_of(kValue);
    if (entry >= advanced_count_) {
        enable_.visible = false;
        values.visible = true;
        values.items = aspect_labels_;
        values.selection = selected_aspect_;
        return;
    }
    const bool flag = properties_[static_cast<std::size_t>(advanced_entries_[entry])].kind == 0;
    enable_.visible = flag;
    values.visible = !flag;
    block_->announce_all();
}

const SettingsDialog::PropertyDescriptor* SettingsDialog::shown_property() const
{
    if (current_entry_ < 0 || current_entry_ >= advanced_count_) return nullptr;
    return &properties_[static_cast<std::size_t>(advanced_entries_[static_cast<std::size_t>(current_entry_)])];
}

void SettingsDialog::boolean_changed(std::uint32_t id, bool value)
{
    const PropertyDescriptor* shown = shown_property();
    if (shown != nullptr && shown->id == id) enable_.checked = value;
    if (id == 1) {
        windowed_.checked = value;
        list_of(kColors).enabled = !value;
        list_of(kRefreshRate).enabled = !value;
    }
}

void SettingsDialog::choices_changed(std::uint32_t id, const std::vector<std::string>& choices)
{
    const PropertyDescriptor* shown = shown_property();
    if (shown != nullptr && shown->id == id) list_of(kValue).items = choices;
    switch (id) {
    case 0: list_of(kAdapter).items = choices; break;
    case 2:
        screen_area_names_ = choices;
        if (trackbar_position_ >= screen_area_count()) trackbar_position_ = std::max(0, screen_area_count() - 1);
        break;
    case 3: list_of(kRefreshRate).items = choices; break;
    case 4: list_of(kColors).items = choices; break;
    default: break;
    }
}

void SettingsDialog::selection_changed(std::uint32_t id, std::int32_t index)
{
    const PropertyDescriptor* shown = shown_property();
    if (shown != nullptr && shown->id == id) list_of(kValue).selection = index;
    switch (id) {
    case 0: list_of(kAdapter).selection = index; break;
    case 2: trackbar_position_ = index; break;
    case 3: list_of(kRefreshRate).selection = index; break;
    case 4: list_of(kColors).selection = index; break;
    default: break;
    }
}

void SettingsDialog::click(int id, bool checked)
{
    switch (id) {
    case kRunGame: end_code_ = kRunGame; break;
    case kQuit: end_code_ = kQuit; break;
    case kWindowed:
        windowed_.checked = checked;
        block_->set_boolean(1, checked);
        list_of(kColors).enabled = !checked;
        list_of(kRefreshRate).enabled = !checked;
        break;
    case kEnable:
        enable_.checked = checked;
        if (const PropertyDescriptor* shown = shown_property()) {
            block_->set_boolean(shown->id, checked);
            block_->announce_all();
        }
        break;
    case kAdvanced: advanced_.checked = checked; break;
    case kShowOnStartup:
        show_on_startup_box_.checked = checked;
        show_on_startup = checked;
        break;
    default: break;
    }
}

void SettingsDialog::select(int id, std::int32_t position)
{
    if (position < 0) return;
    List& list = list_of(id);
    if (static_cast<std::size_t>(position) >= list.items.size()) return;
    list.selection = position;
    switch (id) {
    case kAdapter: block_->select(0, static_cast<std::uint32_t>(position)); break;
    case kRefreshRate: block_->select(3, static_cast<std::uint32_t>(position)); break;
    case kColors: block_->select(4, static_cast<std::uint32_t>(position)); break;
    case kProperty: select_advanced(position); break;
    case kValue:
        if (const PropertyDescriptor* shown = shown_property()) {
            block_->select(shown->id, static_cast<std::uint32_t>(position));
            block_->announce_all();
        } else {
            selected_aspect_ = position;
        }
        break;
    default: break;
    }
}

void SettingsDialog::move_screen_area(std::int32_t position)
{
    if (position < 0 || position >= screen_area_count()) return;
    trackbar_position_ = position;
    block_->select(2, static_cast<std::uint32_t>(position));
    screen_area_text_ = screen_area_names_[static_cast<std::size_t>(position)];
}

bool SettingsDialog::answer(const std::string& entry)
{
    if (entry == "ok") {
        click(kRunGame);
        return true;
    }
    if (entry == "cancel") {
        click(kQuit);
        return true;
    }
    if (entry.rfind("aspect:", 0) == 0) {
        const std::string number = entry.substr(7);
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
        const long position = std::strtol(number.c_str(), nullptr, 10);
        if (position >= static_cast<long>(aspects_.size())) return false;
        selected_aspect_ = static_cast<std::int32_t>(position);
        return true;
    }
    return false;
}

void SettingsDialog::set_dialog_units(float x, float y)
{
    width_ = static_cast<int>(kDialogWidth * x + 0.5f);
    collapsed_height_ = static_cast<int>(kSeparatorTop * y + 0.5f);
    full_height_ = static_cast<int>(kDialogHeight * y + 0.5f);
}

int SettingsDialog::answer_scripted()
{
    while (end_code_ == 0) {
        const auto entry = ui::next_scripted_entry();
        if (!entry || !answer(*entry)) return kQuit;
    }
    return end_code_;
}

SettingsDialog::List& SettingsDialog::list_of(int id)
{
    switch (id) {
    case kColors: return lists_[0];
    case kProperty: return lists_[1];
    case kValue: return lists_[2];
    case kAdapter: return lists_[3];
    case kRefreshRate: return lists_[4];
    default: throw std::out_of_range("SettingsDialog: no list " + std::to_string(id));
    }
}

SettingsDialog::CheckBox& SettingsDialog::check_of(int id)
{
    switch (id) {
    case kWindowed: return windowed_;
    case kShowOnStartup: return show_on_startup_box_;
    case kEnable: return enable_;
    case kAdvanced: return advanced_;
    default: throw std::out_of_range("SettingsDialog: no check box " + std::to_string(id));
    }
}

const SettingsDialog::List& SettingsDialog::list(int id) const { return const_cast<SettingsDialog*>(this)->list_of(id); }

const SettingsDialog::CheckBox& SettingsDialog::check_box(int id) const
{
    return const_cast<SettingsDialog*>(this)->check_of(id);
}

const std::string& SettingsDialog::button_text(int id) const { return id == kRunGame ? ok_text_ : cancel_text_; }
