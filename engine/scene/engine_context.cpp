#include "engine/scene/engine_context.h"

#include <memory>
#include <stdexcept>

#include "engine/core/exceptions.h"
#include "engine/image/general_image_parser.h"
#include "engine/image/targa_image_parser.h"
#include "engine/io/archive.h"
#include "engine/io/file_archive_locator.h"
#include "engine/math/fast_sqrt.h"
#include "engine/persist/class_registry.h"
#include "engine/render/texture.h"

namespace qrn {

namespace {

template <class... Classes>
void register_classes()
{
    ClassRegistry& registry = ClassRegistry::instance();
    (registry.register_class(Classes::type_id, &ClassRegistry::make<Classes>), ...);
}

// Every persistent class of the engine that model files may name, in the
// engine's registration order.
void register_persistent_classes() { register_classes<SimpleTexture, CubicTexture, GeneralImageParser>(); }

}  // namespace

EngineContext::Registration::Registration(EngineContext* context)
{
    QRN_ASSERT(instance_ == nullptr);
    instance_ = context;
}

EngineContext::Registration::~Registration() { instance_ = nullptr; }

EngineContext::EngineContext(const std::string& render_methods_path) : registration_(this)
{
    register_persistent_classes();
    GeneralImageParser::register_extension(".tga", [] { return std::make_unique<TargaImageParser>(); });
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
