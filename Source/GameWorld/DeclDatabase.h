#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qrn {
class Archive;
}

// The contents of one declaration file: named integer, float and string values,
// record types, namespaces and expressions, answered by dotted name. The teams
// read their formations files through it. Single-threaded; queries do not
// modify the database.
class DeclDatabase {
public:
    // An empty database holding only the root namespace.
    DeclDatabase();
    ~DeclDatabase();
    DeclDatabase(const DeclDatabase&) = delete;
    DeclDatabase& operator=(const DeclDatabase&) = delete;

    // Resets the database, then reads, resolves and checks the declarations of
    // archive from its position. The archive is only borrowed during the call.
    // Throws std::runtime_error (syntax and semantic errors) or the archive's
    // std::range_error when the text ends without a final white-space character;
    // after a failed load the database is empty.
    void load(qrn::Archive& archive);

    // The value of the dotted name converted to the asked kind. Throw
    // std::runtime_error when the name does not denote a value or it cannot be
    // evaluated or converted; out is then left unchanged.
    void get_integer(const std::string& name, std::int32_t& out) const;
    void get_float(const std::string& name, float& out) const;
    void get_string(const std::string& name, std::string& out) const;

    // The tables and parser, known only to the implementation.
    struct Tables;

private:
    std::unique_ptr<Tables> tables_;
};
