#pragma once

#include <functional>
#include <set>

namespace qrn {

class GeometryProducer;
class IndexProducer;
class Light;
class RenderDevice;
class Texture;

// Every live render device, ordered by address. Resources that a device may
// have copied to the graphics hardware do not know which devices exist: their
// destructors call the broadcasts, which tell every device in ascending address
// order. Devices enter and leave through their own constructor and destructor.
class DeviceSet {
public:
    void insert(RenderDevice* device) { devices_.insert(device); }
    void erase(RenderDevice* device) { devices_.erase(device); }
    bool contains(RenderDevice* device) const { return devices_.contains(device); }
    std::size_t size() const { return devices_.size(); }
    const std::set<RenderDevice*, std::less<>>& devices_in_order() const { return devices_; }

    // The broadcasts raise nothing; while no engine context exists they tell nobody.
    static void light_destroyed(Light* light) noexcept;
    static void texture_destroyed(Texture* texture) noexcept;
    static void geometry_producer_destroyed(GeometryProducer* producer) noexcept;
    static void index_producer_destroyed(IndexProducer* producer) noexcept;

private:
    std::set<RenderDevice*, std::less<>> devices_;
};

}  // namespace qrn
