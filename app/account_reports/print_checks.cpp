/*
 * Walks the VAT registers, or totals the journal, between two dates and turns what it finds into a
 * question to the user. Both checks feed one kind of progress counter to the database routines,
 * look for a stop or a read failure before they judge the result, and set `found` only once a
 * discrepancy is certain.
 */
#include "app/account_reports/print_checks.h"

#include "app/account_reports/report_texts.h"
#include "app/print/print_state.h"
#include "app/shell/message_boxes.h"
#include "app/shell/prompts.h"
#include "database/db.h"
#include "database/print_checks.h"
#include "records/vat_register.h"
#include "resources/account_reports/print_options.h"

namespace velto {

namespace {

// The progress moves and the user's stop is heard while a check runs.
struct CheckProgress
{
    // Counts the steps of a whole check, so it must outlive the single database call.
    int32_t position = 0;
    bool operator()()
    {
        step_print_progress(++position);
        return check_print_stop() >= 0;
    }
};

// The warning, with the register's description in place of %s; 0 when the user goes on.
Result warn(TextKey text, std::string_view description = {})
{
    std::string message = report_text(text);
    // Only the first %s is replaced, and a text without one, such as the journal's, is shown as it
    // stands.
    if (size_t at = message.find("%s"); at != std::string::npos)
        message.replace(at, 2, description);
    return ask_text(message, buttons::accept) == 0 ? Result{0} : check_declined;
}

} // namespace

Result check_vat_register_numbering(DayNumber from, DayNumber to, bool& found)
{
    CheckProgress progress;
    return db::each<VatRegister>(VatRegister::by_code.number, [&](const VatRegister& vat_register) -> Result {
        // std::ref keeps one counter for all registers; a copy would start again from zero at each
        // one.
        db::NumberingCheck checked =
            db::check_register_numbering(vat_register.code.stored(), from, to, std::ref(progress));
        TRY(checked.error);
        // A stopped check has seen only part of the register, so its verdict must not be read.
        if (check_print_stop() < 0)
            return check_declined;
        if (checked.verdict == db::Numbering::in_order)
            return 0;
        found = true;
        Result answer =
            warn(checked.verdict == db::Numbering::gap ? text::protocol_missing : text::protocol_repeated,
                 vat_register.description.view());
        // Accepting the warning ends the scan, so later registers are not checked and the user is
        // asked at most once.
        return failed(answer) ? answer : db::end_of_scan;
    });
}

Result check_journal_balance(DayNumber from, DayNumber to, bool& found)
{
    CheckProgress progress;
    db::JournalTotals totals = db::journal_totals(from, to, std::ref(progress));
    TRY(totals.error);
    if (totals.stopped)
        return check_declined;
    // The totals must match exactly, with no tolerance.
    if (totals.debit == totals.credit)
        return 0;
    found = true;
    return warn(text::journal_not_balanced);
}

} // namespace velto
