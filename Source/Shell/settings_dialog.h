#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/smart_handle.h"
#include "engine/render/parameter_block.h"

// The settings dialog shown before the game starts: the player picks the
// adaptor, screen area, colour depth, refresh rate, windowed mode, the device's
// advanced properties and a screen aspect. Every change goes straight into the
// render device's parameter block, which answers through the callback
// operations; the dialog keeps the state of its controls, which a view draws.
// The screen aspects come from "config.xml" of the device's data folder, read
// only. The dialog never touches the registry. Main thread only.
class SettingsDialog final : public qrn::ParameterChangeCallback {
public:
    // Control ids.
    static constexpr int kRunGame = 1, kQuit = 2, kWindowed = 1000, kShowOnStartup = 1001, kColors = 1002,
                         kEnable = 1005, kScreenArea = 1006, kScreenAreaText = 1009, kAdvanced = 1010,
                         kProperty = 1011, kValue = 1013, kAdapter = 1016, kRefreshRate = 1017;

    struct ScreenAspect {
        std::int32_t id = 0;
        float ratio = 1.0f;
    };
    struct PropertyDescriptor {
        std::uint32_t kind = 0;  // 0: on/off flag, 1: list of choices
        std::uint32_t id = 0;
        std::string name;
    };
    // A drop-down list or a check box as the view shows it.
    struct List {
        std::vector<std::string> items;
        std::int32_t selection = -1;
        bool enabled = true;
        bool visible = true;
    };
    struct CheckBox {
        bool checked = false;
        bool enabled = true;
        bool visible = true;
    };
    // Shows the opened dialog until it ends; answers its end code (1 or 2).
    using Presenter = std::function<int(SettingsDialog&)>;

    // Reads the aspects of `d3d_folder` + "config.xml" (a missing file leaves
    // none). Throws std::runtime_error naming the file when it is not readable
    // mark-up or an aspect's id or ratio is out of range.
    explicit SettingsDialog(const std::string& d3d_folder);
    // Unregisters from the block and releases the dialog's reference to it.
    ~SettingsDialog() override;
    SettingsDialog(const SettingsDialog&) = delete;
    SettingsDialog& operator=(const SettingsDialog&) = delete;

    // Selects the first aspect with that id, or the first aspect when none has it.
    void select_aspect(std::int32_t id);
    // The selected aspect's id and ratio; 0 and 1.0 without aspects.
    std::int32_t aspect_id() const;
    float aspect_ratio() const;

    bool show_on_startup = true;
    bool setup_only = false;

    // Describes the block, registers as its callback, opens the dialog and
    // shows it through the presenter (by default: the dialog window when there
    // is a display, answered by CORVANE_UI_ANSWERS once it is on screen when
    // that is set; without a display those answers, else Cancel). True when it
    // ended with code 1.
    bool run(const qrn::SmartHandle<qrn::ParameterBlock>& block);
    // Where run shows the dialog; an empty function restores the default.
    static void set_presenter(Presenter presenter);

    // Player actions, by control id. click ends the dialog on 1 and 2; select
    // takes a new position of a drop-down list; move_screen_area stands for the
    // trackbar's notification.
    void click(int id, bool checked = false);
    void select(int id, std::int32_t position);
    void move_screen_area(std::int32_t position);
    // Answers one entry of CORVANE_UI_ANSWERS: "ok", "cancel" or "aspect:N";
    // false for an entry it does not know.
    bool answer(const std::string& entry);
    // Takes the entries of CORVANE_UI_ANSWERS until the dialog ends; an unknown
    // entry or the end of the list answers Quit. The end code.
    int answer_scripted();

    // The control state the view draws.
    std::int32_t end_code() const noexcept { return end_code_; }
    const List& list(int id) const;
    const CheckBox& check_box(int id) const;
    std::int32_t screen_area_position() const noexcept { return trackbar_position_; }
    std::int32_t screen_area_count() const noexcept { return static_cast<std::int32_t>(screen_area_names_.size()); }
    const std::string& screen_area_text() const noexcept { return screen_area_text_; }
    const std::string& button_text(int id) const;
    bool advanced_shown() const noexcept { return advanced_.checked; }
    std::int32_t selected_aspect() const noexcept { return selected_aspect_; }
    const std::vector<ScreenAspect>& aspects() const noexcept { return aspects_; }
    const std::vector<std::string>& aspect_labels() const noexcept { return aspect_labels_; }
    // Takes the pixels per dialog unit of the font the dialog is drawn with; the
    // window sizes follow (the layout stays in dialog units).
    void set_dialog_units(float x, float y);
    // Window sizes in pixels: width, and the height without and with the advanced part.
    int width() const noexcept { return width_; }
    int height() const noexcept { return advanced_.checked ? full_height_ : collapsed_height_; }

    // Callback operations of the block.
    void boolean_changed(std::uint32_t id, bool value) override;
    void choices_changed(std::uint32_t id, const std::vector<std::string>& choices) override;
    void selection_changed(std::uint32_t id, std::int32_t index) override;

private:
    void open();
    void select_advanced(std::int32_t entry);
    // The shown advanced entry's property, or null for the aspect entry or none.
    const PropertyDescriptor* shown_property() const;
    List& list_of(int id);
    CheckBox& check_of(int id);

    qrn::SmartHandle<qrn::ParameterBlock> block_;
    std::vector<std::string> screen_area_names_;
    std::int32_t current_entry_ = 0;
    std::vector<std::int32_t> advanced_entries_;
    std::vector<PropertyDescriptor> properties_;
    int collapsed_height_ = 0, full_height_ = 0, width_ = 0;
    std::int32_t advanced_count_ = 0;
    std::int32_t selected_aspect_ = 0;
    std::vector<ScreenAspect> aspects_;
    std::vector<std::string> aspect_labels_;

    std::int32_t end_code_ = 0;
    std::array<List, 5> lists_;  // 1002, 1011, 1013, 1016, 1017
    CheckBox windowed_, show_on_startup_box_, enable_, advanced_;
    std::int32_t trackbar_position_ = 0;
    std::string screen_area_text_ = "not set yet";
    std::string ok_text_ = "&Run game", cancel_text_ = "&Quit";
};
