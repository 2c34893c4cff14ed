// The translation of a method body into CompiledBody instructions. Each tree is
// walked once; operands are produced in the order the tree evaluates them, so the
// code runs the same operations in the same order.
#include <cstddef>
#include <vector>

#include "engine/script/compiled_code.h"
#include "engine/script/constant_values.h"
#include "engine/script/statement_nodes.h"

namespace qrn::Method {

class BodyCompiler {
public:
    BodyCompiler(CompiledBody& out, std::size_t slot_count)
        : out_(out), slot_count_(static_cast<int>(slot_count)), next_temp_(slot_count_), max_cell_(slot_count_)
    {
    }

    void compile(const StatementList& body)
    {
        statements(body);
        out_.cell_count_ = static_cast<std::size_t>(max_cell_);
        out_.slot_count_ = slot_count_;
    }

private:
    using Opcode = CompiledBody::Opcode;
    using Instruction = CompiledBody::Instruction;
    using Use = ExpAtom::Use;

    // A jump target not yet placed: the jumps to patch once it is.
    struct Label {
        std::vector<std::size_t> jumps;
    };

    std::size_t emit(Opcode op)
    {
        Instruction instruction{};
        instruction.op = op;
        instruction.statement = statement_;
        out_.code_.push_back(instruction);
        return out_.code_.size() - 1;
    }
    Instruction& at(std::size_t index) { return out_.code_[index]; }

    void jump_to(Label& label, std::size_t jump) { label.jumps.push_back(jump); }
    void place(Label& label)
    {
        const auto here = static_cast<std::int32_t>(out_.code_.size());
        for (const std::size_t jump : label.jumps) at(jump).dest = here;
    }

    int temp()
    {
        const int cell = next_temp_++;
        if (next_temp_ > max_cell_) max_cell_ = next_temp_;
        return cell;
    }

    Operand constant(const ValueHandle& value, bool is_number, Number number)
    {
        out_.constants_.push_back({&value, number, is_number});
        return ~static_cast<Operand>(out_.constants_.size() - 1);
    }
    Operand boolean(bool value) { return constant(Boolean::shared(value), false, Number{}); }

    // A frame name of this method's own frame, or -1.
    static int own_slot(const NameRef& name) { return name.is_lexical() && name.hops() == 0 ? name.index() : -1; }

    static Opcode arithmetic_opcode(Arithmetic op)
    {
        switch (op) {
            case Arithmetic::Plus:
                return Opcode::Add;
            case Arithmetic::Minus:
                return Opcode::Subtract;
            case Arithmetic::Multiply:
                return Opcode::Multiply;
            case Arithmetic::Divide:
                return Opcode::Divide;
            case Arithmetic::Modulo:
                return Opcode::Modulo;
        }
        return Opcode::Add;
    }

    // The node's arithmetic operator when it is a binary arithmetic node.
    static bool binary_arithmetic(const ExpAtom& node, Arithmetic& op)
    {
        if (dynamic_cast<const PlusOp*>(&node)) {
            op = Arithmetic::Plus;
        } else if (dynamic_cast<const MinusOp*>(&node)) {
            op = Arithmetic::Minus;
        } else if (dynamic_cast<const MulOp*>(&node)) {
            op = Arithmetic::Multiply;
        } else if (dynamic_cast<const DivOp*>(&node)) {
            op = Arithmetic::Divide;
        } else if (dynamic_cast<const ModOp*>(&node)) {
            op = Arithmetic::Modulo;
        } else {
            return false;
        }
        return true;
    }

    static bool is_boolean_node(const ExpAtom& node)
    {
        return dynamic_cast<const NegOp*>(&node) || dynamic_cast<const AndOp*>(&node) ||
               dynamic_cast<const OrOp*>(&node) || dynamic_cast<const LogicChain*>(&node) ||
               dynamic_cast<const EqOp*>(&node);
    }

    // The node's value as an operand: a literal or a frame name as it stands,
    // anything else computed into a new temporary (which stays taken until the
    // caller lets its temporaries go).
    Operand operand(const ExpAtom& node, Use use)
    {
        if (const auto* literal = dynamic_cast<const Const*>(&node))
            return constant(literal->value(), literal->is_number(), literal->number());
        if (const auto* id = dynamic_cast<const IdValue*>(&node)) {
            const int slot = own_slot(id->name());
            if (slot >= 0) return slot;
        }
        const int cell = temp();
        value_into(node, use, cell);
        return cell;
    }

    void binary(Opcode op, const BinaryNode& node, std::int32_t dest)
    {
        const int mark = next_temp_;
        const Operand second = operand(node.second(), Use::Later);
        const Operand first = operand(node.first(), Use::Now);
        const std::size_t index = emit(op);
        at(index).a = first;
        at(index).b = second;
        at(index).dest = dest;
        next_temp_ = mark;
    }

