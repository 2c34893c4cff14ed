#include "Source/InGame/Interface/HUDMarkers.h"

#include "Source/InGame/Interface/HUDMarkerState.h"

HUDMarker::HUDMarker(GameWorld* world) : state_(std::make_unique<State>(world)) {}
HUDMarker::~HUDMarker() = default;
void HUDMarker::load(const std::string& name) { state_->load(name); }

void HUDMarker::render(const qrn::Vector3& position)
{
    state_->opacity = MarkerRenderer::opacity_for(position);
    if (state_->place_at(position)) state_->draw();
}

HUDTarget::HUDTarget(GameWorld* world) : state_(std::make_unique<State>(world)) {}
HUDTarget::~HUDTarget() = default;
void HUDTarget::load(const std::string& name) { state_->load(name); }

void HUDTarget::render(const qrn::Vector3& position)
{
    if (state_->place_at(position)) state_->draw();
}

HUDCrossHair::HUDCrossHair(GameWorld* world) : state_(std::make_unique<State>(world)) {}
HUDCrossHair::~HUDCrossHair() = default;
void HUDCrossHair::load(const std::string& name) { state_->load(name); }

void HUDCrossHair::render(const qrn::Vector3&)
{
    state_->set_hud_matrix(0.0f, 0.0f, 0.5f);
    state_->draw();
}
