#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qrn {

// Receives what a settings block reports: implemented by the settings user
// interface, which shows the lists and selections as it likes.
class ParameterChangeCallback {
public:
    virtual ~ParameterChangeCallback() = default;
    // The boolean property `id` now has `value`.
    virtual void boolean_changed(std::uint32_t id, bool value) = 0;
    // The choices of property `id` are now these texts, in this order.
    virtual void choices_changed(std::uint32_t id, const std::vector<std::string>& choices) = 0;
    // The selected choice of property `id` is now `index` (-1: the current value is none of the choices).
    virtual void selection_changed(std::uint32_t id, std::int32_t index) = 0;
};

// One property a settings block offers.
struct PropertyInfo {
    enum Kind : std::uint32_t { kBoolean = 0, kChoice = 1 };

    std::uint32_t kind = kBoolean;
    std::uint32_t id = 0;
    std::string name;

    friend bool operator==(const PropertyInfo&, const PropertyInfo&) = default;
};

// A render device's settings (adapter, display mode, quality options) as a list
// of named properties, kept consistent with what the hardware supports, and as
// a short text that can be stored between runs. Made by the device's
// create_parameter_block and applied with its apply_parameter_block.
class ParameterBlock {
public:
    virtual ~ParameterBlock() = default;

    // The current choice as text.
    virtual std::string to_text() = 0;
    // Adopts the choice stored in `text`; false (and the defaults) when the text
    // does not fit this machine or is not a settings text at all.
    virtual bool from_text(const std::string& text) = 0;
    // The callback for every later report; not owned; null for none.
    virtual void set_callback(ParameterChangeCallback* callback) = 0;
    // Appends one entry per offered property.
    virtual void properties(std::vector<PropertyInfo>& list) = 0;
    // Reports every list, selection and boolean to the callback.
    virtual void announce_all() = 0;
    // Changes a boolean property; returns false.
    virtual bool set_boolean(std::uint32_t id, bool value) = 0;
    virtual bool get_boolean(std::uint32_t id) = 0;
    // Selects choice `index` of property `id`; returns false. An index outside
    // the property's choices changes nothing.
    virtual bool select(std::uint32_t id, std::uint32_t index) = 0;
    virtual std::int32_t integer_value(std::uint32_t id) = 0;
};

}  // namespace qrn
