#pragma once
// Field syntax checks. Three tables, indexed by a field's check kind (1 to 64),
// decide what may be typed: the character table for each key, the syntax table
// for the whole text, and the adjust table that reshapes a text around the
// syntax check. An entry is a procedure, a set of characters or a pattern.

#include "platform/core/error.h"
#include "storage/evaluator/evaluator.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace velto {

inline constexpr int check_kinds = 64;

inline constexpr Result CK_ERR_NOT_DIGITS = package_error(Package::check, -2);
inline constexpr Result CK_ERR_BAD_DATE = package_error(Package::check, -5);
// Typed text whose value does not fit its field.
inline constexpr Result CK_ERR_TOO_LARGE = package_error(Package::check, -6);
// Typed text with a non-zero digit whose value rounds to zero at its field's decimals.
inline constexpr Result CK_ERR_BELOW_DECIMALS = package_error(Package::check, -7);

enum CheckKind : int16_t
{
    CK_UNSET = 0,
    CK_IS_PROC = 1,
    CK_IS_SET = 2,
    CK_IS_REGEX = 5,
};

// The character to insert (1..255), or 0 or a negative code to refuse it.
using CharCheckProc = Result (*)(Param user1, Param user2, int32_t character);
// 0 when the text is valid.
using SyntaxCheckProc = Result (*)(std::string_view text, int32_t field_type);
// Phase 0 reshapes the text in place and answers its new length.
using AdjustProc = Result (*)(int32_t phase, char* text_or_value, int32_t length);

struct CharCheckEntry
{
    CheckKind kind = CK_UNSET;
    CharCheckProc procedure = nullptr;
    std::string text; // the allowed characters, or the pattern one character must match

    static CharCheckEntry of_procedure(CharCheckProc p) { return {CK_IS_PROC, p, {}}; }
    static CharCheckEntry of_set(std::string_view set) { return {CK_IS_SET, nullptr, std::string(set)}; }
    static CharCheckEntry of_pattern(std::string_view p) { return {CK_IS_REGEX, nullptr, std::string(p)}; }
};

struct SyntaxCheckEntry
{
    CheckKind kind = CK_UNSET;
    int16_t failure_code = 0; // 0: the check's own result is returned
    SyntaxCheckProc procedure = nullptr;
    std::string pattern; // the whole text must match it

    static SyntaxCheckEntry of_procedure(SyntaxCheckProc p, int32_t code)
    {
        return {CK_IS_PROC, static_cast<int16_t>(code), p, {}};
    }
    static SyntaxCheckEntry of_pattern(std::string_view p, int32_t code)
    {
        return {CK_IS_REGEX, static_cast<int16_t>(code), nullptr, std::string(p)};
    }
};

struct AdjustEntry
{
    int16_t set_word = 0; // the entry's own kind once registered
    AdjustProc procedure = nullptr;
};

// Clears the tables and registers the built-in kinds.
Result CKInit();
Result CKEnd();

// Each copies the old entry to `previous` (when given) so that it can be put back
// with the same call; GEN_ERR_BAD_PARAM, changing nothing, for a kind outside 1..64.
[[nodiscard]] Result CKSetCharCheck(int32_t kind, const CharCheckEntry& entry, CharCheckEntry* previous);
[[nodiscard]] Result CKSetSyntaxCheck(int32_t kind, const SyntaxCheckEntry& entry,
                                      SyntaxCheckEntry* previous);
[[nodiscard]] Result CKSetAdjustProc(int32_t kind, AdjustProc procedure, AdjustEntry* previous);

// Callers insert the character when the answer is above 0, and beep otherwise.
Result CKFieldByChar(int32_t kind, Param user1, Param user2, int32_t character);
// 0 when valid; else the entry's failure code (sign-extended), or the check's own result.
Result CKFieldSyntax(int32_t kind, std::string_view text, int32_t field_type);
// The procedure's answer; `length` unchanged for an unset kind.
Result CKFieldAdjust(int32_t kind, int32_t phase, char* text, int32_t length);

// The character itself when it matches the pattern, GEN_ERR_BAD_PARAM when it
// does not, 0 when the pattern does not compile.
Result CKMatchChar(int32_t character, std::string_view pattern);
// 0 when the pattern matches the whole text from its first character (or does
// not compile); GEN_ERR_BAD_PARAM otherwise.
Result CKMatchWhole(std::string_view text, std::string_view pattern);

Result CKDigitOrMinus(Param user1, Param user2, int32_t character);
// Every character a digit, with a leading "-" allowed when mode is 0 or above 5.
Result CKCheckDigits(std::string_view text, int32_t mode);
// A date typed as DDMMYY, DDMMYYY or DDMMYYYY; an empty text clears the current date.
Result CKCheckDateText(std::string_view text, int32_t field_type);

// Runs a compiled check expression with `variables` answering its host calls:
// 0 when its integer result is 0 (valid), else that result, or `failure_code`
// when it is not 0. A run that fails is never taken for valid.
Result CKFieldByExpression(Param context, int32_t failure_code, std::span<const uint8_t> code,
                           EVCallback variables);

// The application's own handling of a typed field: the text routines of the
// record layouts call it with an operation (2 = a date was typed), the text,
// its length and the high half of the field's format. Non-zero low 16 bits
// refuse the text. Null puts back the default, which accepts everything;
// answers the procedure it replaces.
using FieldHookProc = Result (*)(int32_t operation, const char* text, int32_t length, uint16_t options);
inline constexpr int32_t field_hook_date = 2;
FieldHookProc RLSetHookProc(FieldHookProc procedure);
[[nodiscard]] Result call_field_hook(int32_t operation, std::string_view text, uint16_t options);

} // namespace velto
