/*
 * Looks for journal entries whose open items, or the rows on them, are not on file, and prints a
 * line for each gap. The entry's causal decides what is expected: a new item, a row on an item, or
 * nothing. Check gathers the texts and the first read error while find_missing_open_items feeds it
 * the entries. The report is printed only after the whole journal has been read, and a failed read
 * is reported alongside whatever was found.
 */
#include "app/procedures/open_item_check.h"

#include "app/print/print_run.h"
#include "app/procedures/procedure_support.h"
#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "business/codes.h"
#include "database/db.h"
#include "database/rules/entry_reading.h"
#include "platform/dates/dates.h"
#include "records/accounting_causal.h"
#include "records/journal_entry.h"
#include "records/journal_row.h"
#include "records/open_item.h"
#include "records/open_item_row.h"

#include <map>
#include <optional>
#include <set>

namespace velto {

namespace {

using Handling = AccountingCausal::OpenItemManagement;

constexpr Tag busy_tag("JOUR"), check_tag("CKPA");

// The party of a general row: the counter-account's when both are parties.
std::optional<std::string> row_party(const JournalRow& row)
{
    // The credit account is tried first, so it wins when both sides are parties. A row with
    // neither gives no party and is skipped by general_rows.
    if (business::is_party_account(business::classify_account_code(row.credit_account.view())))
        return row.credit_account.str();
    if (business::is_party_account(business::classify_account_code(row.debit_account.view())))
        return row.debit_account.str();
    return std::nullopt;
}

// Holds the state of one pass over the journal: the gaps found, the first error and the causals
// already read.
class Check
{
public:
    void entry(const JournalEntry& entry)
    {
        const AccountingCausal* causal = causal_of(entry.causal_code);
        // Without its causal there is no telling what the entry should have, so it is passed over;
        // a failed read of the causal has already been kept.
        if (!causal)
            return;
        int32_t number = entry.header.id;
        switch (causal->open_item_management) {
        case Handling::new_item:
            if (!on_file(OpenItem::tag, OpenItem::by_journal_entry_number.number, number))
                add(procedure_text(text::item_missing, number));
            return;
        case Handling::increase_item:
        case Handling::decrease_item:
            // A general entry can touch several parties, so each of its rows is checked. For other
            // kinds one item row with the entry's number is enough.
            if (causal->kind == AccountingCausal::Kind::general)
                general_rows(number);
            else if (!on_file(OpenItemRow::tag, OpenItemRow::by_journal_entry_number.number, number))
                add(procedure_text(text::vat_row_missing, number));
            return;
        default:
            return; // no open items
        }
    }

    std::vector<std::string> missing;
    Result error = 0; // a read that failed: what is missing may be more

private:
    void keep_error(Result read)
    {
        // Only the first failure is kept; later ones do not replace it.
        if (failed(read) && succeeded(error))
            error = read;
    }

    void add(std::string text) { missing.push_back(std::move(text)); }

    // Whether a record has the entry's number; a failed read is kept, and finds nothing missing.
    bool on_file(Tag tag, int32_t key, int32_t entry)
    {
        Result found = VDXKeyExists(tag, key, &entry, sizeof entry);
        keep_error(found);
        // A failure is not 0 either, so it counts as found: a read error must not be printed as a
        // missing item.
        return found != 0;
    }

    const AccountingCausal* causal_of(const FixedText<4>& code)
    {
        // The empty value goes in before the lookup, so a causal that is missing or unreadable is
        // also remembered and looked up only once.
        auto [known, added] = causals_.emplace(code.str(), std::nullopt);
        if (added) {
            auto found = db::find<AccountingCausal>(
                1, std::span(reinterpret_cast<const unsigned char*>(code.stored().data()), 4));
            keep_error(found.error);
            if (found)
                known->second = *found;
        }
        // The pointer stays good while more causals are added, since std::map does not move its
        // elements.
        return known->second ? &*known->second : nullptr;
    }

