#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/render_method.h"

namespace qrn {

class Archive;

// The named render methods of the render-methods file. A method is a chain of
// alternatives (RenderMethod) in file order. Names compare byte by byte,
// case-sensitively. The registry owns every alternative; callers look a method
// up once and keep the pointer.
//
// File form: blocks  Name { Method { shader <PixelShader> <instruction>... } ... }
// with ";" comments to the end of the line. The last token must be followed by
// white space.
class RenderMethodRegistry {
public:
    // Knows the pixel-shader and instruction names; holds no methods yet.
    RenderMethodRegistry();
    ~RenderMethodRegistry();

    RenderMethodRegistry(const RenderMethodRegistry&) = delete;
    RenderMethodRegistry& operator=(const RenderMethodRegistry&) = delete;

    // Reads the whole archive and adds every method it defines. The first error
    // throws std::runtime_error "<archive name>(<line>): <message>" and leaves
    // the methods read so far; reading past the end of the archive throws the
    // archive's own error (an empty archive does so at once).
    void parse(Archive& archive);

    // The first alternative of the named method, or null when the name is not
    // defined or has no alternative.
    RenderMethod* find_method(std::string_view name) const;

    // The id of a pixel-shader name, or of an instruction name; -1 when unknown.
    std::int32_t shader_id(std::string_view name) const;
    std::int32_t instruction_id(std::string_view name) const;

    std::size_t method_count() const { return methods_.size(); }

    // The name of a linked-fragment instruction (ids 0 to 22); null for any other id.
    static const char* fragment_name(std::int32_t id);

private:
    class Parser;

    // Appends a new alternative to the chain of name, creating the chain.
    RenderMethod* add_alternative(const std::string& name);

    std::map<std::string, std::int32_t, std::less<>> shader_ids_;
    std::map<std::string, std::int32_t, std::less<>> instruction_ids_;
    // Name -> first alternative of its chain.
    std::map<std::string, RenderMethod*, std::less<>> methods_;
    std::vector<std::unique_ptr<RenderMethod>> storage_;
};

}  // namespace qrn
