// The server's services around the session: the data files it serves to its
// clients, the car and weapon rules of the host and its "garage" profile, and
// the traffic report written when it ends.

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <system_error>

#include "Source/Multiplayer/Packages/ArchivePackages.h"
#include "Source/Multiplayer/ServerState.h"
#include "Source/Shell/script_database.h"
#include "Source/net/netHost.h"
#include "Source/net/netSystem.h"
#include "engine/io/archive.h"
#include "engine/io/file_data_store.h"
#include "platform/win32/path.h"

namespace {

namespace fs = std::filesystem;

// File names are compared as the game spells them: ASCII letters folded, other bytes kept.
std::string asciiLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string slashes(std::string text)
{
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

// The canonical form of a name relative to the working folder, or "" when it does not exist.
fs::path canonical(const std::string& name)
{
    std::error_code error;
    fs::path path = fs::canonical(win32::resolve_path(name), error);
    return error ? fs::path() : path;
}

// True when path lies strictly inside folder (both canonical).
bool inside(const fs::path& path, const fs::path& folder)
{
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
        if (p == path.end() || *p != *f) return false;
    return p != path.end();
}

// The profile that holds the session's settings, password included.
constexpr const char* kSessionSettings[] = {"data/profiles/multiplayer_settings.xml",
                                            "data/profiles/multiplayer_settings.xml.enc"};

constexpr const char* kSocketSuffixes[6] = {"_primary", "_front_a", "_front_b", "_side_a", "_side_b", "_back_a"};

}  // namespace

// ---------------------------------------------------------------- served files

std::string Server::State::servablePath(const std::string& name)
{
    // Only "data\..." or "data/...": a name that merely begins with the
    // letters (a file "datafile.cfg" beside the folder) is not inside it.
    if (name.size() < 6 || name.compare(0, 4, "data") != 0 || (name[4] != '\\' && name[4] != '/')) return {};
    if (name.find(':') != std::string::npos) return {};
    // Only plain names: besides "..", an empty or "." component would give
    // one file ever new names, and each found name's answer is kept.
    const std::string relative = slashes(name);
    std::size_t start = 0;
    while (start <= relative.size()) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        const std::string_view component(relative.data() + start, end - start);
        if (component.empty() || component == "." || component == "..") return {};
        start = end + 1;
    }
    for (const char c : relative)
        if (static_cast<unsigned char>(c) < 0x20) return {};

    // Symbolic links are followed: what counts is where the file really is.
    const fs::path data = canonical("data");
    const fs::path file = canonical(relative);
    if (data.empty() || file.empty() || !inside(file, data)) return {};
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return {};
    for (const char* secret : kSessionSettings) {
        const fs::path settings = canonical(secret);
        if (!settings.empty() && settings == file) return {};
    }
    return file.string();
}

void Server::State::on_request_archive(net::netPackage* package)
{
    auto* request = dynamic_cast<RequestArchivePackage*>(package);
    if (request == nullptr) {
        net::netLogWrite("Server: dropped a malformed RequestArchivePackage package\n");
        return;
    }
    // Sender 0 would address every player: a file goes to one known player only.
    if (request->senderId == 0 || sender(*request, "RequestArchivePackage") == nullptr) return;
    const std::uint32_t to = request->senderId;
    const std::string name = asciiLower(request->archiveName);
    if (const auto stored = _archives.find(name); stored != _archives.end()) {
        sendTo(to, *stored->second);
        return;
    }

    auto answer = std::make_unique<ArchivePackage>();
    answer->archiveName = name;
    answer->found = 0;
    const std::string path = servablePath(name);
    if (!path.empty()) {
        try {
            auto store = std::make_unique<qrn::FileDataStore>(path, win32::OPEN_EXISTING, win32::GENERIC_READ,
                                                              win32::FILE_SHARE_READ);
            if (store->is_open() && store->size() <= 0xFFFFFFFFu) {
                const auto size = static_cast<std::uint32_t>(store->size());
                qrn::Archive archive(path, std::move(store), 0, size, false);
                answer->setData(archive);
                answer->found = 1;
            }
        } catch (const std::exception& error) {
            net::netLogWrite("Server: could not read \"" + name + "\": " + error.what() + "\n");
            answer->data.setSize(0);
            answer->found = 0;
        }
    }
    sendTo(to, *answer);
    // Refused and missing names are not kept: new names cannot fill the host's memory.
    if (answer->found != 0) _archives.emplace(name, std::move(answer));
}

