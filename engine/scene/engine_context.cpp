#include "engine/scene/engine_context.h"

#include <memory>
#include <stdexcept>

#include "engine/core/exceptions.h"
#include "engine/image/general_image_parser.h"
#include "engine/image/targa_image_parser.h"
#include "engine/io/archive.h"
#include "engine/io/file_archive_locator.h"
#include "engine/math/fast_sqrt.h"
#include "engine/mesh/bone_blending_gp.h"
#include "engine/mesh/bones.h"
#include "engine/mesh/geometry.h"
#include "engine/mesh/normal_managing_gp.h"
#include "engine/mesh/texture_space_gp.h"
#include "engine/mesh/topology.h"
#include "engine/persist/class_registry.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/scene/animation_data.h"
#include "engine/scene/bezier_group.h"
#include "engine/scene/camera.h"
#include "engine/scene/constant_controllers.h"
#include "engine/scene/euler_rotation_controller.h"
#include "engine/scene/halo.h"
#include "engine/scene/key_controllers.h"
#include "engine/scene/look_at_controllers.h"
#include "engine/scene/model.h"
#include "engine/scene/noise_tables.h"
#include "engine/scene/object3d.h"
#include "engine/scene/particle_effectors.h"
#include "engine/scene/particle_system.h"
#include "engine/scene/scene_partition.h"
#include "engine/scene/sound.h"
#include "engine/scene/sound_object3d.h"
#include "engine/scene/wav_sound_parser.h"

namespace qrn {

namespace {

template <class... Classes>
void register_classes()
{
    ClassRegistry& registry = ClassRegistry::instance();
    (registry.register_class(Classes::type_id, &ClassRegistry::make<Classes>), ...);
}

// Every persistent class of the engine that model files may name, in the
// engine's registration order.
void register_persistent_classes()
{
    register_classes<Object3D, LightSet, Model, Halo, DeflectEffector, GravityEffector, SnowParticleSystem, Geometry,
                     SimpleTexture, CubicTexture, GeneralImageParser, Material, MaterialGroup, NormalManagingGP,
                     TextureSpaceGP, SkinBones, PhysiqueBones, BoneBlendingGP, Topology, TopologyIP, Camera,
                     ScenePartition, Light, BezierGroup, VertexAnimationData, GeneralSoundParser, SoundObject3D, Sound,
                     ConstFloatController, LinearFloatController, BezierFloatController, ConstVector3Controller,
                     LinearVector3Controller, BezierVector3Controller, ConstRotationController,
                     EulerRotationController, QuatLinearRotationController, QuatBezRotationController,
                     LookAtRotationController, LookAtConstrRotationController, AnimationData>();
}

}  // namespace

EngineContext::Registration::Registration(EngineContext* context)
{
    QRN_ASSERT(instance_ == nullptr);
    instance_ = context;
}

EngineContext::Registration::~Registration() { instance_ = nullptr; }

EngineContext::EngineContext(const std::string& render_methods_path)
    : registration_(this), halo_square_(std::make_unique<Halo::SquareProducer>())
{
    register_persistent_classes();
    GeneralImageParser::register_extension(".tga", [] { return std::make_unique<TargaImageParser>(); });
    GeneralSoundParser::register_extension(".wav", [](Archive& archive) -> std::unique_ptr<SoundProducer> {
        return std::make_unique<WavSoundParser>(archive);
    });
    if (!render_methods_path.empty()) {
        FileArchiveLocator locator;
        const std::unique_ptr<Archive> archive = locator.open(render_methods_path);
        if (!archive) throw std::runtime_error("Could not find render methods file.");
        render_methods_.parse(*archive);
    }
    init_sqrt_tables();
    init_noise_tables();
}

EngineContext::~EngineContext() = default;

}  // namespace qrn
