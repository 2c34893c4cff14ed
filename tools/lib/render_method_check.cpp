#include "tools/lib/render_method_check.h"

#include <exception>

#include "engine/render/render_method.h"
#include "engine/render/render_method_registry.h"
#include "tools/lib/memory_store.h"
#include "tools/lib/output_file.h"

namespace qrn::tools {
namespace {

bool fixed_function(const RenderMethod& method)
{
    if (method.program.empty() || method.pixel_shader < 0) return false;
    for (const std::int32_t id : method.program) {
        if (id < RenderMethod::kFixedFunctionBegin || id >= RenderMethod::kFixedFunctionEnd) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> render_method_findings(const RenderMethodRegistry& registry)
{
    std::vector<std::string> findings;
    for (const char* name : kRequiredRenderMethods) {
        const RenderMethod* method = registry.find_method(name);
        if (!method) {
            findings.push_back(std::string(name) + ": not defined");
            continue;
        }
        while (method->next) method = method->next;
        if (!fixed_function(*method)) findings.push_back(std::string(name) + ": the last alternative is not fixed function");
    }
    return findings;
}

std::vector<std::string> check_render_methods_file(const std::string& path)
{
    try {
        const std::string text = read_file(path);
        Archive archive = reading_archive(path, text);
        RenderMethodRegistry registry;
        registry.parse(archive);
        return render_method_findings(registry);
    } catch (const std::exception& e) {
        return {e.what()};
    }
}

}  // namespace qrn::tools
