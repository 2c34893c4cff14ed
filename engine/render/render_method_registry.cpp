#include "engine/render/render_method_registry.h"

#include <stdexcept>
#include <utility>

#include "engine/io/archive.h"

namespace qrn {

namespace {

constexpr std::pair<const char*, std::int32_t> kShaderIds[] = {
    {"White", 0},
    {"Gouraud", 1},
    {"GouraudDiffuse", 2},
    {"GouraudDiffuseShadow", 3},
    {"SelfIllumination", 4},
    {"GouraudDiffuseSelfIllumination", 5},
    {"Reflection", 6},
    {"GouraudDiffuseReflection", 7},
    {"GouraudTextureBlend", 8},
    {"PerPixelDiffuse1", 9},
    {"PerPixelCubicReflection", 11},
    {"SelfIlluminationEMBMDistorted", 12},
};

constexpr std::pair<const char*, std::int32_t> kInstructionIds[] = {
    {"fetch_position", 0},
    {"fetch_normal", 1},
    {"fetch_color0", 2},
    {"fetch_texcoord0", 3},
    {"fetch_s", 4},
    {"fetch_t", 5},
    {"output_position", 6},
    {"output_color0", 7},
    {"output_texcoord0", 8},
    {"output_texcoord1", 9},
    {"output_texcoord2", 10},
    {"output_texcoord3", 11},
    {"texcoord0_to_texcoord1", 12},
    {"position_clipspace_to_texcoord1", 13},
    {"lightdir_texspace_normalized_to_texcoord2", 14},
    {"xform_position_objspace_clipspace_4x4", 15},
    {"xform_lightdir_objspace_texspace", 16},
    {"xform_texspacematrix_objspace_worldspace", 17},
    {"make_lightdir_objspace", 18},
    {"normalize_lightdir_texspace", 19},
    {"make_eyevector_worldspace", 20},
    {"scale_texcoord2_signed_to_unsigned", 21},
    {"pack_texspacematrix_and_eyevector_worldspace_to_texcoord123", 22},
    {"custom_instruction_end", 23},
    {"d3dff_transform", 23},
    {"d3dff_light", 24},
    {"d3dff_emissive_vertex", 25},
    {"d3dff_cubic_reflection_worldspace", 26},
};

constexpr bool fragments_lead_in_id_order()
{
    for (std::int32_t id = 0; id < RenderMethod::kFixedFunctionBegin; ++id) {
        if (kInstructionIds[id].second != id) return false;
    }
    return true;
}
static_assert(fragments_lead_in_id_order());

std::int32_t lookup(const std::map<std::string, std::int32_t, std::less<>>& ids, std::string_view name)
{
    const auto found = ids.find(name);
    return found == ids.end() ? -1 : found->second;
}

bool is_space(char c) { return c == ' ' || (c >= 9 && c <= 13); }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

const char* RenderMethodRegistry::fragment_name(std::int32_t id)
{
    // The fragment instructions lead the table in id order.
    return id >= 0 && id < RenderMethod::kFixedFunctionBegin ? kInstructionIds[id].first : nullptr;
}

// Reads the archive one character at a time with one character of look-ahead.
// The end of the archive is recognised only between tokens; inside a token (or
// right after a one-character token) reading on past the end is the archive's
// read error.
class RenderMethodRegistry::Parser {
public:
    Parser(RenderMethodRegistry& registry, Archive& archive) : registry_(registry), archive_(archive)
    {
        look_ahead_ = read_char();
    }

    void parse_file()
    {
        while (next_token() != Token::end) {
            if (kind_ != Token::word) fail_unexpected();
            parse_named_block();
        }
    }

private:
    enum class Token { other = 0, word = 1, open = 2, close = 3, comma = 4, end = 5 };

    void parse_named_block()
    {
        const std::string name = text_;
        if (registry_.find_method(name)) fail("Identifier '" + name + "' already defined.");
        if (next_token() != Token::open) fail_unexpected();
        while (next_token() != Token::close) {
            if (kind_ != Token::word) fail_unexpected();
            // Any word but "Method" directly inside a block is skipped.
            if (text_ == "Method") parse_method_body(*registry_.add_alternative(name));
        }
    }

