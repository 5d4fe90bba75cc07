/*
 * Interprets the byte code of one expression from its first byte until a stop opcode, an error or
 * the step limit. Each step reads one opcode and the operand bytes that belong to it, works on the
 * thread's stack and flags, and may call the host, which pushes and pops on the same stack. Errors
 * are noted in the machine rather than passed up by each helper, and the loop looks for them after
 * every step. A run on a thread that is already running one is refused.
 */
#include "platform/numbers/bigint.h"
#include "storage/evaluator/machine.h"

#include <cstring>
#include <optional>

namespace velto {

namespace {

using namespace evaluator;

// The numbers are the encoding of the byte code. The arithmetic and bit opcodes are tested as a
// range, op_add to op_last_arithmetic, and told apart in binary_operation.
enum Opcode : uint8_t
{
    op_stop = 1,
    op_stop_with = 2,
    op_push = 3,
    op_push_test = 4,
    op_add = 16,
    op_last_arithmetic = 25,
    op_complement = 48,
    op_negate = 49,
    op_complement_too = 50,
    op_test = 51,
    op_to_boolean = 52,
    op_test_drop = 53,
    op_test_drop_true = 54,
    op_test_drop_false = 55,
    op_jump_true = 56,
    op_jump_false = 57,
    op_jump = 58,
    op_host_procedure = 66,
    op_empty = 68,
    op_host_function = 70,
    op_drop = 71,
    op_zero_second_if = 96,
};

// The high four bits of a selector byte. The low three give the literal kind or the number of call
// arguments: 0x03 is a 16-bit literal, 0x43 a host call with 3 arguments.
enum OperandClass : uint8_t
{
    operand_literal = 0x00,
    operand_variable = 0x10,
    operand_popped = 0x20,
    operand_host = 0x30,
    operand_host_call = 0x40,
};

enum LiteralKind : uint8_t
{
    literal_int32 = 0,
    literal_cell_integer = 1,
    literal_uint16 = 3,
    literal_text = 5,
};

// What reading an operand gave: a cell, or the host pushed the value itself.
struct Operand
{
    EVCell cell;
    bool pushed_by_host = false;
};

class Run
{
public:
    Run(Machine& m, std::span<const uint8_t> code, EVCallback callback, Param user)
        : m_(m), code_(code), callback_(callback), user_(user)
    {}

    // 0 with the result, or the first error.
    Result execute(EVCell* result)
    {
        for (int64_t steps = 0; steps < evaluator_step_limit; ++steps) {
            std::optional<Result> ended = step(result);
            // The noted error is looked at before the step's own result, so a host failure while
            // op_stop_with reads its operand wins over the result that step gives.
            if (m_.error)
                return m_.error;
            if (ended)
                return *ended;
        }
        return EV_ERR_BAD_CODE;
    }

private:
    Machine& m_;
    std::span<const uint8_t> code_;
    EVCallback callback_;
    Param user_;
    size_t pc_ = 0;

    Result bad_code() { return m_.fail(EV_ERR_BAD_CODE); }
    std::nullopt_t damaged()
    {
        (void)bad_code();
        return std::nullopt;
    }

    // Big-endian number of `count` bytes at the counter; nullopt past the end.
    std::optional<uint32_t> read(size_t count)
    {
        // pc_ never passes the end, so this difference cannot wrap below zero; every move of pc_
        // has to keep that.
        if (code_.size() - pc_ < count)
            return damaged();
        uint32_t value = 0;
        for (size_t i = 0; i < count; ++i)
            value = value << 8 | code_[pc_++];
        return value;
    }

    bool read_raw(uint8_t* out, size_t count)
    {
        if (code_.size() - pc_ < count) {
            (void)bad_code();
            return false;
        }
        std::memcpy(out, code_.data() + pc_, count);
        pc_ += count;
        return true;
    }

    bool need(int cells)
    {
        if (m_.has(cells))
            return true;
        (void)m_.fail(EV_ERR_STACK_EMPTY);
        return false;
    }

    void call(int32_t event, Param argument)
    {
        if (callback_)
            callback_(event, argument, user_);
    }

    std::optional<EVCell> literal(uint8_t kind)
    {
        EVCell cell;
        if (kind == literal_int32 || kind == literal_uint16) {
            std::optional<uint32_t> value = read(kind == literal_int32 ? 4 : 2);
            uint32_t bits = value.value_or(0);
            // FF FF FF FF is -1 as an int32 literal, because the sign is extended, while FF FF is
            // 65535 as a uint16.
            int64_t number = kind == literal_int32 ? int64_t{static_cast<int32_t>(bits)} : int64_t{bits};
            return value ? std::optional(EVCell::of_integer(number)) : std::nullopt;
        }
        if (kind == literal_text) {
            std::optional<uint32_t> length = read(1);
            if (!length || code_.size() - pc_ < *length)
                return damaged();
            // The cell points into the code itself and has no slot, so the code must stay in place
            // as long as the cell, or a result copied from it, is in use.
            cell =
                EVCell::of_text(std::string_view(reinterpret_cast<const char*>(code_.data() + pc_), *length));
            pc_ += *length;
            return cell;
        }
        // These 8 bytes are taken as they stand, not as big-endian like the other numbers. Kinds
        // with no name in LiteralKind are read as decimals too.
        cell.type = kind == literal_cell_integer ? CellType::integer : CellType::decimal;
        return read_raw(cell.value.data(), 8) ? std::optional(cell) : std::nullopt;
    }

