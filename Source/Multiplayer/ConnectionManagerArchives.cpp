// Data files fetched from the hosting program: the request that waits for
// the answer, and the cache of answers by lower-case name. Nothing fetched is
// written to disk.
#include <cctype>
#include <chrono>
#include <thread>

#include "Source/Multiplayer/ConnectionManagerState.h"
#include "engine/io/archive.h"

namespace {

std::string lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

qrn::Archive* open(const ArchivePackage& copy) { return copy.found != 0 ? copy.openArchive().release() : nullptr; }

}  // namespace

qrn::Archive* ConnectionManager::requestArchive(const std::string& name)
{
    State& s = *state_;
    if (!s._client) return nullptr;
    const std::string key = lower(name);
    if (const auto cached = s._archiveCache.find(key); cached != s._archiveCache.end()) return open(*cached->second);
    // Outside a session nobody would answer.
    if (!multiplayerActive()) return nullptr;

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
    auto copy = std::make_unique<ArchivePackage>();
    copy->targetId = answer.targetId;
    copy->senderId = answer.senderId;
    copy->sendFlags = answer.sendFlags;
    copy->archiveName = answer.archiveName;
    copy->found = answer.found;
    // Bytes that do not fit leave the copy empty; its found flag stays.
    if (answer.data.size() > 0 && !copy->data.write_bytes(answer.data.data(), answer.data.size())) copy->data.release();
    _archiveCache[lower(answer.archiveName)] = std::move(copy);
}

void ConnectionManager::State::on_invalidate_archive(net::netPackage* package)
{
    _archiveCache.erase(lower(static_cast<const InvalidateArchivePackage&>(*package).archiveName));
}

void ConnectionManager::State::clearArchiveCache() { _archiveCache.clear(); }
