#include "engine/scene/engine_context.h"

#include <memory>
#include <stdexcept>

#include "engine/core/exceptions.h"
#include "engine/io/archive.h"
#include "engine/io/file_archive_locator.h"
#include "engine/math/fast_sqrt.h"

namespace qrn {

EngineContext::Registration::Registration(EngineContext* context)
{
    QRN_ASSERT(instance_ == nullptr);
    instance_ = context;
}

EngineContext::Registration::~Registration() { instance_ = nullptr; }

EngineContext::EngineContext(const std::string& render_methods_path) : registration_(this)
{
    if (!render_methods_path.empty()) {
        FileArchiveLocator locator;
        const std::unique_ptr<Archive> archive = locator.open(render_methods_path);
        if (!archive) throw std::runtime_error("Could not find render methods file.");
        render_methods_.parse(*archive);
    }
    init_sqrt_tables();
}

EngineContext::~EngineContext() = default;

}  // namespace qrn
