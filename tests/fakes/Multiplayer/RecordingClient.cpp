#include "tests/fakes/Multiplayer/RecordingClient.h"

void RecordingClient::send(net::netPackage& package, std::uint32_t* asyncHandle, std::uint32_t context)
{
    log_.add("send", package.typeId(), package.targetId, asyncHandle != nullptr, context);
}

void RecordingClient::sendTo(std::uint32_t playerId, net::netPackage& package, std::uint32_t* asyncHandle,
                             std::uint32_t context)
{
    log_.add("sendTo", playerId, package.typeId(), package.targetId, asyncHandle != nullptr, context);
}

void RecordingClient::deliver(net::netPackage& package)
{
    log_.add("deliver", package.typeId(), package.targetId);
    net::netClient::deliver(package);
}

void RecordingClient::handlerAdded(std::uint32_t typeId, std::uint32_t targetId, const void* owner)
{
    log_.add("addHandler", typeId, targetId, owner);
}
