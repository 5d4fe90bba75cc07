#include "app/shell/counters.h"

#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "business/codes.h"
#include "database/results.h"
#include "platform/core/report.h"
#include "records/delivery_terms.h"
#include "records/deposit_title.h"
#include "resources/shell/messages.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"
#include "ui/grid/grid_item.h"

#include <cstring>

namespace velto {

namespace {

// A counter kept in both records: which one counts follows the sharing of `archive`.
template <typename T>
struct Counter
{
    Tag archive;
    T SystemStatus::*own;
    T CommonData::*shared;
};

constexpr Counter<int32_t> last_party{Tag("DBCF"), &SystemStatus::last_party_number,
                                      &CommonData::last_party_number};
constexpr Counter<int32_t> last_article{Tag("DBMG"), &SystemStatus::last_article_number,
                                        &CommonData::last_article_number};
constexpr Counter<int16_t> account_separators{Tag("DBSK"), &SystemStatus::automatic_account_separators,
                                              &CommonData::automatic_account_separators};
constexpr Counter<int16_t> account_level1{Tag("DBSK"), &SystemStatus::account_level1_length,
                                          &CommonData::account_level1_length};
constexpr Counter<int16_t> account_level2{Tag("DBSK"), &SystemStatus::account_level2_length,
                                          &CommonData::account_level2_length};

int32_t sharing(Tag archive)
{
    return is_archive_per_company(archive, company_state().status.per_company_archives.bits());
}

template <typename T>
T get(const Counter<T>& counter)
{
    const CompanyState& state = company_state();
    return sharing(counter.archive) == 0 ? get_member(state.common, counter.shared)
                                         : get_member(state.status, counter.own);
}

template <typename T>
int32_t set(const Counter<T>& counter, T value)
{
    CompanyState& state = company_state();
    int32_t shared = sharing(counter.archive);
    set_member(state.status, counter.own, value);
    if (shared == 0)
        set_member(state.common, counter.shared, value);
    return shared;
}

constexpr int class_slots = 4;
constexpr size_t total_slot = 4;

} // namespace

int32_t get_last_cf_number()
{
    return get(last_party);
}
int32_t set_last_cf_number(int32_t value)
{
    return set(last_party, value);
}
int32_t get_last_article_number()
{
    return get(last_article);
}
int32_t set_last_article_number(int32_t value)
{
    return set(last_article, value);
}
int16_t get_account_counter_1()
{
    return get(account_separators);
}
int32_t set_account_counter_1(int16_t value)
{
    return set(account_separators, value);
}
int16_t get_account_counter_2()
{
    return get(account_level1);
}
int32_t set_account_counter_2(int16_t value)
{
    return set(account_level1, value);
}
int16_t get_account_counter_3()
{
    return get(account_level2);
}
int32_t set_account_counter_3(int16_t value)
{
    return set(account_level2, value);
}

void report_scan_end(Result code)
{
    if (failed(code) && code != db::end_of_scan)
        (void)report_error(code, Tag("ENDS"), db::result_text(code), 0);
}

// ---- Depots

std::array<Depot, depot_count>& depot_table()
{
    static std::array<Depot, depot_count> table{};
    return table;
}

std::string get_depot_code(int index)
{
    int number = index < 30 ? index + 1 : index + 20;
    return {static_cast<char>('0' + number / 10), static_cast<char>('0' + number % 10)};
}

Result load_depot_table()
{
    for (int index = 0; index < depot_count; ++index) {
        db::Found<DepositTitle> title = find_by_code(DepositTitle::by_code, get_depot_code(index));
        TRY(title.error);
        if (!title)
            continue;
        Depot& depot = depot_table()[static_cast<size_t>(index)];
        depot.description = title->description;
        depot.stock_class = static_cast<int16_t>(title->stock_class);
        depot.second_class = title->second_class;
    }
    return 0;
}

DepotClassTotals sum_stock_by_depot_class(std::span<const Quantity> quantities, int first, int last)
{
    DepotClassTotals totals{};
    for (int depot = std::max(first, 1); depot <= last && depot <= depot_count; ++depot) {
        auto index = static_cast<size_t>(depot - 1);
        if (index >= quantities.size())
            break;
        const Quantity& quantity = quantities[index];
        totals[total_slot] += quantity;
        int stock_class = depot_table()[index].stock_class;
        if (stock_class >= 0 && stock_class < class_slots)
            totals[static_cast<size_t>(stock_class)] += quantity;
    }
    totals[1] += totals[0];
    return totals;
}

// ---- Lookups

Result set_tbtc_fields(std::string_view code, WindowId window, FormRecord* form, ItemRef grid, Tag field1,
                       Tag field2)
{
    DeliveryTerms terms;
    if (code.find_first_not_of(' ') != std::string_view::npos) {
        db::Found<DeliveryTerms> found = find_by_code(DeliveryTerms::by_code, code);
        if (!found)
            return found.error ? found.error : db::no_record;
        terms = *found;
    }
    auto put = [&](Tag field, const void* text) {
        (void)FMSendItemMessage(window, form, grid, WMFORM_MSG_SET_FIELD | WFlagUpdate, field.value,
                                param_of(text));
    };
    put(field1, terms.description.stored().data());
    if (field2)
        put(field2, terms.description_2.stored().data());
    return 0;
}

int32_t get_desc_record_count(Tag tag)
{
    const ArchiveDesc* desc = get_archive_desc(tag);
    return desc ? desc->record_count : 0;
}

int32_t get_record_count(Tag tag)
{
    for (const ArchiveInfo& info : company_state().archives)
        if (info.tag == tag)
            return info.record_count;
    return -1;
}

bool company_has_archive(Tag tag)
{
    DBStatus status;
    return VDXGetDBStatus(tag, 0, &status) != db::no_archive;
}

void apply_profile_field_right(WindowId window, FormRecord* form, Tag archive, Tag field, ItemRef grid)
{
    for (const FieldOption& option : company_state().field_options) {
        if (option.archive != archive || option.field != field)
            continue;
        auto bits = static_cast<uint32_t>(option.value) & ~field_opt_set;
        (void)FMSendItemMessage(window, form, grid, WMFORM_MSG_FIELD_OPT | WFlagUpdate, option.field.value,
                                static_cast<Param>(bits));
        return;
    }
}

Result check_doc_tax_ids(const CustomerSupplier& customer)
{
    constexpr uint16_t asks = 2;
    bool private_person = static_cast<uint16_t>(customer.private_subject) == asks;
    if (static_cast<uint16_t>(customer.natural_person) != asks &&
        static_cast<uint16_t>(customer.in_vat_lists) != asks && !private_person)
        return 0;
    bool no_tax_code = customer.tax_code.empty();
    if (private_person)
        return no_tax_code ? msg::tax_code_missing : Result{0};
    bool no_vat_number = customer.vat_number.empty();
    if (no_tax_code && no_vat_number)
        return msg::tax_ids_missing;
    if (no_tax_code)
        return msg::tax_code_missing;
    return no_vat_number ? msg::vat_number_missing : Result{0};
}

std::optional<FixedText<6>> pick_row_cf_code(std::string_view account1, std::string_view account2)
{
    for (std::string_view account : {account1, account2})
        if (business::is_party_account(business::classify_account_code(account))) {
            FixedText<6> code;
            code.assign_cut(account);
            return code;
        }
    return std::nullopt;
}

namespace {

// The general-movement row as its grid holds it: the debit and credit accounts first.
struct JournalGridRow
{
    FixedText<10> debit_account;
    FixedText<10> credit_account;
};
constexpr size_t journal_grid_row_size = 74;

// Where the party code lies in the card records of the other sources.
size_t party_code_offset(GridPartySource source)
{
    switch (source) {
    case GridPartySource::document_card:
        return 28;
    case GridPartySource::open_item_card:
        return 18;
    default:
        return 14;
    }
}

} // namespace

std::optional<FixedText<6>> get_row_cf_code(FieldGrid* grid, GridPartySource source)
{
    if (source == GridPartySource::journal_row) {
        RecordImage row;
        if (failed(GRGetRowImage(grid, GRGetCurrentRow(grid) + 1, &row)) ||
            row.length < journal_grid_row_size)
            return std::nullopt;
        JournalGridRow accounts;
        std::memcpy(static_cast<void*>(&accounts), row.data, sizeof accounts);
        return pick_row_cf_code(accounts.debit_account.stored(), accounts.credit_account.stored());
    }
    RecordImage record;
    GRGetImage(grid, &record);
    size_t offset = party_code_offset(source);
    FixedText<6> code;
    if (record.data && record.length >= offset + code.capacity)
        code.assign_cut({reinterpret_cast<const char*>(record.data) + offset, code.capacity});
    return code;
}

} // namespace velto
