#include "tests/forts/fort_field.h"

#include <cstdio>

#include "engine/scene/model.h"
#include "tests/fakes/weapons/FakeArms.h"
#include "tools/lib/model_file.h"
#include "tools/lib/scene_description.h"
#include "tools/lib/zml_source.h"

namespace fort_test {

std::string fort_file(const std::vector<Part>& parts)
{
    // The scene language cannot spell '<' in a text, so the texts are set on the built models.
    std::string nodes;
    for (const Part& part : parts)
        nodes += "  <model name=\"" + part.name + "\" primitive=\"box\" size=\"1 1 1\" position=\"" + part.position +
                 "\" rotation=\"" + part.rotation + "\" materials=\"m\"/>\n";
    qrn::tools::SceneObjects objects = qrn::tools::build_scene(
        qrn::tools::ZmlSource("fort.scene", "<scene>\n  <material name=\"m\"/>\n" + nodes + "</scene>\n"));
    for (const auto& object : objects.objects) {
        auto* model = dynamic_cast<qrn::Model*>(object.get());
        if (model == nullptr) continue;
        for (const Part& part : parts)
            if (model->name() == part.name) model->set_text(part.text);
    }
    return qrn::tools::model_file(objects.file_order());
}

void allow_producers(ProjectileManager& projectiles, const std::vector<std::string>& types)
{
    fake_arms::state(projectiles).types = types;
}

std::string producer_type(const ProjectileProducer* producer)
{
    const auto* recording = dynamic_cast<const RecordingProducer*>(producer);
    return recording != nullptr ? recording->type : std::string();
}

std::vector<ProjectileShot> shots_of(const ProjectileProducer* producer)
{
    const auto* recording = dynamic_cast<const RecordingProducer*>(producer);
    return recording != nullptr ? recording->shots : std::vector<ProjectileShot>{};
}

std::size_t shots_by(ProjectileManager& projectiles, ObjectHandle owner)
{
    std::size_t count = 0;
    for (const auto& producer : fake_arms::state(projectiles).issued)
        if (producer->owner == owner) count += producer->shots.size();
    return count;
}

void forget_producers(ProjectileManager& projectiles) { fake_arms::state(projectiles).issued.clear(); }

std::size_t refused_releases(ProjectileManager& projectiles)
{
    return fake_arms::state(projectiles).log.count("release_refused");
}

std::string turret_properties(float base_limit)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "gun_type: tower\nprojectile_type: shell\nrate_of_fire: 20\nrange: 300\nbase_speed: 0.1\n"
                  "base_maxangle: %g\nbase_minangle: %g\ngun_speed: 0.1\ngun_maxangle: 30\ngun_minangle: -30\n",
                  static_cast<double>(base_limit), static_cast<double>(-base_limit));
    return text;
}

FortField::FortField()
{
    allow_producers(field.projectiles, {"shell", "boom"});
    // Parts and turret models come from the files the test wrote, by the folder and name asked for.
    field.objects().factories[class_id::CollisionObject3D] = [this]() -> qrn::Object3D* {
        const Call& call = field.objects().log.calls().back();
        auto model = std::make_unique<CollisionObject3D>();
        if (!model->load_model(call.args.at(0), call.args.at(1), nullptr)) return nullptr;
        model->build_collision();
        return model.release();
    };
}

void FortField::turret(const std::string& name, const std::string& properties)
{
    weapon(name, properties, gun_test::node("a", "rootbox_firepos_a", "30 0 0"));
    model(name, "gunbase", gun_test::node("p", "rootbox_gunpos", "0 0 20"));
}

void FortField::part_model(const std::string& name, const std::string& size)
{
    tree.write("data/graphics/outposts/" + name + "/" + name + "-a.QUORIN",
               world_test::model_bytes(world_test::box_scene("box", size)));
}

void FortField::fort(const std::string& file, const std::vector<Part>& parts)
{
    tree.write("data/graphics/outposts/" + file, fort_file(parts));
}

std::unique_ptr<Fort> FortField::load(const std::string& file, const qrn::Matrix& transform, Clan* clan,
                                      qrn::Object3D* parent)
{
    auto fort = std::make_unique<Fort>(&field.world);
    fort->load("outposts", file, transform, clan, parent);
    return fort;
}

std::vector<std::string> FortField::created(const std::string& folder)
{
    std::vector<std::string> names;
    for (const Call& call : field.objects().log.named("create_object"))
        if (call.args.at(0) == folder) names.push_back(call.args.at(1));
    return names;
}

}  // namespace fort_test
