/*
 * Keeps one expression machine per thread: its cell stack, test flags, first error, variables and
 * the slots for joined texts. The run loop works on it directly and the host reaches the same
 * object through the EV calls in its callback, so both must be on one thread. A failed stack call
 * notes its error in the machine, and the run ends with it even when the host ignores the returned
 * value.
 */
#include "storage/evaluator/machine.h"

#include "platform/numbers/bigint.h"
#include "platform/numbers/decimal_value.h"
#include "storage/layout/field_value.h"

#include <cstring>

namespace velto {

namespace evaluator {

int TextSlots::take()
{
    for (size_t i = 0; i < used_.size(); ++i)
        if (!used_[i]) {
            used_[i] = true;
            return static_cast<int>(i);
        }
    return no_slot;
}

void TextSlots::release(int slot)
{
    // no_slot falls outside the range, so cells whose text lies in the code or in a field pass
    // through without freeing anything.
    if (slot >= 0 && slot < evaluator_text_slots)
        used_[static_cast<size_t>(slot)] = false;
}

Result Machine::push(const EVCell& cell)
{
    if (depth == evaluator_stack_cells)
        return fail(EV_ERR_STACK_FULL);
    stack[static_cast<size_t>(depth++)] = cell;
    return 0;
}

// The cell leaves with its slot still taken, so its text stays valid; drop gives the slot back.
Result Machine::pop(EVCell* cell)
{
    if (depth == 0)
        return fail(EV_ERR_STACK_EMPTY);
    *cell = stack[static_cast<size_t>(--depth)];
    return 0;
}

Result Machine::drop(int n)
{
    if (n < 0 || n > depth)
        return fail(EV_ERR_STACK_EMPTY);
    for (; n > 0; --n)
        release(stack[static_cast<size_t>(--depth)]);
    return 0;
}

void Machine::clear()
{
    (void)drop(depth);
}

void Machine::release(EVCell& cell)
{
    if (cell.type == CellType::text)
        slots.release(cell.slot);
    // Forgetting the slot keeps a second release of this cell from freeing a slot that has since
    // gone to another text.
    cell.slot = no_slot;
}

Result Machine::fail(Result result)
{
    if (error == 0)
        error = result;
    return result;
}

Machine& machine()
{
    thread_local Machine state;
    return state;
}

int sign_of(const EVCell& cell)
{
    if (cell.type == CellType::integer)
        return DNSignBig(8, cell.value.data());
    if (cell.type != CellType::decimal)
        return 0;
    Decimal<8> d;
    std::memcpy(d.data(), cell.value.data(), 8);
    return d.sign();
}

void set_flags(Machine& m, int sign)
{
    m.flags = sign == 0 ? flag_zero : sign < 0 ? flag_negative : flag_positive;
}

} // namespace evaluator

using evaluator::machine;

EVCell EVCell::of_integer(int64_t value)
{
    EVCell cell;
    std::memcpy(cell.value.data(), &value, sizeof value);
    return cell;
}

EVCell EVCell::of_text(std::string_view text)
{
    EVCell cell;
    cell.type = CellType::text;
    cell.text = text.data();
    // The characters are not copied and must outlive the cell; length is one byte, hence the
    // limit.
    cell.length = static_cast<uint8_t>(std::min<size_t>(text.size(), 255));
    return cell;
}

int64_t EVCell::integer() const
{
    int64_t result;
    std::memcpy(&result, value.data(), sizeof result);
    return result;
}

Result EVPush(const EVCell& cell)
{
    return machine().push(cell);
}

Result EVPushInt(int64_t value)
{
    return machine().push(EVCell::of_integer(value));
}

Result EVPop(EVCell* cell)
{
    return machine().pop(cell);
}

Result EVPeek(int n, EVCell* cell)
{
    evaluator::Machine& m = machine();
    if (n < 0 || n >= m.depth)
        return m.fail(EV_ERR_STACK_EMPTY);
    *cell = m.stack[static_cast<size_t>(m.depth - 1 - n)];
    return 0;
}

Result EVDropCells(int n)
{
    return machine().drop(n);
}

Result EVDropCountedArgs()
{
    EVCell count;
    TRY(EVPop(&count));
    // The range is checked in 64 bits, since 4294967297 cut to an int would pass as 1. A count
    // that is out of range or not an integer becomes -1, which drop turns into EV_ERR_STACK_EMPTY.
    int64_t n = count.type == CellType::integer ? count.integer() : -1;
    return machine().drop(n >= 0 && n <= evaluator_stack_cells ? static_cast<int>(n) : -1);
}

Result EVPushField(const FieldRef& field, CellType type)
{
    if (type == CellType::text) {
        std::string_view text(reinterpret_cast<const char*>(field.data), field.size);
        // For an all-blank field find_last_not_of gives npos, and npos + 1 wraps to 0, which
        // leaves an empty text.
        return EVPush(EVCell::of_text(text.substr(0, text.find_last_not_of(' ') + 1)));
    }
    EVCell cell;
    cell.type = type;
    FieldRef value{cell.value.data(), 8, static_cast<uint16_t>(type), 0};
    (void)RLTransferFieldRef(field, value);
    return EVPush(cell);
}

Result EVStoreTopInField(const FieldRef& field)
{
    EVCell top;
    TRY(EVPeek(0, &top));
    FieldRef value{top.value.data(), 8, static_cast<uint16_t>(top.type), 0};
    if (top.type == CellType::text)
        value = FieldRef{reinterpret_cast<uint8_t*>(const_cast<char*>(top.text)), top.length, 0, 0};
    return RLTransferFieldRef(value, field);
}

void EVInitVariables()
{
    machine().variables.fill(0);
    // Frees the slots even while cells still refer to them, so a joined text result must be used
    // or copied before this call.
    machine().slots.release_all();
}

Result EVNullProc()
{
    return 0;
}

} // namespace velto
