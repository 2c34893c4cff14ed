#include "tests/fakes/effects/FakeEffects.h"

// ---- ChockWave ----

ChockWave::ChockWave(GameWorld*) : state_(std::make_unique<State>()) {}
ChockWave::~ChockWave() = default;
void ChockWave::start(const qrn::Vector3& position, float radius) { state_->log.add("start", position, radius); }
void ChockWave::update() { state_->log.add("update"); }
void ChockWave::render(qrn::RenderDevice&) { state_->log.add("render"); }
