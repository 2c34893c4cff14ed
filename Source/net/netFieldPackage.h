#pragma once
// Base for packages whose body is just their fields in order, each under the
// field rules of netBuffer. A derived class lists its fields once:
//   template <class Self, class F> static void fields(Self& self, F&& f)
//   { f(self.first); f(self.second); }
// and gets write and read from that list.

#include <cstdint>
#include <string>

#include "Source/net/netBuffer.h"
#include "Source/net/netPackage.h"

namespace net {

struct netFieldWriter {
    netBuffer& buffer;
    void operator()(const std::string& text) const { buffer.writeString(text); }
    template <typename T>
    void operator()(const T& value) const
    {
        buffer.write(value);
    }
};

struct netFieldReader {
    netBuffer& buffer;
    void operator()(std::string& text) const { buffer.readString(text); }
    template <typename T>
    void operator()(T& value) const
    {
        buffer.read(value);
    }
};

template <class Derived, uint32_t TypeId>
class netFieldPackage : public netPackage {
public:
    static constexpr uint32_t kTypeId = TypeId;
    uint32_t typeId() const override { return TypeId; }
    void write(netBuffer& buffer) const override
    {
        Derived::fields(static_cast<const Derived&>(*this), netFieldWriter{buffer});
    }
    void read(netBuffer& buffer) override { Derived::fields(static_cast<Derived&>(*this), netFieldReader{buffer}); }
};

}  // namespace net
