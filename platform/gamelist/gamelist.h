#pragma once
// The game-list reporting kit: answers server-query tools on a UDP query port
// with the game's reply callbacks and, when a list service is set, reports the
// session to it. Main thread only: the callbacks run inside
// qr_process_queries on the caller's thread.

namespace gamelist {

// Fills outbuf (maxlen bytes) with "\key\value" pairs ending in a NUL.
using qr_querycallback_t = void (*)(char* outbuf, int maxlen, void* userdata);

// A reporting record; null stands for the kit's default record.
struct qr_implementation;
using qr_t = qr_implementation*;

// qr_init results.
constexpr int E_GOA_NOERROR = 0;
constexpr int E_GOA_WSOCKERROR = 1;  // no socket could be made
constexpr int E_GOA_BINDERROR = 2;   // no free port in the range, or a bad address
constexpr int E_GOA_DNSERROR = 3;
constexpr int E_GOA_CONNERROR = 4;

// How many ports from the base port are tried, in order.
constexpr int kQueryPortCount = 100;

// Starts reporting: binds the first free UDP port of baseport ..
// baseport + 99 on ip (null or empty: every local address) and keeps the
// callbacks and userdata. qrec null starts the default record; otherwise
// *qrec receives a new record. secret_key is the list service's game key
// (may be empty). An already started default record is replaced.
int qr_init(qr_t* qrec, const char* ip, int baseport, const char* gamename, const char* secret_key,
            qr_querycallback_t qr_basic_callback, qr_querycallback_t qr_info_callback,
            qr_querycallback_t qr_rules_callback, qr_querycallback_t qr_players_callback, void* userdata);
// Answers the queries that arrived and sends a heartbeat when one is due.
void qr_process_queries(qr_t qrec);
// Tells the list service at once that the game's state changed.
void qr_send_statechanged(qr_t qrec);
// Tells the list service that the game is going away.
void qr_send_exiting(qr_t qrec);
// Closes the record's socket and forgets it. Calls on a record that is not
// started do nothing.
void qr_shutdown(qr_t qrec);

// The settings read from the environment: the list service ("host:port",
// empty: reporting to a service is off) and the game key (empty by default).
constexpr const char* kServiceVariable = "CORVANE_GAMELIST_SERVICE";
constexpr const char* kKeyVariable = "CORVANE_GAMELIST_KEY";
const char* game_key_setting();

class Backend;
// Routes the qr_ calls to backend (null: the real one). Tests only.
void install_backend(Backend* backend) noexcept;

}  // namespace gamelist