    // The items that the entry's own item rows lie on, read once for all its rows.
    std::set<int32_t> items_moved_by(int32_t number)
    {
        std::set<int32_t> items;
        auto rows = db::scan<OpenItemRow>(OpenItemRow::by_journal_entry_number.number, db::key_bytes(number));
        for (const OpenItemRow& row : rows.records()) {
            // The scan starts at the entry's number and would run on into the next entries, so the
            // first other number ends it.
            if (row.journal_entry_number != number)
                break;
            items.insert(row.master_id);
        }
        keep_error(rows.error());
        return items;
    }

    void general_rows(int32_t number)
    {
        // Left empty until a row's item is found, so entries without parties never read the item
        // rows.
        std::optional<std::set<int32_t>> moved;
        int16_t position = 0;
        auto rows = db::scan<JournalRow>(1, db::key_bytes(number));
        for (const JournalRow& row : rows.records()) {
            if (row.master_id != number)
                break;
            // Every row counts, with or without a party, so the printed number is the row's place
            // in the entry: a customer on the third row is reported as 3.
            ++position;
            std::optional<std::string> party = row_party(row);
            if (!party)
                continue;
            std::string key = db::document_key(*party, row.open_item_reference.stored());
            Result item = VDXKey2RecID(OpenItem::tag, 2, key.data(), static_cast<int32_t>(key.size()));
            if (failed(item)) {
                keep_error(item);
                continue;
            }
            // With no item there can be no row on it, so only the missing item is reported and not
            // both.
            if (item == 0) {
                add(procedure_text(text::general_item_missing, number, int32_t{position}));
                continue;
            }
            if (!moved)
                moved = items_moved_by(number);
            // The item exists, but this entry has no row on it.
            if (!moved->contains(item))
                add(procedure_text(text::general_row_missing, number, int32_t{position}));
        }
        keep_error(rows.error());
    }

    std::map<std::string, std::optional<AccountingCausal>> causals_;
};

} // namespace

std::vector<std::string> find_missing_open_items(Result* error)
{
    refresh_local_status();
    DayNumber unlinked = company_state().status.open_items_unlinked_date;
    Check check;
    auto entries = db::scan<JournalEntry>(1);
    // Entries dated on the unlinked day or before are left out; checking starts from the day
    // after.
    for (const JournalEntry& entry : entries.records())
        if (entry.registration_date > unlinked)
            check.entry(entry);
    // An error of the journal scan itself comes before one met while checking an entry.
    if (error)
        *error = failed(entries.error()) ? entries.error() : check.error;
    // A member is not moved by a plain return, so the move avoids copying the list.
    return std::move(check.missing);
}

Result check_open_items_against_journal()
{
    PrintRun run({.busy = busy_tag,
                  .report = check_tag,
                  .layout = OpenItemCheck::id,
                  .count = archive_records(JournalEntry::tag)});
    if (!run)
        return run.result();
    (void)run.heading(OpenItemCheck::sections::heading);
    Result read = 0;
    // The full list is made before any line is printed, so a failed read can be shown first.
    std::vector<std::string> missing = find_missing_open_items(&read);
    if (failed(read))
        report_generic_error(read);
    for (int32_t line = 1; line <= std::ssize(missing); ++line) {
        run.step(line);
        OpenItemCheck::Rows row{};
        row.line_number = line;
        row.day = DTGetToday();
        row.at_time = TimeOfDay(DTGetTimeOfDay());
        // A text longer than the report field is cut to fit.
        row.text.assign_cut(missing[size_t(line - 1)]);
        if (!run.print(OpenItemCheck::sections::rows, row))
            break;
    }
    // The line for nothing missing is printed only after a complete read; an empty list after a
    // failure proves nothing.
    if (missing.empty() && succeeded(read))
        (void)run.print(OpenItemCheck::sections::none);
    Result finished = run.finish();
    // The run is finished in either case, but a read failure outranks the result of the print.
    return failed(read) ? read : finished;
}

} // namespace velto
