// Data files fetched from the hosting program: the request that waits for
// the answer, and the cache of answers by lower-case name. Nothing fetched is
// written to disk. Only answers to names this client asked for are taken, and
// the cache is bounded, so a host cannot fill the client's memory.
#include <cctype>
#include <chrono>
#include <thread>

#include "Source/Multiplayer/ConnectionManagerState.h"
#include "Source/net/netSystem.h"
#include "engine/io/archive.h"
#include "platform/win32/debug_output.h"

namespace {

std::string lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

qrn::Archive* open(const ArchivePackage& copy) { return copy.found != 0 ? copy.openArchive().release() : nullptr; }

// A dropped answer: noted in the debug output and the net log.
void reportDroppedArchive(const std::string& text)
{
    win32::OutputDebugStringA("ConnectionManager::on_archive - " + text + "\n");
    net::netLogWrite("ConnectionManager::on_archive - " + text + "\n");
}

// A received name as the log shows it: a host's megabyte of name is cut.
std::string loggedArchiveName(const std::string& name)
{
    constexpr std::size_t kShown = 200;
    return name.size() <= kShown ? name : name.substr(0, kShown) + "...";
}

std::size_t cachedBytes(const std::map<std::string, std::unique_ptr<ArchivePackage>>& cache)
{
    std::size_t total = 0;
    for (const auto& [name, answer] : cache) total += answer->data.size();
    return total;
}

}  // namespace

qrn::Archive* ConnectionManager::requestArchive(const std::string& name)
{
    State& s = *state_;
    if (!s._client) return nullptr;
    const std::string key = lower(name);
    if (const auto cached = s._archiveCache.find(key); cached != s._archiveCache.end()) return open(*cached->second);
    // Outside a session nobody would answer.
    if (!multiplayerActive()) return nullptr;

    // Asked until an answer comes, however late; an answer refused for its
    // size ends this wait with null.
    s._askedArchives.insert(key);
    s._refusedArchives.erase(key);
    RequestArchivePackage request;
    request.archiveName = key;
    s._client->send(request, nullptr, 0);

    // Only the request and its answer are delivered meanwhile; everything
    // else waits in order for the next pass. A session that ends, or a host
    // that stays silent, ends the wait with null.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(s.archiveTimeout);
    for (;;) {
        if (s._host) s._host->processType(RequestArchivePackage::kTypeId);
        s._client->processType(ArchivePackage::kTypeId);
        if (const auto answer = s._archiveCache.find(key); answer != s._archiveCache.end()) return open(*answer->second);
        if (s._refusedArchives.erase(key) != 0) return nullptr;
        if (s.sessionEnding() || std::chrono::steady_clock::now() >= deadline) return nullptr;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

bool ConnectionManager::State::sessionEnding()
{
    return !self.multiplayerActive() || _client->holdsQueued(net::kTerminateSessionTypeId);
}

void ConnectionManager::State::on_archive(net::netPackage* package)
{
    const auto& answer = static_cast<const ArchivePackage&>(*package);
    const std::string key = lower(answer.archiveName);
    const auto asked = _askedArchives.find(key);
    if (asked == _askedArchives.end()) {
        reportDroppedArchive("dropped the archive " + loggedArchiveName(answer.archiveName) + " that was not asked for.");
        return;
    }
    _askedArchives.erase(asked);
    if (answer.data.size() > kMaxArchiveBytes) {
        _refusedArchives.insert(key);
        reportDroppedArchive("dropped the archive " + loggedArchiveName(answer.archiveName) + " of " + std::to_string(answer.data.size()) +
                             " bytes: more than " + std::to_string(kMaxArchiveBytes) + ".");
        return;
    }
    // The oldest answers make room; they are asked for again when needed.
    const std::size_t size = answer.data.size();
    std::size_t total = cachedBytes(_archiveCache);
    if (const auto old = _archiveCache.find(key); old != _archiveCache.end()) {
        total -= old->second->data.size();
        _archiveCache.erase(old);
    }
    while (total + size > kMaxArchiveCacheBytes && !_archiveOrder.empty()) {
        const auto oldest = _archiveCache.find(_archiveOrder.front());
        _archiveOrder.pop_front();
        if (oldest == _archiveCache.end()) continue;
        total -= oldest->second->data.size();
        _archiveCache.erase(oldest);
    }
    auto copy = std::make_unique<ArchivePackage>();
    copy->targetId = answer.targetId;
    copy->senderId = answer.senderId;
    copy->sendFlags = answer.sendFlags;
    copy->archiveName = answer.archiveName;
    copy->found = answer.found;
    // Bytes that do not fit leave the copy empty; its found flag stays.
    if (answer.data.size() > 0 && !copy->data.write_bytes(answer.data.data(), answer.data.size())) copy->data.release();
    _archiveCache[key] = std::move(copy);
    std::erase(_archiveOrder, key);
    _archiveOrder.push_back(key);
}

void ConnectionManager::State::on_invalidate_archive(net::netPackage* package)
{
    _archiveCache.erase(lower(static_cast<const InvalidateArchivePackage&>(*package).archiveName));
}

void ConnectionManager::State::clearArchiveCache()
{
    _archiveCache.clear();
    _archiveOrder.clear();
    _refusedArchives.clear();
}
