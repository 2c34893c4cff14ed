#include "Source/InGame/Interface/Radar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Source/GameWorld/GameWorld.h"
#include "Source/InGame/Interface/RadarLayout.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Multiplayer/Packages/MatchPackages.h"
#include "Source/Shell/clock.h"
#include "Source/Shell/context.h"
#include "Source/net/netClient.h"
#include "engine/scene/camera.h"
#include "engine/scene/rendering_environment.h"
#include "platform/win32/debug_output.h"

namespace {

// The session's client while a session is active, else null.
net::netClient* session_client()
{
    ConnectionManager* connection = ConnectionManager::instance();
    if (connection == nullptr || !connection->multiplayerActive()) return nullptr;
    return connection->client();
}

std::uintptr_t entry_key(const void* key) { return reinterpret_cast<std::uintptr_t>(key); }

// The largest height (plus the row gap) of the entry's visible docked objects.
float docked_row_height(const Radar::State::Entry& entry)
{
    float height = 0.0f;
    for (RadarObject* object : entry.objects)
        if (object->is_visible() && object->is_docked()) height = std::max(height, object->size().height + 0.00375f);
    return height;
}

}  // namespace

RadarScreen radar_screen()
{
    RadarScreen screen;
    if (const Context* context = Context::instance()) screen.aspect = context->aspect_width;
    if (const GameWorld* world = GameWorld::instance()) screen.cinema = world->cinema_active();
    return screen;
}

float radar_clock_now()
{
    const Clock* clock = Clock::interface_clock();
    return clock != nullptr ? clock->seconds() : 0.0f;
}

Radar::State::Entry* Radar::State::find(const void* key)
{
    const auto found = entries.find(entry_key(key));
    return found == entries.end() ? nullptr : found->second.get();
}

Radar::Radar() : state_(std::make_unique<State>())
{
    if (net::netClient* client = session_client()) {
        state_->client = client;
        state_->handler = client->addHandler(RadarPackage::kTypeId, 0, this, &Radar::receive_package);
    }
}

Radar::~Radar()
{
    // The client owns the handler and frees it once it is switched off; a
    // client that is no longer the session's is left alone.
    State& s = *state_;
    if (s.handler != nullptr && session_client() == s.client) s.handler->active = 0;
}

void Radar::set_view(const qrn::Matrix& frame)
{
    state_->view_frame = frame;
    rebuild_radar_axes(state_->view_frame, frame.row(0));
}

void Radar::set_view_direction(const qrn::Vector3& direction) { rebuild_radar_axes(state_->view_frame, direction); }

void Radar::set_view_position(const qrn::Vector3& position) { state_->view_frame.set_translation(position); }

void Radar::set_position(float x, float y) { state_->disc.center = {x, y}; }
void Radar::set_radius(float radius) { state_->disc.radius = radius; }
float Radar::radius() const { return state_->disc.radius; }
void Radar::set_range(float range) { state_->disc.range = range; }
void Radar::set_text_position(float x, float y) { state_->text_position = {x, y}; }

void Radar::add_entry(const void* key)
{
    state_->entries.try_emplace(entry_key(key), std::make_unique<State::Entry>());
}

void Radar::remove_entry(const void* key) { state_->entries.erase(entry_key(key)); }

void Radar::attach(const void* key, RadarObject* object)
{
    if (State::Entry* entry = state_->find(key); entry != nullptr && object != nullptr)
        entry->objects.push_back(object);
}

void Radar::set_entry_color(const void* key, const Color& color)
{
    if (State::Entry* entry = state_->find(key)) entry->color = color;
}

void Radar::set_entry_position(const void* key, const qrn::Vector3& position)
{
    if (State::Entry* entry = state_->find(key)) entry->position = position;
}

void Radar::set_entry_visible(const void* key, bool visible)
{
    if (State::Entry* entry = state_->find(key)) entry->visible = visible;
}

