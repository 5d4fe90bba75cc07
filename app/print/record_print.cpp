#include "app/print/record_print.h"

#include "app/print/print_run.h"
#include "app/shell/company.h"
#include "app/shell/dictionary.h"
#include "database/db.h"
#include "platform/core/report.h"
#include "platform/text/strings.h"
#include "records/customer_supplier.h"
#include "records/fixed_codes.h"
#include "records/ledger_account.h"
#include "records/system_status.h"
#include "resources/print/table_prints.h"
#include "storage/layout/field_text.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace velto {

namespace {

constexpr Tag status_context("SARE"), fixed_codes_context("XFRE");

// The system status's coded values, named as the company's configuration names them.
constexpr NamedValues status_names[] = {
    {Tag("CAPO"), code_list::StatusCommissionMode},
    {Tag("WHNR"), code_list::StatusOrderRecall},
    {Tag("WHNA"), code_list::StatusOrderRecall},
    {Tag("PPNR"), code_list::StatusPurchasePrice},
    {Tag("PCAS"), code_list::StatusRegisterPrice},
    {Tag("CCAS"), code_list::StatusArticleCode, 2},
    {Tag("0008"), code_list::StatusArticleCode},
    {Tag("FRMT"), code_list::StatusLabelFormat},
    {Tag("0004"), code_list::StatusBarcodeKind, 1},
    {Tag("VCNT"), code_list::StatusCurrency, 1},
    {Tag("VCNP"), code_list::StatusCurrency, 1},
    {Tag("VRIF"), code_list::StatusCurrency, 2},
    {Tag("ARRO"), code_list::StatusRounding, 0, true},
    {Tag("ABBA"), code_list::StatusAgentSource, 0, true},
    {Tag("ASAC"), code_list::StatusExpensesRate, 0, true},
    {Tag("ASTR"), code_list::StatusTransportCharge, 1, true},
    {Tag("MOLO"), code_list::StatusLotMode, 1, true},
    {Tag("LODF"), code_list::StatusLotPrinting, 0, true},
    {Tag("LOCO"), code_list::StatusLotFields, 0, true},
    {Tag("WHEB"), code_list::StatusBatchExport, 0, true},
    {Tag("TIGC"), code_list::StatusCostCentreMode, 1, true},
};

template <class Record>
std::span<const NamedValues> named_values_of()
{
    if constexpr (std::is_same_v<Record, SystemStatus>)
        return status_names;
    return {};
}

uint32_t format_of(const FieldDesc& field)
{
    switch (field.type()) {
    case FieldType::integer:
        return 11;
    case FieldType::date:
        return 10 | format_separators | format_four_digit_year;
    case FieldType::time:
        return 5 | format_separators;
    case FieldType::decimal:
        return 16 | format_separators | 2u << 16;
    default:
        return std::min<uint32_t>(field.size, 34);
    }
}

int32_t stored_number(const FieldDesc& field, const uint8_t* at)
{
    if (field.size == sizeof(int16_t)) {
        int16_t small = 0;
        std::memcpy(&small, at, sizeof small);
        return small;
    }
    int32_t number = 0;
    if (field.size == sizeof(int32_t))
        std::memcpy(&number, at, sizeof number);
    return number;
}

std::optional<std::string> name_of(const NamedValues& named, int32_t number)
{
    if (number <= 0 || number > UINT16_MAX)
        return std::nullopt;
    return code_list_text(named.list, static_cast<uint16_t>(number));
}

// The names of the bits set, one after the other; a bit without a name leaves the number.
std::string bit_names_text(const NamedValues& named, int32_t number)
{
    std::string text;
    for (int32_t bit = 1; bit > 0 && bit <= UINT16_MAX; bit <<= 1) {
        if ((number & bit) == 0)
            continue;
        std::optional<std::string> name = name_of(named, bit);
        if (!name)
            return std::to_string(number);
        text += (text.empty() ? "" : ", ") + *name;
    }
    return number > UINT16_MAX ? std::to_string(number) : text;
}

std::string named_value_text(const FieldDesc& field, const uint8_t* data, const NamedValues& named)
{
    int32_t number = stored_number(field, data + field.offset);
    if (number == 0 && named.unset_as != 0)
        number = named.unset_as;
    if (named.bits)
        return bit_names_text(named, number);
    if (number == 0)
        return ""; // unset, as an unset figure shows
    std::optional<std::string> name = name_of(named, number);
    return name ? *name : std::to_string(number);
}

// A code prints as it is stored, a coded number as its number.
std::string coded_value_text(const FieldDesc& field, const uint8_t* data)
{
    const uint8_t* at = data + field.offset;
    if (field.type() == FieldType::coded_text)
        return std::string(trimmed_field(std::string_view(
            reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at), field.size))));
    return std::to_string(stored_number(field, at));
}

