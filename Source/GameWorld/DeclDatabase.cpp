#include "Source/GameWorld/DeclDatabase.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "Source/GameWorld/DeclTables.h"

using namespace decl;

namespace {

[[noreturn]] void fail(const char* text) { throw std::runtime_error(text); }

std::vector<std::string> split(const std::string& dotted)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = dotted.find('.', start);
        parts.push_back(dotted.substr(start, dot - start));
        if (dot == std::string::npos) return parts;
        start = dot + 1;
    }
}

std::string join_from(const std::vector<std::string>& parts, std::size_t first)
{
    std::string joined;
    for (std::size_t i = first; i < parts.size(); ++i) {
        if (i > first) joined += '.';
        joined += parts[i];
    }
    return joined;
}

// An evaluated value: kind kIntLiteral, kFloatLiteral or kStringLiteral.
struct Result {
    int kind = kIntLiteral;
    std::int32_t int_value = 0;
    float float_value = 0.0f;
    std::string text;
};

// Text as a decimal floating-point number in the C locale: leading blanks are
// skipped, the longest number prefix counts, and text without one is 0.
double text_number(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= 9 && text[i] <= 13))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) value = std::numeric_limits<double>::infinity();
    else if (error != std::errc()) value = 0.0;
    return negative ? -value : value;
}

float narrow(double value)
{
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// Nearest whole number, halves away from zero; a value that is not finite or
// beyond 32 bits (a division by zero, for one) has no integer answer.
std::int32_t whole(double value)
{
    const double rounded = std::round(value);
    if (!(rounded >= -2147483648.0 && rounded < 2147483648.0)) fail("Value out of integer range");
    return static_cast<std::int32_t>(rounded);
}

std::int32_t to_integer(const Result& r)
{
    switch (r.kind) {
    case kIntLiteral: return r.int_value;
    case kFloatLiteral: return whole(r.float_value);
    default: return whole(text_number(r.text));
    }
}

float to_float(const Result& r)
{
    switch (r.kind) {
    case kIntLiteral: return static_cast<float>(r.int_value);
    case kFloatLiteral: return r.float_value;
    default: return narrow(text_number(r.text));
    }
}

std::string to_text(const Result& r)
{
    switch (r.kind) {
    case kIntLiteral: return std::to_string(r.int_value);
    case kFloatLiteral: {
        // General format with 6 significant digits, as %g in the C locale.
        char buffer[64];
        const auto [end, error] =
            std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(r.float_value), std::chars_format::general, 6);
        (void)error;
        return std::string(buffer, end);
    }
    default: return r.text;
    }
}

// Evaluation of one query: guards against reference cycles and runaway depth.
class Evaluator {
public:
    explicit Evaluator(const DeclDatabase::Tables& tables) : tables_(tables), active_(tables.values.size(), 0) {}

    Result evaluate(const Node* node)
    {
        if (node == nullptr) fail("Unexpected node type");
        if (++depth_ > 4 * kMaxDepth) fail("Expression too deep");
        Result result;
        switch (node->kind) {
        case kIntLiteral:
            result.kind = kIntLiteral;
            result.int_value = node->int_value;
            break;
        case kFloatLiteral:
            result.kind = kFloatLiteral;
            result.float_value = node->float_value;
            break;
        case kStringLiteral:
            result.kind = kStringLiteral;
            result.text = node->text;
            break;
        case kName: {
            const auto index = static_cast<std::size_t>(node->ref);
            if (active_[index] != 0) fail("Reference cycle");
            active_[index] = 1;
            result = node->path.empty() ? evaluate(tables_.values[index].tree.get())
                                        : evaluate(member_node(node->ref, split(node->path)));
            active_[index] = 0;
            break;
        }
        case kConcat: {
            const Result left = evaluate(node->left.get());
            const Result right = evaluate(node->right.get());
            result.kind = kStringLiteral;
            result.text = to_text(left) + to_text(right);
            break;
        }
        case kPlus:
        case kMinus:
        case kTimes:
        case kDivide: {
            if (node->kind == kMinus && !node->left) {
                result.float_value = -to_float(evaluate(node->right.get()));
            } else {
                const float left = to_float(evaluate(node->left.get()));
                const float right = to_float(evaluate(node->right.get()));
                result.float_value = node->kind == kPlus    ? left + right
                                     : node->kind == kMinus ? left - right
                                     : node->kind == kTimes ? left * right
                                                            : left / right;
            }
            result.kind = kFloatLiteral;
            break;
        }
        default: fail("Unexpected node type");
        }
        --depth_;
        return result;
    }

