#include "tests/forts/fort_world.h"

#include <cstdio>

#include "engine/scene/model.h"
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

std::string turret_properties(float base_limit, const std::string& projectile)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "gun_type: tower\nprojectile_type: %s\nrate_of_fire: 20\nrange: 300\nbase_speed: 0.1\n"
                  "base_maxangle: %g\nbase_minangle: %g\ngun_speed: 0.1\ngun_maxangle: 30\ngun_minangle: -30\n",
                  projectile.c_str(), static_cast<double>(base_limit), static_cast<double>(-base_limit));
    return text;
}

FortWorld::FortWorld()
{
    field.context.jacket = false;
    // Models come from the files the test wrote, by the folder and name asked for.
    auto& objects = field.objects();
    objects.factories[class_id::LODObject3D] = [&objects]() -> qrn::Object3D* {
        const Call& call = objects.log.calls().back();
        // The weapon pool's shared models (tracers, cases) are empty stand-ins.
        if (call.args.at(0) == "graphics\\weapons") return new LODObject3D;
        auto model = std::make_unique<LODObject3D>();
        if (!model->load_model(call.args.at(0), call.args.at(1), nullptr)) return nullptr;
        return model.release();
    };
    objects.factories[class_id::CollisionObject3D] = [&objects]() -> qrn::Object3D* {
        const Call& call = objects.log.calls().back();
        auto model = std::make_unique<CollisionObject3D>();
        if (!model->load_model(call.args.at(0), call.args.at(1), nullptr)) return nullptr;
        model->build_collision();
        return model.release();
    };
}

void FortWorld::turret(const std::string& name, const std::string& properties)
{
    const std::string folder = "data/graphics/weapons/" + name + "/";
    tree.write(folder + "properties.txt", properties);
    tree.write(folder + "gun-a.QUORIN",
               world_test::model_bytes(gun_test::scene(gun_test::node("a", "rootbox_firepos_a", "30 0 0"))));
    tree.write(folder + "gunbase-a.QUORIN",
               world_test::model_bytes(gun_test::scene(gun_test::node("p", "rootbox_gunpos", "0 0 20"))));
}

void FortWorld::part_model(const std::string& name, const std::string& size)
{
    tree.write("data/graphics/outposts/" + name + "/" + name + "-a.QUORIN",
               world_test::model_bytes(world_test::box_scene("box", size)));
}

void FortWorld::fort(const std::string& file, const std::vector<Part>& parts)
{
    tree.write("data/graphics/outposts/" + file, fort_file(parts));
}

std::unique_ptr<Fort> FortWorld::load(const std::string& file, const qrn::Matrix& transform, Clan* clan,
                                      qrn::Object3D* parent)
{
    auto fort = std::make_unique<Fort>(&field.world);
    fort->load("outposts", file, transform, clan, parent);
    return fort;
}

std::vector<std::string> FortWorld::created(const std::string& folder)
{
    std::vector<std::string> names;
    for (const Call& call : field.objects().log.named("create_object"))
        if (call.args.at(0) == folder) names.push_back(call.args.at(1));
    return names;
}

}  // namespace fort_test
