#pragma once

#include <vector>

class SortValue;

// A list of sort values (not owned) that the object manager keeps in drawing
// order, nearest first.
class Sort {
public:
    // The whole list in ascending order of SortValue::less.
    virtual void sort() = 0;
    // The same order, reached by bubbling; cheap on a nearly ordered list.
    virtual void sort_pass() = 0;
    // Adds value at its place in an ordered list, after equal keys.
    virtual void insert(SortValue* value) = 0;
    virtual void clear() { values_.clear(); }
    // Removes every entry that is value, keeping the order of the rest.
    virtual void remove(SortValue* value);
    virtual void append(SortValue* value) { values_.push_back(value); }

    const std::vector<SortValue*>& values() const noexcept { return values_; }

protected:
    ~Sort() = default;
    std::vector<SortValue*> values_;
};

class BSort final : public Sort {
public:
    // Unstable: equal keys may come in any order.
    void sort() override;
    // Stable bidirectional bubble sort, run to completion.
    void sort_pass() override;
    void insert(SortValue* value) override;
};
