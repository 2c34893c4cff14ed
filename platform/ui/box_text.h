#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What a message box shows of a long text. A script failure deep in a recursion
// carries one "Error on line N: " prefix per level, tens of kilobytes of them;
// the box shows a readable digest while the text itself (the exception, what a
// script's catch sees, the log) stays whole.
namespace ui {

// The most bytes a box shows.
inline constexpr std::size_t kMaxBoxText = 4096;
// How many prefixes of a run of identical ones stay.
inline constexpr std::size_t kPrefixesKept = 10;

// `text` with every run of more than kPrefixesKept identical "Error on line N: "
// prefixes cut to its first kPrefixesKept, followed by "(... M more) " for the M
// left out, then the rest. A result still longer than kMaxBoxText keeps its
// beginning and its end (the actual failure) around " (...) ", cut between
// UTF-8 characters. Shorter texts come back unchanged.
std::string box_text(std::string_view text);

}  // namespace ui
