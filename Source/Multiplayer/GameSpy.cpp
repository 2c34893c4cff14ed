// The reply texts of the game-list queries, from the server's state and the
// net system's settings.

#include "Source/Multiplayer/GameSpy.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "Source/Multiplayer/ServerState.h"
#include "Source/net/netSystem.h"

namespace {

// A value as the query protocol carries it: a backslash would end it and
// start a key of the writer's choosing (player names come from other
// programs), so it becomes a slash.
std::string value(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

void pair(std::string& text, const std::string& key, const std::string& item)
{
    text += '\\';
    text += key;
    text += '\\';
    text += value(item);
}

void pair(std::string& text, const std::string& key, std::int64_t number) { pair(text, key, std::to_string(number)); }

// Whole minutes of a limit in seconds: times the float 1/60, truncated toward
// zero; a limit beyond the 32-bit range is held at its end, and NaN gives 0.
std::int32_t wholeMinutes(float seconds)
{
    const float minutes = seconds * (1.0f / 60.0f);
    if (std::isnan(minutes)) return 0;
    constexpr float kTop = 2147483520.0f;  // the largest float below 2^31
    return static_cast<std::int32_t>(std::clamp(minutes, -kTop - 128.0f, kTop));
}

// Copies text into the kit's buffer as the callbacks do, and logs it.
void deliver(const char* name, const std::string& text, char* outbuf, int maxlen)
{
    const auto room = static_cast<std::size_t>(maxlen);
    const std::size_t count = std::min(text.size(), room - 1);
    std::memcpy(outbuf, text.data(), count);
    std::memset(outbuf + count, 0, room - count);
    if (const net::netSystem* system = net::netSystem::instance(); system != nullptr && system->log() != nullptr)
        system->log()->write(std::string(name) + " - " + outbuf + "\n");
}

// Writes the reply text of `build` when a server exists and the buffer can
// hold at least its NUL.
template <class Build>
void reply(const char* name, char* outbuf, int maxlen, Build build)
{
    const Server* server = Server::instance();
    if (server == nullptr || outbuf == nullptr || maxlen <= 0) return;
    deliver(name, build(*server), outbuf, maxlen);
}

}  // namespace

void GameSpy::basic_callback(char* outbuf, int maxlen, void*)
{
    reply("GameSpy::basic_callback", outbuf, maxlen, &basicText);
}

void GameSpy::info_callback(char* outbuf, int maxlen, void*)
{
    reply("GameSpy::info_callback", outbuf, maxlen, &infoText);
}

void GameSpy::rules_callback(char* outbuf, int maxlen, void*)
{
    reply("GameSpy::rules_callback", outbuf, maxlen, &rulesText);
}

void GameSpy::players_callback(char* outbuf, int maxlen, void*)
{
    reply("GameSpy::players_callback", outbuf, maxlen, &playersText);
}

std::string GameSpy::basicText(const Server&) { return "\\gamename\\corvane\\gamever\\1.00"; }

std::string GameSpy::infoText(const Server& server)
{
    const Server::State& s = *server.state_;
    const net::netSystem* system = net::netSystem::instance();
    std::string text;
    pair(text, "hostname", system != nullptr ? system->hostName() : std::string());
    pair(text, "mapname", s._currentMap);
    text += "\\gametype\\action";
    pair(text, "numplayers", static_cast<std::int64_t>(s._players.size()));
    pair(text, "maxplayers", system != nullptr ? static_cast<std::int64_t>(system->maxPlayers) : 0);
    pair(text, "gamemode", s._reportMode);
    return text;
}

std::string GameSpy::rulesText(const Server& server)
{
    const Server::State& s = *server.state_;
    const net::netSystem* system = net::netSystem::instance();
    std::string text;
    pair(text, "map_description", s._mapDescription);
    pair(text, "timelimt", wholeMinutes(s._timeLimit));
    pair(text, "floglimit", s._fragLimit);
    pair(text, "password", system != nullptr && !system->password.empty() ? 1 : 0);
    pair(text, "gametype", s._gameMode == 0 ? "Free For All" : "Team Play");
    pair(text, "max_teams", s._maxTeams);
    std::string weapons;
    for (const std::string& entry : s._allowedWeaponInfo) weapons += entry + " ";
    pair(text, "allowed_weapons", weapons);
    std::string cars;
    for (const std::string& car : s._allowedCars) cars += car + " ";
    pair(text, "allowed_cars", cars);
    return text;
}

std::string GameSpy::playersText(const Server& server)
{
    const Server::State& s = *server.state_;
    std::string text;
    std::int64_t i = 0;
    for (const auto& [id, player] : s._players) {
        const std::string n = std::to_string(i++);
        pair(text, "player_" + n, player.name);
        pair(text, "score_" + n, player.score);
        pair(text, "deaths_" + n, player.deaths);
        pair(text, "flogs_" + n, player.kills);
        pair(text, "team_" + n, player.team);
    }
    if (s._gameMode == 1) {
        for (std::size_t j = 0; j < s._teams.size(); ++j) {
            const Server::TeamRecord& team = s._teams[j];
            const std::string n = std::to_string(j);
            pair(text, "team_t" + n, team.name);
            pair(text, "score_t" + n, team.score);
            pair(text, "kills_t" + n, team.kills);
            pair(text, "deaths_t" + n, team.deaths);
            pair(text, "players_t" + n, team.playerCount);
        }
    }
    return text;
}
