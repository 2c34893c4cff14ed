#include <memory>
#include <stdexcept>
#include <string>

#include "Source/GameWorld/ComputerDriver.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/GameWorld/PlayFieldState.h"
#include "Source/GameWorld/Team.h"
#include "Source/InGame/Core/TeamMember.h"
#include "Source/InGame/Object/Car/Car.h"
#include "Source/InGame/Object/Car/InteractiveController.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Shell/context.h"

namespace {

std::string lower_letters(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The formation of a formation word: line, queue, claw, else arrow.
std::int32_t formation_type(const std::string& word)
{
    if (word == "line") return 1;
    if (word == "queue") return 2;
    if (word == "claw") return 3;
    return 0;
}

// The clan index (clan id - 1, and team index) of a clan word, or -1.
std::int32_t clan_index(const std::string& word)
{
    static constexpr const char* kWords[] = {"freaks", "hitech", "bikers", "military", "black_raiders"};
    for (std::int32_t i = 0; i < 5; ++i)
        if (word == kWords[i]) return i;
    return -1;
}

struct Member {
    std::string profile;
    std::string car_type;
    float health;
    float sight;
};

Member read_member(const ScriptDatabase& settings, const std::string& profile)
{
    return {profile, settings.get_string(profile, "car_type"), settings.get_float(profile, "life"),
            settings.get_float(profile, "sight_dist") * 100.0f};
}

}  // namespace

std::string PlayFieldDescription::spawn_group(const std::string& group_name, const std::string& spawn_position)
{
    State& s = *state_;
    Context* shell = Context::instance();
    if (shell == nullptr) throw std::logic_error("Spawning a group needs the game's context");
    const ScriptDatabase& settings = shell->settings();

    const NamedNode* spawn = s.object_manager ? s.object_manager->find_named_node(spawn_position) : nullptr;
    if (spawn == nullptr) throw std::runtime_error("Playfield::spawn_group - Spawn position doesn't exist");

    const std::string formation = lower_letters(settings.get_string(group_name, "formation"));
    if (formation.empty())
        throw std::runtime_error(
            "Playfield::spawn_group - Bad groupname (not in textfile) (or formation-field missing)");
    const std::int32_t clan = clan_index(lower_letters(settings.get_string(group_name, "clan")));
    if (clan < 0) throw std::runtime_error("Playfield::spawn_group - Bad clan-name");

    const std::int32_t team_index = group_name.starts_with("player_squad_") ? 5 : clan;
    Team& team = *s.team_table[static_cast<std::size_t>(team_index)];
    Clan* const group_clan = s.clan_table[static_cast<std::size_t>(clan)];
    const std::int32_t group = team.first_free_group();

    // The driver joins its group and the list at once, so a later failure
    // leaves it owned by the play field.
    const auto enlist = [&](std::unique_ptr<TeamMember> driver, const std::string& name) {
        TeamMember* member = driver.get();
        s.cars.push_back(driver.release());
        team.join(member, group);
        member->set_clan(group_clan);
        member->set_name(name);
        return member;
    };

    const Member first = read_member(settings, settings.get_string(group_name, "slot1"));
    TeamMember* leader = nullptr;
    if (group_name == "player_squad_a") {
        if (!s.cars.empty()) throw std::runtime_error("not allowed to create more than one interactive");
        leader = enlist(std::make_unique<InteractiveController>(s.data_locator, s.landscape.get(), first.car_type,
                                                                first.profile, s.owner, first.health, nullptr, 0),
                        first.profile);
    } else {
        leader = enlist(make_computer_driver(s.data_locator, s.landscape.get(), first.car_type, first.profile, s.owner,
                                             first.health, first.sight),
                        first.profile);
    }
    if (Car* car = leader->car()) {
        car->set_position(spawn->position);
        leader->reset_track();
        car->set_orientation(spawn->orientation);
        car->place_upright();
    }

    for (int slot = 2; slot <= 7; ++slot) {
        const std::string profile = settings.get_string(group_name, "slot" + std::to_string(slot));
        if (profile.empty() || profile == "none") continue;
        const Member member = read_member(settings, profile);
        enlist(make_computer_driver(s.data_locator, s.landscape.get(), member.car_type, member.profile, s.owner,
                                    member.health, member.sight),
               member.profile);
    }

    team.set_group_formation(formation_type(formation), group, true);
    team.order(12, -1, group, true);
    return std::string{static_cast<char>('0' + team_index), static_cast<char>('a' + group)};
}
