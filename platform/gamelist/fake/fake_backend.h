#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/gamelist/backend.h"

namespace gamelist {

// A back end for tests: records every call in order as text ("init(3046,
// corvane)", "process", "statechanged", "exiting", "shutdown"; a call on a
// record other than the default one is followed by " *"), keeps what the
// last init gave and lets a test call those callbacks itself. Main thread
// only, like the kit. Installs itself while it exists.
class FakeBackend final : public Backend {
public:
    FakeBackend();
    ~FakeBackend() override;
    FakeBackend(const FakeBackend&) = delete;
    FakeBackend& operator=(const FakeBackend&) = delete;

    // Set up: the result of the next inits (E_GOA_NOERROR by default).
    void set_init_result(int result) { init_result_ = result; }
    // Called with each call's text right after it is recorded.
    void set_call_hook(std::function<void(const std::string& call)> hook) { hook_ = std::move(hook); }

    // Inspection.
    const std::vector<std::string>& calls() const { return calls_; }
    void clear_calls() { calls_.clear(); }
    int count(const std::string& call) const;
    // The arguments of the last init, if any.
    const std::optional<InitArguments>& last_init() const { return last_init_; }
    // Runs callback `which` (0 basic, 1 info, 2 rules, 3 players) of the last
    // init with a buffer of `length` bytes filled with 'x' beforehand, and
    // gives back the whole buffer (what the callback wrote and the rest).
    std::string run_callback(int which, int length) const;

    int init(qr_t* qrec, const InitArguments& arguments) override;
    void process_queries(qr_t qrec) override;
    void send_statechanged(qr_t qrec) override;
    void send_exiting(qr_t qrec) override;
    void shutdown(qr_t qrec) override;

private:
    void record(const std::string& call, bool default_record);

    std::vector<std::string> calls_;
    std::optional<InitArguments> last_init_;
    int init_result_ = E_GOA_NOERROR;
    std::function<void(const std::string&)> hook_;
};

}  // namespace gamelist
