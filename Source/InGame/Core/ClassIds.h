#pragma once

#include <cstdint>

// The fixed type ids of the game's classes, answered by qrn::RTTI::is_a. Code
// that tests kinds across folders (rule book, guns, AI, HUD) uses these
// constants and so needs no header of the class it tests for.
namespace class_id {

// Targets: each answers its own id and the ids of its bases.
inline constexpr std::uint32_t Damageble = 0x37C458FE;
inline constexpr std::uint32_t Target = 0x5F865980;
inline constexpr std::uint32_t CarController = 0x4A5D3736;
inline constexpr std::uint32_t TeamMember = 0x194375B7;
inline constexpr std::uint32_t InteractiveController = 0x3CBE10A9;
inline constexpr std::uint32_t AIController = 0x26410AD6;
inline constexpr std::uint32_t NetworkController = 0x0FBC52F5;
inline constexpr std::uint32_t AimTarget = 0x00912FFE;
inline constexpr std::uint32_t FortCannon = 0x384801F1;
inline constexpr std::uint32_t FortHitBox = 0x6AD10F3C;
// A fort answers only its own id.
inline constexpr std::uint32_t Fort = 0x522C2858;

// World objects.
inline constexpr std::uint32_t LODObject3D = 0x8923771F;
inline constexpr std::uint32_t CollisionObject3D = 0x08365261;
inline constexpr std::uint32_t RigidObject3D = 0x22615542;
inline constexpr std::uint32_t GhostObject3D = 0x47A4202D;
inline constexpr std::uint32_t NoRaycastObject3D = 0x16416F62;
inline constexpr std::uint32_t Boulder = 0x29276431;
inline constexpr std::uint32_t PickUp = 0xE4011D47;
inline constexpr std::uint32_t SortValue = 0x19772A18;

// Worlds.
inline constexpr std::uint32_t World = 0x0F667C8A;
inline constexpr std::uint32_t GameWorld = 0x26A163A3;

}  // namespace class_id
