#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Source/Shell/script_database.h"
#include "engine/io/archive.h"
#include "engine/io/key_table.h"
#include "engine/io/zml_node.h"
#include "engine/script/value.h"
#include "tests/support/enciphered_text.h"
#include "tests/support/memory_data_store.h"
#include "tests/support/temp_folder.h"

namespace shell_test {

// A profiles folder of its own per test, and the store's process-wide hooks reset
// around each test.
class ProfileTest : public ::testing::Test {
protected:
    ProfileTest()
    {
        std::filesystem::create_directories(folder.path() / "Profiles");
        ScriptDatabase::set_remote_loader(nullptr);
        ScriptDatabase::set_save_listener(nullptr);
    }
    ~ProfileTest() override
    {
        ScriptDatabase::set_remote_loader(nullptr);
        ScriptDatabase::set_save_listener(nullptr);
    }

    std::string profiles() const { return folder / "Profiles/"; }
    std::string file(const std::string& name) const { return folder.read("Profiles/" + name); }
    void write(const std::string& name, const std::string& bytes) const { folder.write("Profiles/" + name, bytes); }
    bool exists(const std::string& name) const { return std::filesystem::exists(folder.path() / "Profiles" / name); }

    // The enciphered form of a plain settings text (its root element onwards).
    static std::string encipher(const std::string& plain) { return corvane_test::encipher(plain); }

    corvane_test::TempFolder folder;
};

// Calls one of the store's script methods as a script would.
inline qrn::ValueHandle call(ScriptDatabase& store, const std::string& method, qrn::ValueList arguments)
{
    qrn::MemberList members;
    store.bind(qrn::ScopeHandle(), members);
    for (auto& [name, value] : members)
        if (name == method) return value->call(arguments, value);
    throw std::runtime_error("no script method " + method);
}

}  // namespace shell_test
