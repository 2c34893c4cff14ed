#pragma once
// The net library's one global object: session settings, the package
// factory map and an optional log. The program entry makes it first and
// destroys it last.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

#include "Source/net/netLog.h"
#include "Source/net/netMutex.h"
#include "Source/net/netPackage.h"

namespace net {

// Makes a new package with default fields, or null when memory is short.
using netPackageFactory = std::unique_ptr<netPackage> (*)();
// Puts a package its type's factory made back to that factory's defaults, so a
// receiver can decode the next message into it; false when it cannot.
using netPackageRenewer = bool (*)(netPackage&);

template <class T>
std::unique_ptr<netPackage> netMakePackage()
{
    return std::unique_ptr<netPackage>(new (std::nothrow) T());
}

template <class T>
bool netRenewPackage(netPackage& package)
{
    if constexpr (std::is_move_assignable_v<T>) {
        // Assigning a fresh instance clears every field, a string keeping its storage.
        static_cast<T&>(package) = T();
        return true;
    } else {
        return false;
    }
}

// What the net system knows of one package type.
struct netPackageType {
    netPackageFactory factory = nullptr;
    netPackageRenewer renew = nullptr;  // null: instances are not reused
};

class netSystem {
public:
    // Registers itself as the instance and the library's 13 factories.
    // Throws std::logic_error when an instance exists already.
    netSystem();
    ~netSystem();
    netSystem(const netSystem&) = delete;
    netSystem& operator=(const netSystem&) = delete;

    // The one net system, or null when none exists.
    static netSystem* instance();

    // Enters `factory` (and `renew`, made for the same class) under `typeId`
    // unless that id has one already (the first registration stays).
    // Start-up only; not locked.
    void registerPackage(uint32_t typeId, netPackageFactory factory, netPackageRenewer renew = nullptr);
    // Registers class T under `typeId`, its instances reusable.
    template <class T>
    void registerPackage(uint32_t typeId)
    {
        registerPackage(typeId, &netMakePackage<T>, &netRenewPackage<T>);
    }
    // A new package for `typeId`, owned by the caller; null without factory.
    std::unique_ptr<netPackage> createPackage(uint32_t typeId) const;
    // The registration of `typeId`, or null without one.
    const netPackageType* packageType(uint32_t typeId) const;

    // The announced session name, copied under mutex() (a transport thread
    // reads it while the main thread may change it).
    std::string hostName() const;
    void setHostName(const std::string& name);

    // Installs (or, with null, removes) the log; the system owns it.
    void setLog(std::unique_ptr<netLog> log) { log_ = std::move(log); }
    netLog* log() const { return log_.get(); }

    netMutex& mutex() const { return mutex_; }

    uint32_t maxPlayers = 0;  // session limit, counting the host's own client
    uint32_t port = 0;        // 0: the transport's default
    std::string password;     // empty: none; main thread only
    std::array<uint8_t, 16> applicationGuid{};

private:
    std::unique_ptr<netLog> log_;
    std::map<uint32_t, netPackageType> factories_;
    std::string hostName_;
    mutable netMutex mutex_;
};

// Writes `text` to the net system's log when both exist.
void netLogWrite(const std::string& text);

}  // namespace net
