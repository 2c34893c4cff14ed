#pragma once

#include <cstddef>
#include <string>

// The settings a fort file's objects carry in their node texts.

// The longest word a fort node text may hold; a node with a longer word is skipped.
inline constexpr std::size_t kMaxFortWord = 255;

// A turret: "<weapon> <life> <range> <aim height> <death projectile> <unused>".
// Values missing from the end of the text keep these defaults.
struct CannonSettings {
    std::string weapon;
    float life = 0.0f;
    float range = 20000.0f;
    float aim_height = 0.0f;
    std::string death_projectile;
};

// A destructible part: its intact and wrecked models, life, name and death projectile.
struct HitBoxSettings {
    std::string file;
    std::string projectile;
    float life = 0.0f;
    std::string name;
    std::string dead_file;
};

// Reads a turret's text in the order of its words, stopping at the first
// value that is not a number. False (settings undefined) when a word is
// longer than kMaxFortWord.
bool read_cannon_settings(const std::string& text, CannonSettings& out);

// Reads a part's text: a Zml element whose children "file", "projectile",
// "life", "name" and "dead_file" set the values (a later child of one name
// wins, unknown ones are ignored), or, when the first non-blank character is
// no '<', the words "<file> <life> <name> <projectile>". False when a word
// of the word form is longer than kMaxFortWord. Throws std::runtime_error for
// a broken element.
bool read_hitbox_settings(const std::string& text, HitBoxSettings& out);

// The first word of a scenery object's text; false when the text has none or
// the word is longer than kMaxFortWord.
bool read_scenery_name(const std::string& text, std::string& out);

// True when text holds nothing but blanks, tabs, line feeds and carriage returns.
bool is_blank_text(const std::string& text);

// text without leading and trailing blanks, tabs, line feeds and carriage returns.
std::string trim_blanks(const std::string& text);
