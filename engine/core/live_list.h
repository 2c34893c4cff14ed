#pragma once

#include <cstddef>
#include <vector>

namespace qrn {

// One pass over a list of running things: each entry is updated, then asked
// whether it still runs; one that ended is replaced by the last entry (the
// list order is not kept), removed and handed to `end`, and the entry moved
// into its place is examined in the same pass. The length is read at every
// step, so entries an update appends are updated in this pass too. Allocates
// nothing.
template <class T, class Update, class Alive, class End>
void update_live_list(std::vector<T*>& live, Update update, Alive alive, End end)
{
    for (std::size_t i = 0; i < live.size();) {
        T* entry = live[i];
        update(*entry);
        if (alive(*entry)) {
            ++i;
            continue;
        }
        live[i] = live.back();
        live.pop_back();
        end(*entry);
    }
}

}  // namespace qrn
