#include "tests/fakes/weapons/FakeArms.h"

Fort::Fort(GameWorld*) : state_(std::make_unique<State>()) {}
Fort::~Fort() = default;

void Fort::load(const std::string& folder, const std::string& name, const qrn::Matrix&, Clan* clan,
                qrn::Object3D* parent)
{
    state_->log.add("load", folder, name, clan, parent);
}

void Fort::update() { state_->log.add("update"); }
