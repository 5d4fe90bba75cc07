/*
 * Carries out the arithmetic, bit, comparison and sign operations of the expression machine on
 * 8-byte cells. binary_operation picks the path: an add with a text on either side joins texts,
 * and every other case first turns texts into the integer 0. In arithmetic and comparisons two
 * integers are worked on as integers, and a mix is brought to decimal on both sides. The result
 * replaces the second cell, while the top is a scratch operand that the helpers may convert or
 * release.
 */
#include "platform/numbers/bigint.h"
#include "platform/numbers/decimal.h"
#include "storage/evaluator/machine.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace velto::evaluator {

namespace {

constexpr int cell_bytes = 8;

enum Opcode : uint8_t
{
    op_add = 16,
    op_subtract = 17,
    op_multiply = 18,
    op_divide = 19,
    op_and = 20,
    op_or = 21,
    op_xor = 22,
    op_remainder = 25,
    op_less_or_equal = 32,
    op_less = 33,
    op_greater_or_equal = 34,
    op_greater = 35,
    op_equal = 36,
    op_not_equal = 37,
};

uint8_t* bytes(EVCell& cell)
{
    return cell.value.data();
}

// Texts take no part in the arithmetic: they count as the integer 0.
void as_number(EVCell& cell)
{
    if (cell.type == CellType::text)
        cell = EVCell::of_integer(0);
}

// Rewrites the same 8 bytes in place and changes the type with them, as later steps choose the
// number format by the type alone.
void to_decimal(EVCell& cell)
{
    if (cell.type != CellType::integer)
        return;
    DNFromBigInPlace(cell_bytes, bytes(cell));
    cell.type = CellType::decimal;
}

std::string number_text(EVCell& cell)
{
    char text[64];
    int length = cell.type == CellType::integer ? DNBigToText(cell_bytes, bytes(cell), text, sizeof text)
                                                : DNDecimalToText(cell_bytes, bytes(cell), text, sizeof text);
    return std::string(text, static_cast<size_t>(std::clamp(length, 0, 254)));
}

std::string text_of(EVCell& cell)
{
    return cell.type == CellType::text ? std::string(cell.text_view()) : number_text(cell);
}

// Joins second and top into a new temporary string that replaces the second.
Result join_texts(Machine& m, EVCell& second, EVCell& top)
{
    std::string joined = text_of(second) + text_of(top);
    // A cell's length is one byte, so the join is cut at 255 characters: 200 and 100 characters
    // keep the first 255 of 300.
    joined.resize(std::min(joined.size(), TextSlots::room));
    // Both slots are given back before a new one is taken, so a join works with all 8 in use when
    // an operand holds one of them. The characters are already copied into joined, so reusing an
    // operand's slot does no harm.
    m.release(second);
    m.release(top);
    int slot = m.slots.take();
    if (slot == no_slot)
        return m.fail(EV_ERR_NO_TEXT_ROOM);
    std::memcpy(m.slots.text(slot), joined.data(), joined.size());
    second = EVCell::of_text(std::string_view(m.slots.text(slot), joined.size()));
    second.slot = static_cast<int8_t>(slot);
    return 0;
}

void integer_operation(uint8_t opcode, uint8_t* second, const uint8_t* top)
{
    uint8_t copy[cell_bytes];
    switch (opcode) {
    case op_add:
        DNAddBig(cell_bytes, top, second);
        break;
    case op_subtract:
        DNSubBig(cell_bytes, top, second);
        break;
    case op_multiply:
        std::memcpy(copy, top, cell_bytes);
        DNMultiplyBig(cell_bytes, copy, second);
        break;
    case op_divide:
        DNDivideBig(cell_bytes, top, second);
        break;
    case op_remainder:
        DNRemainderBig(cell_bytes, top, second);
        break;
    }
}

// The remainder of the magnitudes of two decimals at their larger scale.
void decimal_remainder(uint8_t* second, const uint8_t* top)
{
    // Both sides are brought to one scale so that their digits can be divided as plain integers:
    // 7.5 and 2 become 75 and 20, and the remainder 15 at scale 1 is 1.5.
    int scale = std::max(DNGetScale(second), DNGetScale(top));
    uint8_t divisor[cell_bytes];
    std::memcpy(divisor, top, cell_bytes);
    DNSetScale(cell_bytes, scale, Rounding::toward_zero, second);
    DNSetScale(cell_bytes, scale, Rounding::toward_zero, divisor);
    uint8_t a[cell_bytes] = {}, b[cell_bytes] = {};
    // Byte 0 holds the scale and is left out; the zero in the last byte of a and b fills them up
    // to 8 bytes.
    std::memcpy(a, second + 1, cell_bytes - 1);
    std::memcpy(b, divisor + 1, cell_bytes - 1);
    DNRemainderBig(cell_bytes, b, a);
    std::memcpy(second + 1, a, cell_bytes - 1);
    second[0] = static_cast<uint8_t>(scale);
}

void decimal_operation(uint8_t opcode, uint8_t* second, const uint8_t* top)
{
    constexpr Rounding truncate = Rounding::unchanged;
    switch (opcode) {
    case op_add:
        DNAddDecimal(cell_bytes, larger_scale, truncate, top, second);
        break;
    case op_subtract:
        DNSubtractDecimal(cell_bytes, larger_scale, truncate, top, second);
        break;
    case op_multiply:
        DNMultiplyDecimal(cell_bytes, larger_scale, truncate, top, second);
        break;
    case op_divide:
        DNDivideDecimal(cell_bytes, larger_scale, truncate, top, second);
        break;
    case op_remainder:
        decimal_remainder(second, top);
        break;
    }
}

// Combines the 8 raw bytes without converting either cell, so second keeps its type.
void bit_operation(uint8_t opcode, uint8_t* second, const uint8_t* top)
{
    if (opcode == op_and)
        DNAndBig(cell_bytes, top, second);
    else if (opcode == op_or)
        DNOrBig(cell_bytes, top, second);
    else
        DNXorBig(cell_bytes, top, second);
}

// The sign of second - top.
int compare(EVCell& second, EVCell& top)
{
    if (second.type == CellType::integer && top.type == CellType::integer)
        return DNCompareBig(cell_bytes, bytes(second), bytes(top));
    // A mix is compared as decimals. This changes the cells, which does no harm because
    // binary_operation then overwrites second with the result.
    to_decimal(second);
    to_decimal(top);
    return DNCompareDecimal(cell_bytes, bytes(second), bytes(top));
}

bool holds(uint8_t opcode, int sign)
{
    switch (opcode) {
    case op_less_or_equal:
        return sign <= 0;
    case op_less:
        return sign < 0;
    case op_greater_or_equal:
        return sign >= 0;
    case op_greater:
        return sign > 0;
    case op_equal:
        return sign == 0;
    default:
        // Stands for op_not_equal, the one comparison left; the caller passes 32 to 37.
        return sign != 0;
    }
}

void arithmetic(uint8_t opcode, EVCell& second, EVCell& top)
{
    if (second.type == CellType::integer && top.type == CellType::integer) {
        integer_operation(opcode, bytes(second), bytes(top));
        return;
    }
    to_decimal(second);
    to_decimal(top);
    decimal_operation(opcode, bytes(second), bytes(top));
}

} // namespace

