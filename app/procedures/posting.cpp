/*
 * Builds general journal entries from code and hands them to the database. Callers make a header
 * with generated_entry and rows with generated_row, then post them; posting composes both into one
 * card, has it checked and adds it. The ordinary route shows failures and then allocates the cost
 * centres, while the quiet one only answers a code.
 */
#include "app/procedures/posting.h"

#include "app/costs/entry_movements.h"
#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "app/shell/messages.h"
#include "app/shell/prompts.h"
#include "database/db.h"
#include "database/results.h"
#include "platform/core/text.h"
#include "records/journal_entry_forms.h"
#include "records/journal_row_forms.h"

#include <new>
#include <vector>

namespace velto {

using namespace literals;

namespace {

constexpr Tag post_context("PUTR");
constexpr std::string_view not_posted = "La registrazione non è stata scritta."_w;

using GeneralCard = db::CardOf<GeneralEntryHeader, GeneralEntryRow>;

// The entry as the server takes entries written from code; the rows grow
// with the entry, however long a payment run makes it.
Result compose(const JournalEntry& master, std::span<const JournalRow> rows, GeneralCard& card)
{
    card.variant = 1;
    copy_by_tag(master, card.master);
    // The rows are the part that grows, so running out of memory here becomes a result code, which
    // callers handle like any other failure.
    try {
        card.rows.resize(rows.size());
    } catch (const std::bad_alloc&) {
        return db::no_memory;
    }
    for (size_t i = 0; i < rows.size(); ++i)
        copy_by_tag(rows[i], card.rows[i]);
    return 0;
}

} // namespace

// Composes only: nothing is checked or written, and empty rows are accepted, unlike in the two
// posting functions.
Result compose_general_card(const JournalEntry& master, std::span<const JournalRow> rows, GeneralCard& card)
{
    return compose(master, rows, card);
}

Result post_registration_quietly(const JournalEntry& master, std::span<const JournalRow> rows)
{
    if (rows.empty())
        return db::bad_argument;
    GeneralCard card;
    TRY(compose(master, rows, card));
    // Only a negative answer refuses the card; zero or a positive one goes on to the write.
    if (Result checked = db::check_card(card, db::CheckFor::new_card); checked < 0)
        return checked;
    return db::add_card(card);
}

JournalEntry generated_entry(std::string_view causal, DayNumber date)
{
    // Zeroed, so whatever is not set below stays empty for the caller to fill in.
    JournalEntry entry{};
    entry.kind = JournalEntry::Kind::general;
    entry.registration_date = entry.document_date = date;
    entry.causal_code.assign_cut(causal);
    entry.flags.set(JournalEntry::Flags::general_entry);
    entry.flags.set(JournalEntry::Flags::unexplained);
    // Read from the company state at the time of the call, here and in generated_row. An entry and
    // its rows should therefore be built under the same working year, or their flags would
    // disagree.
    if (company_state().previous_year)
        entry.flags.set(JournalEntry::Flags::previous_year);
    return entry;
}

JournalRow generated_row(std::string_view debit, std::string_view credit, const Amount& amount,
                         std::string_view description)
{
    JournalRow row{};
    row.debit_account.assign_cut(debit);
    row.credit_account.assign_cut(credit);
    // Both sides take the one amount, so each row balances by itself: 250 in debit is 250 in
    // credit.
    row.debit_amount = row.credit_amount = amount;
    row.description.assign_cut(description);
    row.flags.set(JournalRow::Flags::general_entry);
    if (company_state().previous_year)
        row.flags.set(JournalRow::Flags::previous_year);
    return row;
}

Result post_registration(const JournalEntry& master, std::span<const JournalRow> rows)
{
    // Answered without a message, unlike the failures further down.
    if (rows.empty())
        return db::bad_argument;
    GeneralCard card;
    if (Result composed = compose(master, rows, card); failed(composed)) {
        report_generic_error(composed);
        return composed;
    }
    if (Result checked = db::check_card(card, db::CheckFor::new_card); checked < 0) {
        show_write_failure(checked, post_context, not_posted);
        return checked;
    }
    Result written = db::add_card(card);
    if (failed(written)) {
        show_write_failure(written, post_context, not_posted);
        return written;
    }
    // The entry stands without its centres: a movement that cannot be made is
    // reported, and the user can still allocate it on the movement's card.
    card.master.header.id = written;
    // Run after the write because the movements need the entry's number, just put in the card's
    // header.
    if (Result allocated = create_mc_from_pn(card.master, card.rows, false); failed(allocated))
        report_generic_error(allocated);
    // The entry's number even when the allocation failed: the entry exists, and a failure answered
    // here could lead a caller to post it twice.
    return written;
}

} // namespace velto
