#pragma once
// A stored journal entry as the open items and the deferred VAT read it: its
// causal's open-item handling, what it makes a party owe, its VAT, and its
// amounts as pairs in the currency of its year.

#include "business/company_settings.h"
#include "database/rules/journal_entries.h"
#include "database/rules/zeroed_record.h"
#include "records/accounting_causal.h"
#include "records/journal_entry.h"
#include "records/journal_row.h"

#include <string>
#include <string_view>
#include <vector>

namespace velto::db {

struct EntryView
{
    int32_t id = 0;
    JournalEntry entry = zeroed_record<JournalEntry>(); // read over: cheaper than its defaults
    std::vector<JournalRow> rows;
    ItemHandling handling = ItemHandling::none;
    bool previous_year = false;
    business::CompanySettings settings;

    JournalEntry::Kind kind() const { return entry.kind; }
    bool is_document() const
    {
        return kind() == JournalEntry::Kind::vat_document || kind() == JournalEntry::Kind::eu_document;
    }
    DayNumber document_date() const
    {
        return entry.document_date.is_null() ? entry.registration_date : entry.document_date;
    }
    JournalEntry::VatManagement regime() const { return entry.vat_management; }
    // The amount as a pair: its own currency's half, the other converted.
    AmountPair pair(const Amount& amount) const;
};

// Reads the entry's causal and the company's decimals; a causal that is gone
// leaves the entry without handling.
Result view_entry(RuleStore& store, const PostedEntry& posted, EntryView& out);

// Customers' codes begin with C, suppliers' with F; accounts with a digit.
bool is_party_code(std::string_view code);
// The party an account field names, or empty.
std::string_view party_in(std::string_view account);

// What the row makes the party owe: debit less credit for a customer, credit
// less debit for a supplier.
Amount owed_by_row(const JournalRow& row, std::string_view party);
Amount owed_by_entry(const EntryView& entry, std::string_view party);
// The VAT rows' taxable, and their VAT less the part that cannot be deducted.
Amount vat_rows_taxable(const EntryView& entry);
Amount deductible_vat(const EntryView& entry);

// The two digits of a date's year, as item keys keep them.
std::string short_year(DayNumber date);
// Party, year and number: the key an open item and a deferred VAT record share.
std::string document_key(std::string_view party, std::string_view year_and_number);

} // namespace velto::db
