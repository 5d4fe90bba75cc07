/*
 * Plugs the program's rules for typed values into the grid and field checks. The key filter turns
 * a key into an adjust code, character checks rewrite or refuse single characters, syntax checks
 * judge a whole text, and adjust procedures change the value in its own buffer. A separate
 * callback supplies operands to check expressions, taking the value being checked from the grid's
 * globals. The hooks for amounts and account codes read the company through settings(), which
 * prefers a fixed set over the open company. register_input_hooks has to run before any of this
 * takes effect.
 */
#include "app/shell/input_hooks.h"

#include "app/shell/barcode_item.h"
#include "app/shell/common_pool.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/counters.h"
#include "app/shell/grid_hook.h"
#include "app/shell/lookups.h"
#include "business/amounts.h"
#include "business/tax_ids.h"
#include "database/vdx.h"
#include "platform/dates/dates.h"
#include "platform/host/desktop.h"
#include "platform/numbers/bigint.h"
#include "resources/shell/messages.h"
#include "storage/check/check.h"
#include "storage/evaluator/evaluator.h"
#include "ui/grid/grid.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace velto {

namespace {

std::optional<InputSettings>& fixed_settings()
{
    static std::optional<InputSettings> instance;
    return instance;
}

InputSettings settings()
{
    // Read afresh at each call, so without a fixed set the hooks follow whichever company is open
    // at that moment.
    return fixed_settings() ? *fixed_settings() : input_settings_of_open_company();
}

void beep()
{
    if (host::Desktop* desktop = host::desktop())
        desktop->beep();
}

Result decimal_char(int32_t character, std::string_view pattern)
{
    // A typed period counts as the decimal comma. It is replaced before matching because the
    // patterns accept only the comma.
    if (character == '.')
        character = ',';
    return CKMatchChar(character, pattern);
}

template <typename T>
T load(const char* bytes)
{
    // The field's bytes come as a plain char pointer that may not be aligned for T, so they are
    // copied. T must be trivially copyable.
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

template <typename T>
void store(char* bytes, const T& value)
{
    std::memcpy(bytes, &value, sizeof value);
}

Amount thousand_times(const business::CompanySettings& company, const Amount& amount)
{
    return business::multiply_amount_by(company, amount, Amount(1000, 0));
}

// The typed text read as a euro amount.
Amount typed_euro(const business::CompanySettings& company)
{
    Amount typed;
    // The typed text is parsed again instead of using the field's stored value, so rounding
    // follows the company's euro decimals.
    std::string_view text = GRTypedText();
    DNTextToDecimal(8, company.decimals.euro_amounts, Rounding::half_up, text, typed.data());
    return typed;
}

Result adjust_single_amount(int32_t code, char* value)
{
    const business::CompanySettings company = settings().company;
    Amount amount = load<Amount>(value);
    // The field holds a single amount of 8 bytes. After 'E' the typed euro figure is stored
    // converted to lire, and after 'L' the figure is stored converted to euro. Any other code
    // returns before the store, leaving the bytes untouched.
    switch (code) {
    case adjust_times_thousand:
        amount = thousand_times(company, amount);
        break;
    case adjust_from_euro:
        amount = business::convert_amount_to_lire(company, typed_euro(company));
        break;
    case adjust_from_lire:
        amount = business::convert_amount_to_euro(company, amount);
        break;
    default:
        return 0;
    }
    store(value, amount);
    return 8;
}

Result adjust_amount_pair(int32_t code, char* value)
{
    // One copy of the settings serves the whole call, and it must outlive the company reference
    // taken from it.
    const InputSettings current = settings();
    const business::CompanySettings& company = current.company;
    AmountPair pair = load<AmountPair>(value);
    bool euro_shown = current.window_shows_euro();
    switch (code) {
    case adjust_times_thousand:
        pair.lire = thousand_times(company, pair.lire);
        // The euro half is derived from the lire already multiplied, so that both halves describe
        // the same amount.
        pair.euro = business::convert_amount_to_euro(company, pair.lire);
        break;
    case adjust_from_euro:
        if (euro_shown) {
            pair.lire = typed_euro(company);
        } else {
            pair.euro = typed_euro(company);
            pair.lire = business::convert_amount_to_lire(company, pair.euro);
        }
        break;
    case adjust_from_lire:
        // When the window shows lire, the typed figure needs no conversion, so nothing is stored.
        if (!euro_shown)
            return 0;
        pair.euro = business::convert_amount_to_euro(company, pair.lire);
        break;
    default:
        return 0;
    }
    store(value, pair);
    return 16;
}

CellType cell_type_of(const FieldDesc& field)
{
    // Every type other than decimal is handed to the evaluator as an integer.
    return field.type() == FieldType::decimal ? CellType::decimal : CellType::integer;
}

void push_checked_value()
{
    GridGlobals globals = GRSaveGlobals();
    // With no field under check a 0 is pushed, so the expression still gets its operand.
    if (!globals.field_data) {
        (void)EVPushInt(0);
        return;
    }
    FieldRef ref{globals.field_data, globals.field.size, globals.field.type_word, 0};
    (void)EVPushField(ref, cell_type_of(globals.field));
}

void push_record_field(const RecordImage* record, int32_t n)
{
    FieldRef ref;
    FieldDesc desc;
    // The test for n below 1 comes before the casts, since a negative number would turn into a
    // huge field number. The reference is sought only when the field exists.
    if (!record || n < 1 || RLFindField(*record, static_cast<uint32_t>(n), &desc) < 0 ||
        RLGetFieldRef(&ref, *record, static_cast<uint32_t>(n), 0) < 0) {
        (void)EVPushInt(-1);
        return;
    }
    (void)EVPushField(ref, cell_type_of(desc));
}

// Whether the value being checked is a key of the archive.
int64_t checked_value_in_archive(int64_t archive, int64_t key)
{
    // The expression passes only the archive and key number; the value to look up comes from the
    // grid's current field.
    GridGlobals globals = GRSaveGlobals();
    if (!globals.field_data)
        return 0;
    Tag tag(static_cast<uint32_t>(archive));
    Result found = VDXKeyExists(tag, static_cast<int32_t>(key), globals.field_data,
                                static_cast<int32_t>(globals.field.size));
    // The value is then refused as not found; the user learns why from the report.
    if (failed(found))
        report_read_failure(found, tag);
    return found > 0 ? 1 : 0;
}

constexpr Tag name_checked_value("xvar");
constexpr Tag name_record_field("fild");
constexpr Tag name_in_archive("indb");

// A later date than the last day number would be stored as another date.
bool within_day_numbers(const CalendarTime& date)
{
    CalendarDate last = DayNumber(DayNumber::last).date();
    // The record counts years from 1900, so 124 becomes 2024 before it is compared. An earlier
    // year passes whatever its month and day, and within the last year the month decides, then the
    // day, with the last day itself accepted.
    int year = 1900 + date.year;
    if (year != last.year)
        return year < last.year;
    return date.month != last.month ? date.month < last.month : date.day <= last.day;
}

} // namespace

void eval_app_name(int32_t event, Param argument, Param context)
{
    const auto* record = reinterpret_cast<const RecordImage*>(context);
    // The event decides what `argument` is: the name itself for a plain operand, or a pointer to a
    // call descriptor for a function. Both events push one value on every path, while other events
    // push nothing.
    if (event == ev_host_operand) {
        if (Tag(static_cast<uint32_t>(argument)) == name_checked_value)
            push_checked_value();
        else
            (void)EVPushInt(0);
        return;
    }
    if (event == ev_host_function_operand) {
        const auto* call = reinterpret_cast<const EVCallDescriptor*>(argument);
        Tag name(static_cast<uint32_t>(call->id));
        // The argument count is tested before the arguments are read, so a call with too few falls
        // through to 0.
        if (name == name_record_field && call->count >= 1)
            push_record_field(record, call->arguments[0]);
        else if (name == name_in_archive && call->count >= 2)
            (void)EVPushInt(checked_value_in_archive(call->arguments[0], call->arguments[1]));
        else
            (void)EVPushInt(0);
    }
}

void set_input_settings(std::optional<InputSettings> value)
{
    fixed_settings() = std::move(value);
}

InputSettings input_settings()
{
    return settings();
}

InputSettings input_settings_of_open_company()
{
    InputSettings current;
    // With no archive open the defaults stand: account codes are not split and windows count as
    // showing euro.
    if (!program_state().archive_open)
        return current;
    current.company = company_settings();
    current.split_account_codes = (get_account_counter_1() & 1) != 0;
    current.first_level_length = get_account_counter_2();
    current.second_level_length = get_account_counter_3();
    // Kept as a function so that the currency is asked for at each use and not frozen when the
    // settings are built.
    current.window_shows_euro = [] { return shown_currency_euro(); };
    return current;
}

int32_t numeric_key_filter(int32_t kind, int32_t character)
{
    // Dates borrow the amount codes: '+' and '-' reach adjust_date as times-thousand and
    // from-euro, where they mean forward and back. A new code for amounts therefore needs a look
    // at adjust_date too.
    if (kind == kind_date)
        return character == '+' ? adjust_times_thousand : character == '-' ? adjust_from_euro : adjust_none;
    if (kind != kind_signed_amount && kind != kind_unsigned_amount)
        return adjust_none;
    switch (character) {
    case '*':
        return adjust_times_thousand;
    case 'E':
    case 'e':
        return adjust_from_euro;
    case 'L':
    case 'l':
        return adjust_from_lire;
    default:
        return adjust_none;
    }
}

Result map_code_char(Param, Param, int32_t character)
{
    // The period is the separator adjust_account_code puts between levels, and '#' is one of the
    // prefixes it leaves alone. Typing "12,03" thus gives "12.03".
    if (character == ',' || character == ';')
        return '.';
    return character == '=' ? '#' : character;
}

Result decimal_char_signed(Param, Param, int32_t character)
{
    // This accepts a minus at any position, as it sees one character at a time. That the minus
    // stands first is checked on the whole text by check_amount_text.
    return decimal_char(character, "[-0-9,]");
}

Result decimal_char_unsigned(Param, Param, int32_t character)
{
    return decimal_char(character, "[0-9,]");
}

Result check_digits(std::string_view text, bool minus_allowed)
{
    constexpr int32_t digits_only = 1, minus_first = 0;
    // The flag has the opposite sense to the parameter: 0 goes with an allowed minus, 1 with
    // digits only.
    return CKCheckDigits(text, minus_allowed ? minus_first : digits_only);
}

// The framework's date check, and no later than the last day number, which a
// later date would wrap into another.
Result check_date_text(std::string_view text, int32_t field_type)
{
    // A refusal or an empty text is answered at once. The range test below reads the current date
    // record, so it must stay after the framework's check of this text.
    if (Result checked = CKCheckDateText(text, field_type); checked != 0 || text.empty())
        return checked;
    return within_day_numbers(current_date_record()) ? Result{0} : CK_ERR_BAD_DATE;
}

// An amount is typed with at most eleven digits before the comma, so that the
// totals it is added into hold thousands of the largest before they could overflow.
constexpr size_t typed_amount_digits = 11;

size_t integer_digits(std::string_view text)
{
    // Only the part before the comma counts, or the whole text without one. Leading minus, zeros
    // and blanks are skipped: "-0001234,50" gives 4, and "000" gives 0.
    std::string_view whole = text.substr(0, text.find(','));
    size_t first = whole.find_first_not_of("-0 ");
    return first == std::string_view::npos
               ? 0
               : static_cast<size_t>(std::count_if(whole.begin() + static_cast<ptrdiff_t>(first), whole.end(),
                                                   [](char c) { return c >= '0' && c <= '9'; }));
}

Result check_amount_text(std::string_view text, bool minus_allowed)
{
    // Every part of the pattern is optional, so an empty text is accepted. The form is tested
    // before the size: twelve digits such as "123456789012" are well written but then refused as
    // too large.
    if (CKMatchWhole(text, minus_allowed ? "-?[0-9]*,?[0-9]*" : "[0-9]*,?[0-9]*") != 0)
        return msg::badly_written_number;
    return integer_digits(text) > typed_amount_digits ? msg::typed_amount_too_large : Result{0};
}

Result check_signed_amount_text(std::string_view text, int32_t)
{
    return check_amount_text(text, true);
}

Result check_unsigned_amount_text(std::string_view text, int32_t)
{
    return check_amount_text(text, false);
}

Result check_vat_number_text(std::string_view text, int32_t)
{
    return business::check_vat_number(text);
}

Result check_fiscal_code_text(std::string_view text, int32_t)
{
    return business::check_fiscal_code(text);
}

Result adjust_integer(int32_t code, char* value, int32_t size)
{
    if (code == adjust_none)
        return 0;
    // Fields of 5 bytes or fewer are not multiplied: the user hears a beep and the value stays.
    if (size <= 5) {
        beep();
        return 0;
    }
    // The factor is built in the same width as the value, which is then multiplied in place. The
    // size may be at most 16, the room in this buffer.
    uint8_t thousand[16] = {};
    DNIntToBig(size, 1000, thousand);
    DNMultiplyBig(size, thousand, reinterpret_cast<uint8_t*>(value));
    return size;
}

Result adjust_date(int32_t code, char* value, int32_t length)
{
    if (code == adjust_none) {
        // Without a key the value is still text, and four digits are taken as day and month to be
        // completed with the current year. In 2024 "0503" becomes "050324", so the buffer needs
        // room for six characters.
        if (length != 4)
            return 0;
        int short_year = DTGetShortYear(DTGetToday()) % 100;
        value[4] = static_cast<char>('0' + short_year / 10);
        value[5] = static_cast<char>('0' + short_year % 10);
        return 6;
    }
    DayNumber day = load<DayNumber>(value);
    bool forward = code == adjust_times_thousand;
    // With a key the value is a stored day number. Null dates stay null, and the steps stop at the
    // last day and at day 1, so the count neither wraps nor falls to 0.
    if (day.is_null() || (forward && day.count() == DayNumber::last) || (!forward && day.count() == 1))
        return 0;
    store(value, DayNumber(static_cast<uint16_t>(forward ? day.count() + 1 : day.count() - 1)));
    return length;
}

Result adjust_account_code(int32_t code, char* text, int32_t length)
{
    const InputSettings s = settings();
    int a = s.first_level_length, b = s.second_level_length;
    if (code != adjust_none || !s.split_account_codes || length <= 0 || a <= 0 || b <= 0)
        return 0;
    std::string_view typed(text, static_cast<size_t>(length));
    // Codes with one of these prefixes, codes already containing a separator, and codes too short
    // for both levels are left as typed. Skipping separated codes also keeps a second pass from
    // splitting them again.
    if (typed.front() == 'C' || typed.front() == 'F' || typed.front() == '#' ||
        typed.find_first_of(".:") != std::string_view::npos || length < a + b)
        return 0;
    // With level lengths 2 and 2, "1203456" becomes "12.03.456" and the length grows from 7 to 9.
    // The pieces are copied to a new string first because the result overwrites the text they come
    // from. The buffer needs two spare bytes.
    std::string split = std::string(typed.substr(0, a)) + '.' + std::string(typed.substr(a, b)) + '.' +
                        std::string(typed.substr(a + b));
    std::memcpy(text, split.data(), split.size());
    return length + 2;
}

Result adjust_amount(int32_t code, char* value, int32_t size)
{
    if (size < 2) {
        beep();
        return 0;
    }
    // The field's size tells what it holds: 16 bytes are a lire and euro pair, 8 a single amount.
    // Other sizes from 2 up are left unchanged.
    if (size == 16)
        return adjust_amount_pair(code, value);
    return size == 8 ? adjust_single_amount(code, value) : Result{0};
}

namespace {

// The framework's checks of written numbers, answered with the program's message.
void check_written_numbers()
{
    (void)CKInit();
    for (int32_t kind : {kind_integer, kind_long_integer}) {
        // The existing entry is read, given a new failure code and written back, so the
        // framework's own check of integers stays in force.
        SyntaxCheckEntry entry;
        (void)CKSetSyntaxCheck(kind, {}, &entry);
        entry.failure_code = static_cast<int16_t>(msg::badly_written_number);
        (void)CKSetSyntaxCheck(kind, entry, nullptr);
    }
    (void)CKSetSyntaxCheck(kind_signed_amount, SyntaxCheckEntry::of_procedure(check_signed_amount_text, 0),
                           nullptr);
    (void)CKSetSyntaxCheck(kind_unsigned_amount,
                           SyntaxCheckEntry::of_procedure(check_unsigned_amount_text, 0), nullptr);
}

} // namespace

void register_input_hooks()
{
    // Comes first because it calls CKInit, ahead of the other registrations. Further down
    // kind_code and kind_vat_number share the number 16 without clashing, as one is set as a
    // character check and the other as a syntax check.
    check_written_numbers();
    GRSetKeyFilter(numeric_key_filter);
    GRRegisterClasses(grid_app_callback, eval_app_name);
    register_barcode_items();
    (void)CKSetSyntaxCheck(
        kind_date, SyntaxCheckEntry::of_procedure(check_date_text, static_cast<int16_t>(msg::date_invalid)),
        nullptr);
    (void)CKSetCharCheck(kind_code, CharCheckEntry::of_procedure(map_code_char), nullptr);
    (void)CKSetCharCheck(kind_signed_amount, CharCheckEntry::of_procedure(decimal_char_signed), nullptr);
    (void)CKSetCharCheck(kind_unsigned_amount, CharCheckEntry::of_procedure(decimal_char_unsigned), nullptr);
    (void)CKSetSyntaxCheck(kind_vat_number,
                           SyntaxCheckEntry::of_procedure(check_vat_number_text, msg::invalid_vat_number),
                           nullptr);
    (void)CKSetSyntaxCheck(kind_fiscal_code,
                           SyntaxCheckEntry::of_procedure(check_fiscal_code_text, msg::invalid_fiscal_code),
                           nullptr);
    for (int32_t kind : {kind_integer, kind_long_integer})
        (void)CKSetAdjustProc(kind, adjust_integer, nullptr);
    (void)CKSetAdjustProc(kind_date, adjust_date, nullptr);
    (void)CKSetAdjustProc(kind_account_code, adjust_account_code, nullptr);
    // Both amount kinds share one procedure, which goes by the field's size and not by its kind.
    for (int32_t kind : {kind_signed_amount, kind_unsigned_amount})
        (void)CKSetAdjustProc(kind, adjust_amount, nullptr);
}

} // namespace velto
