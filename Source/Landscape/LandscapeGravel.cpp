// The landscape's gravel: a fixed pool of small world objects that follows the
// camera, shown where the ground's gravel mask allows each kind, with boulders
// settled onto the ground and companions swapped in by close explosions.
#include <cmath>
#include <fstream>
#include <numbers>
#include <stdexcept>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Landscape/WorldObjects.h"
#include "Source/Physics/rigid_body.h"
#include "Source/Shell/context.h"
#include "Source/Shell/data_file_index.h"
#include "engine/scene/camera.h"
#include "engine/scene/rendering_environment.h"
#include "platform/win32/crt.h"
#include "platform/win32/debug_output.h"
#include "platform/win32/path.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr std::size_t kLongestWord = 255;
constexpr const char* kGravelFolder = "graphics\\environment";

// Whitespace-separated words of a text file, each at most kLongestWord characters.
class WordReader {
public:
    WordReader(std::istream& in, const std::string& file) : in_(in), file_(file) {}

    // The next word, false at the end. Throws std::runtime_error naming the file for
    // a longer word.
    bool next(std::string& word)
    {
        word.clear();
        int c = in_.get();
        while (c != EOF && std::isspace(c)) c = in_.get();
        while (c != EOF && !std::isspace(c)) {
            if (word.size() == kLongestWord)
                throw std::runtime_error(file_ + ": a word is longer than " + std::to_string(kLongestWord) +
                                         " characters");
            word.push_back(static_cast<char>(c));
            c = in_.get();
        }
        return !word.empty();
    }

private:
    std::istream& in_;
    const std::string& file_;
};

std::uint32_t gravel_class(const std::string& keyword)
{
    if (keyword == "object:") return class_id::LODObject3D;
    if (keyword == "boulderobject:") return class_id::Boulder;
    if (keyword == "collisionobject:") return class_id::CollisionObject3D;
    return 0;
}

// A uniform draw over 0 .. n - 1 for n above the generator's range: two draws,
// the first one the high part.
int wide_draw(int n)
{
    const int high = win32::rand();
    const int low = win32::rand();
    return static_cast<int>((static_cast<std::int64_t>(high) * 32768 + low) % n);
}

// A random turn about the up axis, the object lying on its side as modelled.
qrn::Matrix random_yaw()
{
    const float yaw = static_cast<float>(win32::rand() % 32000) / 32000.0f * 2.0f * kPi;
    qrn::Matrix rotation;
    rotation.set_rotation(-kPi / 2.0f, yaw, 0.0f);
    return rotation;
}

qrn::Vector3 world_position(const qrn::Object3D& object) { return object.world_matrix().translation(); }

qrn::Vector3 unit_or_zero(const qrn::Vector3& v)
{
    const float length = v.length();
    return length < 0.0001f ? qrn::Vector3() : v * (1.0f / length);
}

}  // namespace

bool Landscape::load_gravel(const std::string& map_name)
{
    std::string folder;
    DataFileIndex::find_file("maps", map_name, folder);
    const std::string file = folder + map_name + "_gravel.txt";
    std::ifstream in(win32::resolve_path(file));
    if (!in) return false;
    ObjectManager* manager = world_ != nullptr ? world_->playfield().object_manager() : nullptr;
    if (manager == nullptr) {
        win32::OutputDebugStringA("Landscape::load_gravel - no object manager for " + file + "\n");
        return false;
    }
    const Context* context = Context::instance();
    const float factor = context != nullptr ? context->gravel : 1.0f;

    WordReader words(in, file);
    std::string keyword, model, minimum, maximum, count, companion;
    while (words.next(keyword)) {
        const std::uint32_t kind = gravel_class(keyword);
        if (kind == 0) continue;
        if (!words.next(model) || !words.next(minimum) || !words.next(maximum) || !words.next(count) ||
            !words.next(companion))
            break;
        const float low = win32::scan_float(minimum) / 255.0f;
        const float high = win32::scan_float(maximum) / 255.0f;
        const std::int32_t wanted = std::min(win32::atol(count), std::int32_t{kGravelCountCap});
        const std::int32_t made = win32::truncate_to_int32(static_cast<double>(static_cast<float>(wanted) * factor));
        const bool has_companion = companion != "(none)";
        for (std::int32_t i = 0; i < made; ++i) {
            auto* object = static_cast<LODObject3D*>(manager->create_object(kGravelFolder, model, kind, true, false));
            if (kind == class_id::Boulder) static_cast<Boulder*>(object)->awake = true;
            LODObject3D* partner = nullptr;
            if (has_companion)
                partner = static_cast<LODObject3D*>(manager->create_object(kGravelFolder, companion, kind, true, false));
            gravel_.push_back(GravelEntry{object, partner, low, high});
        }
    }
    return true;
}

