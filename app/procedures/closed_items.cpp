/*
 * Picks the open items whose residual is small enough, prints them and, in a definitive run,
 * deletes them, first posting a one-row entry for a residual when write-offs are asked for.
 * delete_closed_open_items settles the options and the codes, collects the whole list with
 * find_closed_items, and then lets ClosedItemsRun work through it. For each item the party is
 * read, the item removed, and the line printed with the outcome. An outer transaction covers a
 * definitive run, and a smaller one inside it ties each write-off to its deletion.
 */
#include "app/procedures/closed_items.h"

#include "app/print/print_run.h"
#include "app/procedures/posting.h"
#include "app/procedures/procedure_support.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/counters.h"
#include "app/shell/lookups.h"
#include "app/shell/messages.h"
#include "app/shell/prompts.h"
#include "business/amounts.h"
#include "database/db.h"
#include "platform/core/text.h"
#include "platform/dates/dates.h"
#include "records/accounting_causal.h"
#include "records/customer_supplier.h"
#include "records/fixed_codes.h"
#include "records/ledger_account.h"
#include "records/open_item_row.h"
#include "resources/procedures/closed_items.h"

#include <cstdio>
#include <optional>

namespace velto {

using namespace literals;

namespace {

constexpr Tag deletion_tag("ELPA");
constexpr int32_t journal_start = 0x10000000, journal_end = 0x20000000;
constexpr int32_t journal_definitive = 0x8000000, journal_write_offs = 0x4000000;
using Sections = ClosedItems::sections;

const Amount& working(const AmountPair& pair)
{
    return business::working_half(company_settings(), pair);
}

Amount magnitude(const Amount& amount)
{
    return amount.sign() < 0 ? -amount : amount;
}

Amount shown(const AmountPair& pair)
{
    return working(pair).with_scale(company_settings().working_amount_decimals(), Rounding::half_up);
}

DayNumber or_today(DayNumber date)
{
    return date.is_null() ? DTGetToday() : date;
}

// A row still tied to the entry that made it keeps its item.
Result has_linked_row(const OpenItem& item)
{
    bool linked = false;
    TRY(db::for_each_detail<OpenItemRow>(item.header.id, [&](const OpenItemRow& row) -> Result {
        // The flag stays up once one row has an entry number, whatever the rows after it hold; a
        // failed read leaves through TRY instead of passing for an unlinked item.
        linked = linked || row.journal_entry_number != 0;
        return 0;
    }));
    return linked ? 1 : 0;
}

bool closed_enough(const ClosedItemsOptions& options, const OpenItem& item, DayNumber up_to)
{
    return !(working(options.threshold) < magnitude(working(item.balance))) &&
           !(up_to < item.document_date) && item.journal_entry_number == 0;
}

// The write-off codes of the fixed codes, all four of them named and existing.
bool write_off_codes_exist(const FixedCodes& fixed)
{
    for (const FixedText<10>* account : {&fixed.credit_write_off_account, &fixed.debit_write_off_account})
        if (account->empty() || !find_by_code(LedgerAccount::by_code, account->view()))
            return false;
    for (const FixedText<4>* causal :
         {&fixed.credit_write_off_causal_code, &fixed.debit_write_off_causal_code})
        if (causal->empty() || !find_by_code(AccountingCausal::by_code, causal->view()))
            return false;
    return true;
}

// "Fatt." with the document's number and date, as the row's description.
std::string write_off_description(const OpenItem& item)
{
    std::string text = "Fatt. " + item.document_number.str();
    // "Fatt. " takes six characters, so a number of up to seven is padded to fourteen and the date
    // starts at the fifteenth; from eight on, a single space parts them and the date moves right.
    if (text.size() < 14)
        text.resize(14, ' ');
    else
        text += ' ';
    char date[date_text_room] = {};
    (void)DTFormatDate(item.document_date, date, date_terminated);
    return text + date;
}

class ClosedItemsRun
{
public:
    ClosedItemsRun(PrintRun& print, const ClosedItemsOptions& options) : print_(print), options_(options) {}
    Result run(const std::vector<OpenItem>& items);
    int32_t deleted() const { return deleted_; }

private:
    // 0 when the item went (or would go), 1 when it was kept, or the failed deletion.
    Result remove(const OpenItem& item);
    bool print(const OpenItem& item, bool kept, const std::optional<CustomerSupplier>& party);

