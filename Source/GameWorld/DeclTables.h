#pragma once

// Private to the declaration database: its tables, value trees and parser.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Source/GameWorld/DeclDatabase.h"

namespace qrn {
class Archive;
}

namespace decl {

// Token kinds; the value trees use the same numbers as node kinds.
enum Kind : int {
    kUnfilled = -1,
    kTypedef = 0,
    kNamespace = 1,
    kLink = 2,
    kDynamic = 3,
    kEnd = 4,
    kName = 5,
    kInteger = 6,
    kFloat = 7,
    kString = 8,
    kAssign = 9,
    kConcat = 10,
    kMinus = 11,
    kPlus = 12,
    kTimes = 13,
    kDivide = 14,
    kOpen = 15,
    kClose = 16,
    kBegin = 17,
    kFinish = 18,
    kSemicolon = 19,
    kIntLiteral = 20,
    kFloatLiteral = 21,
    kStringLiteral = 22,
    kRecord = 23,
};

// Base type codes; 0 and above name a record type.
constexpr std::int32_t kIntegerType = -1;
constexpr std::int32_t kFloatType = -2;
constexpr std::int32_t kStringType = -3;

// Entry kinds of a namespace's name table.
constexpr int kEntryNamespace = 0;
constexpr int kEntryType = 1;
constexpr int kEntryValue = 2;

// Trees, parentheses and nested statements deeper than this are refused, so a
// hostile file cannot exhaust the stack.
constexpr int kMaxDepth = 256;

struct Node {
    int kind = kUnfilled;
    int height = 1;  // levels of the tree below and including this node
    std::unique_ptr<Node> left;
    std::unique_ptr<Node> right;
    std::int32_t int_value = 0;
    float float_value = 0.0f;
    std::string text;        // string literal
    std::int32_t ref = -1;   // reference number while parsing, then the value index
    std::string path;        // member path of a reference
    std::map<std::string, std::unique_ptr<Node>> assigned;  // record literal before the check
    std::vector<std::unique_ptr<Node>> members;              // record literal after the check
    bool checked = false;                                    // members holds the type's order
};

struct Entry {
    int kind;
    std::int32_t index;
};

struct Namespace {
    std::int32_t parent = -1;
    std::string name;
    std::vector<Entry> entries;
    std::map<std::string, std::size_t> declared;      // name -> entry position
    std::map<std::string, std::int32_t> referenced;   // name -> reference number
};

struct Member {
    std::int32_t type;
    std::string name;
};

struct Type {
    std::string name;
    std::vector<Member> members;
    std::map<std::string, std::size_t> by_name;
};

struct Value {
    std::string name;
    std::int32_t type;
    std::unique_ptr<Node> tree;
};

struct Reference {
    int kind = -1;  // kEntryType or kEntryValue after resolution
    std::int32_t index = -1;
    std::string path;
};

}  // namespace decl

struct DeclDatabase::Tables {
    std::vector<decl::Namespace> namespaces;
    std::vector<decl::Type> types;
    std::vector<decl::Value> values;
    std::vector<decl::Reference> references;

    Tables() { namespaces.emplace_back(); }

    // Declares name in namespace ns; answers the index in that kind's table.
    std::int32_t declare(std::int32_t ns, const std::string& name, int kind);
    // The reference number of name as written in namespace ns.
    std::int32_t reference(std::int32_t ns, const std::string& name);
    void resolve_references();
    void check_records();
};

namespace decl {

// Reads the statements of archive into tables (tokenizer and parser).
void parse(qrn::Archive& archive, DeclDatabase::Tables& tables);

}  // namespace decl