    std::optional<EVCell> variable()
    {
        std::optional<uint32_t> index = read(2);
        if (!index)
            return std::nullopt;
        if (*index >= evaluator_variables)
            return damaged();
        return EVCell::of_integer(m_.variables[*index]);
    }

    std::optional<EVCallDescriptor> call_descriptor(int count)
    {
        EVCallDescriptor call;
        std::optional<uint32_t> id = read(4);
        call.id = static_cast<int32_t>(id.value_or(0));
        call.count = count;
        // count comes from three bits of the selector, so it is at most 7 and fits arguments.
        for (int i = 0; id && i < count; ++i) {
            std::optional<uint32_t> argument = read(4);
            if (!argument)
                return std::nullopt;
            call.arguments[static_cast<size_t>(i)] = static_cast<int32_t>(*argument);
        }
        return id ? std::optional(call) : std::nullopt;
    }

    // The host pushes the value; without a host the operand is the integer 0.
    std::optional<Operand> from_host(int32_t event, Param argument)
    {
        if (!callback_)
            return Operand{EVCell::of_integer(0)};
        call(event, argument);
        // The flag keeps push_operand from pushing a second cell on top of the host's.
        return Operand{{}, true};
    }

    std::optional<Operand> operand()
    {
        std::optional<uint32_t> selector = read(1);
        if (!selector)
            return std::nullopt;
        uint8_t kind = *selector & 0xF0;
        if (kind == operand_literal) {
            std::optional<EVCell> cell = literal(*selector & 0x07);
            return cell ? std::optional(Operand{*cell}) : std::nullopt;
        }
        if (kind == operand_variable) {
            std::optional<EVCell> cell = variable();
            return cell ? std::optional(Operand{*cell}) : std::nullopt;
        }
        if (kind == operand_popped) {
            Operand popped;
            return succeeded(m_.pop(&popped.cell)) ? std::optional(popped) : std::nullopt;
        }
        if (kind == operand_host) {
            std::optional<uint32_t> id = read(4);
            return id ? from_host(ev_host_operand, static_cast<int32_t>(*id)) : std::nullopt;
        }
        if (kind == operand_host_call) {
            std::optional<EVCallDescriptor> descriptor = call_descriptor(*selector & 0x07);
            // The host gets the address of a local descriptor, which is valid only until the
            // callback returns.
            return descriptor ? from_host(ev_host_function_operand, param_of(&*descriptor)) : std::nullopt;
        }
        return Operand{EVCell::of_integer(0)};
    }

    Result stop(EVCell* result)
    {
        *result = m_.depth > 0 ? m_.top() : EVCell::of_integer(0);
        return 0;
    }

    std::optional<Result> stop_with(EVCell* result)
    {
        // Read before the stack is looked at, because a host operand arrives there as the new top.
        std::optional<Operand> value = operand();
        if (!value)
            return std::nullopt;
        *result = m_.depth > 0 ? m_.top() : value->cell;
        return 0;
    }

    void push_operand()
    {
        std::optional<Operand> value = operand();
        if (value && !value->pushed_by_host)
            (void)m_.push(value->cell);
    }

    void binary(uint8_t opcode)
    {
        if (!need(2))
            return;
        // The depth is lowered by hand and not with drop, which would free the slot of a text that
        // binary_operation still has to join. The second cell is then the top and takes the
        // result: 7, 2 with opcode 17 leaves 5.
        EVCell top = m_.top();
        --m_.depth;
        (void)binary_operation(m_, opcode, m_.top(), top);
    }

    void push_test()
    {
        // With no flag set, as at the start of a run, this pushes -1, and neither conditional jump
        // is taken.
        int64_t test = m_.flags & flag_zero ? 0 : m_.flags & flag_positive ? 1 : -1;
        (void)m_.push(EVCell::of_integer(test));
    }

    // Flags from the top; `drop_when` is 0 never, 1 always, 2 when not zero, 3 when zero.
    void test(int drop_when)
    {
        if (!need(1))
            return;
        // The sign is taken before the drop, so the flags describe the cell even when it is gone.
        int sign = sign_of(m_.top());
        set_flags(m_, sign);
        if (drop_when == 1 || (drop_when == 2 && sign != 0) || (drop_when == 3 && sign == 0))
            (void)m_.drop(1);
    }

