#include "Source/Multiplayer/Packages/GamePackages.h"

#include <memory>
#include <new>

#include "Source/InGame/Core/MessagePackage.h"
#include "Source/Multiplayer/Packages/ArchivePackages.h"
#include "Source/Multiplayer/Packages/MatchPackages.h"
#include "Source/Multiplayer/Packages/SessionPackages.h"
#include "Source/Multiplayer/Packages/WorldPackages.h"
#include "Source/net/netSystem.h"

namespace {

struct Entry {
    uint32_t typeId;
    net::netPackageFactory factory;
    net::netPackageRenewer renew;
};

// Registration order of the game's packages.
constexpr Entry kEntries[] = {
    {HeartBeat::kTypeId, &net::netMakePackage<HeartBeat>, &net::netRenewPackage<HeartBeat>},
    {WhoAmI::kTypeId, &net::netMakePackage<WhoAmI>, &net::netRenewPackage<WhoAmI>},
    {YouAre::kTypeId, &net::netMakePackage<YouAre>, &net::netRenewPackage<YouAre>},
    {SetPlayerName::kTypeId, &net::netMakePackage<SetPlayerName>, &net::netRenewPackage<SetPlayerName>},
    {ChangePlayerName::kTypeId, &net::netMakePackage<ChangePlayerName>, &net::netRenewPackage<ChangePlayerName>},
    {TextMessage::kTypeId, &net::netMakePackage<TextMessage>, &net::netRenewPackage<TextMessage>},
    {PlayerInfoPackage::kTypeId, &net::netMakePackage<PlayerInfoPackage>, &net::netRenewPackage<PlayerInfoPackage>},
    {RemovePlayerPackage::kTypeId, &net::netMakePackage<RemovePlayerPackage>, &net::netRenewPackage<RemovePlayerPackage>},
    {AbsoluteCarState::kTypeId, &net::netMakePackage<AbsoluteCarState>, &net::netRenewPackage<AbsoluteCarState>},
    {InteractiveInputState::kTypeId, &net::netMakePackage<InteractiveInputState>, &net::netRenewPackage<InteractiveInputState>},
    {AddCarController::kTypeId, &net::netMakePackage<AddCarController>, &net::netRenewPackage<AddCarController>},
    {ReadyToPlay::kTypeId, &net::netMakePackage<ReadyToPlay>, &net::netRenewPackage<ReadyToPlay>},
    {RespawnMe::kTypeId, &net::netMakePackage<RespawnMe>, &net::netRenewPackage<RespawnMe>},
    {MessagePackage::kTypeId, &net::netMakePackage<MessagePackage>, &net::netRenewPackage<MessagePackage>},
    {CurrentMapPackage::kTypeId, &net::netMakePackage<CurrentMapPackage>, &net::netRenewPackage<CurrentMapPackage>},
    {MapCompletePackage::kTypeId, &net::netMakePackage<MapCompletePackage>, &net::netRenewPackage<MapCompletePackage>},
    {PlayerScorePackage::kTypeId, &net::netMakePackage<PlayerScorePackage>, &net::netRenewPackage<PlayerScorePackage>},
    {TeamScorePackage::kTypeId, &net::netMakePackage<TeamScorePackage>, &net::netRenewPackage<TeamScorePackage>},
    {ChangeableInfoPackage::kTypeId, &net::netMakePackage<ChangeableInfoPackage>, &net::netRenewPackage<ChangeableInfoPackage>},
    {PickUpStatePackage::kTypeId, &net::netMakePackage<PickUpStatePackage>, &net::netRenewPackage<PickUpStatePackage>},
    {ArchivePackage::kTypeId, &net::netMakePackage<ArchivePackage>, &net::netRenewPackage<ArchivePackage>},
    {RequestArchivePackage::kTypeId, &net::netMakePackage<RequestArchivePackage>, &net::netRenewPackage<RequestArchivePackage>},
    {InvalidateArchivePackage::kTypeId, &net::netMakePackage<InvalidateArchivePackage>, &net::netRenewPackage<InvalidateArchivePackage>},
    {CarConfigPackage::kTypeId, &net::netMakePackage<CarConfigPackage>, &net::netRenewPackage<CarConfigPackage>},
    {RadarPackage::kTypeId, &net::netMakePackage<RadarPackage>, &net::netRenewPackage<RadarPackage>},
    {JoinTeamPackage::kTypeId, &net::netMakePackage<JoinTeamPackage>, &net::netRenewPackage<JoinTeamPackage>},
};

constexpr std::array<uint32_t, 26> idsOf()
{
    static_assert(std::size(kEntries) == 26);
    std::array<uint32_t, 26> ids{};
    for (size_t i = 0; i < ids.size(); ++i) ids[i] = kEntries[i].typeId;
    return ids;
}

}  // namespace

const std::array<uint32_t, 26> kGamePackageTypeIds = idsOf();

void registerGamePackages(net::netSystem& system)
{
    for (const Entry& entry : kEntries) system.registerPackage(entry.typeId, entry.factory, entry.renew);
}
