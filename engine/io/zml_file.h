#pragma once

#include "engine/io/archive.h"
#include "engine/io/key_table.h"
#include "engine/io/zml_node.h"

namespace qrn {

// The root element of a mark-up file read from the archive's position: plain,
// or enciphered with the game's key table. Parse faults throw as ZMLNode::load.
inline ZMLNode read_zml(Archive& archive, bool enciphered)
{
    ZMLNode root;
    if (enciphered)
        root.load_encrypted(archive, game_key_table());
    else
        root.load(archive);
    return root;
}

}  // namespace qrn
