#include "engine/render/geometry_producer.h"

#include "engine/render/device_set.h"

namespace qrn {

GeometryProducer::~GeometryProducer() { DeviceSet::geometry_producer_destroyed(this); }

}  // namespace qrn