void Server::invalidateArchive(const std::string& name)
{
    State& s = *state_;
    const std::string lower = asciiLower(name);
    auto package = std::make_unique<InvalidateArchivePackage>();
    package->archiveName = lower;
    queuePackage(package.release());
    // A file may have been asked for with either separator.
    const std::string file = slashes(lower);
    std::erase_if(s._archives, [&](const auto& entry) { return slashes(entry.first) == file; });
}

// ---------------------------------------------------------------- garage rules

void Server::State::loadGarage()
{
    _garage = std::make_unique<ScriptDatabase>();
    _garage->set_profile("garage");
    try {
        _garage->load(false);
    } catch (const std::exception& error) {
        // A broken profile allows no weapon in any socket.
        net::netLogWrite(std::string("Server: the garage profile could not be read: ") + error.what() + "\n");
        _garage->clear();
    }
}

void Server::setAllowedWeapons(const std::vector<std::string>& names)
{
    State& s = *state_;
    s._allowedWeapons = names;
    s._allowedWeaponInfo.clear();
    if (!s._garage) return;
    for (const std::string& name : names) s._allowedWeaponInfo.push_back(s._garage->get_string("weapons", weaponNumber(name)));
}

void Server::setAllowedCars(const std::vector<std::string>& names) { state_->_allowedCars = names; }
const std::vector<std::string>& Server::allowedWeapons() const { return state_->_allowedWeapons; }
const std::vector<std::string>& Server::allowedWeaponInfo() const { return state_->_allowedWeaponInfo; }
const std::vector<std::string>& Server::allowedCars() const { return state_->_allowedCars; }

std::string Server::weaponNumber(const std::string& weaponName) const
{
    const ScriptDatabase* garage = state_->_garage.get();
    if (garage == nullptr || !garage->has_value("weapon_numbers", weaponName)) return "0";
    return garage->get_string("weapon_numbers", weaponName);
}

bool Server::isAllowed(const std::vector<std::string>& list, const std::string& name)
{
    return name.empty() || std::find(list.begin(), list.end(), name) != list.end();
}

bool Server::validateCarConfig(const PlayerRecord& record) const
{
    const State& s = *state_;
    const std::string& car = record.car;
    if (car.empty() || std::find(s._allowedCars.begin(), s._allowedCars.end(), car) == s._allowedCars.end())
        return false;

    // Each entry is the weapon's name, one separator and the car's name; an
    // entry too short for that names no weapon this car can carry.
    const std::string* entries[6] = {&record.primaryWeapon, &record.weapons[0], &record.weapons[1],
                                     &record.weapons[2],    &record.weapons[3], &record.weapons[4]};
    std::string weapons[6];
    for (int i = 0; i < 6; ++i) {
        const std::string& entry = *entries[i];
        if (entry.empty()) continue;
        if (entry.size() < car.size() + 1) return false;
        weapons[i] = entry.substr(0, entry.size() - car.size() - 1);
    }
    for (const std::string& weapon : weapons)
        if (!isAllowed(s._allowedWeapons, weapon)) return false;

    const ScriptDatabase* garage = s._garage.get();
    for (int i = 0; i < 6; ++i) {
        if (entries[i]->empty()) continue;
        const std::string number = weaponNumber(weapons[i]);
        const std::string block = car + kSocketSuffixes[i];
        if (garage == nullptr || !garage->has_block(block) || !garage->has_value(block, number)) return false;
        if (garage->get_string(block, number) == "no") return false;
    }
    return true;
}

// ---------------------------------------------------------------- traffic report

std::string Server::State::trafficReport() const
{
    const std::string rule(79, '=');
    std::ostringstream text;
    const auto line = [&](const char* label, auto value) { text << label << value << '\n'; };
    const net::netHost* host = _host;
    text << rule << '\n';
    line("Recived Bytes:       ", host != nullptr ? host->receivedBytes() : 0u);
    line("Recived Packages:    ", host != nullptr ? host->receivedPackages() : 0u);
    line("Dispatched Bytes:    ", host != nullptr ? host->queuedBytes() : 0u);
    line("Dispatched Packages: ", host != nullptr ? host->deliveredPackages() : 0u);
    line("Sent Bytes:          ", host != nullptr ? host->sentBytes() : 0u);
    line("Sent Packages:       ", host != nullptr ? host->sentPackages() : 0u);
    text << '\n';
    line("Updates:             ", _updateCount);
    line("Server Life Time:    ", State::counterSeconds() - _startTime);
    text << '\n' << rule << '\n';
    return text.str();
}
