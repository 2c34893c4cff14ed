#pragma once

#include <string>
#include <string_view>

namespace win32 {

// Maps a file name as the game spells it ("Data\Maps\desert.TXT") to a path for the
// POSIX calls. Every '\' becomes '/'. When the name does not exist as written, each
// component is matched against the entries of its folder without regard to ASCII
// letter case (an exact spelling wins over other matches). A component that matches
// nothing keeps its spelling, and so do the components after it, so the result also
// names a file about to be created in an existing folder. ".", ".." and empty
// components are kept as written.
//
// Folder listings are cached. A name missing from a cached listing makes the folder
// be read again before it counts as missing, and a cached match whose path has gone
// is looked up afresh, so entries made or renamed by other programs are found too.
// Safe to call from any thread.
std::string resolve_path(std::string_view name);

// Drops the cached listing of the folder that holds `path` (a resolved path). The
// file functions of this layer call it after they create, remove or rename an entry.
void forget_listing_of_parent(std::string_view path);

}  // namespace win32