    void parse_method_body(RenderMethod& method)
    {
        if (next_token() != Token::open) fail_unexpected();
        while (next_token() != Token::close) {
            if (kind_ != Token::word) fail_unexpected();
            if (text_ == "shader") {
                if (next_token() != Token::word) fail_unexpected();
                const std::int32_t id = registry_.shader_id(text_);
                if (id < 0) fail("Undefined shader ID '" + text_ + "'.");
                method.pixel_shader = id;
            } else {
                const std::int32_t id = registry_.instruction_id(text_);
                if (id < 0) fail("Unrecognized instruction '" + text_ + "'.");
                method.program.push_back(id);
            }
        }
        if (method.pixel_shader < 0 || method.program.empty()) {
            fail("Method must be assigned both a vertex processor and a pixel shader.");
        }
    }

    Token next_token()
    {
        if (!skip_space_and_comments()) {
            text_.clear();  // an unexpected end of file quotes an empty text
            return kind_ = Token::end;
        }
        text_.assign(1, look_ahead_);
        const char first = look_ahead_;
        if (is_letter(first)) {
            while (is_letter(look_ahead_ = read_char()) || is_digit(look_ahead_)) text_ += look_ahead_;
            return kind_ = Token::word;
        }
        if (is_digit(first)) {
            while (is_digit(look_ahead_ = read_char())) text_ += look_ahead_;
            return kind_ = Token::word;
        }
        look_ahead_ = read_char();
        switch (first) {
            case '{':
                return kind_ = Token::open;
            case '}':
                return kind_ = Token::close;
            case ',':
                return kind_ = Token::comma;
            default:
                return kind_ = Token::other;
        }
    }

    // Moves the look-ahead onto the next token's first character; false at the
    // end of the archive.
    bool skip_space_and_comments()
    {
        for (;;) {
            if (is_space(look_ahead_)) {
                if (look_ahead_ == '\n') ++line_;
                if (at_end()) return false;
                look_ahead_ = read_char();
            } else if (look_ahead_ == ';') {
                // The comment's closing line feed is then counted as white space.
                do {
                    if (at_end()) return false;
                    look_ahead_ = read_char();
                } while (look_ahead_ != '\n');
            } else {
                return true;
            }
        }
    }

    bool at_end() const { return archive_.position() >= archive_.size(); }

    char read_char()
    {
        char c;
        archive_.checked_read(&c, 1);
        return c;
    }

    [[noreturn]] void fail_unexpected() { fail("Unexpected token '" + text_ + "'."); }

    [[noreturn]] void fail(const std::string& message)
    {
        throw std::runtime_error(archive_.name() + "(" + std::to_string(line_) + "): " + message);
    }

    RenderMethodRegistry& registry_;
    Archive& archive_;
    char look_ahead_ = 0;
    Token kind_ = Token::end;
    std::string text_;
    int line_ = 1;
};

RenderMethodRegistry::RenderMethodRegistry()
{
    for (const auto& [name, id] : kShaderIds) shader_ids_.emplace(name, id);
    for (const auto& [name, id] : kInstructionIds) instruction_ids_.emplace(name, id);
}

RenderMethodRegistry::~RenderMethodRegistry() = default;

void RenderMethodRegistry::parse(Archive& archive) { Parser(*this, archive).parse_file(); }

RenderMethod* RenderMethodRegistry::find_method(std::string_view name) const
{
    const auto found = methods_.find(name);
    return found == methods_.end() ? nullptr : found->second;
}

std::int32_t RenderMethodRegistry::shader_id(std::string_view name) const { return lookup(shader_ids_, name); }

std::int32_t RenderMethodRegistry::instruction_id(std::string_view name) const
{
    return lookup(instruction_ids_, name);
}

RenderMethod* RenderMethodRegistry::add_alternative(const std::string& name)
{
    RenderMethod* method = storage_.emplace_back(std::make_unique<RenderMethod>()).get();
    RenderMethod*& first = methods_[name];
    if (!first) {
        first = method;
    } else {
        RenderMethod* last = first;
        while (last->next) last = last->next;
        last->next = method;
    }
    return method;
}

}  // namespace qrn
