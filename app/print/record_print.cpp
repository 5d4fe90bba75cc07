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
#include <type_traits>

namespace velto {

namespace {

constexpr Tag status_context("SARE"), fixed_codes_context("XFRE");

// The system status's coded values, named as the company's configuration names them.
constexpr NamedValues status_names[] = {
    {Tag("CAPO"), code_list::StatusCommissionMode}, {Tag("WHNR"), code_list::StatusOrderRecall},
    {Tag("WHNA"), code_list::StatusOrderRecall},    {Tag("PPNR"), code_list::StatusPurchasePrice},
    {Tag("PCAS"), code_list::StatusRegisterPrice},  {Tag("CCAS"), code_list::StatusArticleCode, 2},
    {Tag("0008"), code_list::StatusArticleCode},    {Tag("FRMT"), code_list::StatusLabelFormat},
    {Tag("0004"), code_list::StatusBarcodeKind, 1}, {Tag("VCNT"), code_list::StatusCurrency, 1},
    {Tag("VCNP"), code_list::StatusCurrency, 1},    {Tag("VRIF"), code_list::StatusCurrency, 2},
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

// A code prints as it is stored; a coded number by the name its list gives it, else as its number.
std::string coded_value_text(const FieldDesc& field, const uint8_t* data, const NamedValues* named)
{
    const uint8_t* at = data + field.offset;
    if (field.type() == FieldType::coded_text)
        return std::string(trimmed_field(std::string_view(
            reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at), field.size))));
    int32_t number = stored_number(field, at);
    if (named && number == 0 && named->unset_as != 0)
        number = named->unset_as;
    if (named && number > 0 && number <= UINT16_MAX)
        if (std::optional<std::string> name = code_list_text(named->list, static_cast<uint16_t>(number)))
            return *name;
    return std::to_string(number);
}

std::string value_text(const FieldDesc& field, const uint8_t* data, const NamedValues* named = nullptr)
{
    if (field.type() == FieldType::coded_text || field.type() == FieldType::coded_number)
        return coded_value_text(field, data, named);
    FieldFormat format{format_of(field)};
    std::string text(format.width(), ' ');
    (void)RLFieldToText(data + field.offset, field.type_word, field.size, text.data(), format);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// A code of the chart of accounts or of a customer or supplier prints in a line of
// its own, whose value is looked up in its archive. A caption too long for its
// column goes on over the lines it needs, the value beside its last words.
template <class Row>
bool print_row(PrintRun& run, Tag section, const CaptionedValue& value)
{
    constexpr size_t width = decltype(Row::label)::capacity;
    std::string_view caption = value.caption;
    while (caption.size() > width) {
        size_t cut = caption.rfind(' ', width);
        cut = cut == std::string_view::npos || cut == 0 ? width : cut;
        if (!print_row<RecordFieldsField>(run, RecordFields::sections::field,
                                          {std::string(caption.substr(0, cut))}))
            return false;
        caption = trimmed_field(caption.substr(cut));
    }
    Row row;
    row.label.assign_cut(caption);
    row.value.assign_cut(value.value);
    run.put(section, row);
    return run.print(section);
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