    PrintRun& print_;
    const ClosedItemsOptions& options_;
    ClosedItemTotals totals_{};
    int32_t deleted_ = 0;
};

Result ClosedItemsRun::remove(const OpenItem& item)
{
    // A provisional run answers 0 before any write, so its list shows as going what a definitive
    // run would try to delete.
    if (!options_.definitive)
        return 0;
    // The entry and the deletion stand or fall together.
    db::Transaction both;
    TRY(both.status());
    // A zero residual needs no entry. On a refusal the function leaves with both uncommitted, and
    // the answer 1 lets the list go on to the next item, unlike a failed deletion, which ends it.
    if (options_.write_offs && !working(item.balance).is_zero())
        if (failed(post_write_off(item, or_today(options_.entry_date))))
            return 1; // refused and shown: the item keeps its residual
    TRY(VDXKillArchFromRecID(OpenItem::tag, item.header.id));
    TRY(both.commit());
    ++deleted_;
    return 0;
}

bool ClosedItemsRun::print(const OpenItem& item, bool kept, const std::optional<CustomerSupplier>& party)
{
    ClosedItemLine line{};
    line.party_code = item.party_code;
    if (party)
        line.name = party->name;
    line.document_year = item.document_year;
    line.document_number = item.document_number;
    line.document_date = item.document_date;
    line.total = shown(item.total);
    line.balance = shown(item.balance);
    if (kept) {
        line.note.assign_cut(procedure_text(text::closed_item_kept));
    } else {
        // The totals add the amounts already rounded for the line, so they agree with the printed
        // column; a kept item shows its note and is left out of them.
        totals_.total = totals_.total + line.total;
        totals_.balance = totals_.balance + line.balance;
    }
    print_.put(Sections::rows, line);
    return print_.print(Sections::rows);
}

Result ClosedItemsRun::run(const std::vector<OpenItem>& items)
{
    if (items.empty())
        return print_.print(Sections::none) ? Result{0} : print_stopped;
    for (size_t n = 0; n < items.size(); ++n) {
        print_.step(int32_t(n));
        if (print_.stop_asked())
            return print_stopped;
        // The party is read first: an item the list could not name is not removed.
        db::Found<CustomerSupplier> party =
            record_named(CustomerSupplier::by_code, items[n].party_code.view());
        // A failed read of the party takes the place of the removal's result, so remove is not
        // called and the loop ends below.
        Result removed = failed(party.error) ? party.error : remove(items[n]);
        if (failed(removed)) {
            report_generic_error(removed);
            break; // what went before stays done; the list ends here
        }
        if (!print(items[n], removed == 1, party.record))
            return print_stopped;
    }
    // Also reached after a failed removal: the totals then cover the lines printed so far, and a 0
    // from here lets the caller commit the removals made before it.
    print_.put(Sections::totals, totals_);
    return print_.print(Sections::totals) ? Result{0} : print_stopped;
}

std::string limits_text(const ClosedItemsOptions& options, DayNumber up_to)
{
    char date[date_text_room] = {};
    (void)DTFormatDate(up_to, date, date_with_separators | date_four_digit_year | date_terminated);
    Amount threshold = working(options.threshold)
                           .with_scale(company_settings().working_amount_decimals(), Rounding::half_up);
    return std::string("Sino al ") + date + ", saldo sino a " + threshold.text();
}

} // namespace

Result find_closed_items(const ClosedItemsOptions& options, std::vector<OpenItem>& out)
{
    out.clear();
    const DayNumber up_to = or_today(options.up_to);
    const auto key = OpenItem::by_party_code_document_year_document_number.number;
    // The scan runs in party code order from the first party asked for, which is why the loop can
    // stop at the first code beyond to_party instead of reading the rest.
    auto items = options.from_party.empty()
                     ? db::scan<OpenItem>(key)
                     : db::scan<OpenItem>(key, db::key_bytes(options.from_party.stored()));
    for (const OpenItem& item : items.records()) {
        if (!options.to_party.empty() && options.to_party.stored() < item.party_code.stored())
            break;
        if (!closed_enough(options, item, up_to))
            continue;
        Result linked = has_linked_row(item);
        if (failed(linked))
            return linked;
        if (linked == 0)
            out.push_back(item);
    }
    // An early break ends here too. A scan that failed part way shows only in this answer, so out
    // must not be used before it is checked.
    return items.error();
}

Result post_write_off(const OpenItem& item, DayNumber date)
{
    // Reads the fixed codes as last refreshed; delete_closed_open_items refreshes and checks them
    // before the first call.
    const FixedCodes& fixed = company_state().fixed;
    const Amount residual = working(item.balance);
    const bool customer = item.party_code.view().starts_with('C');
    // What the customer still owes, or what is still owed to the supplier beyond its invoice.
    const bool debit_residual = customer ? residual.sign() > 0 : residual.sign() < 0;
    const std::string_view party = item.party_code.view();
    JournalEntry entry = generated_entry(debit_residual ? fixed.debit_write_off_causal_code.view()
                                                        : fixed.credit_write_off_causal_code.view(),
                                         date);
    std::string description = write_off_description(item);
    // generated_row takes the debited code first. A customer's residual of 3.00 debits the debit
    // write-off account and credits the customer; a supplier's 3.00 debits the supplier and
    // credits the credit write-off account. The amount goes in as a magnitude because the sides
    // already carry the sign.
    JournalRow row =
        debit_residual
            ? generated_row(fixed.debit_write_off_account.view(), party, magnitude(residual), description)
            : generated_row(party, fixed.credit_write_off_account.view(), magnitude(residual), description);
    return post_registration(entry, std::span(&row, 1));
}

Result delete_closed_open_items(const ClosedItemsOptions& asked)
{
    ClosedItemsOptions options = asked;
    // From here on write_offs implies definitive, so the code check, the log and remove can test
    // it alone.
    options.write_offs = options.definitive && options.write_offs;
    const DayNumber up_to = or_today(options.up_to);
    refresh_local_fixed_codes();
    if (options.write_offs && !write_off_codes_exist(company_state().fixed)) {
        (void)show_numbered_message(msg::write_off_codes_missing);
        return msg::write_off_codes_missing;
    }
    PrintRun print({.busy = deletion_tag,
                    .report = deletion_tag,
                    .layout = ClosedItems::id,
                    .count = get_record_count(OpenItem::tag)});
    if (!print)
        return print.result();
    // The log takes a whole number, so the decimals are dropped: 4.99 is logged as 4.
    const int32_t threshold =
        std::stoi(working(options.threshold).with_scale(0, Rounding::toward_zero).text());
    (void)VDXAdd2Journal(deletion_tag,
                         journal_start | (options.definitive ? journal_definitive : 0) |
                             (options.write_offs ? journal_write_offs : 0),
                         up_to.count(), threshold, 0, nullptr);
    (void)print.heading(Sections::heading);
    print.edit<ClosedItemsHeading>(Sections::heading, [&](ClosedItemsHeading& heading) {
        heading.kind.assign_cut(procedure_text(options.definitive ? text::closed_items_definitive
                                                                  : text::closed_items_provisional));
        heading.limits.assign_cut(limits_text(options, up_to));
    });
    // The list is complete before the first deletion, so the scan does not run over items being
    // removed.
    std::vector<OpenItem> items;
    Result result = find_closed_items(options, items);
    // The run is one transaction; each item's write-off and deletion are a part of it of their own.
    std::optional<db::Transaction> transaction;
    if (succeeded(result) && options.definitive)
        result = transaction.emplace().status();
    ClosedItemsRun run(print, options);
    if (succeeded(result))
        result = run.run(items);
    else
        report_generic_error(result);
    // A stop keeps what was done before it, as a failed deletion does.
    if (transaction && (succeeded(result) || result == print_stopped))
        if (Result committed = transaction->commit(); failed(committed)) {
            show_write_failure(committed, deletion_tag, "Nessuna partita è stata eliminata."_w);
            result = committed;
        }
    (void)VDXAdd2Journal(deletion_tag, journal_end, run.deleted(), 0, result, nullptr);
    // The print is closed whatever happened, and its own failure is returned only when the run
    // itself had none.
    Result finished = print.finish();
    return failed(result) ? result : finished;
}

} // namespace velto
