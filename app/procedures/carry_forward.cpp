/*
 * Moves the journal up to a cut-off date into the starting lines of the accounts, then deletes the
 * entries it absorbed, for one accounting year at a time. The rows are first summed by account in
 * memory. Parties and ledger accounts are written next, the parties' amounts building up the
 * summary accounts, and the carry-forward date is recorded before the entries go. One transaction
 * surrounds these steps, so a failure leaves balances and journal together as they were. Two
 * common flags mark the phase under way and are cleared when the run fails as well as when it
 * succeeds.
 */
#include "app/procedures/carry_forward.h"

#include "app/costs/movement_rows.h"
#include "app/procedures/procedure_support.h"
#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "app/shell/messages.h"
#include "app/shell/progress.h"
#include "app/shell/prompts.h"
#include "business/codes.h"
#include "database/db.h"
#include "platform/core/report.h"
#include "platform/core/text.h"
#include "records/cost_centre_movement.h"
#include "records/cost_centre_movement_row.h"
#include "records/customer_supplier.h"
#include "records/journal_entry.h"
#include "records/journal_row.h"
#include "records/ledger_account.h"

#include <map>
#include <vector>

namespace velto {

using namespace literals;

namespace {

constexpr Tag carry_forward_tag("RIPS");
// Used one after the other: the first is set while balances are written, the second while entries
// are deleted.
constexpr uint32_t changing_balances = 0x1, deleting_entries = 0x2;
constexpr int32_t journal_start = 0x10000000, journal_definitive = 0x8000000, journal_end = 0x20000000;
constexpr Result blank_account = -7063, blank_account_detail = -20110;
// What the closing journal line of a run stopped by such a code records.
constexpr Result journal_not_an_account = -111;
constexpr int summary_positions = 10;
constexpr int32_t cost_centre_movement_failed = 19002, cost_centre_row_failed = 19003;

// What the rows up to the date add to an account's starting line.
struct Fold
{
    Amount debit, credit;
    DayNumber last_date;
    // Lets the error message name an entry when the code turns out not to be an account; 0 until a
    // row has been folded in.
    int32_t first_entry = 0;
};

// Debit and credit grow and the balance is worked out anew: a line of 1000 and 400 with a fold of
// 250 and 100 becomes 1250 and 500, balance 750.
void add_to_line(BalanceLine& line, const Fold& fold)
{
    line.debit += fold.debit;
    line.credit += fold.credit;
    line.balance = line.debit - line.credit;
    line.last_date = std::max(line.last_date, fold.last_date);
}

// The key is the full stored width of N characters, not only the part in use.
template <size_t N>
std::span<const unsigned char> key_of(const FixedText<N>& code)
{
    return {reinterpret_cast<const unsigned char*>(code.stored().data()), N};
}

class CarryForward
{
public:
    // The year is the one the company is working in, fixed here for the whole run. A write
    // function the caller leaves empty is replaced by the direct archive call.
    CarryForward(DayNumber cut_off, const CarryForwardWrites& writes)
        : cut_off_(cut_off), year_(company_state().previous_year ? 1 : 0), writes_(writes)
    {
        if (!writes_.put)
            writes_.put = [](Tag tag, int32_t id, void* record, int32_t size) {
                return VDXPutRecordFromRecID(tag, id, record, size);
            };
        if (!writes_.kill)
            writes_.kill = [](Tag tag, int32_t id) { return VDXKillArchFromRecID(tag, id); };
    }

    // The order matters: the summaries need the sums that write_accounts builds, and entries may
    // be deleted only when their amounts are in the balances.
    Result run()
    {
        TRY(fold_rows());
        TRY(write_accounts());
        TRY(write_summaries());
        TRY(write_status());
        return delete_entries();
    }

private:
    // Rows dated on the cut-off day are included. Rows of the other year are left out whatever
    // their date.
    Result fold_rows()
    {
        auto rows = db::scan<JournalRow>(1);
        int32_t position = 0;
        for (const JournalRow& row : rows.records()) {
            step_status_box(++position);
            if (row.year_selector != year_ || row.registration_date > cut_off_)
                continue;
            fold_side(row, row.debit_account, row.debit_amount, true);
            fold_side(row, row.credit_account, row.credit_amount, false);
        }
        return rows.error();
    }

