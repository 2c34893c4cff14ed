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

template <class T>
std::unique_ptr<net::netPackage> make()
{
    return std::unique_ptr<net::netPackage>(new (std::nothrow) T());
}

struct Entry {
    uint32_t typeId;
    net::netPackageFactory factory;
};

// Registration order of the game's packages.
constexpr Entry kEntries[] = {
    {HeartBeat::kTypeId, &make<HeartBeat>},
    {WhoAmI::kTypeId, &make<WhoAmI>},
    {YouAre::kTypeId, &make<YouAre>},
    {SetPlayerName::kTypeId, &make<SetPlayerName>},
    {ChangePlayerName::kTypeId, &make<ChangePlayerName>},
    {TextMessage::kTypeId, &make<TextMessage>},
    {PlayerInfoPackage::kTypeId, &make<PlayerInfoPackage>},
    {RemovePlayerPackage::kTypeId, &make<RemovePlayerPackage>},
    {AbsoluteCarState::kTypeId, &make<AbsoluteCarState>},
    {InteractiveInputState::kTypeId, &make<InteractiveInputState>},
    {AddCarController::kTypeId, &make<AddCarController>},
    {ReadyToPlay::kTypeId, &make<ReadyToPlay>},
    {RespawnMe::kTypeId, &make<RespawnMe>},
    {MessagePackage::kTypeId, &make<MessagePackage>},
    {CurrentMapPackage::kTypeId, &make<CurrentMapPackage>},
    {MapCompletePackage::kTypeId, &make<MapCompletePackage>},
    {PlayerScorePackage::kTypeId, &make<PlayerScorePackage>},
    {TeamScorePackage::kTypeId, &make<TeamScorePackage>},
    {ChangeableInfoPackage::kTypeId, &make<ChangeableInfoPackage>},
    {PickUpStatePackage::kTypeId, &make<PickUpStatePackage>},
    {ArchivePackage::kTypeId, &make<ArchivePackage>},
    {RequestArchivePackage::kTypeId, &make<RequestArchivePackage>},
    {InvalidateArchivePackage::kTypeId, &make<InvalidateArchivePackage>},
    {CarConfigPackage::kTypeId, &make<CarConfigPackage>},
    {RadarPackage::kTypeId, &make<RadarPackage>},
    {JoinTeamPackage::kTypeId, &make<JoinTeamPackage>},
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
    for (const Entry& entry : kEntries) system.registerPackage(entry.typeId, entry.factory);
}
