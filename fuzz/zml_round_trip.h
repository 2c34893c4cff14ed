#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/io/archive.h"
#include "engine/io/key_table.h"
#include "engine/io/zml_node.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/memory_data_store.h"

namespace corvane_fuzz {

// Names, attributes and children of two trees (text is not kept by a save and load).
inline bool same_structure(const qrn::ZMLNode& a, const qrn::ZMLNode& b)
{
    if (a.name() != b.name() || a.attributes() != b.attributes() || a.child_count() != b.child_count()) return false;
    for (auto x = a.children_begin(), y = b.children_begin(); x != a.children_end(); ++x, ++y)
        if (!same_structure(**x, **y)) return false;
    return true;
}

// What loads and saves loads again as the same tree, in the plain and the
// enciphered form; a tree the writer refuses leaves nothing written.
inline void check_zml_round_trip(const qrn::ZMLNode& loaded, const qrn::KeyTable& keys)
{
    for (const bool enciphered : {false, true}) {
        auto saved = std::make_shared<std::string>();
        qrn::Archive out = corvane_test::growable_archive("saved", saved);
        try {
            if (enciphered)
                loaded.save_encrypted(out, keys);
            else
                loaded.save(out);
        } catch (const std::runtime_error&) {
            fuzz_check(saved->empty(), "a refused tree was partly written");
            continue;
        }
        qrn::Archive in = corvane_test::fixed_archive("saved", saved);
        qrn::ZMLNode reread;
        if (enciphered)
            reread.load_encrypted(in, keys);
        else
            reread.load(in);
        fuzz_check(same_structure(loaded, reread), "a saved tree reads back differently");
    }
}

}  // namespace corvane_fuzz