    void fold_side(const JournalRow& row, const FixedText<10>& code, const Amount& amount, bool debit)
    {
        // A code beginning with '#' is passed over silently, while a blank one is logged with its
        // entry number. Neither stops the run.
        if (!code.empty() && code.view().front() == '#')
            return;
        if (code.empty()) {
            (void)VDXAdd_Internal_Err(carry_forward_tag, blank_account, blank_account_detail,
                                      procedure_text(text::entry_number, row.master_id).c_str());
            return;
        }
        Fold& fold = folds_[code.str()];
        (debit ? fold.debit : fold.credit) += amount;
        fold.last_date = std::max(fold.last_date, row.registration_date);
        if (!fold.first_entry)
            fold.first_entry = row.master_id;
    }

    // Adds to the year's starting line only. A code without a record is a failure, because its
    // amounts would vanish with the deleted entries. The record is handed back since write_account
    // needs the party's summary position from it.
    template <class Record, size_t N>
    Result fold_into(Tag tag, const FixedText<N>& code, const Fold& fold, Record& record)
    {
        auto found = db::find<Record>(1, key_of(code));
        if (!found)
            return found.error ? found.error : db::no_record;
        record = *found;
        add_to_line(record.year_start(year_), fold);
        return writes_.put(tag, record.header.id, &record, sizeof record);
    }

    // Party codes are cut to six characters and looked up among customers and suppliers; a
    // three-level code is a ledger account. Other codes are reported with the first entry that
    // used them and end the run.
    Result write_account(const std::string& code, const Fold& fold)
    {
        business::AccountKind kind = business::classify_account_code(code);
        if (business::is_party_account(kind)) {
            FixedText<6> party_code;
            party_code.assign_cut(code);
            CustomerSupplier party{};
            Result written = fold_into(CustomerSupplier::tag, party_code, fold, party);
            if (succeeded(written))
                add_to_summary(party.summary_account_position, fold);
            return written;
        }
        if (kind != business::AccountKind::three_level) {
            (void)report_error(msg::account_code_not_an_account, carry_forward_tag,
                               procedure_text(text::entry_number, fold.first_entry), 0);
            return msg::account_code_not_an_account;
        }
        FixedText<10> account_code;
        account_code.assign_cut(code);
        LedgerAccount account{};
        return fold_into(LedgerAccount::tag, account_code, fold, account);
    }

    // Positions 1 to 10 map to indexes 0 to 9; a party with another position feeds no summary
    // account.
    void add_to_summary(int position, const Fold& fold)
    {
        if (position < 1 || position > summary_positions)
            return;
        Fold& summary = summaries_[size_t(position - 1)];
        summary.debit += fold.debit;
        summary.credit += fold.credit;
        summary.last_date = std::max(summary.last_date, fold.last_date);
    }

    Result write_accounts()
    {
        for (const auto& [code, fold] : folds_)
            TRY(write_account(code, fold));
        return 0;
    }

    Result write_summaries()
    {
        refresh_local_fixed_codes();
        const FixedCodes& fixed = company_state().fixed;
        for (size_t position = 0; position < summaries_.size(); ++position) {
            // The first five indexes are customer accounts and the rest supplier ones: position 8
            // is index 7, which reads supplier element 2.
            const FixedText<10>& code = position < 5 ? fixed.customer_summary_accounts[position]
                                                     : fixed.supplier_summary_accounts[position - 5];
            if (code.empty())
                continue;
            LedgerAccount account{};
            TRY(fold_into(LedgerAccount::tag, code, summaries_[position], account));
        }
        return 0;
    }

    // Each year has its own carry-forward date. The flags change over only after the status is
    // written, so the deletions run under deleting_entries alone.
    Result write_status()
    {
        refresh_local_status();
        SystemStatus& status = company_state().status;
        (year_ ? status.previous_balance_carry_forward_date : status.balance_carry_forward_date) = cut_off_;
        TRY(VDXWrite_Systatus(&status, sizeof status));
        (void)VDXClearCommonFlag(changing_balances);
        return VDXSetCommonFlag(deleting_entries);
    }

