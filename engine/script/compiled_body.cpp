#include "engine/script/compiled_body.h"

#include <string>

#include "engine/core/exceptions.h"
#include "engine/script/compiled_code.h"
#include "engine/script/constant_values.h"
#include "engine/script/expression_nodes.h"
#include "engine/script/method_value.h"

namespace qrn::Method {

// One run of a compiled body: its frame, cells and result.
class BodyRunner {
public:
    using Instruction = CompiledBody::Instruction;
    using Opcode = CompiledBody::Opcode;

    BodyRunner(const CompiledBody& body, const Frame& frame, Slot* cells, Slot& result) noexcept
        : body_(body),
          frame_(frame),
          cells_(cells),
          constants_(body.constants_.data()),
          code_(body.code_.data()),
          temps_(body.slot_count_),
          result_(result)
    {
    }

    // Runs the instructions from pc up to end; true when a return ran. The whole
    // body (outermost) gives its errors the prefixes of their statements; the
    // arguments of a call run nested, inside the call's statement.
    template <bool outermost>
    QRN_SCRIPT_INLINE bool execute(const Instruction* pc, const Instruction* end);
    // The arguments of a call.
    bool execute_nested(const Instruction* pc, const Instruction* end);
    // The same for arguments made by arithmetic and moves only, in a smaller loop.
    void arithmetic_only(const Instruction* pc, const Instruction* end);

private:
    // The instruction loop; pc follows the instruction running.
    QRN_SCRIPT_INLINE bool loop(const Instruction*& pc, const Instruction* end);

    // Both operands as Integers held inline or written as literals, the common case.
    QRN_SCRIPT_INLINE bool integers(const Instruction& instruction, std::int32_t& a, std::int32_t& b) const noexcept
    {
        return integer(instruction.a, a) && integer(instruction.b, b);
    }
    QRN_SCRIPT_INLINE bool integer(Operand operand, std::int32_t& out) const noexcept
    {
        if (operand >= 0) return cells_[operand].inline_integer(out);
        const CompiledBody::Constant& constant = constants_[~operand];
        if (!constant.is_number || constant.number.shape != Value::Shape::Integer) return false;
        out = constant.number.integer;
        return true;
    }

    // The operand's number when it is held inline or written as a literal.
    QRN_SCRIPT_INLINE bool inline_number(Operand operand, Number& out) const noexcept
    {
        if (operand >= 0) return cells_[operand].inline_number(out);
        const CompiledBody::Constant& constant = constants_[~operand];
        if (!constant.is_number) return false;
        out = constant.number;
        return true;
    }

    bool number(Operand operand, Number& out) const noexcept
    {
        if (operand >= 0) return cells_[operand].number(out);
        const CompiledBody::Constant& constant = constants_[~operand];
        out = constant.number;
        return constant.is_number;
    }

    // The operand as the tree's nodes fetch it: a number inline, anything else lent.
    void read(Operand operand, Computed& out) const noexcept
    {
        if (operand >= 0) {
            cells_[operand].read(out);
            return;
        }
        const CompiledBody::Constant& constant = constants_[~operand];
        if (constant.is_number) {
            out.set(constant.number);
        } else {
            out.lend(*constant.value);
        }
    }

    // A temporary is used once: what it holds goes with that use.
    void consume(Operand operand) noexcept
    {
        if (operand >= temps_) cells_[operand].clear();
    }

    template <ValueHandle (Value::*operation)(const ValueHandle&), Arithmetic op>
    QRN_SCRIPT_INLINE void arithmetic(const Instruction& instruction)
    {
        std::int32_t x;
        std::int32_t y;
        if (integers(instruction, x, y)) {
            const auto a = static_cast<std::uint32_t>(x);
            const auto b = static_cast<std::uint32_t>(y);
            Slot& dest = cells_[instruction.dest];
            if constexpr (op == Arithmetic::Plus) return dest.set(Number::of(static_cast<std::int32_t>(a + b)));
            if constexpr (op == Arithmetic::Minus) return dest.set(Number::of(static_cast<std::int32_t>(a - b)));
            if constexpr (op == Arithmetic::Multiply) return dest.set(Number::of(static_cast<std::int32_t>(a * b)));
            // Zero and -1 divisors take the general path (its error, its wrapping).
            if constexpr (op == Arithmetic::Divide)
                if (y != 0 && y != -1) return dest.set(Number::of(x / y));
            if constexpr (op == Arithmetic::Modulo)
                if (y != 0 && y != -1) return dest.set(Number::of(x % y));
        }
        arithmetic_general<operation, op>(instruction);
    }

    template <ValueHandle (Value::*operation)(const ValueHandle&), Arithmetic op>
    [[gnu::noinline]] void arithmetic_general(const Instruction& instruction)
    {
        Number a;
        Number b;
        if (number(instruction.a, a) && number(instruction.b, b)) {
            cells_[instruction.dest].set(number_arithmetic<op>(a, b));
            return;
        }
        Computed first;
        Computed second;
        read(instruction.b, second);
        read(instruction.a, first);
        apply_arithmetic<operation, op>(first, second);
        cells_[instruction.dest].set(first.to_handle());
        if (instruction.a != instruction.dest) consume(instruction.a);
        if (instruction.b != instruction.dest) consume(instruction.b);
    }