void Landscape::update_gravel(float x, float y, float z)
{
    update_gravel_objects();
    update_window(x, y, z);
}

void Landscape::update_gravel_objects()
{
    if (gravel_.empty()) return;
    const qrn::Camera* camera = qrn::RenderingEnvironment::instance()->camera;
    if (camera == nullptr) return;
    const qrn::Vector3 p = world_position(*camera);
    const qrn::Vector3 delta = p - gravel_camera_;
    const float moved = delta.length();
    const qrn::Vector3 u = moved >= 0.0001f ? delta * (1.0f / moved) : qrn::Vector3();
    const bool teleport = moved > kGravelRadius;
    gravel_camera_ = p;

    const float r = kGravelRadius;
    const int span = static_cast<int>(2.0f * r);
    for (GravelEntry& entry : gravel_) {
        LODObject3D& object = *entry.object;
        if (teleport) {
            object.set_local_orientation(random_yaw());
            const int rz = wide_draw(span);
            const int rx = wide_draw(span);
            qrn::Vector3 position(p.x - r + static_cast<float>(rx), 0.0f, p.z - r + static_cast<float>(rz));
            position.y = height_at(position.x, position.z);
            place_gravel(entry, position);
            continue;
        }
        object.update_transforms();
        const qrn::Vector3 at = world_position(object);
        const float dx = at.x - p.x, dz = at.z - p.z;
        if (dx * dx + dz * dz <= r * r) continue;
        object.set_local_orientation(random_yaw());
        const float b = kPi / 2.0f - static_cast<float>(win32::rand() % 32000) / 32000.0f * kPi;
        qrn::Matrix turn;
        turn.set_rotation(0.0f, b, 0.0f);
        qrn::Vector3 position = p + turn.transform_direction(u) * r;
        position.y = height_at(position.x, position.z);
        place_gravel(entry, position);
    }
}

void Landscape::place_gravel(GravelEntry& entry, const qrn::Vector3& position)
{
    LODObject3D& object = *entry.object;
    const float mask = gravel_mask_at(position.x, position.z);
    object.set_position(position);
    object.set_visible(entry.minimum <= mask && mask <= entry.maximum);
    if (entry.companion != nullptr) entry.companion->set_visible(false);
    if (!object.is_a(class_id::Boulder)) return;

    // Raised from the ground in steps until its shapes no longer touch it.
    auto& boulder = static_cast<Boulder&>(object);
    float y = position.y + boulder.bounding_radius();
    ContactRecord records[5];
    for (int raises = 0;; ++raises) {
        boulder.reset_body();
        boulder.body()->set_position_xyz(position.x, y, position.z);
        boulder.awake = true;
        boulder.update_transforms();
        boulder.awake = false;
        ContactList contacts{std::span(records)};
        if (!boulder.collision_group()->collide_landscape(*this, contacts)) break;
        if (raises == kBoulderRaiseLimit) {
            win32::OutputDebugStringA("Landscape::update_gravel - a boulder still touches the ground after " +
                                      std::to_string(kBoulderRaiseLimit) + " raises\n");
            break;
        }
        y += 10.0f;
    }
}

void Landscape::apply_crater(float x, float y, float z, float radius)
{
    const qrn::Vector3 blast(x, y, z);
    for (GravelEntry& entry : gravel_) {
        LODObject3D& object = *entry.object;
        if (!object.is_visible()) continue;
        const qrn::Vector3 at = world_position(object);
        if ((at - blast).length() >= radius) continue;

        if (entry.companion != nullptr) entry.companion->set_position({at.x, height_at(at.x, at.z), at.z});
        const qrn::Vector3 d(at.x - blast.x, 0.0f, at.z - blast.z);
        const float distance = d.length();
        const float tilt = (radius - distance) / radius * (kPi / 180.0f) * 45.0f;
        const qrn::Vector3 axis = unit_or_zero(d);
        qrn::Matrix frame;
        frame.set_row(0, axis);
        frame.set_row(1, {0.0f, 1.0f, 0.0f});
        frame.set_row(2, {-axis.z, 0.0f, axis.x});
        qrn::Matrix tilt_matrix;
        tilt_matrix.set_rotation(tilt, 0.0f, 0.0f);
        qrn::Matrix orientation = object.world_matrix();
        orientation.set_translation({});
        const qrn::Matrix tilted = orientation * (tilt_matrix * frame);

        // Without a companion the object itself is tilted, however close the blast.
        if (distance < radius / 2.0f && entry.companion != nullptr) {
            entry.companion->set_local_orientation(tilted);
            entry.companion->set_visible(true);
            object.set_visible(false);
        } else {
            object.set_local_orientation(tilted);
        }
    }
}
