#include "Source/InGame/Object/weapons/FlightSegment.h"

#include <cmath>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Physics/Collision/contact_list.h"

FlightHit test_flight_segment(GameWorld& world, const qrn::Vector3& from, const qrn::Vector3& direction, float step,
                              ObjectHandle shooter)
{
    FlightHit result;
    if (!(step > 0.0f) || !std::isfinite(step)) return result;
    const float step_squared = step * step;
    PlayFieldDescription& field = world.playfield();

    bool object_found = false;
    float object_rating = 0.0f;
    qrn::Object3D* object = nullptr;
    RayHit object_hit{};
    ObjectManager* objects = field.object_manager();
    if (objects != nullptr && objects->ray_cast(&object, &object_hit, from, direction, step) >= 0.0f) {
        object_rating = (object_hit.point - from).length_squared() / step_squared;
        // A shot of nobody's passes through nothing.
        object_found = object_rating <= 1.0f && (shooter == kNoObject || objects->object_owner(object) != shooter);
    }

    bool terrain_found = false;
    float terrain_rating = 0.0f;
    ContactRecord terrain_hit{};
    Landscape* terrain = field.landscape();
    if (terrain != nullptr && terrain->ray_cast(from, direction, step, terrain_hit) >= 0.0f) {
        terrain_rating = (terrain_hit.point - from).length_squared() / step_squared;
        terrain_found = terrain_rating <= 1.0f;
    }

    if (object_found && (!terrain_found || object_rating <= terrain_rating)) {
        result.what = FlightHit::Object;
        result.point = object_hit.point;
        result.normal = object_hit.normal;
        result.remaining = object_hit.remaining;
        result.object = object;
        result.kind = objects->object_kind(object);
        result.owner = objects->object_owner(object);
    } else if (terrain_found) {
        result.what = FlightHit::Terrain;
        result.point = terrain_hit.point;
        result.normal = terrain_hit.normal;
        result.remaining = step - std::sqrt(terrain_rating) * step;
    }
    return result;
}
