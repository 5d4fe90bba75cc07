/*
 * Turns a posted entry into an EntryView and computes from it what a party owes, the VAT totals
 * and the key text for its document. view_entry must run first, since the sums walk the view's
 * rows and pair converts with the view's settings. The store is touched only while settings and
 * views are being filled; the sums and key helpers work on their arguments alone. Store errors
 * come back through Result, and a view whose load failed is only partly filled.
 */
#include "database/rules/entry_reading.h"

#include "business/amounts.h"
#include "database/rules/table_reads.h"
#include "database/rules/typed_store.h"
#include "records/currency.h"
#include "records/system_status.h"

#include <algorithm>

namespace velto::db {

namespace {

Amount row_amount(const JournalRow& row)
{
    return row.flags.has(JournalRow::Flags::credit_side) ? row.credit_amount : row.debit_amount;
}

} // namespace

AmountPair EntryView::pair(const Amount& amount) const
{
    return business::set_amount_pair(settings, amount); // the settings work in the entry's year
}

void status_settings_of(const SystemStatus& status, business::CompanySettings& out)
{
    // Any stored word other than the euro's value reads as lire, so an unset or unexpected word
    // still yields a valid currency.
    auto currency_of = [](uint16_t word) {
        return word == static_cast<uint16_t>(business::Currency::euro) ? business::Currency::euro
                                                                       : business::Currency::lire;
    };
    out.decimals = {status.quantity_decimals, status.lire_price_decimals, status.lire_amount_decimals,
                    status.euro_price_decimals, status.euro_amount_decimals};
    out.current_year = currency_of(status.current_year_currency);
    out.previous_year = currency_of(status.previous_year_currency);
    out.day_after_skipped_month = status.excluded_month_due_day;
}

Result company_settings_of(RuleStore& store, const SystemStatus& status, business::CompanySettings& out)
{
    status_settings_of(status, out);
    auto euro = find_by_code(store, Currency::by_code, "EU");
    // With no "EU" record, or one with a zero rate, out keeps the rate it came in with, so a zero
    // never replaces it.
    if (euro && !euro->lire_rate.is_zero())
        out.euro_rate = euro->lire_rate;
    return euro.error;
}

Result view_entry(RuleStore& store, const PostedEntry& posted, EntryView& out)
{
    out.id = posted.stored.id;
    out.entry = record_of<JournalEntry>(posted.stored.master);
    out.rows = rows_of_card<JournalRow>(posted.stored);
    out.previous_year = out.entry.flags.has(JournalEntry::Flags::previous_year);
    auto causal = find_table_record(store, AccountingCausal::by_code, out.entry.causal_code.stored());
    if (failed(causal.error))
        return causal.error;
    // handling is written only when the causal is found, so pass a fresh view: a reused one would
    // keep the previous entry's handling.
    if (causal)
        out.handling = causal->open_item_management;
    CompanyBasis* basis = nullptr;
    TRY(company_basis(store, basis));
    out.settings = basis->settings;
    // The year is set on the view's own copy of the settings, leaving the shared basis unchanged
    // for other entries.
    out.settings.working_in_previous_year = out.previous_year;
    return 0;
}

bool is_party_code(std::string_view code)
{
    return !code.empty() && (code[0] == 'C' || code[0] == 'F') && trimmed_code(code).size() <= 6;
}

std::string_view party_in(std::string_view account)
{
    std::string_view code = trimmed_code(account);
    return is_party_code(code) ? code : std::string_view();
}

Amount owed_by_row(const JournalRow& row, std::string_view party)
{
    Amount owed;
    // party must be in the trimmed form party_in returns, and not empty: an empty one would match
    // every account that names no party.
    if (party_in(row.debit_account.stored()) == party)
        owed += row.debit_amount;
    if (party_in(row.credit_account.stored()) == party)
        owed -= row.credit_amount;
    return party.starts_with('F') ? -owed : owed;
}

// The rows' sum, turned once for a supplier: each side is asked for its party once.
Amount owed_by_entry(const EntryView& entry, std::string_view party)
{
    Amount owed;
    for (const JournalRow& row : entry.rows) {
        if (party_in(row.debit_account.stored()) == party)
            owed += row.debit_amount;
        if (party_in(row.credit_account.stored()) == party)
            owed -= row.credit_amount;
    }
    return party.starts_with('F') ? -owed : owed;
}

Amount vat_rows_taxable(const EntryView& entry)
{
    Amount taxable;
    for (const JournalRow& row : entry.rows)
        if (row.flags.has(JournalRow::Flags::vat_row))
            taxable += row.taxable;
    return taxable;
}

// A VAT row's amount is its taxable plus the VAT that cannot be deducted.
Amount deductible_vat(const EntryView& entry)
{
    Amount vat;
    for (const JournalRow& row : entry.rows)
        if (row.flags.has(JournalRow::Flags::vat_row))
            vat += row.vat - (row_amount(row) - row.taxable);
    return vat;
}

std::string short_year(DayNumber date)
{
    // 2005 gives "05"; a null date gives "00", the same as 2000.
    int year = date.is_null() ? 0 : date.date().year % 100;
    return {static_cast<char>('0' + year / 10), static_cast<char>('0' + year % 10)};
}

std::string document_key(std::string_view party, std::string_view year_and_number)
{
    // Fixed slots, 6 characters then 12: a short party is padded with blanks, so the year always
    // starts at position 6, and longer text is cut.
    std::string key(18, ' ');
    key.replace(0, std::min<size_t>(party.size(), 6), party.substr(0, 6));
    key.replace(6, std::min<size_t>(year_and_number.size(), 12), year_and_number.substr(0, 12));
    std::replace(key.begin(), key.end(), '\0', ' ');
    return key;
}

} // namespace velto::db