    QRN_SCRIPT_INLINE bool less(const Instruction& instruction)
    {
        std::int32_t x;
        std::int32_t y;
        if (integers(instruction, x, y)) return x < y;
        return less_general(instruction);
    }

    [[gnu::noinline]] bool less_general(const Instruction& instruction)
    {
        Number a;
        Number b;
        if (number(instruction.a, a) && number(instruction.b, b)) return number_less(a, b);
        Computed first;
        Computed second;
        read(instruction.b, second);
        read(instruction.a, first);
        const bool answer = first.value().less(second.handle());
        consume(instruction.a);
        consume(instruction.b);
        return answer;
    }

    [[gnu::noinline]] bool truth(Operand operand)
    {
        Computed value;
        read(operand, value);
        if (const Number* number = value.inline_number())
            if (number->shape == Value::Shape::Integer) return number->integer != 0;
        const bool answer = value.value().truth();
        consume(operand);
        return answer;
    }

    QRN_SCRIPT_INLINE void call(const Instruction& instruction, const Instruction* arguments_end)
    {
        const auto& site = *static_cast<const CompiledBody::CallSite*>(instruction.node);
        const CallOp& call = *site.call;
        // As CallOp does: a method named by a frame name or a scope's entry is
        // borrowed, pinned should native code change the scope meanwhile.
        bool in_scope = true;
        const ValueHandle* fixed = site.method;
        const std::uint64_t epoch = ScriptContext::epoch();
        if (site.scope != &frame_.scope() || site.epoch != epoch) {
            fixed = call.function_name()->name().peek_fixed(frame_, in_scope);
            if (fixed != nullptr && !(*fixed)->is_a(MethodValue::type_id)) fixed = nullptr;
            if (fixed != nullptr && in_scope) {
                site.scope = &frame_.scope();
                site.epoch = epoch;
                site.method = fixed;
            }
        }
        if (fixed != nullptr) {
            const ScopePin pin(in_scope ? fixed : nullptr);
            if (instruction.flag) {
                arithmetic_only(&instruction + 1, arguments_end);
            } else {
                execute_nested(&instruction + 1, arguments_end);
            }
            Slot* arguments = cells_ + instruction.a;
            static_cast<const MethodValue&>(**fixed).call_cells(arguments, static_cast<std::size_t>(instruction.b),
                                                                cells_[instruction.dest]);
            for (Operand i = 0; i < instruction.b; ++i) arguments[i].clear();
            return;
        }
        call_tree(call, instruction);
    }

    // Anything but a script method called: as the call's tree does it.
    [[gnu::noinline]] void call_tree(const CallOp& call, const Instruction& instruction)
    {
        Computed value;
        call.compute(frame_, value, ExpAtom::Use::Later);
        cells_[instruction.dest].hold(value);
    }

    QRN_SCRIPT_INLINE void move(const Instruction& instruction)
    {
        Number number;
        if (inline_number(instruction.a, number)) {
            cells_[instruction.dest].set(number);
            return;
        }
        move_general(instruction);
    }

    // The paths that need a Computed, kept out of the instruction loop: in
    // unoptimised builds its frame would otherwise hold them all, once per level
    // of script recursion.
    [[gnu::noinline]] void move_general(const Instruction& instruction)
    {
        Computed value;
        read(instruction.a, value);
        cells_[instruction.dest].hold(value);
    }

    [[gnu::noinline]] void store_general(const Instruction& instruction)
    {
        Computed value;
        take(instruction.a, value);
        cells_[instruction.dest].set(value);
    }

    [[gnu::noinline]] void eval_node(const Instruction& instruction)
    {
        Computed value;
        fetch(*static_cast<const ExpAtom*>(instruction.node), frame_, value,
              instruction.flag ? ExpAtom::Use::Now : ExpAtom::Use::Later);
        cells_[instruction.dest].hold(value);
    }

    // True when the value was returned; false for the NoReturn value, after
    // which the body goes on.
    [[gnu::noinline]] bool return_general(const Instruction& instruction)
    {
        Computed value;
        take(instruction.a, value);
        if (const Number* number = value.inline_number()) {
            result_.set(*number);
            return true;
        }
        // A method's missing result returns nothing.
        if (value.value().is_a(NoReturn::type_id)) return false;
        result_.set(value.to_handle());
        return true;
    }

    // True when a return statement ran inside the statement.
    [[gnu::noinline]] bool exec_node(const Instruction& instruction)
    {
        Computed value;
        if (!static_cast<const Exec*>(instruction.node)->execute(frame_, value)) return false;
        result_.hold(value);
        return true;
    }

    // Gives back the operand's value for a use that keeps it: a temporary's own.
    void take(Operand operand, Computed& out)
    {
        if (operand >= temps_) {
            cells_[operand].give(out);
        } else {
            read(operand, out);
        }
    }

