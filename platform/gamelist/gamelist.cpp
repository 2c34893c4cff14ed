#include "platform/gamelist/gamelist.h"

#include <atomic>
#include <cstdlib>

#include "platform/gamelist/backend.h"

namespace gamelist {
namespace {

std::atomic<Backend*> installed{nullptr};

Backend& current()
{
    Backend* backend = installed.load(std::memory_order_acquire);
    return backend ? *backend : real_backend();
}

}  // namespace

void install_backend(Backend* backend) noexcept { installed.store(backend, std::memory_order_release); }

const char* game_key_setting()
{
    const char* key = std::getenv(kKeyVariable);
    return key != nullptr ? key : "";
}

int qr_init(qr_t* qrec, const char* ip, int baseport, const char* gamename, const char* secret_key,
            qr_querycallback_t qr_basic_callback, qr_querycallback_t qr_info_callback,
            qr_querycallback_t qr_rules_callback, qr_querycallback_t qr_players_callback, void* userdata)
{
    InitArguments arguments;
    arguments.ip = ip != nullptr ? ip : "";
    arguments.base_port = baseport;
    arguments.game_name = gamename != nullptr ? gamename : "";
    arguments.secret_key = secret_key != nullptr ? secret_key : "";
    arguments.callbacks = {qr_basic_callback, qr_info_callback, qr_rules_callback, qr_players_callback};
    arguments.user_data = userdata;
    return current().init(qrec, arguments);
}

void qr_process_queries(qr_t qrec) { current().process_queries(qrec); }
void qr_send_statechanged(qr_t qrec) { current().send_statechanged(qrec); }
void qr_send_exiting(qr_t qrec) { current().send_exiting(qrec); }
void qr_shutdown(qr_t qrec) { current().shutdown(qrec); }

}  // namespace gamelist
