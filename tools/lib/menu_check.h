#pragma once

#include <string>
#include <vector>

namespace qrn::tools {

// The checks of one menu folder "data/menu/<menu>/" of a made data set: the
// scene loads and names none of the script objects the menu registers itself;
// the script parses and imports only what the menu loader registers (its own
// objects, the key actions' mouse controls, the connection manager with its
// list boxes, and the scene's nodes); every menu it changes to has its folder;
// every "Data\..." path in its strings and every font it names exists; its
// line ends are CR LF and its tagged text files LF, with sections that open
// and close. Answers one finding a line, empty when all is well. Needs the
// engine context's class registry.
std::vector<std::string> check_menu(const std::string& data_root, const std::string& menu);

// The tagged sections of a menu text file: every "<text:" section closed by
// "</text:" before the next opens, LF line ends, ASCII only, lines of at most
// 1023 bytes. Answers one finding a line.
std::vector<std::string> check_tagged_text(const std::string& file, const std::string& bytes);

}  // namespace qrn::tools
