#include "engine/render/device_set.h"

#include "engine/render/render_device.h"
#include "engine/scene/engine_context.h"

namespace qrn {

namespace {

// Calls operation on every device of the live context's set, in address order.
template <class Resource>
void broadcast(void (RenderDevice::*operation)(Resource*), Resource* resource) noexcept
{
    EngineContext* context = EngineContext::instance();
    if (!context) return;
    for (RenderDevice* device : context->devices().devices_in_order()) (device->*operation)(resource);
}

}  // namespace

void DeviceSet::light_destroyed(Light* light) noexcept { broadcast(&RenderDevice::light_destroyed, light); }

void DeviceSet::texture_destroyed(Texture* texture) noexcept { broadcast(&RenderDevice::texture_destroyed, texture); }

void DeviceSet::geometry_producer_destroyed(GeometryProducer* producer) noexcept
{
    broadcast(&RenderDevice::geometry_producer_destroyed, producer);
}

void DeviceSet::index_producer_destroyed(IndexProducer* producer) noexcept
{
    broadcast(&RenderDevice::index_producer_destroyed, producer);
}

}  // namespace qrn
