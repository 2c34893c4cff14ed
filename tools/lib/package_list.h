#pragma once

#include <string>

namespace qrn::tools {

// Makes an update package from a package list, a Zml file:
//   <package>
//     <registry key="Software\Pelk\Corvane" path_value="ProgramPath"
//               name_value="ProgramName" level_value="PatchLevel" level="2"/>
//     <startup caption="Corvane" text="Install the update?"/>   (optional)
//     <folder name="data\notes"/>                                (any number)
//     <remove name="data\d3d\old.txt"/>                          (any number)
//     <file entry="cfg" source="config.xml" install="data\d3d\config.xml" packed="yes"/>
//   </package>
// Control entries come first, then the files in list order; a file installs under
// its entry name unless it names another, which goes into the name table. Sources
// are read relative to the list's folder. Refuses, naming the list's line, what the
// updater would refuse: entry names of 32 bytes or more or beginning with ':', the
// same entry twice, install, folder and removal names that leave the program folder.
// Writes the package to `output` and reads it back with the updater's reader,
// comparing every entry; on any failure no output is left. Throws std::runtime_error.
void make_package(const std::string& list_file, const std::string& output);

}  // namespace qrn::tools
