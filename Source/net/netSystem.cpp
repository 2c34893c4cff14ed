#include "Source/net/netSystem.h"

#include <new>
#include <stdexcept>

#include "Source/net/netCollectionPackage.h"
#include "Source/net/netEvents.h"

namespace net {

namespace {

netSystem* instance_ = nullptr;

template <class T>
std::unique_ptr<netPackage> make()
{
    return std::unique_ptr<netPackage>(new (std::nothrow) T());
}

}  // namespace

netSystem::netSystem()
{
    if (instance_) throw std::logic_error("netSystem: a net system exists already");
    instance_ = this;
    registerPackage(kCollectionTypeId, &make<netCollectionPackage>);
    registerPackage(kEnumHostResponseTypeId, &make<netEnumHostResponse>);
    registerPackage(kAsynOpCompleteTypeId, &make<netAsynOpComplete>);
    registerPackage(kConnectionCompleteTypeId, &make<netConnectionComplete>);
    registerPackage(kSendCompleteTypeId, &make<netSendComplete>);
    registerPackage(kTerminateSessionTypeId, &make<netTerminateSession>);
    registerPackage(kCreatePlayerTypeId, &make<netCreatePlayer>);
    registerPackage(kDestroyPlayerTypeId, &make<netDestroyPlayer>);
    registerPackage(kClientInfoTypeId, &make<netClientInfo>);
    registerPackage(kCreateGroupTypeId, &make<netCreateGroup>);
    registerPackage(kDestroyGroupTypeId, &make<netDestroyGroup>);
    registerPackage(kAddPlayerToGroupTypeId, &make<netAddPlayerToGroup>);
    registerPackage(kRemovePlayerFromGroupTypeId, &make<netRemovePlayerFromGroup>);
}

netSystem::~netSystem()
{
    if (instance_ == this) instance_ = nullptr;
}

netSystem* netSystem::instance() { return instance_; }

void netSystem::registerPackage(uint32_t typeId, netPackageFactory factory)
{
    if (factory) factories_.emplace(typeId, factory);  // emplace keeps an existing entry
}

std::unique_ptr<netPackage> netSystem::createPackage(uint32_t typeId) const
{
    const auto found = factories_.find(typeId);
    if (found == factories_.end()) return nullptr;
    return found->second();
}

std::string netSystem::hostName() const
{
    netCriticalSectionHolder hold(mutex_);
    return hostName_;
}

void netSystem::setHostName(const std::string& name)
{
    netCriticalSectionHolder hold(mutex_);
    hostName_ = name;
}

void netLogWrite(const std::string& text)
{
    if (netSystem* system = netSystem::instance(); system && system->log()) system->log()->write(text);
}

}  // namespace net
