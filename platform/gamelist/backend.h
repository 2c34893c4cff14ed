#pragma once

#include <array>
#include <string>

#include "platform/gamelist/gamelist.h"

namespace gamelist {

// What qr_init was given.
struct InitArguments {
    std::string ip;  // empty: every local address
    int base_port = 0;
    std::string game_name;
    std::string secret_key;
    std::array<qr_querycallback_t, 4> callbacks{};  // basic, info, rules, players
    void* user_data = nullptr;
};

// What stands behind the qr_ calls: one method per call, same meanings.
class Backend {
public:
    virtual ~Backend() = default;
    virtual int init(qr_t* qrec, const InitArguments& arguments) = 0;
    virtual void process_queries(qr_t qrec) = 0;
    virtual void send_statechanged(qr_t qrec) = 0;
    virtual void send_exiting(qr_t qrec) = 0;
    virtual void shutdown(qr_t qrec) = 0;
};

// The real back end (UDP on the query port), made on first use.
Backend& real_backend();

}  // namespace gamelist
