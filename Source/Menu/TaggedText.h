#pragma once

#include <string>

class TextConsole;

// Menu text files: plain lines grouped into sections by tag lines.
//   <text:"id">        opens the section "id" (any other id closes the current one)
//   </text:            ends the section being printed ("</text" alone too)
//   <alignment:"left"> "center" or "right": the alignment of the lines after it
//   <size:0.05>        the character height of the lines after it
//   <color:R G B [A]>  0..255 each; also recolours the lines printed before it
// A tag line starts with '<' after any blanks; its name runs to the first ':'.
// Every other line of the section is printed literally (an empty one as a
// blank). The file is read as text: a CR LF pair ends a line once; a line
// holds at most 1023 characters, the rest of a longer one is skipped.

// Prints the lines of section `section` of the file `file_name` (a path relative
// to the working folder, as the game spells it) into `console`. Answers false,
// printing nothing, when the file cannot be read. Main thread only.
bool print_tagged_section(TextConsole& console, const std::string& file_name, const std::string& section);

// A menu text's character width per unit of its height, in tagged sections and
// text boxes alike.
inline constexpr float kCharAspect = 1.33f;
