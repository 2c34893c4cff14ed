#include "engine/render/render_device.h"

#include "engine/core/exceptions.h"
#include "engine/scene/engine_context.h"

namespace qrn {

RenderDevice::RenderDevice()
{
    EngineContext* context = EngineContext::instance();
    QRN_ASSERT(context != nullptr);
    context->devices().insert(this);
}

RenderDevice::~RenderDevice()
{
    if (EngineContext* context = EngineContext::instance()) context->devices().erase(this);
}

}  // namespace qrn