std::string value_text(const FieldDesc& field, const uint8_t* data, const NamedValues* named = nullptr)
{
    if (named)
        return named_value_text(field, data, *named);
    if (field.type() == FieldType::coded_text || field.type() == FieldType::coded_number)
        return coded_value_text(field, data);
    FieldFormat format{format_of(field)};
    std::string text(format.width(), ' ');
    (void)RLFieldToText(data + field.offset, field.type_word, field.size, text.data(), format);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// What of a text fits in the width, broken after a comma or else at a blank, and the rest.
std::pair<std::string_view, std::string_view> split_to_fit(std::string_view text, size_t width)
{
    if (text.size() <= width)
        return {text, {}};
    size_t cut = text.rfind(", ", width - 1);
    if (cut != std::string_view::npos && cut > 0)
        return {text.substr(0, cut + 1), trimmed_field(text.substr(cut + 1))};
    cut = text.rfind(' ', width);
    cut = cut == std::string_view::npos || cut == 0 ? width : cut;
    return {text.substr(0, cut), trimmed_field(text.substr(cut))};
}

// A code of the chart of accounts or of a customer or supplier prints in a line of
// its own, whose value is looked up in its archive. A caption too long for its
// column goes on over the lines it needs, the value beside its last words; a
// value too long for its own goes on under itself.
template <class Row>
bool print_row(PrintRun& run, Tag section, const CaptionedValue& value)
{
    constexpr size_t label_width = decltype(Row::label)::capacity;
    constexpr size_t value_width = decltype(Row::value)::capacity;
    auto [caption, caption_rest] = split_to_fit(value.caption, label_width);
    while (!caption_rest.empty()) {
        if (!print_row<RecordFieldsField>(run, RecordFields::sections::field, {std::string(caption)}))
            return false;
        std::tie(caption, caption_rest) = split_to_fit(caption_rest, label_width);
    }
    std::string_view shown = value.value;
    do {
        auto [line, rest] = split_to_fit(shown, value_width);
        Row row;
        row.label.assign_cut(caption);
        row.value.assign_cut(line);
        if (!run.print(section, row))
            return false;
        caption = {};
        shown = rest;
    } while (!shown.empty());
    return true;
}

bool print_value(PrintRun& run, const CaptionedValue& value)
{
    if (value.lookup == LedgerAccount::tag)
        return print_row<RecordFieldsAccount>(run, RecordFields::sections::account, value);
    if (value.lookup == CustomerSupplier::tag)
        return print_row<RecordFieldsParty>(run, RecordFields::sections::party, value);
    return print_row<RecordFieldsField>(run, RecordFields::sections::field, value);
}

// Reads the company's record of that archive and prints its fields.
template <class Record>
Result print_record(Tag context)
{
    db::Found<Record> found = db::find_by_id<Record>(company_state().company_index + 1);
    if (!found) {
        (void)report_error(failed(found.error) ? found.error : db::no_record, context, "", 0);
        return failed(found.error) ? found.error : db::no_record;
    }
    auto values = captioned_values(Record::fields, Record::info, reinterpret_cast<const uint8_t*>(&*found),
                                   sizeof(Record), named_values_of<Record>());
    PrintRun run({.busy = Record::tag,
                  .report = Record::tag,
                  .layout = RecordFields::id,
                  .count = static_cast<int32_t>(values.size())});
    if (!run)
        return run.result();
    RecordImage heading = run.heading(RecordFields::sections::heading);
    if (heading.data && heading.length >= sizeof(RecordFieldsHeading)) {
        RecordFieldsHeading fields;
        std::memcpy(&fields, heading.data, sizeof fields);
        fields.record_name.assign_cut(Record::caption);
        std::memcpy(heading.data, &fields, sizeof fields);
    }
    int32_t position = 0;
    for (const CaptionedValue& value : values) {
        run.step(++position);
        if (!print_value(run, value))
            break;
    }
    return run.finish();
}

} // namespace

std::vector<CaptionedValue> captioned_values(std::span<const FieldDesc> fields,
                                             std::span<const FieldInfo> info, const uint8_t* data,
                                             size_t length, std::span<const NamedValues> named)
{
    auto names_of = [&](Tag tag) -> const NamedValues* {
        auto found = std::ranges::find(named, tag, &NamedValues::field);
        return found == named.end() ? nullptr : &*found;
    };
    std::vector<CaptionedValue> values;
    for (size_t i = 0; i < fields.size() && i < info.size(); i = next_sibling(fields, i)) {
        FieldDesc field = fields[i];
        if (field.is_group() || info[i].caption.empty() || field.end() > length)
            continue;
        std::string caption(info[i].caption);
        if (field.type() == FieldType::decimal && field.count == 2) {
            field.offset = static_cast<uint16_t>(field.offset + field.size); // the euro amount
            values.push_back({caption, value_text(field, data), info[i].lookup});
            continue;
        }
        for (uint16_t k = 0; k < field.count; ++k) {
            FieldDesc element = field;
            element.offset = static_cast<uint16_t>(field.offset + k * field.size);
            values.push_back({field.count > 1 ? caption + " " + std::to_string(k + 1) : caption,
                              value_text(element, data, names_of(field.tag)), info[i].lookup});
        }
    }
    return values;
}

Result print_company_record(Tag archive)
{
    if (archive == SystemStatus::tag)
        return print_record<SystemStatus>(status_context);
    if (archive == FixedCodes::tag)
        return print_record<FixedCodes>(fixed_codes_context);
    return db::bad_argument;
}

} // namespace velto
