#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "Source/GameWorld/GameCamera.h"
#include "Source/GameWorld/MapNames.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/GameWorld/PlayFieldState.h"
#include "Source/GameWorld/Team.h"
#include "Source/InGame/Core/TeamMember.h"
#include "Source/InGame/Interface/HUD.h"
#include "Source/InGame/Interface/Radar.h"
#include "Source/InGame/Interface/RadarObjects.h"
#include "Source/InGame/Object/Car/Car.h"
#include "Source/InGame/Object/Car/InteractiveController.h"
#include "Source/InGame/Object/Car/NetworkController.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Multiplayer/Packages/WorldPackages.h"
#include "Source/Shell/script_database.h"
#include "Source/net/netClient.h"

namespace {

// The armour of a car type in a session: its "-setting" profile's
// multiplayer/armour (the server's copy when it has one), else 100.
float session_armour(const std::string& car_type)
{
    ScriptDatabase profile;
    profile.set_profile(car_type + "-setting");
    profile.load(true);
    return profile.has_value("multiplayer", "armour") ? profile.get_float("multiplayer", "armour") : 100.0f;
}

}  // namespace

void PlayFieldDescription::on_add_car(AddCarController& package)
{
    State& s = *state_;
    ConnectionManager* connection = ConnectionManager::instance();
    if (connection == nullptr) throw std::logic_error("A car arrived without a connection manager");

    // Everything the package names is checked before a driver exists, so a
    // refused package leaves nothing behind that the camera or HUD could see.
    const bool teams = connection->teamPlay();
    if (teams && (package.team < 0 || package.team > 5))
        throw std::runtime_error("Error in on_add_car - Invalid team!");
    if (!is_plain_data_name(package.car)) throw std::runtime_error("Error in on_add_car - Invalid car type!");
    if (!std::isfinite(package.x) || !std::isfinite(package.z))
        throw std::runtime_error("Error in on_add_car - Invalid position!");
    const std::string player_name = clean_player_name(package.driverName);

    const float armour = session_armour(package.car);
    net::netClient* client = connection->client();
    const bool local = package.playerHandle == connection->localPlayerHandle();
    std::unique_ptr<TeamMember> driver;
    if (local)
        driver = std::make_unique<InteractiveController>(s.data_locator, s.landscape.get(), package.car, player_name,
                                                         s.owner, armour, client, package.playerHandle);
    else
        driver = std::make_unique<NetworkController>(s.data_locator, s.landscape.get(), package.car, player_name,
                                                     s.owner, armour, client, package.playerHandle);
    driver->set_name(player_name);

    if (s.hud != nullptr) {
        if (Radar* radar = s.hud->radar()) {
            const ConnectionManager::Color colour = connection->getTeamColor(package.team);
            radar->set_entry_color(driver.get(), Radar::Color{colour.r, colour.g, colour.b, colour.a});
        }
    }
    if (InfoTextRadarObject* info = driver->radar_info_text()) {
        info->set_visible(true);
        info->set_docking_enabled(false);
    }

    std::array<std::string, 6> weapons;
    for (std::size_t i = 0; i < weapons.size(); ++i) weapons[i] = package.weapons[i];
    driver->set_weapons(weapons);
    driver->place_at(qrn::Vector3(package.x, 0.0f, package.z));
    if (Car* car = driver->car()) car->place_upright();

    const std::int32_t team_index = teams ? package.team : 0;
    s.team_table[static_cast<std::size_t>(team_index)]->join(driver.get(), 0);
    // Team Interactive has no clan of its own.
    driver->set_clan(teams && team_index < 5 ? s.clan_table[static_cast<std::size_t>(team_index)] : nullptr);

    TeamMember* member = driver.release();
    s.cars.push_back(member);
    if (local) {
        s.game_camera->set_car(member);
        s.game_camera->follow();
        s.game_camera->set_mode(GameCamera::kFollow);
        if (s.hud != nullptr) s.hud->set_player(member);
    }
}
