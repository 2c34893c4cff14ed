#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "engine/script/scriptable.h"

// Small pieces the data checkers share.
namespace qrn::tools {

// The text with its ASCII letters in lower case: names compared as the game's
// path layer compares them.
inline std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// An importable name with no members, standing in for an object the game
// gives a script: parsing and binding the script need nothing more.
class NamedObject final : public Scriptable {
public:
    explicit NamedObject(std::string name) : name_(std::move(name)) {}
    std::string name() const override { return name_; }

private:
    std::string name_;
};

}  // namespace qrn::tools
