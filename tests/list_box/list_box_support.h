#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "Source/Shell/list_box_row.h"
#include "Source/Shell/script_list_box.h"
#include "engine/scene/engine_context.h"
#include "engine/script/callback_values.h"
#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"
#include "engine/script/string_value.h"
#include "platform/ui/message_box.h"
#include "tests/support/recorded_boxes.h"
#include "tests/shell_text/text_support.h"

namespace list_box_test {

// Every glyph of the fixed font is one line unit wide, so at this text size a
// character is exactly this wide and high.
constexpr float kChar = 0.0625f;

// The ids of the lines the row slots show, top to bottom, after a layout.
inline std::vector<std::uint32_t> shownIds(ScriptListBox& box)
{
    box.updateLayout();
    std::vector<std::uint32_t> ids;
    for (std::int32_t i = 0; i < box.rowCount(); ++i) {
        const std::int32_t index = box.row(i).lineIndex();
        if (index >= 0) ids.push_back(box.line(index).id);
    }
    return ids;
}

using RecordedBoxes = test_support::RecordedBoxes;

// A box's script members by name, called as a script calls them.
class Members {
public:
    explicit Members(ScriptListBox& box) { box.bind(qrn::ScopeHandle(), members_); }

    qrn::ValueHandle call(const std::string& name, qrn::ValueList arguments = {})
    {
        qrn::ValueHandle member = find(name);
        return member->call(arguments, member);
    }
    qrn::ValueHandle read(const std::string& name)
    {
        qrn::ValueHandle member = find(name);
        return member->value(member);
    }
    void assign(const std::string& name, const qrn::ValueHandle& value)
    {
        qrn::ValueHandle member = find(name);
        member->assign(value, member);
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> all;
        for (auto& member : members_) all.push_back(member.first);
        return all;
    }

private:
    qrn::ValueHandle find(const std::string& name)
    {
        for (auto& member : members_) {
            if (member.first == name) return member.second;
        }
        throw std::logic_error("no member " + name);
    }
    qrn::MemberList members_;
};

// A script number's integer.
inline std::int32_t integer(const qrn::ValueHandle& value)
{
    return static_cast<const qrn::NumberValue&>(*value).integer_value();
}

inline qrn::ValueHandle num(int value) { return qrn::Integer::create(value); }
inline qrn::ValueHandle flt(float value) { return qrn::Float::create(value); }
inline qrn::ValueHandle str(const std::string& text) { return qrn::String::create(text); }

}  // namespace list_box_test
