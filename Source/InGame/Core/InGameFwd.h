#pragma once

// Forward declarations of the classes the game's folders share, so a header
// can name any of them by pointer or reference without including its owner.

// Identity, targets, sides
class Damageble;
class Target;
class AimTarget;
class FortCannon;
class FortHitBox;
class Fort;
class Clan;
class ObjectHandleTable;

// Drivers and teams
class CarController;
class TeamMember;
class InteractiveController;
class NetworkController;
class AIController;
class Team;
class TeamGroup;
struct Formation;

// Messages
class Message;
class NetworkMessage;
class RangedMissMessage;
class RangedHitMessage;
class CloseHitMessage;
class DeathMessage;
class ArmorBrokenMessage;
class PickUpMessage;
class RemoveMessage;
class SpawnPickUpMessage;
class RemovePickUpMessage;
class MessageReceiver;
class MessageRouter;
class MessagePackage;

// Match hubs and script objects
class World;
class GameWorld;
class GameLoop;
class PlayFieldDescription;
class GameCamera;
class RuleBook;
class Statistics;
class Displayable;
class DisplayList;
class ScriptGameWorld;
class ScriptPlayFieldDescription;

// World
class ObjectManager;
class Landscape;
class LODObject3D;
class CollisionObject3D;
class RigidObject3D;
class GhostObject3D;
class NoRaycastObject3D;
class Boulder;
class SortValue;
class TextureManager;
struct NamedNode;
struct PickupPlace;
struct FortPlace;
struct ProjectilePlace;
struct AreaBox;
struct AnimatedObject;
struct CollisionInstance;

// Cars
class Car;

// Arms and pickups
class WeaponRack;
class Gun;
class AmmoBox;
class ProjectileManager;
class ProjectileProducer;
struct ProjectileShot;
class WeaponPool;
class PickUp;
class PickUpManager;

// Effects and interface
class EffectManager;
struct EffectTransform;
class ChockWave;
class HUD;
class Radar;
class RadarObject;
class FadeRadarObject;
class AnimatedRadarObject;
class BlipRadarObject;
class DistanceMesureRadarObject;
class InfoTextRadarObject;
class HealthBarRadarObject;
class ArrowRadarObject;
class HUDMarker;
class HUDTarget;
class HUDCrossHair;
class GameDialog;

// AI data
class ObstacleMap;
class WaypointGraph;
class WaypointPaths;
class AvoidDummy;

// Multiplayer
class ConnectionManager;
class Server;
class AbsoluteCarState;
class AddCarController;
class ReadyToPlay;
class RespawnMe;
class PickUpStatePackage;
class RadarPackage;
class MapCompletePackage;

namespace net {
class netBuffer;
class netIoInterface;
class netClient;
class netCollectionPackage;
class netPackage;
}  // namespace net
