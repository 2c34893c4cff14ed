#pragma once

#include <string>

#include "engine/render/device_set.h"
#include "engine/render/render_method_registry.h"

namespace qrn {

// The engine's one global context, made at start-up before any render device,
// image, texture or object database, and destroyed after the last render
// device. It holds the set of live render devices and the render-method
// registry, and prepares the process-wide tables the engine relies on.
class EngineContext {
public:
    // Reads the render methods from the file at render_methods_path (used as
    // given, relative to the working folder); an empty path leaves the registry
    // without methods. Throws std::runtime_error "Could not find render methods
    // file." when the file cannot be opened; parse errors pass through. Throws
    // AssertionException when a context already exists.
    explicit EngineContext(const std::string& render_methods_path);
    ~EngineContext();

    EngineContext(const EngineContext&) = delete;
    EngineContext& operator=(const EngineContext&) = delete;

    // The live context, or null when there is none.
    static EngineContext* instance() noexcept { return instance_; }

    DeviceSet& devices() noexcept { return devices_; }
    RenderMethodRegistry& render_methods() noexcept { return render_methods_; }

private:
    // Publishes the context for the whole of its construction and destruction,
    // and withdraws it even when the constructor throws.
    struct Registration {
        explicit Registration(EngineContext* context);
        ~Registration();
    };

    static inline EngineContext* instance_ = nullptr;

    Registration registration_;
    DeviceSet devices_;
    RenderMethodRegistry render_methods_;
};

}  // namespace qrn
