#include "tests/fakes/GameWorld/FakeMapStart.h"

#include <utility>

namespace fake_map_start {
namespace {

Filler& filler()
{
    static Filler installed;
    return installed;
}

}  // namespace

CallLog& log()
{
    static CallLog calls;
    return calls;
}

void set_filler(Filler f) { filler() = std::move(f); }

}  // namespace fake_map_start

void PlayFieldDescription::start(const std::string& map_name)
{
    fake_map_start::log().add("start", map_name);
    load_scene(map_name);
}

bool PlayFieldDescription::load_scene(const std::string& map_name)
{
    fake_map_start::log().add("load_scene", map_name);
    state_->map_name = map_name;
    if (fake_map_start::filler()) fake_map_start::filler()(*this, *state_, map_name);
    return true;
}

std::string PlayFieldDescription::spawn_group(const std::string& group_name, const std::string& spawn_position)
{
    fake_map_start::log().add("spawn_group", group_name, spawn_position);
    return {};
}

void PlayFieldDescription::on_add_car(AddCarController& package) { fake_map_start::log().add("on_add_car", &package); }
