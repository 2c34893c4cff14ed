#include "tests/shells/shell_field.h"

#include "engine/io/zml_node.h"

namespace shell_test {

void ProbeProducer::load(const qrn::ZMLNode& element, ProjectileClasses::DefinitionReader&)
{
    id = element.attribute("id");
}

Field::Field()
{
    probes().clear();
    win32::srand(1);
    ProjectileClasses::register_sub_producer(
        "test_probe", [](ProjectileManager* m, const qrn::ZMLNode&) { return std::make_unique<ProbeProducer>(m); });
    test_world::install_object_manager(world.playfield(), std::make_unique<ObjectManager>(&landscape));
    auto& field = test_world::state(world.playfield());
    field.landscape = &landscape;
    field.projectile_manager = &projectiles;
    field.map_name = "testmap";
    objects().factories[class_id::LODObject3D] = [this] {
        models.push_back(new CountingModel);
        return models.back();
    };
    objects().factories[class_id::NoRaycastObject3D] = [this] {
        dropped.push_back(new NoRaycastObject3D);
        return dropped.back();
    };
    environment.camera = &camera;
}

Field::~Field()
{
    for (ProjectileProducer* producer : issued_) projectiles.release_producer(producer);
    projectiles.kill_all();
    ProjectileClasses::unregister_sub_producer("test_probe");
    environment.camera = nullptr;
    clear_object_hit();
}

void Field::load(const std::string& definitions)
{
    qrn::Archive archive = corvane_test::fixed_archive("game_projectiles.xml", "<w>" + definitions + "</w>");
    projectiles.load(archive, false);
}

ProjectileProducer* Field::producer(const std::string& type, ObjectHandle owner)
{
    ProjectileProducer* made = projectiles.create_producer(type, owner);
    if (made != nullptr) issued_.push_back(made);
    return made;
}

void Field::set_time(float game_time, float frame_time)
{
    test_world::state(world).game_time = game_time;
    test_world::state(world).frame_time = frame_time;
}

void Field::frame(float dt)
{
    set_time(now() + dt, dt);
    projectiles.update();
}

qrn::Object3D* Field::make_object(std::int32_t kind, ObjectHandle owner)
{
    auto object = std::make_unique<qrn::Object3D>();
    objects().kinds[object.get()] = kind;
    objects().owners[object.get()] = owner;
    scenery.push_back(std::move(object));
    return scenery.back().get();
}

void Field::script_object_hit(qrn::Object3D* object, const qrn::Vector3& point, const qrn::Vector3& normal,
                              float fraction)
{
    objects().ray_fraction = fraction;
    objects().ray_object = object;
    objects().ray_hit.point = point;
    objects().ray_hit.normal = normal;
}

void Field::clear_object_hit()
{
    objects().ray_fraction = -1.0f;
    objects().ray_object = nullptr;
}

FakeDriver& Field::add_driver(const qrn::Vector3& position)
{
    auto driver = std::make_unique<FakeDriver>(&world);
    fake_driver::state(*driver).position = position;
    FakeDriver& kept = *driver;
    world.playfield().add_car(std::move(driver));
    return kept;
}

std::vector<const RangedHitMessage*> Field::hits()
{
    std::vector<const RangedHitMessage*> out;
    for (const auto& message : fake(router).sent)
        if (const auto* hit = dynamic_cast<const RangedHitMessage*>(message.get())) out.push_back(hit);
    return out;
}

}  // namespace shell_test