void Radar::draw()
{
    if (!is_visible()) return;
    State& s = *state_;
    const qrn::Camera* camera = qrn::RenderingEnvironment::instance()->camera;
    const RadarScreen screen = radar_screen();
    const float divisor = screen.width_divisor();
    qrn::Matrix inverse_view = s.view_frame;
    inverse_view.invert_rigid();

    RadarFrame& frame = s.frame;
    frame.center = s.disc.center;
    frame.radius = s.disc.radius;
    frame.view_frame = s.view_frame;
    frame.range = s.disc.range;
    frame.docked = {s.text_position.x / divisor, s.text_position.y};
    frame.now = radar_clock_now();
    frame.aspect = screen.aspect;
    frame.width_divisor = divisor;
    frame.cinema = screen.cinema;

    // Column widths over every entry, shown or not: each kind's widest docked object.
    s.columns.clear();
    for (const auto& [key, entry] : s.entries) {
        for (RadarObject* object : entry->objects) {
            if (!object->is_visible() || !object->is_docked()) continue;
            const int kind = object->kind();
            s.columns.extend(kind + 1);
            const float width = object->size().width;
            if (width > 0.0f) s.columns.raise(kind, width * (screen.cinema ? 1.0f : screen.aspect) + 0.01f);
        }
    }
    s.columns.finish();

    RadarPoint point;
    for (const auto& [key, entry] : s.entries) {
        if (!entry->visible || entry->objects.empty()) continue;

        // This entry's floating stack: kind 1 nearest to the object.
        s.stack.clear();
        for (RadarObject* object : entry->objects) {
            if (!object->is_visible() || !object->is_floating()) continue;
            const int kind = object->kind();
            s.stack.extend(kind);
            const float height = object->size().height;
            if (height > 0.0f) s.stack.raise(kind - 1, height + 0.00375f);
        }
        s.stack.finish();

        const RadarProjection projection = project_on_radar(inverse_view, s.disc, divisor, entry->position);
        point.world = entry->position;
        point.local = projection.local;
        point.distance = projection.distance;
        point.direction = projection.direction;
        point.screen = projection.screen;
        point.rim_alpha = projection.rim_alpha;
        point.color = entry->color;
        point.on_screen = camera != nullptr && camera->frustum().contains_point(entry->position);
        if (point.on_screen) {
            float projected[2];
            camera->world_to_screen(entry->position + qrn::Vector3{0.0f, 200.0f, 0.0f}, projected);
            frame.floating = {projected[0], projected[1] * 0.75f};
        }

        const float row_top = frame.docked.y;
        const RadarVec2 above = frame.floating;
        const float row_height = docked_row_height(*entry);
        for (RadarObject* object : entry->objects) {
            if (!object->is_visible()) continue;
            const int kind = object->kind();
            const RadarSize size = object->size();
            if (object->is_docked())
                frame.docked = {(s.columns.through(kind - 1) + s.text_position.x) / divisor,
                                row_top + (row_height - size.height) * 0.5f};
            if (camera != nullptr && object->is_floating())
                frame.floating = {above.x - size.width * 0.5f, above.y - s.stack.through(kind - 1)};
            object->update(frame, point);
        }
        frame.docked.y = row_top + row_height;
    }
}

void Radar::render(qrn::RenderDevice& device)
{
    if (!is_visible()) return;
    for (const auto& [key, entry] : state_->entries) {
        if (!entry->visible) continue;
        for (RadarObject* object : entry->objects)
            if (object->is_visible()) object->render(device);
    }
}

void Radar::on_radar_package(RadarPackage& package)
{
    // A range of 0 (or none at all) would divide the disc's radius by it.
    if (!std::isfinite(package.range) || !(package.range > 0.0f)) {
        win32::OutputDebugStringA("Radar: dropped a radar package with the range " + std::to_string(package.range) +
                                  "\n");
        return;
    }
    state_->disc.range = package.range;
    const bool blips = package.enabled != 0;
    for (const auto& [key, entry] : state_->entries)
        for (RadarObject* object : entry->objects)
            if (dynamic_cast<BlipRadarObject*>(object) != nullptr) object->set_visible(blips);
}

void Radar::receive_package(net::netPackage* package)
{
    if (auto* radar = dynamic_cast<RadarPackage*>(package)) on_radar_package(*radar);
}

void Radar::drop_default_textures() { radar_object_defaults().drop_textures(); }
