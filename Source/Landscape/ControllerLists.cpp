#include "Source/Landscape/ControllerLists.h"

#include <algorithm>
#include <cstddef>

#include "engine/scene/object3d.h"

namespace {

// One element of the range with the number of unplaced objects that depend on it.
template <class T>
struct Entry {
    T object;
    int dependants = 0;
    bool queued = false;
};

template <class T>
bool order_by_dependencies(typename std::vector<T>::iterator first, typename std::vector<T>::iterator last)
{
    // Entries sorted by object: the lookup of a dependency is a binary search,
    // and objects nothing depends on are taken in that order.
    std::vector<Entry<T>> entries;
    entries.reserve(static_cast<std::size_t>(last - first));
    for (auto it = first; it != last; ++it) entries.push_back({*it});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry<T>& a, const Entry<T>& b) { return a.object < b.object; });

    std::vector<qrn::Object3D*> dependencies;
    const auto for_each_entry_of = [&](qrn::Object3D* dependency, auto&& action) {
        const T key = static_cast<T>(dependency);
        auto range = std::equal_range(entries.begin(), entries.end(), Entry<T>{key},
                                      [](const Entry<T>& a, const Entry<T>& b) { return a.object < b.object; });
        for (auto it = range.first; it != range.second; ++it) action(*it);
    };
    for (const Entry<T>& entry : entries) {
        dependencies.clear();
        entry.object->collect_dependencies(dependencies);
        for (qrn::Object3D* dependency : dependencies)
            for_each_entry_of(dependency, [](Entry<T>& e) { ++e.dependants; });
    }

    // Objects whose dependants are all placed go to the work list; it is
    // written back reversed, so dependencies end up first.
    std::vector<Entry<T>*> work;
    work.reserve(entries.size());
    const auto queue = [&work](Entry<T>& e) {
        e.queued = true;
        work.push_back(&e);
    };
    for (Entry<T>& entry : entries)
        if (entry.dependants == 0) queue(entry);

    bool acyclic = true;
    std::size_t taken = 0;
    std::size_t next_unqueued = 0;
    while (work.size() < entries.size() || taken < work.size()) {
        if (taken == work.size()) {
            // Only cycles remain: break one at the first object still waiting.
            while (entries[next_unqueued].queued) ++next_unqueued;
            queue(entries[next_unqueued]);
            acyclic = false;
        }
        Entry<T>& entry = *work[taken++];
        dependencies.clear();
        entry.object->collect_dependencies(dependencies);
        for (qrn::Object3D* dependency : dependencies)
            for_each_entry_of(dependency, [&queue](Entry<T>& e) {
                if (--e.dependants == 0 && !e.queued) queue(e);
            });
    }

    auto out = first;
    for (auto it = work.rbegin(); it != work.rend(); ++it) *out++ = (*it)->object;
    return acyclic;
}

}  // namespace

bool build_controller_lists(std::vector<qrn::Object3D*>::iterator first, std::vector<qrn::Object3D*>::iterator last,
                            bool)
{
    return order_by_dependencies<qrn::Object3D*>(first, last);
}

bool build_controller_lists(std::vector<qrn::Animatable*>::iterator first,
                            std::vector<qrn::Animatable*>::iterator last, bool)
{
    return order_by_dependencies<qrn::Animatable*>(first, last);
}
