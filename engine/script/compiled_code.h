#pragma once

// The instruction set of CompiledBody, shared by its translator and its runner.

#include <cstdint>

#include "engine/script/script_context.h"

#include "engine/script/compiled_body.h"
#include "engine/script/number_values.h"

namespace qrn::Method {

class Const;
class CallOp;

// An operand is a cell index (>= 0) or the bitwise complement of a constant index.
using Operand = std::int32_t;

enum class CompiledBody::Opcode : std::uint8_t {
    // dest := a op b, as the arithmetic nodes compute it.
    Add,
    Subtract,
    Multiply,
    Divide,
    Modulo,
    // dest := the shared Boolean of a less b.
    LessValue,
    // Jump to target when (a less b) == flag.
    JumpLess,
    // Jump to target when the truth of a == flag.
    JumpTruth,
    // Jump to target when node->test(frame) == flag.
    JumpTest,
    Jump,
    // dest := a (a number copied, any other value lent).
    Move,
    // frame name dest := a, as an assignment stores it.
    Store,
    // dest reads as Void again.
    Clear,
    // dest := the value of node (an expression tree) fetched with the use in flag.
    EvalNode,
    // dest := call of the script method named by node (a CallSite),
    // with the count arguments that the extra instructions after this one leave
    // in the cells from a (flag: those are arithmetic and moves only); anything
    // else called runs as the tree.
    Call,
    // Returns a (the NoReturn value returns nothing and goes on).
    Return,
    ReturnVoid,
    // Runs node (a statement) as it is.
    ExecNode,
};

struct CompiledBody::Instruction {
    Opcode op;
    bool flag = false;
    Operand a = 0;
    Operand b = 0;
    std::int32_t dest = 0;   // a cell, or a jump target
    std::int32_t extra = 0;  // Call: instructions of its arguments; count in b
    std::int32_t statement;  // index into lines_: the statement whose errors these are
    const void* node = nullptr;
};

struct CompiledBody::Constant {
    const ValueHandle* value;  // the literal's value (lives as long as the tree)
    Number number;             // when is_number
    bool is_number;
};

// A call of a bare name, and where its name last led to a script method: valid
// while the frame's scope and every scope's names stay as they were (an entry
// that reads as itself changes only with the scope's names).
struct CompiledBody::CallSite {
    const CallOp* call;
    mutable const ScriptContext* scope = nullptr;
    mutable std::uint64_t epoch = 0;
    mutable const ValueHandle* method = nullptr;
};

}  // namespace qrn::Method
