#include "tests/fakes/effects/FakeChockWave.h"

// ---- ChockWave ----

ChockWave::ChockWave(GameWorld*) : state_(std::make_unique<State>()) {}
ChockWave::~ChockWave() = default;

void ChockWave::add_wave(const qrn::Vector3& position, float size, float lifetime)
{
    state_->log.add("add_wave", position, size, lifetime);
}

void ChockWave::expire_waves() { state_->log.add("expire_waves"); }
void ChockWave::render(qrn::RenderDevice&) { state_->log.add("render"); }