    // Code that leaves the node's value in cell dest (a temporary, or a frame name
    // for the node kinds that read all their operands before writing).
    void value_into(const ExpAtom& node, Use use, std::int32_t dest)
    {
        Arithmetic op;
        if (dynamic_cast<const Const*>(&node) ||
            (dynamic_cast<const IdValue*>(&node) && own_slot(static_cast<const IdValue&>(node).name()) >= 0)) {
            const Operand source = operand(node, use);
            const std::size_t index = emit(Opcode::Move);
            at(index).a = source;
            at(index).dest = dest;
        } else if (binary_arithmetic(node, op)) {
            binary(arithmetic_opcode(op), static_cast<const BinaryNode&>(node), dest);
        } else if (const auto* less = dynamic_cast<const LessOp*>(&node)) {
            binary(Opcode::LessValue, *less, dest);
        } else if (const auto* chain = dynamic_cast<const ArithmeticChain*>(&node)) {
            arithmetic_chain(*chain, dest);
        } else if (is_boolean_node(node)) {
            Label is_false;
            Label done;
            test(node, false, is_false);
            std::size_t index = emit(Opcode::Move);
            at(index).a = boolean(true);
            at(index).dest = dest;
            jump_to(done, emit(Opcode::Jump));
            place(is_false);
            index = emit(Opcode::Move);
            at(index).a = boolean(false);
            at(index).dest = dest;
            place(done);
        } else if (const auto* call = dynamic_cast<const CallOp*>(&node); call && call->function_name()) {
            call_into(*call, dest);
        } else {
            const std::size_t index = emit(Opcode::EvalNode);
            at(index).node = &node;
            at(index).flag = use == Use::Now;
            at(index).dest = dest;
        }
    }

    // The right operands last to first, then the first, then the operators from
    // the left, accumulating in a temporary (a frame name may be an operand).
    void arithmetic_chain(const ArithmeticChain& chain, std::int32_t dest)
    {
        const int mark = next_temp_;
        const int accumulator = dest < slot_count_ ? temp() : dest;
        const auto& links = chain.links();
        std::vector<Operand> right(links.size());
        for (std::size_t i = links.size(); i-- > 0;) right[i] = operand(*links[i].operand, Use::Later);
        Operand left = operand(chain.first(), Use::Now);
        for (std::size_t i = 0; i < links.size(); ++i) {
            const std::size_t index = emit(arithmetic_opcode(links[i].arithmetic));
            at(index).a = left;
            at(index).b = right[i];
            at(index).dest = accumulator;
            left = accumulator;
        }
        if (accumulator != dest) store(dest, accumulator);
        next_temp_ = mark;
    }

    void store(std::int32_t slot, Operand source)
    {
        const std::size_t index = emit(Opcode::Store);
        at(index).a = source;
        at(index).dest = slot;
    }

    // A call of a bare name: the name is looked up, then the arguments are
    // computed into consecutive cells, then the method is called.
    void call_into(const CallOp& call, std::int32_t dest)
    {
        const int mark = next_temp_;
        const auto& arguments = call.arguments();
        const std::size_t index = emit(Opcode::Call);
        const int first = next_temp_;
        for (std::size_t i = 0; i < arguments.size(); ++i) temp();
        for (std::size_t i = 0; i < arguments.size(); ++i)
            value_into(*arguments[i], Use::Later, first + static_cast<int>(i));
        out_.call_sites_.push_back(std::make_unique<CompiledBody::CallSite>());
        out_.call_sites_.back()->call = &call;
        at(index).node = out_.call_sites_.back().get();
        at(index).a = first;
        at(index).b = static_cast<Operand>(arguments.size());
        at(index).dest = dest;
        at(index).extra = static_cast<std::int32_t>(out_.code_.size() - index - 1);
        at(index).flag = only_arithmetic(index + 1, out_.code_.size());
        next_temp_ = mark;
    }

    // Whether the instructions from begin to end are arithmetic and moves only.
    bool only_arithmetic(std::size_t begin, std::size_t end) const
    {
        for (std::size_t i = begin; i < end; ++i) {
            const Opcode op = out_.code_[i].op;
            if (op != Opcode::Add && op != Opcode::Subtract && op != Opcode::Multiply && op != Opcode::Divide &&
                op != Opcode::Modulo && op != Opcode::Move)
                return false;
        }
        return true;
    }

