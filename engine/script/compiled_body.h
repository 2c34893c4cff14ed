#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "engine/script/frame.h"
#include "engine/script/statement.h"

// Helpers of the instruction loop are inlined into it when optimising; in
// unoptimised (sanitizer) builds each inlined local would take stack space in
// every level of script recursion, so there they stay calls.
#if defined(__OPTIMIZE__)
#define QRN_SCRIPT_INLINE [[gnu::always_inline]]
#else
#define QRN_SCRIPT_INLINE
#endif

namespace qrn {
class ScriptError;
}

namespace qrn::Method {

class ExpAtom;

// A method body translated once into flat code: a list of instructions over the
// cells of a call (the frame's named slots first, then temporaries), with jumps
// for conditions and loops. Frame names are read and written in their slots
// directly; numbers are computed inline. Whatever the translation does not cover
// (member access, names of the scope, try, throw, eval, assignments to anything
// but a frame name, calls of anything but a bare name) runs as the statement or
// expression tree itself, in the same frame, at the same point of the order.
//
// Running it gives exactly what running the statement list gives: the same
// values, the same order of evaluation, the same errors with one "Error on line
// <n>: " prefix per enclosing statement.
class CompiledBody {
public:
    // Translates body, whose frame holds slot_count named slots. The body's
    // trees must outlive this.
    CompiledBody(const StatementList& body, std::size_t slot_count);
    ~CompiledBody();
    CompiledBody(const CompiledBody&) = delete;
    CompiledBody& operator=(const CompiledBody&) = delete;

    // The cells a call needs: the named slots, then the temporaries.
    std::size_t cell_count() const noexcept { return cell_count_; }

    // Runs the body in frame, whose slots are the first cells of cells (all
    // cell_count of them made). The result as MethodDeclaration::call gives it:
    // the returned value, Void, or NoReturn when no return ran.
    void run(const Frame& frame, Slot* cells, Slot& result) const;

    enum class Opcode : std::uint8_t;
    struct Instruction;
    struct Constant;
    struct CallSite;
    struct StatementLine {
        int line;    // negative: no prefix
        int parent;  // enclosing statement, or -1
    };

private:
    friend class BodyCompiler;
    friend class BodyRunner;

    // Rethrows error (being handled) with the prefixes of the statements around at.
    [[noreturn]] void rethrow_with_lines(const Instruction& at, const ScriptError& error) const;

    std::vector<Instruction> code_;
    std::vector<Constant> constants_;
    std::vector<StatementLine> lines_;
    std::vector<std::unique_ptr<CallSite>> call_sites_;
    std::size_t cell_count_ = 0;
    std::int32_t slot_count_ = 0;
};

// The cells of one call: on the native stack for the common small frame.
class CellStorage {
public:
    explicit CellStorage(std::size_t count) : count_(count)
    {
        if (count_ > kInline) {
            heap_ = std::make_unique<Slot[]>(count_);
            cells_ = heap_.get();
        } else {
            cells_ = std::launder(reinterpret_cast<Slot*>(inline_));
            for (Slot *cell = cells_, *end = cells_ + count_; cell != end; ++cell) new (cell) Slot;
        }
    }
    QRN_SCRIPT_INLINE ~CellStorage()
    {
        if (!heap_)
            for (Slot *cell = cells_, *end = cells_ + count_; cell != end; ++cell) cell->~Slot();
    }
    CellStorage(const CellStorage&) = delete;
    CellStorage& operator=(const CellStorage&) = delete;

    Slot* data() const noexcept { return cells_; }

private:
    static constexpr std::size_t kInline = 12;

    alignas(Slot) unsigned char inline_[kInline * sizeof(Slot)];
    std::size_t count_;
    Slot* cells_;
    std::unique_ptr<Slot[]> heap_;
};

}  // namespace qrn::Method