    // The tree of member path[0] of value index, looked up in the record that
    // the value's tree leads to through references.
    const Node* member_node(std::int32_t index, const std::vector<std::string>& path)
    {
        std::size_t steps = 0;
        const Value* value = &tables_.values[static_cast<std::size_t>(index)];
        while (value->tree && value->tree->kind == kName) {
            if (!value->tree->path.empty()) fail("Member access through a reference with a member path is not supported");
            if (++steps > tables_.values.size()) fail("Reference cycle");
            value = &tables_.values[static_cast<std::size_t>(value->tree->ref)];
        }
        if (value->type < 0) fail("does not have members");
        const Type& type = tables_.types[static_cast<std::size_t>(value->type)];
        const auto found = type.by_name.find(path.front());
        if (found == type.by_name.end()) fail("no such member");
        const Member& member = type.members[found->second];
        if (member.type < 0 && path.size() > 1) fail("lhs not a compound object");
        if (member.type >= 0) fail("Members of record type are not supported");
        if (!value->tree || value->tree->kind != kRecord || !value->tree->checked) fail("Unexpected node type");
        return value->tree->members[found->second].get();
    }

private:
    const DeclDatabase::Tables& tables_;
    std::vector<char> active_;
    int depth_ = 0;
};

// Finds the dotted name from the root without climbing; answers the value's
// index and the components after it.
std::int32_t find_value(const DeclDatabase::Tables& tables, const std::string& name, std::vector<std::string>& path)
{
    const std::vector<std::string> parts = split(name);
    std::size_t ns = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Namespace& space = tables.namespaces[ns];
        const auto found = space.declared.find(parts[i]);
        if (found == space.declared.end()) fail("Object not defined");
        const Entry entry = space.entries[found->second];
        if (entry.kind == kEntryNamespace) {
            if (i + 1 == parts.size()) fail("is a namespace");
            ns = static_cast<std::size_t>(entry.index);
            continue;
        }
        if (entry.kind == kEntryType) fail("variable does not exist");
        if (tables.values[static_cast<std::size_t>(entry.index)].type < 0 && i + 1 < parts.size())
            fail("does not have members");
        path.assign(parts.begin() + static_cast<std::ptrdiff_t>(i + 1), parts.end());
        return entry.index;
    }
    fail("Object not defined");
}

Result query(const DeclDatabase::Tables& tables, const std::string& name)
{
    std::vector<std::string> path;
    const std::int32_t index = find_value(tables, name, path);
    Evaluator evaluator(tables);
    const Node* node = path.empty() ? tables.values[static_cast<std::size_t>(index)].tree.get()
                                    : evaluator.member_node(index, path);
    return evaluator.evaluate(node);
}

}  // namespace

std::int32_t DeclDatabase::Tables::declare(std::int32_t ns, const std::string& name, int kind)
{
    if (name.find('.') != std::string::npos) fail("Illegal object name (may not contain a '.')");
    Namespace& space = namespaces[static_cast<std::size_t>(ns)];
    if (space.declared.count(name) != 0) fail("Redefinition of object");
    std::int32_t index = 0;
    if (kind == kEntryNamespace) {
        index = static_cast<std::int32_t>(namespaces.size());
        Namespace created;
        created.name = name;
        namespaces.push_back(std::move(created));
    } else if (kind == kEntryType) {
        index = static_cast<std::int32_t>(types.size());
        types.push_back(Type{name, {}, {}});
    } else {
        index = static_cast<std::int32_t>(values.size());
        values.push_back(Value{name, kIntegerType, nullptr});
    }
    // namespaces may have moved; look the declaring one up again.
    Namespace& declaring = namespaces[static_cast<std::size_t>(ns)];
    declaring.declared.emplace(name, declaring.entries.size());
    declaring.entries.push_back({kind, index});
    return index;
}

std::int32_t DeclDatabase::Tables::reference(std::int32_t ns, const std::string& name)
{
    auto& referenced = namespaces[static_cast<std::size_t>(ns)].referenced;
    const auto found = referenced.find(name);
    if (found != referenced.end()) return found->second;
    const auto number = static_cast<std::int32_t>(references.size());
    references.emplace_back();
    referenced.emplace(name, number);
    return number;
}

