#include "Source/InGame/Interface/MarkerRenderer.h"

#include <cmath>
#include <stdexcept>

#include "Source/Shell/context.h"
#include "Source/Shell/data_file_index.h"
#include "engine/image/general_image_parser.h"
#include "engine/render/render_device.h"
#include "engine/render/texture.h"
#include "engine/scene/camera.h"
#include "engine/scene/model.h"
#include "engine/scene/rendering_environment.h"

namespace {

qrn::RenderDevice* context_device()
{
    Context* context = Context::instance();
    return context != nullptr ? context->render_device : nullptr;
}

qrn::Camera* current_camera() { return qrn::RenderingEnvironment::instance()->camera; }

}  // namespace

void prepare_overlay_object(qrn::PersistentObject& object, qrn::FileArchiveLocator& locator, qrn::RenderDevice* device)
{
    if (object.class_id() == qrn::GeneralImageParser::type_id) {
        static_cast<qrn::GeneralImageParser&>(object).set_locator(&locator);
    } else if (object.is_a(qrn::Texture::type_id)) {
        if (device != nullptr) device->prepare_texture(static_cast<qrn::Texture*>(&object));
    }
}

MarkerRenderer::MarkerRenderer(GameWorld* world, bool follow_opacity)
    : light_(follow_opacity ? &opacity : &fixed_opacity_, follow_opacity), world_(world)
{
}

MarkerRenderer::~MarkerRenderer()
{
    // The patchers refer to the database's batches: they go first.
    patchers_.clear();
    models_.clear();
}

void MarkerRenderer::load(const std::string& name)
{
    std::string folder;
    DataFileIndex::find_file("interface", name, folder);
    locator_.set_folder(folder);
    const std::string file_name = name + ".quorin";
    std::unique_ptr<qrn::Archive> file = locator_.open(file_name);
    if (!file) throw std::runtime_error(file_name);
    database_.load_content(*file);

    qrn::RenderDevice* device = context_device();
    for (const auto& stored : database_.objects()) {
        if (stored->class_id() == qrn::Model::type_id)
            models_.push_back(static_cast<qrn::Model*>(stored.get()));
        else
            prepare_overlay_object(*stored, locator_, device);
    }
    for (qrn::Model* model : models_)
        for (const qrn::RenderBatch& batch : model->batches())
            patchers_.emplace_back(batch, model, &hud_, &projection_, &light_, false);
    for (OverlayPatcher& patcher : patchers_) patcher.point_record_here();
}

void MarkerRenderer::set_hud_matrix(float tx, float ty, float tz) noexcept
{
    hud_ = qrn::Matrix();
    hud_.m[0][0] = 0.0075f;
    hud_.m[1][1] = 0.0f;
    hud_.m[1][2] = -0.01f;
    hud_.m[2][1] = 0.01f;
    hud_.m[2][2] = 0.0f;
    hud_.m[3][0] = tx;
    hud_.m[3][1] = ty;
    hud_.m[3][2] = tz;
}

bool MarkerRenderer::place_at(const qrn::Vector3& p)
{
    const qrn::Camera* camera = current_camera();
    if (camera == nullptr) return false;
    const qrn::Matrix m = camera->view_matrix() * camera->projection_matrix();
    const auto column = [&](int c) { return p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c]; };
    const float sw = column(3);
    if (sw < 0.0f) return false;
    const float w = sw == 0.0f ? 0.00001f : sw;
    set_hud_matrix(column(0) / w, column(1) / w, 1.0f);
    return true;
}

float MarkerRenderer::opacity_for(const qrn::Vector3& point)
{
    const qrn::Camera* camera = current_camera();
    if (camera == nullptr) return 0.0f;
    const qrn::Vector3 d = point - camera->position();
    const float r = d.length();
    const qrn::Vector3 n = r < 0.0001f ? qrn::Vector3() : d * (1.0f / r);
    const qrn::Vector3 f = -camera->world_matrix().row(2);
    const float fade = std::max(0.0f, 1.0f - std::max(0.0f, r - 40000.0f) * 0.0001f);
    return std::pow(qrn::dot(n, f), 18.0f) * fade;
}

void MarkerRenderer::draw()
{
    projection_ = qrn::Matrix();
    qrn::RenderDevice* device = context_device();
    if (device == nullptr) return;
    for (OverlayPatcher& patcher : patchers_) patcher.draw(*device);
}
