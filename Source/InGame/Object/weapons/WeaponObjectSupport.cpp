#include "Source/InGame/Object/weapons/WeaponObjectSupport.h"

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/EffectTransform.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Core/Messages.h"
#include "Source/InGame/Object/effects/EffectManager.h"
#include "engine/scene/renderable_object3d.h"

namespace weapon_objects {

qrn::RenderableObject3D* drawable(qrn::Object3D* model)
{
    if (model == nullptr || !model->is_a(qrn::RenderableObject3D::type_id)) return nullptr;
    return static_cast<qrn::RenderableObject3D*>(model);
}

void draw_model_at(qrn::RenderableObject3D* model, const qrn::Vector3& position, const qrn::Vector3& target,
                   qrn::RenderDevice& device)
{
    if (model == nullptr) return;
    model->set_position(position);
    model->look_at(target, qrn::Vector3(0.0f, 1.0f, 0.0f));
    model->update_transforms();
    model->render(device);
}

void start_effect(GameWorld& world, int id, const qrn::Vector3& position, const qrn::Vector3& velocity,
                  const qrn::Vector3& direction)
{
    EffectManager* effects = world.playfield().effect_manager();
    if (effects == nullptr) return;
    const EffectTransform transform{position, velocity, direction};
    effects->spawn_effect(id, &transform, 0.0f);
}

void report_hit(GameWorld& world, ObjectHandle shooter, ObjectHandle target, float damage)
{
    MessageRouter* router = MessageRouter::instance();
    if (router == nullptr) return;
    router->send(RangedHitMessage(world.game_time(), shooter, target, 0, damage));
}

}  // namespace weapon_objects
