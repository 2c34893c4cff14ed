#include "Source/net/netSystem.h"

#include <new>
#include <stdexcept>

#include "Source/net/netCollectionPackage.h"
#include "Source/net/netEvents.h"

namespace net {

namespace {

netSystem* instance_ = nullptr;

// A collection's reset keeps its body's storage for the next read.
bool renewCollection(netPackage& package)
{
    auto& collection = static_cast<netCollectionPackage&>(package);
    netBuffer body = std::move(collection.body);
    collection = netCollectionPackage();
    body.setSize(0);
    collection.body = std::move(body);
    return true;
}

}  // namespace

netSystem::netSystem()
{
    if (instance_) throw std::logic_error("netSystem: a net system exists already");
    instance_ = this;
    registerPackage(kCollectionTypeId, &netMakePackage<netCollectionPackage>, &renewCollection);
    registerPackage<netEnumHostResponse>(kEnumHostResponseTypeId);
    registerPackage<netAsynOpComplete>(kAsynOpCompleteTypeId);
    registerPackage<netConnectionComplete>(kConnectionCompleteTypeId);
    registerPackage<netSendComplete>(kSendCompleteTypeId);
    registerPackage<netTerminateSession>(kTerminateSessionTypeId);
    registerPackage<netCreatePlayer>(kCreatePlayerTypeId);
    registerPackage<netDestroyPlayer>(kDestroyPlayerTypeId);
    registerPackage<netClientInfo>(kClientInfoTypeId);
    registerPackage<netCreateGroup>(kCreateGroupTypeId);
    registerPackage<netDestroyGroup>(kDestroyGroupTypeId);
    registerPackage<netAddPlayerToGroup>(kAddPlayerToGroupTypeId);
    registerPackage<netRemovePlayerFromGroup>(kRemovePlayerFromGroupTypeId);
}

netSystem::~netSystem()
{
    if (instance_ == this) instance_ = nullptr;
}

netSystem* netSystem::instance() { return instance_; }

void netSystem::registerPackage(uint32_t typeId, netPackageFactory factory, netPackageRenewer renew)
{
    if (factory) factories_.emplace(typeId, netPackageType{factory, renew});  // emplace keeps an existing entry
}

std::unique_ptr<netPackage> netSystem::createPackage(uint32_t typeId) const
{
    const auto found = factories_.find(typeId);
    if (found == factories_.end()) return nullptr;
    return found->second.factory();
}

const netPackageType* netSystem::packageType(uint32_t typeId) const
{
    const auto found = factories_.find(typeId);
    return found == factories_.end() ? nullptr : &found->second;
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
