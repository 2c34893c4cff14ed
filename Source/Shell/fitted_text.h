#pragma once

#include <cstdint>
#include <string>

// What fitting one column text of a list box line into a width gave. The line
// keeps one per column, so that laying it out again at the same width with the
// same settings copies the text instead of measuring it character by character.
struct FittedText {
    // The text could be shown (whole, or wrapped into sub-rows), was cut and
    // ends with the ellipsis, or shows nothing (not even two characters fit).
    enum class Kind : std::uint8_t { Shown, Cut, Nothing };

    std::uint32_t settings = 0;  // the list box's fitting settings it was made with; 0 none
    float width = 0.0f;          // the width it was fitted into
    Kind kind = Kind::Nothing;
    std::string shown;           // before sub-rows are scrolled away or clipped
};
