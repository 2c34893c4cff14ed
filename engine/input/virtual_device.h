#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/force_effect.h"
#include "engine/input/input_hub.h"
#include "engine/script/scriptable.h"

namespace qrn {

// What the game reads of a named control; scripts read it through its members.
// Scriptable::name() is the control's script name: its name with every blank
// replaced by "_".
class I_VirtualDevice : public Scriptable {
public:
    enum Type : std::int32_t { kAxis = 0, kButton = 1, kPov = 2 };

    virtual const std::vector<InputHub::Binding*>& binding_list() const = 0;
    // The tuning setters ignore an invalid pair.
    virtual void set_range(float min, float max) = 0;
    virtual void set_output_range(float lo, float hi) = 0;
    virtual void set_dead_zone(float lo, float hi) = 0;
    virtual void set_rate_limits(float rate, float second_rate) = 0;
    virtual void set_thresholds(float press, float release) = 0;
    virtual void set_rate_limited(bool on) = 0;
    virtual void set_remapped(bool on) = 0;
    virtual void set_inverted(bool on) = 0;
    virtual bool pressed() const = 0;
    // True for the one pass in which the state changed.
    virtual bool was_pressed() const = 0;
    virtual bool was_released() const = 0;
    // The tuned value through the dead zone.
    virtual float axis_state() const = 0;
    virtual float rel_axis_state() const = 0;
    // The sum of the bound values clamped to -1..1, before tuning.
    virtual float raw_state() const = 0;
    virtual std::int32_t reserved_state() const = 0;
    virtual float reserved_value() const = 0;
    virtual const std::string& control_name() const = 0;
    virtual std::int32_t type() const = 0;
    virtual void set_not_saved(bool on) = 0;
    virtual bool not_saved() const = 0;
    // Binds the first object of that kind (and selector, unless -1) of the first device
    // of that kind that has one; false when there is none.
    virtual bool add_binding(std::int32_t device_kind, std::int32_t object_kind, std::int32_t selector,
                             bool invert) = 0;
    virtual void clear_bindings() = 0;
    virtual void remove_binding(std::int32_t index) = 0;
    virtual bool shares_object_with(I_VirtualDevice* other) const = 0;
    virtual bool has_bindings() const = 0;
    virtual std::int32_t tag() const = 0;
    virtual std::int32_t user_number() const = 0;
    virtual void set_user_number(std::int32_t number) = 0;
    virtual bool has_actuator() const = 0;
    virtual bool has_effect_trigger() const = 0;
    // A handle owned by the control; it does nothing when no effect could be made.
    virtual ForceEffect* create_effect(std::int32_t type_code) = 0;
    virtual ForceEffect* create_triggered_effect(std::int32_t type_code, I_VirtualDevice* other) = 0;
};

// A binding: one device object feeding one control. Registered with its control,
// object and device while it lives; owned by the hub.
class InputHub::Binding {
public:
    Binding(VirtualDevice* control, InputDevice::DeviceObject* object, InputDevice* device);
    ~Binding();
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

    // Adds the object's value (negated when inverted) to the control's sums; a muted
    // binding adds a released button or 0.
    void apply();

    void set_muted(bool muted) noexcept { muted_ = muted; }
    bool muted() const noexcept { return muted_; }
    void set_invert(bool invert) noexcept { invert_ = invert; }
    bool invert() const noexcept { return invert_; }
    VirtualDevice* control() const noexcept { return control_; }
    InputDevice::DeviceObject* object() const noexcept { return object_; }
    InputDevice* device() const noexcept { return device_; }

private:
    VirtualDevice* control_;
    InputDevice::DeviceObject* object_;
    InputDevice* device_;
    bool invert_ = false;
    bool muted_ = false;
};

// One named control of type axis, button or pov. Each pass its bindings add their
// values, and update turns the sums into a value, a relative value and a button
// state with edges, through the tuning the game sets.
class InputHub::VirtualDevice final : public I_VirtualDevice {
public:
    VirtualDevice(InputHub* hub, std::string name, std::int32_t type, std::int32_t tag);
    ~VirtualDevice() override;

    // The base members, then the nine control members.
    void bind(const ScopeHandle& scope, MemberList& members) override;
    std::string name() const override;