Result binary_operation(Machine& m, uint8_t opcode, EVCell& second, EVCell& top)
{
    if (opcode == op_add && (second.type == CellType::text || top.type == CellType::text))
        return join_texts(m, second, top);
    as_number(second);
    as_number(top);
    if (opcode >= op_less_or_equal && opcode <= op_not_equal) {
        bool result = holds(opcode, compare(second, top));
        second = EVCell::of_integer(result ? 1 : 0);
        // Comparisons are the one group here that sets the flags, so a conditional jump can follow
        // directly; after arithmetic a test opcode has to come first. 3 < 5 leaves the integer 1
        // and flag_positive.
        set_flags(m, result ? 1 : 0);
    } else if (opcode >= op_and && opcode <= op_xor) {
        bit_operation(opcode, bytes(second), bytes(top));
    } else {
        arithmetic(opcode, second, top);
    }
    return 0;
}

void complement(EVCell& cell)
{
    as_number(cell);
    DNNotBig(cell_bytes, bytes(cell));
}

void negate(EVCell& cell)
{
    as_number(cell);
    if (cell.type == CellType::integer)
        DNNegateBig(cell_bytes, bytes(cell));
    else
        DNNegateDecimal(cell_bytes, bytes(cell));
}

} // namespace velto::evaluator
