#include "Source/ai/CooperativeThreadSet.h"

#include <algorithm>
#include <functional>

#include "Source/ai/CooperativeThread.h"

namespace {

bool before(const CooperativeThread* a, const CooperativeThread* b)
{
    return !a->precedes(*b) && std::less<const CooperativeThread*>()(a, b);
}

}  // namespace

bool CooperativeThreadSet::add(CooperativeThread* thread)
{
    if (thread == nullptr || count_ == kCapacity || contains(thread)) return false;
    int place = 0;
    while (place < count_ && !before(thread, threads_[static_cast<unsigned>(place)])) ++place;
    for (int i = count_; i > place; --i) threads_[static_cast<unsigned>(i)] = threads_[static_cast<unsigned>(i - 1)];
    threads_[static_cast<unsigned>(place)] = thread;
    ++count_;
    return true;
}

void CooperativeThreadSet::erase(int index)
{
    CooperativeThread* thread = threads_[static_cast<unsigned>(index)];
    for (int i = index; i + 1 < count_; ++i) threads_[static_cast<unsigned>(i)] = threads_[static_cast<unsigned>(i + 1)];
    threads_[static_cast<unsigned>(--count_)] = nullptr;
    thread->stop();
}

bool CooperativeThreadSet::remove(CooperativeThread* thread)
{
    if (thread == nullptr) return false;
    const auto end = threads_.begin() + count_;
    const auto it = std::find(threads_.begin(), end, thread);
    if (it == end) return false;
    erase(static_cast<int>(it - threads_.begin()));
    return true;
}

bool CooperativeThreadSet::contains(const CooperativeThread* thread) const
{
    const auto end = threads_.begin() + count_;
    return thread != nullptr && std::find(threads_.begin(), end, thread) != end;
}

void CooperativeThreadSet::clear()
{
    while (count_ > 0) erase(0);
}

void CooperativeThreadSet::run()
{
    int i = 0;
    while (i < count_) {
        CooperativeThread* thread = threads_[static_cast<unsigned>(i)];
        if (thread->finished()) {
            erase(i);
        } else {
            thread->step();
            ++i;
        }
    }
}
