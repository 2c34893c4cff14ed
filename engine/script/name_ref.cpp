#include "engine/script/name_ref.h"

#include "engine/core/exceptions.h"
#include "engine/script/method_value.h"
#include "engine/script/scriptable.h"
#include "engine/script/variable.h"

namespace qrn::Method {
namespace {

// Kinds whose value operation answers self and runs no native code.
bool reads_as_itself(const Value& value)
{
    return value.is_a(MethodValue::type_id) || value.is_a(ScriptableValue::type_id) ||
           value.is_a(CallbackValue::type_id);
}

}  // namespace

NameRef::Reading NameRef::reading_of(const ValueHandle& stored)
{
    if (stored->is_a(Variable::type_id)) return Reading::Content;
    if (reads_as_itself(*stored)) return Reading::Itself;
    if (stored->is_a(SafeValue::type_id)) {
        const ValueHandle target = static_cast<const SafeValue&>(*stored).handle_ref_copy();
        if (target.get() != nullptr && reads_as_itself(*target)) return Reading::LiveGuard;
    }
    return Reading::Ask;
}

NameRef::NameRef(std::string name, const ParseScope* parse_scope)
    : name_(std::move(name)), search_frames_(parse_scope == nullptr || !parse_scope->complete)
{
    int hops = 0;
    for (const ParseScope* scope = parse_scope; scope != nullptr; scope = scope->outer, ++hops) {
        const int index = scope->names->find(name_);
        if (index >= 0) {
            hops_ = hops;
            index_ = index;
            return;
        }
    }
}

NameRef::Place NameRef::find_elsewhere(const Frame& frame) const
{
    if (search_frames_) {
        for (const Frame* holder = &frame; holder != nullptr; holder = holder->outer()) {
            const int index = holder->names().find(name_);
            if (index >= 0) return {&holder->slot(index), holder->names().constant(), nullptr};
        }
    }
    return {nullptr, false, &find_in_scope(frame.scope())};
}

const ValueHandle& NameRef::find_in_scope(const ScriptContext& scope) const
{
    const std::uint64_t epoch = ScriptContext::epoch();
    if (cached_scope_ == &scope && cached_epoch_ == epoch) return *cached_entry_;
    const ValueHandle* entry = scope.resolve(name_);
    if (entry == nullptr) throw ScriptError("Identifier \"" + name_ + "\" not declared");
    cached_scope_ = &scope;
    cached_epoch_ = epoch;
    cached_entry_ = entry;
    cached_reading_ = reading_of(*entry);
    return *entry;
}

const ValueHandle* NameRef::peek(const Frame& frame) const
{
    if (Slot* slot = lexical_slot(frame)) return &slot->get();
    const Place place = find(frame);
    if (place.slot != nullptr) return &place.slot->get();
    // find has just described this entry in the cache.
    switch (cached_reading_) {
        case Reading::Content:
            return &static_cast<const Variable&>(**place.entry).held();
        case Reading::Itself:
            return place.entry;
        case Reading::LiveGuard:
            // A guard cut off since is asked, and fails with the object's error.
            return static_cast<const SafeValue&>(**place.entry).is_cut_off() ? nullptr : place.entry;
        case Reading::Ask:
            return nullptr;
    }
    return nullptr;
}

const ValueHandle* NameRef::peek_fixed(const Frame& frame, bool& in_scope) const
{
    const Place place = find(frame);
    in_scope = place.slot == nullptr;
    if (!in_scope) return &place.slot->get();
    // find has just described this entry in the cache.
    return cached_reading_ == Reading::Itself ? place.entry : nullptr;
}

ValueHandle NameRef::read(const Frame& frame) const
{
    if (const ValueHandle* value = peek(frame)) return *value;
    // Ask the stored value, kept by a reference of our own while its value
    // operation may run native code.
    const ValueHandle stored = *find(frame).entry;
    return stored->value(stored);
}

ValueHandle NameRef::stored(const Frame& frame) const
{
    const Place place = find(frame);
    return place.slot != nullptr ? place.slot->get() : *place.entry;
}

}  // namespace qrn::Method