    Result delete_entries()
    {
        // Ids are collected before the first deletion, so the index does not change while it is
        // being scanned.
        std::vector<int32_t> gone;
        auto entries = db::scan<JournalEntry>(2);
        for (const JournalEntry& entry : entries.records()) {
            // Stopping at the first later date relies on index 2 giving the entries in date order.
            if (entry.registration_date > cut_off_)
                break;
            if (entry.flags.has(JournalEntry::Flags::previous_year) == (year_ == 1))
                gone.push_back(entry.header.id);
        }
        // A scan that failed midway gives a partial list, so the run ends here, before an entry is
        // deleted.
        if (failed(entries.error()))
            return entries.error();
        bool cost_centres = (company_state().status.use_cost_centres & 0x1) != 0;
        set_status_box_text(procedure_text(text::entries_deleting));
        // The progress box starts again, now counting entries to delete instead of rows read.
        set_status_box_total(static_cast<int32_t>(gone.size()));
        int32_t position = 0;
        for (int32_t id : gone) {
            step_status_box(++position);
            if (cost_centres)
                TRY(detach_cost_centres(id));
            TRY(writes_.kill(JournalEntry::tag, id));
        }
        return 0;
    }

    // The entry's cost-centre movement stays, as one typed by hand.
    Result detach_cost_centres(int32_t entry)
    {
        auto found = db::find<CostCentreMovement>(3, db::key_bytes(entry));
        // An entry without a movement returns no error, so its deletion goes ahead.
        if (!found)
            return found.error;
        CostCentreMovement movement = *found;
        movement.journal_entry_number = 0;
        if (Result written =
                writes_.put(CostCentreMovement::tag, movement.header.id, &movement, sizeof movement);
            failed(written))
            return log_failure(CostCentreMovement::tag, cost_centre_movement_failed, written);
        // Rows are read by number from 1, and the first number with no record ends the loop as a
        // success.
        for (int16_t n = 1;; ++n) {
            CostCentreMovementRow row{};
            int32_t id = 0;
            Result read = read_detail_row(CostCentreMovementRow::tag, movement.header.id, n,
                                          std::span(reinterpret_cast<unsigned char*>(&row), sizeof row), &id);
            if (read == db::no_record)
                return 0;
            if (failed(read))
                return log_failure(CostCentreMovementRow::tag, cost_centre_row_failed, read);
            detach_from_journal(row);
            if (Result written = writes_.put(CostCentreMovementRow::tag, id, &row, sizeof row);
                failed(written))
                return log_failure(CostCentreMovementRow::tag, cost_centre_row_failed, written);
        }
    }

    // Hands the failure back so that a caller can log and return in one statement.
    static Result log_failure(Tag tag, int32_t code, Result failure)
    {
        (void)VDXAdd_Internal_Err(tag, code, failure, "");
        return failure;
    }

    DayNumber cut_off_;
    int16_t year_;
    CarryForwardWrites writes_;
    std::map<std::string, Fold> folds_;
    std::array<Fold, summary_positions> summaries_{};
};

} // namespace

Result carry_forward_balances(DayNumber cut_off, const CarryForwardWrites& writes)
{
    // Refused before the opening line is journaled, so there is no closing line to write either.
    if (cut_off.is_null())
        return msg::date_invalid;
    int32_t flags = journal_start | journal_definitive;
    (void)VDXAdd2Journal(carry_forward_tag, flags, cut_off.count(), 0, 0, nullptr);
    StatusBox* box =
        show_status_box(procedure_text(text::carry_forward_running), archive_records(JournalRow::tag));
    Result result = 0;
    {
        // The inner block sets when the transaction ends: if it was not committed, its writes are
        // undone on leaving, after the flags have been cleared.
        db::Transaction transaction;
        result = transaction.status();
        if (succeeded(result))
            result = VDXSetCommonFlag(changing_balances);
        if (succeeded(result))
            result = CarryForward(cut_off, writes).run();
        // Clearing the flag lets the server settle the parties' VAT totals and opening nets.
        if (succeeded(result))
            result = VDXClearCommonFlag(deleting_entries);
        if (succeeded(result))
            result = transaction.commit();
        // Cleared while the run can still be undone, so that what the server
        // settles on the flag goes with the rest.
        if (failed(result)) {
            (void)VDXClearCommonFlag(deleting_entries);
            (void)VDXClearCommonFlag(changing_balances);
        }
    }
    // A code that is not an account has already been reported by write_account, so a second
    // message is left out.
    if (failed(result) && result != msg::account_code_not_an_account)
        show_write_failure(result, carry_forward_tag,
                           "I saldi non sono stati riportati: l'archivio è come prima."_w);
    // write_status changed the copy in memory, which would still show the new date after an undone
    // run.
    refresh_local_status();
    close_status_box(box);
    Result journaled = result == msg::account_code_not_an_account ? journal_not_an_account : result;
    (void)VDXAdd2Journal(carry_forward_tag, journal_end, cut_off.count(), 0, journaled, nullptr);
    return result;
}

} // namespace velto
