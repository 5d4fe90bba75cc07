#pragma once
// The expression evaluator: runs the small compiled expressions that report
// layouts and field checks carry. A stack machine of integer, decimal and text
// cells, with jumps and calls out to the host for fields, functions and
// assignments. The byte code may come from a custom print module, so the
// machine trusts none of it: a program that runs off its end, jumps outside
// itself or uses cells it has not pushed ends with an error.

#include "platform/core/error.h"
#include "storage/layout/field_desc.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace velto {

enum class CellType : uint16_t
{
    text = 0,
    integer = 3,
    decimal = 11,
};

inline constexpr int no_slot = -1;

struct EVCell
{
    CellType type = CellType::integer;
    std::array<uint8_t, 8> value{}; // an 8-byte integer or decimal
    // A text cell refers to its characters; `slot` names the temporary string that holds them.
    const char* text = nullptr;
    uint8_t length = 0;
    int8_t slot = no_slot;

    static EVCell of_integer(int64_t value);
    static EVCell of_text(std::string_view text);
    int64_t integer() const;
    std::string_view text_view() const { return {text, length}; }
};

inline constexpr Result EV_ERR_STACK_FULL = -1;
inline constexpr Result EV_ERR_STACK_EMPTY = -2;
// The code runs off its end, jumps outside itself, names a missing variable or loops without end.
inline constexpr Result EV_ERR_BAD_CODE = GEN_ERR_DAMAGED;
inline constexpr Result EV_ERR_NO_TEXT_ROOM = GEN_ERR_NO_FREE_SLOT;

inline constexpr int evaluator_stack_cells = 20;
inline constexpr int evaluator_text_slots = 8;
inline constexpr int evaluator_variables = 32;
// A program that takes more steps than this is taken for one that loops for ever.
inline constexpr int64_t evaluator_step_limit = 1'000'000;

enum EVEvent : int32_t
{
    ev_host_operand = 1,          // argument: the operand's id; the host pushes its value
    ev_host_function = 3,         // the id; arguments and result on the stack
    ev_host_function_operand = 4, // a pointer to the EVCallDescriptor; the host pushes the value
    ev_host_procedure = 5,        // the descriptor; nothing is pushed
};

struct EVCallDescriptor
{
    int32_t id = 0;
    int32_t count = 0; // of arguments, 0 to 7
    std::array<int32_t, 7> arguments{};
};

using EVCallback = void (*)(int32_t event, Param argument, Param user);

// 0 and the result cell when a stop is reached; otherwise the first error.
// A text result lives in a temporary string until the next run.
[[nodiscard]] Result EVRunExpression(std::span<const uint8_t> code, EVCell* result, EVCallback callback,
                                     Param user);

// For the host while its callback runs. A failure also ends the run with that error.
[[nodiscard]] Result EVPush(const EVCell& cell);
[[nodiscard]] Result EVPushInt(int64_t value);
[[nodiscard]] Result EVPop(EVCell* cell);
// The n-th cell from the top (0 = top), left in place.
[[nodiscard]] Result EVPeek(int n, EVCell* cell);
[[nodiscard]] Result EVDropCells(int n);
// Pops an integer count, then that many cells.
[[nodiscard]] Result EVDropCountedArgs();

// A field's value: texts by reference (trailing blanks not counted), numbers
// translated into an 8-byte integer (type 3) or decimal (type 11).
[[nodiscard]] Result EVPushField(const FieldRef& field, CellType type);
// The top cell, left in place, translated into a field.
[[nodiscard]] Result EVStoreTopInField(const FieldRef& field);

// Clears the variable table and frees every temporary string.
void EVInitVariables();
Result EVNullProc();

} // namespace velto