    void to_boolean()
    {
        if (!need(2))
            return;
        // Tests the top, then puts the answer where the second cell was: 9, 5 leaves 1 and 9, 0
        // leaves 0. The second cell's slot has to be released before the cell is overwritten, or
        // it would stay taken.
        int value = sign_of(m_.top()) != 0 ? 1 : 0;
        (void)m_.drop(1);
        m_.release(m_.top());
        m_.top() = EVCell::of_integer(value);
        set_flags(m_, value);
    }

    void zero_second_if()
    {
        if (!need(2))
            return;
        bool zero_it = sign_of(m_.top()) != 0;
        (void)m_.drop(1);
        // Zeroes the number but keeps its type: 7, 1 leaves 0 and 7, 0 leaves 7. The flags are not
        // changed.
        if (zero_it)
            m_.top().value.fill(0);
    }

    void jump(size_t opcode_at, bool taken)
    {
        // The offset is read even when the jump is not taken, to move the counter past it.
        std::optional<uint32_t> offset = read(2);
        if (!offset || !taken)
            return;
        // Counted from the opcode byte, not from the next instruction: an opcode at 10 with offset
        // FF FC (-4) goes on at 6. The target must be an existing byte, so a jump to just past the
        // last one is refused.
        int64_t target = static_cast<int64_t>(opcode_at) + static_cast<int16_t>(*offset);
        if (target < 0 || target >= static_cast<int64_t>(code_.size()))
            (void)bad_code();
        else
            pc_ = static_cast<size_t>(target);
    }

    void host_procedure()
    {
        std::optional<uint32_t> selector = read(1);
        if (!selector || (*selector & 0xF0) != operand_host_call)
            return;
        std::optional<EVCallDescriptor> descriptor = call_descriptor(*selector & 0x07);
        if (descriptor)
            call(ev_host_procedure, param_of(&*descriptor));
    }

    void host_function()
    {
        std::optional<uint32_t> id = read(4);
        if (id)
            call(ev_host_function, static_cast<int32_t>(*id));
    }

    void unary(void (*operation)(EVCell&))
    {
        if (need(1))
            operation(m_.top());
    }

    // nullopt to go on; the run's result when it ends here.
    std::optional<Result> step(EVCell* result)
    {
        if (pc_ >= code_.size())
            return bad_code();
        size_t at = pc_;
        uint8_t opcode = code_[pc_++];
        // 23 and 24 have no operation here and reach the default below, which skips the byte.
        if (opcode >= op_add && opcode <= op_last_arithmetic && opcode != 23 && opcode != 24) {
            binary(opcode);
            return std::nullopt;
        }
        if (opcode >= 32 && opcode <= 37) {
            binary(opcode);
            return std::nullopt;
        }
        switch (opcode) {
        case op_stop:
            return stop(result);
        case op_stop_with:
            return stop_with(result);
        case op_push:
            push_operand();
            break;
        case op_push_test:
            push_test();
            break;
        case op_complement:
        case op_complement_too:
            unary(complement);
            break;
        case op_negate:
            unary(negate);
            break;
        case op_test:
            test(0);
            break;
        case op_to_boolean:
            to_boolean();
            break;
        case op_test_drop:
            test(1);
            break;
        case op_test_drop_true:
            test(2);
            break;
        case op_test_drop_false:
            test(3);
            break;
        case op_jump_true:
            jump(at, m_.flags & (flag_negative | flag_positive));
            break;
        case op_jump_false:
            jump(at, m_.flags & flag_zero);
            break;
        case op_jump:
            jump(at, true);
            break;
        case op_host_procedure:
            host_procedure();
            break;
        case op_empty:
            m_.clear();
            break;
        case op_host_function:
            host_function();
            break;
        case op_drop:
            if (need(1))
                (void)m_.drop(1);
            break;
        case op_zero_second_if:
            zero_second_if();
            break;
        default:
            break; // other bytes are skipped
        }
        return std::nullopt;
    }
};

// Ends a run on every path: the machine is free for the next one.
struct RunGuard
{
    Machine& m;
    ~RunGuard() { m.running = false; }
};

} // namespace

Result EVRunExpression(std::span<const uint8_t> code, EVCell* result, EVCallback callback, Param user)
{
    Machine& m = machine();
    // A callback that starts another expression on this thread ends here; running it would clear
    // the outer run's stack.
    if (m.running)
        return GEN_ERR_IN_USE;
    m.running = true;
    RunGuard guard{m};
    m.clear(); // what the last run left, its text result included, is released now
    m.flags = 0;
    m.error = 0;
    // The run writes into a local cell, so the caller's result stays untouched on an error and may
    // be null.
    EVCell cell;
    Result outcome = Run(m, code, callback, user).execute(&cell);
    if (outcome == 0 && result)
        *result = cell;
    return outcome;
}

} // namespace velto
