#pragma once

#include <string>
#include <string_view>
#include <vector>

// Names from a package are relative paths with backslashes (UTF-8 here, after
// conversion from the package's code page), installed under the program folder.
namespace updater {

// The components of a name separated by backslashes or slashes.
std::vector<std::string> name_components(std::string_view name);

// True when a name stays inside the folder it is appended to: not empty, no empty
// component (so no leading, trailing or doubled separator: no absolute path), no
// "." or ".." component and no colon (no drive letter or stream name).
bool is_safe_relative_name(std::string_view name);

}  // namespace updater
