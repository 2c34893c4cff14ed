#pragma once

#include <array>

class CooperativeThread;

// The threads that run in a step, held by pointer (never owned) without
// duplicates and kept in order: a comes before b when a does not precede b by
// its own answer and lies at a lower address. The steering behaviours never
// precede one another, so they run in the order in which they lie in their
// steering set. The storage is fixed, so changing the set never allocates.
class CooperativeThreadSet {
public:
    static constexpr int kCapacity = 9;

    // Inserts thread at its place; false when it is null, already a member or the set is full.
    bool add(CooperativeThread* thread);
    // Takes thread out and calls its stop; false when it was not a member.
    bool remove(CooperativeThread* thread);
    bool contains(const CooperativeThread* thread) const;
    // Stops and takes out the first member until none is left.
    void clear();
    // For each member in order: a finished one is stopped and taken out, any other steps once.
    void run();
    int size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // Member i in order (0 <= i < size()).
    CooperativeThread* at(int i) const { return threads_[static_cast<unsigned>(i)]; }

private:
    void erase(int index);

    std::array<CooperativeThread*, kCapacity> threads_{};
    int count_ = 0;
};
