#pragma once

#include <string>

#include "Source/GameWorld/DeclDatabase.h"
#include "tests/support/memory_data_store.h"

// Loads text into database through a fixed archive named "test.txt".
inline void load_text(DeclDatabase& database, const std::string& text)
{
    qrn::Archive archive = corvane_test::fixed_archive("test.txt", text);
    database.load(archive);
}

// The text of the exception that loading text throws, or "" when it loads.
inline std::string load_error(const std::string& text)
{
    DeclDatabase database;
    try {
        load_text(database, text);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}
