#include "tests/forts/fort_field.h"

#include "tests/fakes/weapons/FakeProjectiles.h"

namespace fort_test {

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

FortField::FortField() { allow_producers(field.projectiles, {"shell", "boom"}); }

}  // namespace fort_test
