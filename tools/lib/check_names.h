#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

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

// Adds a finding to `findings` when `bytes`, the text of `file`, is not plain
// ASCII or has a line that does not end in CR LF (the last line included); the
// first fault found is the only one reported.
inline void check_crlf(const std::string& file, const std::string& bytes, std::vector<std::string>& findings)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 128) return findings.push_back(file + ": a byte of 128 or above");
        if (c == '\n' && (i == 0 || bytes[i - 1] != '\r')) return findings.push_back(file + ": a line ends without CR LF");
    }
    if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0)
        findings.push_back(file + ": the last line has no line end");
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
