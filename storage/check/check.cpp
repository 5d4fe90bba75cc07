/*
 * Judges typed characters and whole texts by looking up a field's check kind in program-wide
 * tables and running the entry found there: a procedure, a character set or a pattern. CKInit
 * wipes the tables before it registers the built-in kinds, so replacements have to be made after
 * it. A kind out of range or with nothing registered refuses nothing. Zero has two meanings: a
 * character check refuses with it, a syntax check accepts.
 */
#include "storage/check/check.h"

#include "platform/core/report.h"
#include "platform/dates/dates.h"
#include "storage/check/pattern.h"

#include <array>
#include <cstring>

namespace velto {

namespace {

struct Tables
{
    std::array<CharCheckEntry, check_kinds> chars;
    std::array<SyntaxCheckEntry, check_kinds> syntax;
    std::array<AdjustEntry, check_kinds> adjust;
};

Tables& tables()
{
    static Tables instance;
    return instance;
}

bool valid_kind(int32_t kind)
{
    return kind >= 1 && kind <= check_kinds;
}

template <typename Entry, size_t N>
Result replace_entry(std::array<Entry, N>& table, int32_t kind, Entry entry, Entry* previous)
{
    if (!valid_kind(kind))
        return GEN_ERR_BAD_PARAM;
    // The new entry was passed by value, so one variable can serve as both `entry` and `previous`
    // and end up holding the old entry.
    if (previous)
        *previous = table[kind - 1];
    table[kind - 1] = std::move(entry);
    return 0;
}

void report_missing_procedure(std::string_view text)
{
    (void)report_error(impossible_state, Tag(), text, report_fatal);
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

void register_built_ins()
{
    const char* char_patterns[] = {"[0-9]", "[-0-9,]", "[0-9,]", "[ -~]"};
    (void)CKSetCharCheck(1, CharCheckEntry::of_procedure(CKDigitOrMinus), nullptr);
    for (int i = 0; i < 4; ++i)
        (void)CKSetCharCheck(2 + i, CharCheckEntry::of_pattern(char_patterns[i]), nullptr);
    const char* syntax_patterns[] = {"-?[0-9]*", "[0-9]*", "-?[0-9]*,?[0-9]*", "[0-9]*,?[0-9]*"};
    // Kinds 1 to 4 fail with -1 to -4. The patterns judge shape only: an empty text or a lone "-"
    // fits the first. The date check has code 0, so its own error reaches the caller.
    for (int i = 0; i < 4; ++i)
        (void)CKSetSyntaxCheck(1 + i, SyntaxCheckEntry::of_pattern(syntax_patterns[i], -1 - i), nullptr);
    (void)CKSetSyntaxCheck(5, SyntaxCheckEntry::of_procedure(CKCheckDateText, 0), nullptr);
}

} // namespace

Result CKInit()
{
    tables() = Tables{};
    register_built_ins();
    return 0;
}

Result CKEnd()
{
    return 0;
}

Result CKSetCharCheck(int32_t kind, const CharCheckEntry& entry, CharCheckEntry* previous)
{
    return replace_entry(tables().chars, kind, entry, previous);
}

Result CKSetSyntaxCheck(int32_t kind, const SyntaxCheckEntry& entry, SyntaxCheckEntry* previous)
{
    return replace_entry(tables().syntax, kind, entry, previous);
}

Result CKSetAdjustProc(int32_t kind, AdjustProc procedure, AdjustEntry* previous)
{
    return replace_entry(tables().adjust, kind, AdjustEntry{static_cast<int16_t>(kind), procedure}, previous);
}

Result CKFieldByChar(int32_t kind, Param user1, Param user2, int32_t character)
{
    // Sets and the default use the low byte only; a procedure is handed the character as it came.
    int32_t byte = character & 0xFF;
    if (!valid_kind(kind))
        return byte;
    const CharCheckEntry& entry = tables().chars[kind - 1];
    switch (entry.kind) {
    case CK_IS_PROC:
        if (!entry.procedure)
            report_missing_procedure("Reality Check: CKFieldByChar, CK_IS_PROC");
        return entry.procedure ? entry.procedure(user1, user2, character) : Result{0};
    case CK_IS_SET:
        return entry.text.find(static_cast<char>(byte)) != std::string::npos ? Result{byte}
                                                                             : GEN_ERR_BAD_PARAM;
    case CK_IS_REGEX:
        return CKMatchChar(character, entry.text);
    default:
        return byte;
    }
}

Result CKFieldSyntax(int32_t kind, std::string_view text, int32_t field_type)
{
    if (!valid_kind(kind))
        return 0;
    const SyntaxCheckEntry& entry = tables().syntax[kind - 1];
    Result result = 0;
    if (entry.kind == CK_IS_PROC) {
        if (!entry.procedure)
            report_missing_procedure("Reality Check: CKFieldSyntax, CK_IS_PROC");
        result = entry.procedure ? entry.procedure(text, field_type) : Result{0};
    } else if (entry.kind == CK_IS_REGEX) {
        result = CKMatchWhole(text, entry.pattern);
    }
    // For built-in kind 2 a pattern's GEN_ERR_BAD_PARAM becomes -2; a valid text stays 0 whatever
    // the code.
    return result == 0 || entry.failure_code == 0 ? result : Result{entry.failure_code};
}

Result CKFieldAdjust(int32_t kind, int32_t phase, char* text, int32_t length)
{
    // Registering stores the kind, which is at least 1, so 0 marks an entry that was never set.
    if (!valid_kind(kind) || tables().adjust[kind - 1].set_word == 0)
        return length;
    const AdjustEntry& entry = tables().adjust[kind - 1];
    if (!entry.procedure) {
        report_missing_procedure("Reality Check: CKFieldAdjust");
        return length;
    }
    return entry.procedure(phase, text, length);
}

Result CKMatchChar(int32_t character, std::string_view pattern)
{
    const CompiledPattern* compiled = cached_pattern(pattern);
    if (!compiled)
        return 0;
    char one = static_cast<char>(character & 0xFF);
    return compiled->search(std::string_view(&one, 1)) ? Result{character} : GEN_ERR_BAD_PARAM;
}

Result CKMatchWhole(std::string_view text, std::string_view pattern)
{
    const CompiledPattern* compiled = cached_pattern(pattern);
    if (!compiled)
        return 0;
    // The match must reach the end: in "12a" the pattern [0-9]* covers 2 of 3 characters, so the
    // text is refused.
    return compiled->match_at_start(text) == static_cast<int>(text.size()) ? Result{0} : GEN_ERR_BAD_PARAM;
}

// A single key carries no position, so a minus passes anywhere; "1-2" can be typed and is left for
// the syntax check to refuse.
Result CKDigitOrMinus(Param, Param, int32_t character)
{
    return (character >= '0' && character <= '9') || character == '-' ? Result{character} : GEN_ERR_BAD_PARAM;
}

Result CKCheckDigits(std::string_view text, int32_t mode)
{
    bool minus_allowed = mode == 0 || mode > 5;
    // The minus counts at index 0 only: in mode 0 "-12" passes and "1-2" does not. No digit is
    // required, so an empty text passes.
    for (size_t i = 0; i < text.size(); ++i)
        if (!is_digit(text[i]) && !(i == 0 && minus_allowed && text[i] == '-'))
            return CK_ERR_NOT_DIGITS;
    return 0;
}

Result CKCheckDateText(std::string_view text, int32_t)
{
    CalendarTime& date = current_date_record();
    if (text.empty()) {
        date.day = date.month = date.year = 0;
        return 0;
    }
    // Tested before parsing, so a text refused here leaves the shared date record as it was. The
    // empty text is handled earlier because it would fail the length test.
    if (text.size() < 6 || text.size() > 8 || failed(CKCheckDigits(text, 0)))
        return CK_ERR_BAD_DATE;
    if (failed(DTParseDate(text, 1, nullptr)))
        return CK_ERR_BAD_DATE;
    // The month is known to be 1 to 12 before DTGetDaysInMonth is asked about it; the year goes
    // along because the length of February depends on it.
    bool valid = date.year != 0 && date.month >= 1 && date.month <= 12 && date.day >= 1 &&
                 date.day <= DTGetDaysInMonth(date.month, date.year);
    return valid ? Result{0} : CK_ERR_BAD_DATE;
}

} // namespace velto