    const CompiledBody& body_;
    const Frame& frame_;
    Slot* cells_;
    const CompiledBody::Constant* constants_;
    const Instruction* code_;
    Operand temps_;  // the first temporary cell
    Slot& result_;
};

template <bool outermost>
inline bool BodyRunner::execute(const Instruction* pc, const Instruction* end)
{
    if constexpr (outermost) {
        try {
            return loop(pc, end);
        } catch (const ScriptError& error) {
            body_.rethrow_with_lines(*pc, error);
        }
    } else {
        return loop(pc, end);
    }
}

bool BodyRunner::execute_nested(const Instruction* pc, const Instruction* end) { return execute<false>(pc, end); }

void BodyRunner::arithmetic_only(const Instruction* pc, const Instruction* end)
{
    for (; pc != end; ++pc) {
        const Instruction& instruction = *pc;
        switch (instruction.op) {
            case Opcode::Add:
                arithmetic<&Value::plus, Arithmetic::Plus>(instruction);
                break;
            case Opcode::Subtract:
                arithmetic<&Value::minus, Arithmetic::Minus>(instruction);
                break;
            case Opcode::Multiply:
                arithmetic<&Value::multiply, Arithmetic::Multiply>(instruction);
                break;
            case Opcode::Divide:
                arithmetic<&Value::divide, Arithmetic::Divide>(instruction);
                break;
            case Opcode::Modulo:
                arithmetic<&Value::modulo, Arithmetic::Modulo>(instruction);
                break;
            default:
                move(instruction);
                break;
        }
    }
}

inline bool BodyRunner::loop(const Instruction*& pc, const Instruction* end)
{
    while (pc != end) {
        const Instruction& instruction = *pc;
        switch (instruction.op) {
            case Opcode::Add:
                arithmetic<&Value::plus, Arithmetic::Plus>(instruction);
                break;
            case Opcode::Subtract:
                arithmetic<&Value::minus, Arithmetic::Minus>(instruction);
                break;
            case Opcode::Multiply:
                arithmetic<&Value::multiply, Arithmetic::Multiply>(instruction);
                break;
            case Opcode::Divide:
                arithmetic<&Value::divide, Arithmetic::Divide>(instruction);
                break;
            case Opcode::Modulo:
                arithmetic<&Value::modulo, Arithmetic::Modulo>(instruction);
                break;
            case Opcode::LessValue:
                cells_[instruction.dest].lend(Boolean::shared(less(instruction)));
                break;
            case Opcode::JumpLess:
                if (less(instruction) == instruction.flag) {
                    pc = code_ + instruction.dest;
                    continue;
                }
                break;
            case Opcode::JumpTruth:
                if (truth(instruction.a) == instruction.flag) {
                    pc = code_ + instruction.dest;
                    continue;
                }
                break;
            case Opcode::JumpTest:
                if (static_cast<const ExpAtom*>(instruction.node)->test(frame_) == instruction.flag) {
                    pc = code_ + instruction.dest;
                    continue;
                }
                break;
            case Opcode::Jump:
                pc = code_ + instruction.dest;
                continue;
            case Opcode::Move:
                move(instruction);
                break;
            case Opcode::Store: {
                Number number;
                if (inline_number(instruction.a, number)) {
                    cells_[instruction.dest].set(number);
                    break;
                }
                store_general(instruction);
                break;
            }
            case Opcode::Clear:
                cells_[instruction.dest].clear();
                break;
            case Opcode::EvalNode:
                eval_node(instruction);
                break;
            case Opcode::Call: {
                const Instruction* arguments_end = pc + 1 + instruction.extra;
                call(instruction, arguments_end);
                pc = arguments_end;
                continue;
            }
            case Opcode::Return: {
                Number number;
                if (inline_number(instruction.a, number)) {
                    result_.set(number);
                    return true;
                }
                if (return_general(instruction)) return true;
                break;
            }
            case Opcode::ReturnVoid:
                result_.lend(Void::shared());
                return true;
            case Opcode::ExecNode:
                if (exec_node(instruction)) return true;
                break;
        }
        ++pc;
    }
    return false;
}

void CompiledBody::run(const Frame& frame, Slot* cells, Slot& result) const
{
    BodyRunner runner(*this, frame, cells, result);
    const Instruction* begin = code_.data();
    if (!runner.execute<true>(begin, begin + code_.size())) result.lend(NoReturn::shared());
}

void CompiledBody::rethrow_with_lines(const Instruction& at, const ScriptError& error) const
{
    // One prefix per enclosing statement with a line, innermost first, as the
    // statement lists add them while the error passes out through them.
    std::string message;
    bool prefixed = false;
    for (int statement = at.statement; statement >= 0; statement = lines_[statement].parent) {
        const int line = lines_[statement].line;
        if (line < 0) continue;
        message = "Error on line " + std::to_string(line) + ": " + (prefixed ? message : std::string(error.what()));
        prefixed = true;
    }
    if (!prefixed) throw;
    throw ScriptError(message);
}

}  // namespace qrn::Method
