#include "Source/InGame/Object/weapons/Fort.h"

#include <cstdint>
#include <numbers>
#include <stdexcept>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Object/weapons/FortState.h"
#include "Source/InGame/Object/weapons/FortText.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Landscape/ObjectManagerState.h"
#include "Source/Landscape/WorldObjects.h"
#include "Source/Shell/context.h"
#include "engine/io/archive.h"
#include "engine/io/file_archive_locator.h"
#include "engine/persist/object_database.h"
#include "engine/scene/model.h"
#include "platform/win32/debug_output.h"

namespace {

// The context's data folder of the fort files ("Data\Graphics\").
constexpr std::int32_t kGraphicsFolder = 7;

std::string graphics_folder()
{
    const Context* context = Context::instance();
    return context != nullptr ? context->data_path(kGraphicsFolder, "") : std::string("Data\\Graphics\\");
}

qrn::Matrix rotation_only(qrn::Matrix m)
{
    m.set_translation({});
    m.m[0][3] = m.m[1][3] = m.m[2][3] = 0.0f;
    m.m[3][3] = 1.0f;
    return m;
}

// Where one part of the fort goes: below the fort's scene node, or on the
// terrain under the fort's origin.
class Placement {
public:
    Placement(const qrn::Matrix& transform, qrn::Object3D* parent, Landscape* landscape)
        : transform_(transform), parent_(parent)
    {
        // Turns the file's z-up points (x, y, z) into the world's (x, z, -y).
        to_world_.set_rotation(-std::numbers::pi_v<float> / 2.0f, 0.0f, 0.0f);
        const qrn::Vector3 origin = transform.translation();
        ground_ = landscape != nullptr ? landscape->height_at(origin.x, origin.z) : 0.0f;
    }

    // Poses part as file_object stands in the fort; raise adds the object's
    // own height above the ground (turrets and hit boxes, not scenery).
    void place(qrn::Object3D& part, const qrn::Object3D& file_object, bool raise) const
    {
        if (parent_ != nullptr) {
            part.set_local_orientation(file_object.local_orientation());
            part.set_position(file_object.position());
            part.set_parent(parent_);
        } else {
            const qrn::Vector3 p = transform_.transform_direction(to_world_.transform_direction(file_object.position()));
            const qrn::Vector3 origin = transform_.translation();
            part.set_position({p.x + origin.x, ground_ + (raise ? p.y : 0.0f), p.z + origin.z});
            part.set_local_orientation(file_object.local_orientation() * to_world_ * rotation_only(transform_));
        }
        part.update_transforms();
    }

    qrn::Object3D* parent() const { return parent_; }

private:
    qrn::Matrix transform_;
    qrn::Object3D* parent_;
    qrn::Matrix to_world_;
    float ground_ = 0.0f;
};

void log_skipped(const std::string& fort, const std::string& node, const char* why)
{
    win32::OutputDebugStringA("Fort " + fort + ": node " + node + " skipped, " + why + "\n");
}

}  // namespace

Fort::Fort(GameWorld* world) : state_(std::make_unique<State>()) { state_->world = world; }

Fort::~Fort()
{
    state_->cannons.clear();
    state_->hit_boxes.clear();
}

void Fort::load(const std::string& folder, const std::string& name, const qrn::Matrix& transform, Clan* clan,
                qrn::Object3D* parent)
{
    State& s = *state_;
    const qrn::FileArchiveLocator forts(graphics_folder() + folder);
    std::unique_ptr<qrn::Archive> file = forts.open(name);
    if (!file) throw std::runtime_error("no fort-file");
    qrn::ObjectDatabase database;
    database.load_content(*file);

    PlayFieldDescription* field = s.world != nullptr ? &s.world->playfield() : nullptr;
    ObjectManager* objects = field != nullptr ? field->object_manager() : nullptr;
    if (objects == nullptr) throw std::runtime_error("Fort " + name + ": no object manager");
    const Placement placement(transform, parent, field->landscape());
    const std::string part_folder = "graphics\\" + folder;
    const auto create_part = [&](const std::string& model) {
        return objects->create_object(part_folder, model, class_id::CollisionObject3D, true, false);
    };

    for (const auto& loaded : database.objects()) {
        if (!loaded->is_a(qrn::Model::type_id)) continue;
        const auto& model = static_cast<const qrn::Model&>(*loaded);
        const std::string node_name = model.name();
        const std::string& text = model.text();

        if (node_name.starts_with("cannon")) {
            CannonSettings settings;
            if (!read_cannon_settings(text, settings)) {
                log_skipped(name, node_name, "a word is too long");
                continue;
            }
            auto node = std::make_unique<qrn::Object3D>(static_cast<const qrn::Object3D&>(model));
            placement.place(*node, model, true);
            auto cannon = std::make_unique<FortCannon>(s.world, settings.weapon, node.release(), settings.life,
                                                       settings.range, settings.aim_height, clan, parent);
            cannon->setup(settings.death_projectile);
            s.cannons.push_back(std::move(cannon));
        } else if (node_name.starts_with("hitbox")) {
            if (is_blank_text(text)) continue;
            HitBoxSettings settings;
            try {
                if (!read_hitbox_settings(text, settings)) {
                    log_skipped(name, node_name, "a word is too long");
                    continue;
                }
            } catch (const std::runtime_error& fault) {
                throw std::runtime_error("Fort " + name + ": node " + node_name + ": " + fault.what());
            }
            qrn::Object3D* intact = create_part(settings.file);
            placement.place(*intact, model, true);
            qrn::Object3D* wreck = nullptr;
            if (!settings.dead_file.empty()) {
                wreck = create_part(settings.dead_file);
                placement.place(*wreck, model, true);
                if (auto* drawn = dynamic_cast<qrn::Renderable*>(wreck)) drawn->set_visible(false);
            }
            auto box = std::make_unique<FortHitBox>(s.world, settings.file, intact, settings.life, clan,
                                                    settings.name, wreck);
            if (!settings.projectile.empty()) box->setup(settings.projectile);
            s.hit_boxes.push_back(std::move(box));
        } else {
            std::string scenery;
            if (!read_scenery_name(text, scenery)) {
                if (!is_blank_text(text)) log_skipped(name, node_name, "a word is too long");
                continue;
            }
            if (parent != nullptr) {
                placement.place(*create_part(scenery), model, false);
                continue;
            }
            CollisionInstance* instance = objects->add_collision_object(part_folder, scenery);
            if (instance == nullptr) continue;
            qrn::Object3D spot(static_cast<const qrn::Object3D&>(model));
            placement.place(spot, model, false);
            instance->position = spot.world_matrix().translation();
            instance->orientation = rotation_only(spot.world_matrix());
            const auto* shape =
                instance->model != nullptr ? dynamic_cast<const CollisionObject3D*>(instance->model->prototype.get())
                                           : nullptr;
            instance->bounding_radius = shape != nullptr ? shape->bounding_radius() : 0.0f;
            objects->extend_bounds(instance);
        }
    }
}

void Fort::update()
{
    State& s = *state_;
    for (std::size_t i = 0; i < s.cannons.size();) {
        FortCannon& cannon = *s.cannons[i];
        if (cannon.health > 0.0f) {
            cannon.update();
        } else if (cannon.dead) {
            // The next cannon moves into this place and is handled in this same pass.
            s.cannons.erase(s.cannons.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
    for (std::size_t i = 0; i < s.hit_boxes.size();) {
        const FortHitBox& box = *s.hit_boxes[i];
        if (box.health <= 0.0f && box.dead) {
            s.hit_boxes.erase(s.hit_boxes.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}
