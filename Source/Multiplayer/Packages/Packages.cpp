#include <algorithm>
#include <cstring>

#include "Source/Multiplayer/Packages/ArchivePackages.h"
#include "Source/Multiplayer/Packages/MatchPackages.h"
#include "Source/Multiplayer/Packages/SessionPackages.h"
#include "Source/Multiplayer/Packages/WorldPackages.h"

void TextMessage::read(net::netBuffer& buffer)
{
    buffer.readString(text);
    if (text.size() > kMaxReceivedLength) text.resize(kMaxReceivedLength);
    // Only ASCII letters change, whatever the locale.
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
}

void CurrentMapPackage::write(net::netBuffer& buffer) const
{
    buffer.writeString(mapName);
    buffer.write(teamPlay);
    buffer.write(teamCount);
    for (int i = 0; i < std::min(teamCount, int32_t{kMaxTeams}); ++i) buffer.writeString(teamNames[i]);
}

void CurrentMapPackage::read(net::netBuffer& buffer)
{
    buffer.readString(mapName);
    buffer.read(teamPlay);
    buffer.read(teamCount);
    // Every string read takes at least one byte, so the loop ends with the
    // data however large teamCount is.
    std::string skipped;
    for (int32_t i = 0; i < teamCount; ++i) {
        if (!buffer.readString(i < kMaxTeams ? teamNames[i] : skipped)) break;
    }
}

void CurrentMapPackage::setTeamName(int index, const std::string& teamName)
{
    if (index >= 0 && index < kMaxTeams) teamNames[index] = teamName;
}

std::string CurrentMapPackage::teamName(int index) const
{
    return index >= 0 && index < kMaxTeams ? teamNames[index] : std::string();
}

namespace {

// AbsoluteCarState's body in wire order, without padding.
void packCarState(const AbsoluteCarState& s, uint8_t (&bytes)[AbsoluteCarState::kBodySize])
{
    std::memcpy(bytes, s.aimPoint, sizeof s.aimPoint);
    std::memcpy(bytes + sizeof s.aimPoint, s.state, sizeof s.state);
    bytes[AbsoluteCarState::kBodySize - 1] = s.controls;
}

static_assert(sizeof(AbsoluteCarState::aimPoint) + sizeof(AbsoluteCarState::state) + 1 == AbsoluteCarState::kBodySize);

}  // namespace

void AbsoluteCarState::write(net::netBuffer& buffer) const
{
    uint8_t bytes[kBodySize];
    packCarState(*this, bytes);
    buffer.writeField(bytes, kBodySize);
}

void AbsoluteCarState::read(net::netBuffer& buffer)
{
    uint8_t bytes[kBodySize];
    if (!buffer.readField(bytes, kBodySize)) return;
    std::memcpy(aimPoint, bytes, sizeof aimPoint);
    std::memcpy(state, bytes + sizeof aimPoint, sizeof state);
    controls = bytes[kBodySize - 1];
}

void AbsoluteCarState::setState(const double values[kStateCount])
{
    for (int i = 0; i < kStateCount; ++i) state[i] = static_cast<float>(values[i]);
}

void AbsoluteCarState::getState(double values[kStateCount]) const
{
    for (int i = 0; i < kStateCount; ++i) values[i] = state[i];
}

void AbsoluteCarState::setControls(bool primaryFire, bool secondaryFire, uint8_t slot)
{
    controls = static_cast<uint8_t>((primaryFire ? 1 : 0) | (secondaryFire ? 2 : 0) | ((slot & 0x1f) << 3));
}

void InteractiveInputState::write(net::netBuffer& buffer) const { buffer.writeField(values, sizeof values); }

void InteractiveInputState::read(net::netBuffer& buffer) { buffer.readField(values, sizeof values); }

void AddCarController::write(net::netBuffer& buffer) const
{
    buffer.write(playerHandle);
    buffer.writeString(car);
    buffer.writeString(driverName);
    for (const std::string& weapon : weapons) buffer.writeString(weapon);
    const float position[2] = {x, z};
    buffer.writeField(position, sizeof position);
    buffer.write(team);
}

void AddCarController::read(net::netBuffer& buffer)
{
    buffer.read(playerHandle);
    buffer.readString(car);
    buffer.readString(driverName);
    for (std::string& weapon : weapons) buffer.readString(weapon);
    float position[2];
    if (buffer.readField(position, sizeof position)) {
        x = position[0];
        z = position[1];
    }
    buffer.read(team);
}

void PickUpStatePackage::setState(const double values[kStateCount])
{
    for (int i = 0; i < kStateCount; ++i) state[i] = static_cast<float>(values[i]);
}

void PickUpStatePackage::getState(double values[kStateCount]) const
{
    for (int i = 0; i < kStateCount; ++i) values[i] = state[i];
}

void ChangeableInfoPackage::write(net::netBuffer& buffer) const
{
    buffer.write(command);
    if (command == kAnnounce) buffer.writeString(changeableName);
    buffer.write(changeableHandle);
}

void ChangeableInfoPackage::read(net::netBuffer& buffer)
{
    if (!buffer.read(command)) return;
    if (command == kAnnounce) buffer.readString(changeableName);
    buffer.read(changeableHandle);
}