void DeclDatabase::Tables::resolve_references()
{
    for (std::size_t n = 0; n < namespaces.size(); ++n) {
        for (const auto& [name, number] : namespaces[n].referenced) {
            const std::vector<std::string> parts = split(name);
            Reference& ref = references[static_cast<std::size_t>(number)];
            std::int32_t ns = static_cast<std::int32_t>(n);
            for (std::size_t i = 0; i < parts.size(); ++i) {
                // A miss climbs to the parents of the namespace searched.
                const Entry* entry = nullptr;
                for (std::int32_t at = ns; at >= 0 && entry == nullptr;
                     at = namespaces[static_cast<std::size_t>(at)].parent) {
                    const Namespace& space = namespaces[static_cast<std::size_t>(at)];
                    const auto found = space.declared.find(parts[i]);
                    if (found != space.declared.end()) entry = &space.entries[found->second];
                }
                if (entry == nullptr) fail("Object not defined");
                if (entry->kind == kEntryNamespace) {
                    if (i + 1 == parts.size()) fail("is a namespace");
                    ns = entry->index;
                    continue;
                }
                if (entry->kind == kEntryValue && values[static_cast<std::size_t>(entry->index)].type < 0 &&
                    i + 1 < parts.size())
                    fail("does not have members");
                ref.kind = entry->kind;
                ref.index = entry->index;
                if (entry->kind == kEntryValue) ref.path = join_from(parts, i + 1);
                break;
            }
        }
    }
    // A type position must name a type, and an expression must name a value.
    for (Value& value : values) {
        if (value.type < 0) continue;
        const Reference& ref = references[static_cast<std::size_t>(value.type)];
        if (ref.kind != kEntryType) fail("Not a type");
        value.type = ref.index;
    }
    for (Type& type : types)
        for (Member& member : type.members) {
            if (member.type < 0) continue;
            const Reference& ref = references[static_cast<std::size_t>(member.type)];
            if (ref.kind != kEntryType) fail("Not a type");
            member.type = ref.index;
        }
    std::vector<Node*> pending;
    for (Value& value : values)
        if (value.tree) pending.push_back(value.tree.get());
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        if (node->kind == kName) {
            const Reference& ref = references[static_cast<std::size_t>(node->ref)];
            if (ref.kind != kEntryValue) fail("variable does not exist");
            node->ref = ref.index;
            node->path = ref.path;
        }
        if (node->left) pending.push_back(node->left.get());
        if (node->right) pending.push_back(node->right.get());
        for (auto& [name, child] : node->assigned) pending.push_back(child.get());
    }
}

void DeclDatabase::Tables::check_records()
{
    for (Value& value : values) {
        if (value.type < 0) continue;
        Node* tree = value.tree.get();
        if (tree == nullptr || (tree->kind != kRecord && tree->kind != kName))
            fail("Right hand side must be a compound object");
        if (tree->kind != kRecord) continue;
        const Type& type = types[static_cast<std::size_t>(value.type)];
        std::vector<std::unique_ptr<Node>> members;
        for (const Member& member : type.members) {
            const auto found = tree->assigned.find(member.name);
            if (found == tree->assigned.end()) fail("All members were not assigned to");
            members.push_back(std::move(found->second));
            tree->assigned.erase(found);
        }
        tree->assigned.clear();  // assignments to names that are not members are dropped
        tree->members = std::move(members);
        tree->checked = true;
    }
}

DeclDatabase::DeclDatabase() : tables_(std::make_unique<Tables>()) {}

DeclDatabase::~DeclDatabase() = default;

void DeclDatabase::load(qrn::Archive& archive)
{
    tables_ = std::make_unique<Tables>();
    try {
        decl::parse(archive, *tables_);
        tables_->resolve_references();
        tables_->check_records();
    } catch (...) {
        // Half-built tables hold unresolved references that a query would
        // follow out of bounds; a failed load leaves the database empty.
        tables_ = std::make_unique<Tables>();
        throw;
    }
}

void DeclDatabase::get_integer(const std::string& name, std::int32_t& out) const
{
    out = to_integer(query(*tables_, name));
}

void DeclDatabase::get_float(const std::string& name, float& out) const { out = to_float(query(*tables_, name)); }

void DeclDatabase::get_string(const std::string& name, std::string& out) const
{
    out = to_text(query(*tables_, name));
}