    const std::vector<InputHub::Binding*>& binding_list() const override { return binding_list_; }
    void set_range(float min, float max) override;
    void set_output_range(float lo, float hi) override;
    void set_dead_zone(float lo, float hi) override;
    void set_rate_limits(float rate, float second_rate) override;
    void set_thresholds(float press, float release) override;
    void set_rate_limited(bool on) override { rate_limited_ = on; }
    void set_remapped(bool on) override { remapped_ = on; }
    void set_inverted(bool on) override { inverted_ = on; }
    bool pressed() const override { return pressed_; }
    bool was_pressed() const override { return pressed_ && !previously_pressed_; }
    bool was_released() const override { return previously_pressed_ && !pressed_; }
    float axis_state() const override;
    float rel_axis_state() const override { return relative_; }
    float raw_state() const override { return raw_; }
    std::int32_t reserved_state() const override { return 0; }
    float reserved_value() const override { return 0.0f; }
    const std::string& control_name() const override { return name_; }
    std::int32_t type() const override { return type_; }
    void set_not_saved(bool on) override { not_saved_ = on; }
    bool not_saved() const override { return not_saved_; }
    bool add_binding(std::int32_t device_kind, std::int32_t object_kind, std::int32_t selector,
                     bool invert) override;
    void clear_bindings() override;
    void remove_binding(std::int32_t index) override;
    bool shares_object_with(I_VirtualDevice* other) const override;
    bool has_bindings() const override { return binding_count_ != 0; }
    std::int32_t tag() const override { return tag_; }
    std::int32_t user_number() const override { return user_number_; }
    void set_user_number(std::int32_t number) override { user_number_ = number; }
    bool has_actuator() const override;
    bool has_effect_trigger() const override;
    ForceEffect* create_effect(std::int32_t type_code) override;
    ForceEffect* create_triggered_effect(std::int32_t type_code, I_VirtualDevice* other) override;

    // The per-pass update with the hub's time in seconds.
    void update(float t);

    float value() const noexcept { return value_; }
    float position_offset() const noexcept { return position_offset_; }

private:
    friend class InputHub::Binding;

    ValueHandle member_button_pressed(ValueList& arguments);
    ValueHandle member_button_was_pressed(ValueList& arguments);
    ValueHandle member_button_was_released(ValueList& arguments);
    ValueHandle member_axis_state(ValueList& arguments);
    ValueHandle member_rel_axis_state(ValueList& arguments);
    ValueHandle member_object_name(ValueList& arguments);
    ValueHandle member_device_name(ValueList& arguments);
    ValueHandle member_bindings(ValueList& arguments);
    ValueHandle member_set_position(ValueList& arguments);
    [[noreturn]] void fail(const char* text) const;

    // Makes a handle, and the effect when a device of one of the bindings offers it.
    ForceEffect* make_handle();
    void keep_effect(ForceEffect* handle, std::unique_ptr<InputDevice::Effect> effect);

    float position_offset_ = 0.0f;
    std::int32_t type_;
    std::int32_t tag_;
    InputHub* hub_;
    std::string name_;
    std::int32_t binding_count_ = 0;
    bool not_saved_ = false;
    float range_min_ = -1.0f, range_max_ = 1.0f;
    float output_lo_ = 0.0f, output_hi_ = 1.0f;
    float dead_lo_ = 0.0f, dead_hi_ = 0.0f;
    float rate_ = 100.0f, second_rate_ = 100.0f;
    float press_threshold_ = 0.0f, release_threshold_ = 0.0f;
    bool rate_limited_ = false, remapped_ = false, inverted_ = false;
    // Filled by the bindings during a pass, emptied by update; their capacity stays.
    std::vector<float> absolute_inputs_;
    std::vector<float> relative_inputs_;
    float last_time_ = 0.0f;
    float delta_time_ = 0.0f;
    float previous_value_ = 0.0f;
    float value_ = 0.0f;
    float raw_ = 0.0f;
    float relative_ = 0.0f;
    bool pressed_ = false, previously_pressed_ = false;
    std::int32_t user_number_ = -1;
    std::vector<InputHub::Binding*> binding_list_;
    std::vector<std::unique_ptr<InputDevice::Effect>> effects_;
    std::vector<std::unique_ptr<ForceEffect>> effect_handles_;
};

}  // namespace qrn
