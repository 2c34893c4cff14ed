#include "platform/gamelist/fake/fake_backend.h"

#include <algorithm>
#include <stdexcept>

namespace gamelist {

FakeBackend::FakeBackend() { install_backend(this); }
FakeBackend::~FakeBackend() { install_backend(nullptr); }

int FakeBackend::count(const std::string& call) const { return static_cast<int>(std::count(calls_.begin(), calls_.end(), call)); }

void FakeBackend::record(const std::string& call, bool default_record)
{
    calls_.push_back(default_record ? call : call + " *");
    if (hook_) hook_(calls_.back());
}

int FakeBackend::init(qr_t* qrec, const InitArguments& arguments)
{
    last_init_ = arguments;
    record("init(" + std::to_string(arguments.base_port) + ", " + arguments.game_name + ")", qrec == nullptr);
    if (qrec != nullptr) *qrec = nullptr;
    return init_result_;
}

void FakeBackend::process_queries(qr_t qrec) { record("process", qrec == nullptr); }
void FakeBackend::send_statechanged(qr_t qrec) { record("statechanged", qrec == nullptr); }
void FakeBackend::send_exiting(qr_t qrec) { record("exiting", qrec == nullptr); }
void FakeBackend::shutdown(qr_t qrec) { record("shutdown", qrec == nullptr); }

std::string FakeBackend::run_callback(int which, int length) const
{
    if (!last_init_) throw std::logic_error("FakeBackend::run_callback - no init yet");
    const qr_querycallback_t callback = last_init_->callbacks.at(static_cast<std::size_t>(which));
    std::string buffer(static_cast<std::size_t>(std::max(length, 0)), 'x');
    if (callback != nullptr) callback(buffer.data(), length, last_init_->user_data);
    return buffer;
}

}  // namespace gamelist
