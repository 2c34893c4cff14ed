// qrn-pack: the enciphered forms of scripts and mark-up files, and update packages.
//   qrn-pack encipher <in> <out.enc>            whole-file XOR with the game's key table
//   qrn-pack encipher --profile <in> <out.enc>  a profile through the enciphered Zml writer
//   qrn-pack package <list> <out.pak>           an update package from a package list
// The output is read back (deciphered, or opened with the updater's package reader)
// and compared before the program succeeds.

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "engine/io/key_table.h"
#include "engine/io/zml_node.h"
#include "tools/lib/memory_store.h"
#include "tools/lib/output_file.h"
#include "tools/lib/package_list.h"
#include "tools/lib/text_files.h"

namespace {

using namespace qrn::tools;

void encipher_file(bool profile, const std::string& input, const std::string& output)
{
    const qrn::KeyTable& keys = qrn::game_key_table();
    const std::string plain = read_file(input);
    std::string enciphered;
    if (profile) {
        enciphered = encipher_profile(input, plain, keys);
        // The profile must decipher into the plain writer's bytes of the same
        // tree, and the engine's enciphered reader must take it.
        qrn::ZMLNode original, again;
        original.load_from_string(plain);
        std::string written;
        qrn::Archive plain_form = memory_archive(input, written);
        original.save(plain_form);
        if (encipher(enciphered, keys) != written)
            throw std::runtime_error(output + " does not decipher into the profile");
        qrn::Archive archive = reading_archive(output, enciphered);
        again.load_encrypted(archive, keys);
    } else {
        enciphered = encipher(plain, keys);
        if (encipher(enciphered, keys) != plain) throw std::runtime_error(output + " does not decipher into " + input);
    }
    write_file(output, enciphered);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc >= 2 ? argv[1] : "";
    const bool profile = argc == 5 && std::string(argv[2]) == "--profile";
    const bool package = command == "package" && argc == 4;
    if (!package && (command != "encipher" || (argc != 4 && !profile))) {
        std::fprintf(stderr, "usage: qrn-pack encipher [--profile] <input> <output>\n"
                             "       qrn-pack package <list> <output>\n");
        return 2;
    }
    try {
        if (package)
            make_package(argv[2], argv[3]);
        else
            encipher_file(profile, argv[argc - 2], argv[argc - 1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qrn-pack: %s\n", e.what());
        return 1;
    }
    return 0;
}
