#pragma once

#include <string>

#include "engine/script/value.h"

namespace qrn {

// Byte-wise case maps of the Windows Latin-1 code page as the game uses them:
// A-Z and a-z, plus the three letters Å, Ä and Ö (0xC5, 0xC4, 0xD6 and their
// small forms 0xE5, 0xE4, 0xF6). Every other byte stays.
std::string to_lower_case(std::string text);
std::string to_upper_case(std::string text);

// A string of bytes. "+" appends the text of a String, Integer, Float ("%f") or
// Boolean ("true"/"false"); ordering is byte-wise unsigned. Properties "size",
// "lower_case", "upper_case"; method "contains".
class String final : public Value {
public:
    static constexpr std::uint32_t type_id = 0x56a4657e;

    // The empty text answers the one shared empty String; any other text a new String.
    static ValueHandle create(std::string text);

    bool is_a(std::uint32_t id) const override { return id == type_id || Value::is_a(id); }

    ValueHandle plus(const ValueHandle& other) override;
    bool less(const ValueHandle& other) override;
    bool truth() override { return !text_.empty(); }
    ValueHandle member(const std::string& name, const ValueHandle& self) override;
    ValueHandle value(const ValueHandle& self) override { return self; }

    const std::string& text() const noexcept { return text_; }

    // The bound "contains" member: called with a String, answers whether that
    // text occurs in the held one.
    class StringContains final : public Value {
    public:
        static constexpr std::uint32_t type_id = 0x3095694d;

        explicit StringContains(std::string text) : text_(std::move(text)) {}

        bool is_a(std::uint32_t id) const override { return id == type_id || Value::is_a(id); }
        ValueHandle call(ValueList& arguments, const ValueHandle& self) override;
        ValueHandle value(const ValueHandle& self) override { return self; }

    private:
        std::string text_;
    };

private:
    explicit String(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

}  // namespace qrn
