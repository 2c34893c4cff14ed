#include "engine/input/virtual_device.h"

#include <algorithm>
#include <cmath>

#include "engine/core/exceptions.h"
#include "engine/script/constant_values.h"
#include "engine/script/script_arguments.h"

namespace qrn {

InputHub::Binding::Binding(VirtualDevice* control, InputDevice::DeviceObject* object, InputDevice* device)
    : control_(control), object_(object), device_(device)
{
    control_->binding_list_.push_back(this);
    ++control_->binding_count_;
    object_->add_binding_ref();
    device_->add_binding_ref();
}

InputHub::Binding::~Binding()
{
    auto& list = control_->binding_list_;
    const auto removed = std::erase(list, this);
    control_->binding_count_ -= static_cast<std::int32_t>(removed);
    object_->remove_binding_ref();
    device_->remove_binding_ref();
}

void InputHub::Binding::apply()
{
    if (muted_) {
        control_->absolute_inputs_.push_back(control_->type_ == I_VirtualDevice::kButton ? -1.0f : 0.0f);
        control_->relative_inputs_.push_back(0.0f);
        return;
    }
    const float sign = invert_ ? -1.0f : 1.0f;
    control_->absolute_inputs_.push_back(sign * object_->value());
    if (object_->has_relative()) control_->relative_inputs_.push_back(sign * object_->relative());
}

InputHub::VirtualDevice::VirtualDevice(InputHub* hub, std::string name, std::int32_t type, std::int32_t tag)
    : type_(type), tag_(tag), hub_(hub), name_(std::move(name))
{
}

InputHub::VirtualDevice::~VirtualDevice()
{
    for (const auto& handle : effect_handles_) handle->set_effect(nullptr);
    effects_.clear();
    effect_handles_.clear();
}

std::string InputHub::VirtualDevice::name() const
{
    std::string script_name = name_;
    std::replace(script_name.begin(), script_name.end(), ' ', '_');
    return script_name;
}

void InputHub::VirtualDevice::set_range(float min, float max)
{
    if (min > max) return;
    range_min_ = min;
    range_max_ = max;
}

void InputHub::VirtualDevice::set_output_range(float lo, float hi)
{
    if (lo > hi) return;
    output_lo_ = lo;
    output_hi_ = hi;
}

void InputHub::VirtualDevice::set_dead_zone(float lo, float hi)
{
    if (lo > hi) return;
    dead_lo_ = lo;
    dead_hi_ = hi;
}

void InputHub::VirtualDevice::set_rate_limits(float rate, float second_rate)
{
    if (!(rate > 0.0f && second_rate > 0.0f)) return;
    rate_ = rate;
    second_rate_ = second_rate;
}

void InputHub::VirtualDevice::set_thresholds(float press, float release)
{
    if (!(press >= release)) return;
    press_threshold_ = press;
    release_threshold_ = release;
}

float InputHub::VirtualDevice::axis_state() const
{
    if (dead_lo_ < value_ && value_ < dead_hi_) return 0.0f;
    if (value_ > 0.0f) return (value_ - dead_hi_) / (1.0f - dead_hi_);
    if (value_ < 0.0f) return (value_ - dead_lo_) / (1.0f + dead_lo_);
    return value_;
}

void InputHub::VirtualDevice::update(float t)
{
    float sum_abs = 0.0f;
    for (float input : absolute_inputs_) sum_abs += input;
    absolute_inputs_.clear();
    float sum_rel = 0.0f;
    for (float input : relative_inputs_) sum_rel += input;
    relative_inputs_.clear();
    relative_ = sum_rel;

    raw_ = std::clamp(sum_abs, -1.0f, 1.0f);
    float v = raw_;
    if (v < range_min_) v = range_min_;
    if (v > range_max_) v = range_max_;
    if (inverted_) v = -v;

    delta_time_ = t - last_time_;
    last_time_ = t;
    previous_value_ = value_;
    value_ = v;

    previously_pressed_ = pressed_;
    if (raw_ > press_threshold_) {
        pressed_ = true;
    } else if (raw_ < release_threshold_) {
        pressed_ = false;
    }

    if (remapped_) {
        const float lo = std::fabs(output_lo_);
        const float min = std::fabs(range_min_);
        value_ = (v + min) * (lo + output_hi_) / (min + range_max_) - lo;
    }
    if (rate_limited_) {
        const float limit = rate_ * delta_time_;
        const float d = value_ - previous_value_;
        if (d > 0.0f && d > limit) {
            value_ = previous_value_ + limit;
        } else if (d < 0.0f && -d > limit) {
            value_ = previous_value_ - limit;
        }
    }
    if (sum_rel == 0.0f && value_ != previous_value_) relative_ = value_ - previous_value_;
}

bool InputHub::VirtualDevice::add_binding(std::int32_t device_kind, std::int32_t object_kind, std::int32_t selector,
                                          bool invert)
{
    if (device_kind == 0 || object_kind == InputDevice::kOtherObject) return false;
    if (type_ == kPov && object_kind != InputDevice::kPov) return false;
    for (const auto& device : hub_->devices()) {
        if (device->device_kind() != device_kind) continue;
        for (std::uint32_t i = 0; i < device->object_count(); ++i) {
            InputDevice::DeviceObject* object = device->object(i);
            if (object->kind() != object_kind) continue;
            if (selector != -1 && !device->matches(*object, selector)) continue;
            hub_->add_binding(this, object, device.get(), invert);
            return true;
        }
    }
    return false;
}

void InputHub::VirtualDevice::clear_bindings()
{
    const std::vector<Binding*> bindings = binding_list_;
    for (const Binding* binding : bindings) hub_->remove_binding(this, binding->object(), binding->device());
}

void InputHub::VirtualDevice::remove_binding(std::int32_t index)
{
    if (index < 0 || index >= binding_count_) return;
    const Binding* binding = binding_list_[static_cast<std::size_t>(index)];
    hub_->remove_binding(this, binding->object(), binding->device());
}

bool InputHub::VirtualDevice::shares_object_with(I_VirtualDevice* other) const
{
    const auto* control = dynamic_cast<const VirtualDevice*>(other);
    if (!control || binding_count_ == 0 || control->binding_count_ == 0) return false;
    for (const Binding* mine : binding_list_) {
        for (const Binding* theirs : control->binding_list_) {
            if (mine->object() == theirs->object()) return true;
        }
    }
    return false;
}

bool InputHub::VirtualDevice::has_actuator() const
{
    return std::any_of(binding_list_.begin(), binding_list_.end(),
                       [](const Binding* binding) { return binding->object()->actuator(); });
}

bool InputHub::VirtualDevice::has_effect_trigger() const
{
    return std::any_of(binding_list_.begin(), binding_list_.end(),
                       [](const Binding* binding) { return binding->object()->effect_trigger(); });
}

ForceEffect* InputHub::VirtualDevice::make_handle()
{
    effect_handles_.push_back(std::make_unique<ForceEffect>(this, nullptr));
    return effect_handles_.back().get();
}

void InputHub::VirtualDevice::keep_effect(ForceEffect* handle, std::unique_ptr<InputDevice::Effect> effect)
{
    handle->set_effect(effect.get());
    effects_.push_back(std::move(effect));
}

namespace {

const InputDevice::EffectInfo* find_info(const InputDevice& device, std::int32_t type_code)
{
    for (const auto& info : device.effect_infos()) {
        if (info->type_code == type_code) return info.get();
    }
    return nullptr;
}

}  // namespace

ForceEffect* InputHub::VirtualDevice::create_effect(std::int32_t type_code)
{
    ForceEffect* handle = make_handle();
    if (type_code == 11 || type_code == 12) return handle;
    const auto bound = std::find_if(binding_list_.begin(), binding_list_.end(),
                                    [](const Binding* binding) { return binding->object()->actuator(); });
    if (bound == binding_list_.end()) return handle;
    const InputDevice::EffectInfo* info = find_info(*(*bound)->device(), type_code);
    if (!info) return handle;
    keep_effect(handle, std::make_unique<InputDevice::Effect>(*info, (*bound)->device(), (*bound)->object()));
    return handle;
}

ForceEffect* InputHub::VirtualDevice::create_triggered_effect(std::int32_t type_code, I_VirtualDevice* other)
{
    ForceEffect* handle = make_handle();
    if (type_code == 11 || type_code == 12) return handle;
    const auto* trigger_control = dynamic_cast<const VirtualDevice*>(other);
    if (!trigger_control) return handle;
    for (const Binding* actuator : binding_list_) {
        if (!actuator->object()->actuator()) continue;
        for (const Binding* trigger : trigger_control->binding_list_) {
            if (trigger->device() != actuator->device() || !trigger->object()->effect_trigger()) continue;
            const InputDevice::EffectInfo* info = find_info(*actuator->device(), type_code);
            if (!info) return handle;
            auto effect = std::make_unique<InputDevice::Effect>(*info, actuator->device(), actuator->object());
            effect->set_trigger(*trigger->object());
            keep_effect(handle, std::move(effect));
            return handle;
        }
    }
    return handle;
}

void InputHub::VirtualDevice::bind(const ScopeHandle& scope, MemberList& members)
{
    Scriptable::bind(scope, members);
    members.method("button_pressed", this, &VirtualDevice::member_button_pressed);
    members.method("button_was_pressed", this, &VirtualDevice::member_button_was_pressed);
    members.method("button_was_released", this, &VirtualDevice::member_button_was_released);
    members.method("axis_state", this, &VirtualDevice::member_axis_state);
    members.method("rel_axis_state", this, &VirtualDevice::member_rel_axis_state);
    members.method("object_name", this, &VirtualDevice::member_object_name);
    members.method("device_name", this, &VirtualDevice::member_device_name);
    members.method("bindings", this, &VirtualDevice::member_bindings);
    members.method("set_position", this, &VirtualDevice::member_set_position);
}

void InputHub::VirtualDevice::fail(const char* text) const { throw ScriptError(name() + text); }

ValueHandle InputHub::VirtualDevice::member_button_pressed(ValueList&) { return Boolean::instance(pressed()); }

ValueHandle InputHub::VirtualDevice::member_button_was_pressed(ValueList&)
{
    return Boolean::instance(was_pressed());
}

ValueHandle InputHub::VirtualDevice::member_button_was_released(ValueList&)
{
    return Boolean::instance(was_released());
}

ValueHandle InputHub::VirtualDevice::member_axis_state(ValueList&)
{
    return Float::create(axis_state() + position_offset_);
}

ValueHandle InputHub::VirtualDevice::member_rel_axis_state(ValueList&) { return Float::create(rel_axis_state()); }

ValueHandle InputHub::VirtualDevice::member_object_name(ValueList& arguments)
{
    if (arguments.size() != 1) fail("::object_name - Must pass binding index to this function!");
    const NumberValue* index = number_argument(arguments, 0);
    if (!index) fail("::object_name - Must pass a integer number to this function!");
    const std::int32_t i = index->integer_value();
    if (i < 0 || i >= binding_count_) return String::create("");
    return String::create(binding_list_[static_cast<std::size_t>(i)]->object()->name());
}

ValueHandle InputHub::VirtualDevice::member_device_name(ValueList& arguments)
{
    if (arguments.size() != 2) fail("::device_name - Must pass 2 arguments to this function!");
    const NumberValue* index = number_argument(arguments, 0);
    if (!index) fail("::device_name - Argument one must be a integer value!");
    const std::int32_t i = index->integer_value();
    if (i < 0 || i >= binding_count_) return String::create("");
    if (!arguments[1]->is_a(Boolean::type_id)) fail("::device_name - Argument two must be a boolean!");
    const InputDevice* device = binding_list_[static_cast<std::size_t>(i)]->device();
    return String::create(arguments[1]->truth() ? device->short_name() : device->product_name());
}

ValueHandle InputHub::VirtualDevice::member_bindings(ValueList& arguments)
{
    if (!arguments.empty()) fail("::bindings - This function take no arguments!");
    return Integer::create(binding_count_);
}

ValueHandle InputHub::VirtualDevice::member_set_position(ValueList& arguments)
{
    const NumberValue* position = number_argument(arguments, 0);
    if (!position) fail("::set_position - Must pass a number to this function!");
    position_offset_ = position->float_value();
    return Void::instance();
}

}  // namespace qrn
