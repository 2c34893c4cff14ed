#pragma once

#include <stdexcept>
#include <string>

namespace qrn {

// A parser's refusal of an image file. what() is "<file name>: <reason>".
class ImageParserException : public std::runtime_error {
public:
    ImageParserException(const std::string& file_name, const std::string& reason)
        : std::runtime_error(file_name + ": " + reason), file_name_(file_name), reason_(reason)
    {
    }

    const std::string& file_name() const noexcept { return file_name_; }
    const std::string& reason() const noexcept { return reason_; }

private:
    std::string file_name_;
    std::string reason_;
};

}  // namespace qrn
