#pragma once
// The goodbyes an endpoint is saying. A goodbye is ENet's disconnect notice,
// which ENet resends like a reliable message until the peer acknowledges it,
// so one lost datagram costs a resend, not the peer's silence timeout. Asked
// to, it lets what was queued for the peer go first (a last chat line, the
// host's last messages), but for half its time at most. A peer that has not
// acknowledged within kGoodbyeMs is reset with one last unacknowledged
// notice, as a peer that never answers must not hold anything up for long.
// Service thread only (or the thread that services the host after it).

#include <enet/enet.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/dplay8/silence_watch.h"

namespace dplay8 {

class Goodbyes {
public:
    static constexpr uint32_t kGoodbyeMs = 1000;

    // Starts telling `peer` goodbye with `data`; with `queuedFirst` its queued
    // messages go before. A peer still in ENet's own handshake is told once
    // and reset at once: it has no player to lose.
    void add(ENetPeer* peer, uint32_t data, bool queuedFirst, uint32_t now)
    {
        if (queuedFirst) {
            enet_peer_disconnect_later(peer, data);
        } else {
            enet_peer_disconnect(peer, data);
        }
        if (peer->state == ENET_PEER_STATE_DISCONNECTED) return;
        entries_.push_back(Entry{peer, data, now + kGoodbyeMs / 2, now + kGoodbyeMs});
    }

    bool empty() const { return entries_.empty(); }

    // True when `peer` was being told goodbye: its DISCONNECT event (the
    // acknowledgement, or the peer's own goodbye crossing ours) ends it, and
    // the event is no one else's.
    bool finish(const ENetPeer* peer)
    {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->peer != peer) continue;
            entries_.erase(it);
            return true;
        }
        return false;
    }

    // Once a service round: a goodbye still held up by queued messages half
    // its time gives them up, and one whose time is up ends with its peer
    // reset. `dropping` names the peer while ENet frees its packets, none of
    // which was acknowledged.
    void tend(uint32_t now, ENetPeer*& dropping)
    {
        for (size_t i = 0; i < entries_.size();) {
            Entry& entry = entries_[i];
            if (passedDeadline(now, entry.endAt)) {
                const Entry ended = entry;
                entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
                drop(ended, dropping);
                continue;
            }
            if (entry.peer->state == ENET_PEER_STATE_DISCONNECT_LATER && passedDeadline(now, entry.insistAt)) {
                dropping = entry.peer;
                enet_peer_disconnect(entry.peer, entry.data);
                dropping = nullptr;
            }
            ++i;
        }
    }

    // Ends every goodbye now, each peer reset with one last notice.
    void dropAll(ENetPeer*& dropping)
    {
        std::vector<Entry> ended;
        ended.swap(entries_);
        for (const Entry& entry : ended) drop(entry, dropping);
    }

private:
    struct Entry {
        ENetPeer* peer;
        uint32_t data;
        uint32_t insistAt;  // when queued messages stop holding the notice back
        uint32_t endAt;
    };

    static void drop(const Entry& entry, ENetPeer*& dropping)
    {
        dropping = entry.peer;
        enet_peer_disconnect_now(entry.peer, entry.data);
        dropping = nullptr;
    }

    std::vector<Entry> entries_;
};

}  // namespace dplay8
