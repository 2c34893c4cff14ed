#pragma once

#include <memory>
#include <string>

#include "engine/io/archive.h"
#include "engine/io/key_table.h"
#include "engine/io/zml_node.h"
#include "tests/support/memory_data_store.h"

namespace corvane_test {

// The game's enciphered form of a plain mark-up text (its root element onwards),
// as the engine's own writer makes it.
inline std::string encipher(const std::string& plain)
{
    qrn::ZMLNode root;
    root.load_from_string(plain);
    auto bytes = std::make_shared<std::string>();
    qrn::Archive out = growable_archive("enc", bytes);
    root.save_encrypted(out, qrn::game_key_table());
    return *bytes;
}

}  // namespace corvane_test
