#pragma once

#include <cctype>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Text helpers of the car's profile and model node names.
namespace car_profile {

// Names read from profiles and models are at most this long.
inline constexpr std::size_t kMaxName = 255;

inline bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The white-space separated words of text, in order.
inline std::vector<std::string> words(std::string_view text)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && blank(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !blank(text[i])) ++i;
        if (i > start) out.emplace_back(text.substr(start, i - start));
    }
    return out;
}

// Throws when name is longer than kMaxName, naming the car and where the name came from.
inline const std::string& bounded(const std::string& name, const std::string& car_name, std::string_view source)
{
    if (name.size() > kMaxName)
        throw std::runtime_error("Car::Load - car " + car_name + ": name in \"" + std::string(source) +
                                 "\" is longer than 255 characters");
    return name;
}

// The first word of text (empty when there is none), bounded.
inline std::string first_word(std::string_view text, const std::string& car_name, std::string_view source)
{
    std::vector<std::string> all = words(text);
    return all.empty() ? std::string() : bounded(all.front(), car_name, source);
}

// A file name of a profile must stay under the data root: absolute paths,
// drive letters and ".." components are refused, as profiles may come from
// a server. Answers the name.
inline const std::string& checked_file_name(const std::string& name, const std::string& car_name,
                                            std::string_view key)
{
    bool unsafe = !name.empty() && (name.front() == '\\' || name.front() == '/');
    unsafe = unsafe || name.find(':') != std::string::npos;
    std::size_t start = 0;
    while (!unsafe && start <= name.size()) {
        std::size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos) end = name.size();
        std::string_view part(name.data() + start, end - start);
        while (!part.empty() && (part.back() == ' ' || part.back() == '.') && part != "..") part.remove_suffix(1);
        if (part == "..") unsafe = true;
        start = end + 1;
    }
    if (unsafe)
        throw std::runtime_error("Car::Load - car " + car_name + ": \"" + std::string(key) +
                                 "\" names a file outside the data folder: " + name);
    return name;
}

}  // namespace car_profile
