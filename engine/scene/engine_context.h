#pragma once

#include <memory>
#include <string>

#include "engine/render/device_set.h"
#include "engine/render/render_method_registry.h"

namespace qrn {

class GeometryProducer;

// The engine's one global context, made at start-up before any render device,
// image, texture or object database, and destroyed after the last render
// device. It holds the set of live render devices, the render-method registry
// and the square every halo draws, registers the engine's persistent classes
// and file parsers, and prepares the process-wide tables the engine relies on
// (square roots, gradient noise).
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
    // The shared square of the halos (a Halo::SquareProducer), alive as long as the context.
    GeometryProducer& halo_square() noexcept { return *halo_square_; }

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
    // Destroyed first, while the device set can still hear that it is gone.
    std::unique_ptr<GeometryProducer> halo_square_;
};

}  // namespace qrn