    // Code that jumps to target when the node's truth is when, and goes on otherwise.
    void test(const ExpAtom& node, bool when, Label& target)
    {
        if (const auto* less = dynamic_cast<const LessOp*>(&node)) {
            const int mark = next_temp_;
            const Operand second = operand(less->second(), Use::Later);
            const Operand first = operand(less->first(), Use::Now);
            const std::size_t index = emit(Opcode::JumpLess);
            at(index).a = first;
            at(index).b = second;
            at(index).flag = when;
            jump_to(target, index);
            next_temp_ = mark;
        } else if (const auto* negation = dynamic_cast<const NegOp*>(&node)) {
            test(negation->operand(), !when, target);
        } else if (const auto* both = dynamic_cast<const AndOp*>(&node)) {
            logic({&both->first(), &both->second()}, false, when, target);
        } else if (const auto* either = dynamic_cast<const OrOp*>(&node)) {
            logic({&either->first(), &either->second()}, true, when, target);
        } else if (const auto* chain = dynamic_cast<const LogicChain*>(&node)) {
            std::vector<const ExpAtom*> operands;
            for (const ExpPtr& operand : chain->operands()) operands.push_back(operand.get());
            logic(operands, chain->any_true(), when, target);
        } else if (dynamic_cast<const EqOp*>(&node)) {
            const std::size_t index = emit(Opcode::JumpTest);
            at(index).node = &node;
            at(index).flag = when;
            jump_to(target, index);
        } else {
            const int mark = next_temp_;
            const Operand value = operand(node, Use::Now);
            const std::size_t index = emit(Opcode::JumpTruth);
            at(index).a = value;
            at(index).flag = when;
            jump_to(target, index);
            next_temp_ = mark;
        }
    }

    // Operands tested from the left until one's truth is decides ("or": true,
    // "and": false); the run's truth is decides then, !decides otherwise.
    void logic(const std::vector<const ExpAtom*>& operands, bool decides, bool when, Label& target)
    {
        if (decides == when) {
            // Any deciding operand jumps; the last one's truth is the answer.
            for (const ExpAtom* operand : operands) test(*operand, when, target);
            return;
        }
        // Any deciding operand skips the jump; otherwise the last one decides.
        Label skip;
        for (std::size_t i = 0; i + 1 < operands.size(); ++i) test(*operands[i], decides, skip);
        test(*operands.back(), when, target);
        place(skip);
    }

    void statements(const StatementList& list)
    {
        for (const std::unique_ptr<Exec>& statement : list) this->statement(*statement);
    }

    void statement(const Exec& statement)
    {
        out_.lines_.push_back({statement.line(), statement_});
        const int outer = statement_;
        statement_ = static_cast<int>(out_.lines_.size() - 1);
        const int mark = next_temp_;
        if (const auto* value_return = dynamic_cast<const ValueReturn*>(&statement)) {
            const Operand value = operand(value_return->expression(), Use::Later);
            at(emit(Opcode::Return)).a = value;
        } else if (dynamic_cast<const VoidReturn*>(&statement)) {
            emit(Opcode::ReturnVoid);
        } else if (const auto* assign = dynamic_cast<const Assign*>(&statement); assign && own_target(*assign) >= 0) {
            assignment(own_target(*assign), assign->expression());
        } else if (const auto* evaluation = dynamic_cast<const LValueEval*>(&statement);
                   evaluation && dynamic_cast<const CallOp*>(&evaluation->target()) &&
                   static_cast<const CallOp&>(evaluation->target()).function_name()) {
            const int result = temp();
            call_into(static_cast<const CallOp&>(evaluation->target()), result);
            at(emit(Opcode::Clear)).dest = result;  // the value is dropped at once
        } else if (const auto* choice = dynamic_cast<const IfExec*>(&statement)) {
            if_statement(*choice);
        } else if (const auto* loop = dynamic_cast<const WhileExec*>(&statement)) {
            Label done;
            const auto top = static_cast<std::int32_t>(out_.code_.size());
            test(loop->condition(), false, done);
            statements(loop->body());
            at(emit(Opcode::Jump)).dest = top;
            place(done);
        } else {
            at(emit(Opcode::ExecNode)).node = &statement;
        }
        next_temp_ = mark;
        statement_ = outer;
    }

    // The slot an assignment stores into when it is a name of this method's own
    // frame (which takes any value), else -1.
    int own_target(const Assign& assign) const
    {
        if (assign.name_target() == nullptr) return -1;
        return own_slot(assign.name_target()->name());
    }

    void assignment(int slot, const ExpAtom& expression)
    {
        Arithmetic op;
        if (binary_arithmetic(expression, op) || dynamic_cast<const LessOp*>(&expression)) {
            // These read their operands before they write the slot.
            value_into(expression, Use::Later, slot);
            return;
        }
        store(slot, operand(expression, Use::Later));
    }

    void if_statement(const IfExec& choice)
    {
        Label done;
        const auto& conditions = choice.conditions();
        const auto& bodies = choice.bodies();
        for (std::size_t i = 0; i < conditions.size(); ++i) {
            Label next;
            test(*conditions[i], false, next);
            statements(bodies[i]);
            jump_to(done, emit(Opcode::Jump));
            place(next);
        }
        if (bodies.size() > conditions.size()) statements(bodies.back());
        place(done);
    }

    CompiledBody& out_;
    const int slot_count_;
    int next_temp_;
    int max_cell_;
    int statement_ = -1;
};

CompiledBody::CompiledBody(const StatementList& body, std::size_t slot_count)
{
    BodyCompiler(*this, slot_count).compile(body);
}

CompiledBody::~CompiledBody() = default;

}  // namespace qrn::Method
