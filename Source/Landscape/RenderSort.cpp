#include "Source/Landscape/RenderSort.h"

#include <algorithm>
#include <cstddef>

#include "Source/Landscape/WorldObjects.h"

void Sort::remove(SortValue* value) { std::erase(values_, value); }

void BSort::sort()
{
    std::sort(values_.begin(), values_.end(), [](const SortValue* a, const SortValue* b) { return a->less(*b); });
}

void BSort::sort_pass()
{
    if (values_.size() < 2) return;
    // Pairs (i, i + 1) with lo <= i < hi are still to be checked. A forward
    // pass leaves everything after its last swap in place, a backward pass
    // everything up to its last (lowest) swap.
    std::size_t lo = 0;
    std::size_t hi = values_.size() - 1;
    while (lo < hi) {
        bool swapped = false;
        std::size_t last = lo;
        for (std::size_t i = lo; i < hi; ++i) {
            if (values_[i + 1]->less(*values_[i])) {
                std::swap(values_[i], values_[i + 1]);
                swapped = true;
                last = i;
            }
        }
        if (!swapped) return;
        hi = last;
        swapped = false;
        std::size_t first = hi;
        for (std::size_t i = hi; i-- > lo;) {
            if (values_[i + 1]->less(*values_[i])) {
                std::swap(values_[i], values_[i + 1]);
                swapped = true;
                first = i;
            }
        }
        if (!swapped) return;
        lo = first + 1;
    }
}

void BSort::insert(SortValue* value)
{
    const auto place = std::find_if(values_.begin(), values_.end(),
                                     [value](const SortValue* e) { return value->less(*e); });
    values_.insert(place, value);
}
