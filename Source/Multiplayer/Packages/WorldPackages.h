#pragma once
// The game packages that replicate the running world: car states, car
// creation, pickup states and the commands of changeable map objects.

#include <cstdint>
#include <string>

#include "Source/net/netFieldPackage.h"

// The state of one player's car: aim point, 22 state values and the control
// byte, written and read as one 101-byte piece (all or nothing).
class AbsoluteCarState : public net::netPackage {
public:
    static constexpr uint32_t kTypeId = 0x2be84169;
    static constexpr uint32_t kBodySize = 101;
    static constexpr int kStateCount = 22;
    static constexpr uint8_t kSecondarySlots = 5;  // valid slots are 0 to 4

    std::string name() const override { return "AbsoluteCarState"; }
    uint32_t typeId() const override { return kTypeId; }
    void write(net::netBuffer& buffer) const override;
    void read(net::netBuffer& buffer) override;

    // Stores the car's values as floats, in order.
    void setState(const double values[kStateCount]);
    // Widens the stored floats back into `values`.
    void getState(double values[kStateCount]) const;

    // controls: bit 0 primary fire held, bit 1 secondary fire held, bits 3
    // to 7 the selected secondary slot.
    void setControls(bool primaryFire, bool secondaryFire, uint8_t slot);
    bool primaryFire() const { return (controls & 1) != 0; }
    bool secondaryFire() const { return (controls & 2) != 0; }
    // The slot as sent, 0 to 31; receivers act only on slots below
    // kSecondarySlots.
    uint8_t secondarySlot() const { return static_cast<uint8_t>(controls >> 3); }
    bool secondarySlotValid() const { return secondarySlot() < kSecondarySlots; }

    float aimPoint[3] = {0.0f, 0.0f, 0.0f};
    float state[kStateCount] = {};
    uint8_t controls = 0;
};

// Five words, written and read as one 20-byte piece; nothing fills or reads
// them.
class InteractiveInputState : public net::netPackage {
public:
    static constexpr uint32_t kTypeId = 0x6af96b54;

    std::string name() const override { return "InteractiveInputState"; }
    uint32_t typeId() const override { return kTypeId; }
    void write(net::netBuffer& buffer) const override;
    void read(net::netBuffer& buffer) override;

    uint32_t values[5] = {0, 0, 0, 0, 0};
};

// The creation of one player's car: owner, car profile, driver name, the
// weapons of the sockets primary, front_a, front_b, side_a, side_b and
// back_a, the spawn position (x and z as one 8-byte piece) and the team.
class AddCarController : public net::netPackage {
public:
    static constexpr uint32_t kTypeId = 0x322434c6;

    std::string name() const override { return "AddCarController"; }
    uint32_t typeId() const override { return kTypeId; }
    void write(net::netBuffer& buffer) const override;
    void read(net::netBuffer& buffer) override;

    uint32_t playerHandle = 0;
    std::string car;
    std::string driverName;
    std::string weapons[6];
    float x = 0.0f;
    float z = 0.0f;
    int32_t team = -1;
};

// A pickup's rigid-body state: its handle, then 13 values, each a field of
// its own.
class PickUpStatePackage : public net::netFieldPackage<PickUpStatePackage, 0x179a10b4> {
public:
    static constexpr int kStateCount = 13;

    std::string name() const override { return "PickUpStatePackage"; }
    template <class Self, class F>
    static void fields(Self& self, F&& f)
    {
        f(self.pickupHandle);
        for (auto& value : self.state) f(value);
    }
    void setState(const double values[kStateCount]);
    void getState(double values[kStateCount]) const;

    uint32_t pickupHandle = 0xffffffffu;
    float state[kStateCount] = {};
};

// A command for one changeable map object: 0 show, 1 hide, 2 open, 3 close,
// 4 loop, 5 announce. The name travels only with command 5.
class ChangeableInfoPackage : public net::netPackage {
public:
    static constexpr uint32_t kTypeId = 0x649a2d72;
    static constexpr uint8_t kAnnounce = 5;

    std::string name() const override { return "ChangeableInfoPackage"; }
    uint32_t typeId() const override { return kTypeId; }
    void write(net::netBuffer& buffer) const override;
    void read(net::netBuffer& buffer) override;

    uint8_t command = 0;
    std::string changeableName;
    uint32_t changeableHandle = 0;
};
