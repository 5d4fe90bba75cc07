/*
 * Works out agents' commissions from the rows of confirmed fiscal documents, stores them one
 * record per earning row, and can later delete or recompute them. The three public runs check the
 * archives, show progress and report; the walking and writing is done by write_commissions,
 * remove_commissions and recompute_commissions, which get their progress as a step callback and
 * fill a shared CommissionRun with counts. Two dates in the system status tie the runs together:
 * the generation moves one of them forward, and the date of the last final print decides what may
 * still be generated or recomputed and what may be deleted.
 */
#include "app/procedures/commissions.h"

#include "app/procedures/procedure_support.h"
#include "app/procedures/procedure_window.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/counters.h"
#include "app/shell/form_controls.h"
#include "app/shell/grid_fields.h"
#include "app/shell/lookups.h"
#include "app/shell/messages.h"
#include "app/shell/progress.h"
#include "app/shell/prompts.h"
#include "app/shell/status_update.h"
#include "business/amounts.h"
#include "business/codes.h"
#include "business/commission_amounts.h"
#include "business/prices.h"
#include "database/db.h"
#include "platform/core/text.h"
#include "platform/graphics/dialogs.h"
#include "records/agent.h"
#include "records/article.h"
#include "records/commission.h"
#include "records/fiscal_document.h"
#include "records/fiscal_document_row.h"
#include "records/system_status.h"
#include "resources/procedures/commissions.h"

#include <cstring>
#include <vector>

namespace velto {

using namespace velto::literals;

namespace {

constexpr Tag generation_tag("GEPR"), deletion_tag("CLPR"), recalc_tag("RPBE"), source_option("LPRD");
constexpr int32_t generation_member = 204, deletion_member = 205;

// Kinds outside this list are passed over by write_commissions even when the document is
// confirmed.
bool earns_commissions(FiscalDocument::Kind kind)
{
    using Kind = FiscalDocument::Kind;
    switch (kind) {
    case Kind::invoice:
    case Kind::credit_note:
    case Kind::fiscal_receipt:
    case Kind::debit_note:
    case Kind::invoice_receipt:
        return true;
    default:
        return false;
    }
}

// What every commission of a document shares.
Commission document_part(const FiscalDocument& document)
{
    Commission work{};
    work.year = static_cast<int16_t>(document.date.date().year);
    work.document_number.assign_cut(
        business::format_doc_number(document.number, document.suffix.stored(), 10));
    work.document_date = document.date;
    work.customer_code = document.customer_code;
    work.causal_code = document.warehouse_causal_code;
    work.global_discount = document.general_discount;
    return work;
}

// Reads its input from the commission itself, so prices, discount and percentages must be in place
// before the call; calling it earlier would leave amounts worked out from zeros.
void compute_amounts(const business::CompanySettings& company, Commission& c)
{
    business::CommissionAmounts amounts = business::commission_amounts(company, c);
    c.fixed_commission = amounts.fixed;
    c.variable_commission = amounts.variable;
}

// The fixed percentage of a row read from its agent or article; zero when that record is gone.
Percent looked_up_percent(CommissionSource source, const FiscalDocument& document,
                          const FiscalDocumentRow& row, Reads& reads)
{
    // A failed read also gives no record here, hence zero percent; the caller tells the two apart
    // by checking the error kept in reads before it writes.
    if (source == CommissionSource::agents) {
        // The document's agent, also for a row booked to another one.
        std::optional<Agent> agent = reads.named(Agent::by_code, document.agent_code.view());
        return agent ? agent->commission_percent : Percent{};
    }
    std::optional<Article> article = reads.named(Article::by_code, row.article_code.view());
    return article ? article->commission_percentage : Percent{};
}

// The commission of one row, or none for a row that earns nothing.
std::optional<Commission> row_commission(const business::CompanySettings& company, CommissionSource source,
                                         const FiscalDocument& document, const FiscalDocumentRow& row,
                                         Reads& reads)
{
    // A row without quantity or without a price gives no record at all, rather than a commission
    // of zero.
    if (row.quantity.is_zero() || !business::is_amount_pair_nonzero(row.unit_price))
        return std::nullopt;
    Commission c = document_part(document);
    // The agent on the row wins over the document's; with neither, the row earns nothing.
    c.agent_code = row.agent_code.empty() ? document.agent_code : row.agent_code;
    if (c.agent_code.empty())
        return std::nullopt;
    c.article_code = row.article_code;
    c.description = row.description;
    c.quantity = row.quantity;
    c.unit_price = row.unit_price;
    c.net_unit_value = row.net_unit_price;
    // A credit note takes back what the invoice gave: a unit price of 50 is stored as -50. The
    // signs change before compute_amounts, so the amounts are worked out from the negated prices.
    if (document.kind == FiscalDocument::Kind::credit_note) {
        c.unit_price = business::negate_amount_pair(c.unit_price);
        c.net_unit_value = business::negate_amount_pair(c.net_unit_value);
    }
    c.discount = row.discount;
    c.markup_percent = row.surcharge_percent;
    if (source == CommissionSource::document_rows) {
        c.fixed_commission_percent = row.fixed_commission;
        c.variable_commission_percent = row.variable_commission;
    } else {
        // The looked-up sources give the fixed percentage alone; the variable one stays at the
        // zero that document_part started from.
        c.fixed_commission_percent = looked_up_percent(source, document, row, reads);
    }
    c.category_code = row.category_code;
    c.document_row_code = row.product_type_code;
    c.revenue_account_code = row.account_code;
    compute_amounts(company, c);
    return c;
}

// A failed write is counted and not returned, so one bad record does not end the walk.
void count_write(Result written, CommissionRun& run)
{
    ++(succeeded(written) ? run.written : run.failed);
}

// The local status is refreshed before the date is read, since the limits below would otherwise be
// checked against an older copy.
DayNumber last_final_print()
{
    refresh_local_status();
    return company_state().status.commissions_printed_date;
}

// A step of the progress window: false once the user stopped it.
bool progress_step(int32_t position)
{
    step_progress(position);
    return is_progress_stopped() == 0;
}

// What a run could not write is told; the rest stays written.
Result told(Result result, const CommissionRun& run, Tag operation, std::string_view what)
{
    // One message at most: a failure that ended the run hides the count of single failed writes.
    // That count leaves the result as it was, so the caller still sees a success.
    if (failed(result))
        show_write_failure(result, operation, what);
    else if (run.failed > 0)
        show_write_failure(Result{-1}, operation,
                           std::to_string(run.failed) + " " + std::string(what) + " non riuscite.");
    return result;
}

// ---- The windows

Result run_generation(WindowId, FormRecord* form)
{
    auto page = read_grid_buffer<CommissionGenerationPageBuffer>(form, procedure_grid);
    // The control's value is cast straight to the source, so the values of the window's options
    // must stay equal to the enumerators.
    auto source = static_cast<CommissionSource>(control_value(form, source_option));
    return generate_commissions(source, page.from_date, page.to_date);
}

Result run_deletion(WindowId, FormRecord* form)
{
    return delete_commissions(read_grid_buffer<CommissionDeletionPageBuffer>(form, procedure_grid).up_to);
}

void open_generation(WindowId window, FormRecord* form)
{
    set_control_value(window, form, source_option, item::commission_generation::docf_bit);
}

// The grids start where the last run left off.
Result preset_generation(FieldGrid* grid, uint8_t* record, Tag, int32_t operation, Param, int32_t)
{
    // Other cell operations must leave the page alone, or they would overwrite a date the user has
    // typed.
    if (operation != cell_record_changed)
        return 0;
    refresh_local_status();
    DayNumber last = company_state().status.commissions_generated_date;
    return edit_page<CommissionGenerationPageBuffer>(cell_page(grid, record), [&](auto& page) {
        // Generated up to 31 March, the next run is offered from 1 April; with no earlier run the
        // field stays null.
        page.from_date = last.is_null() ? DayNumber{} : last.plus_days(1);
    });
}

Result preset_deletion(FieldGrid* grid, uint8_t* record, Tag, int32_t operation, Param, int32_t)
{
    if (operation != cell_record_changed)
        return 0;
    DayNumber printed = last_final_print();
    return edit_page<CommissionDeletionPageBuffer>(cell_page(grid, record),
                                                   [&](auto& page) { page.up_to = printed; });
}

} // namespace

// Walks the documents by date from the first day on, so the walk can end at the first one past the
// last day. A null last day sets no upper limit. Stopping through step keeps what is already
// written and still returns success, so the caller has to ask separately whether the run was
// stopped.
Result write_commissions(CommissionSource source, DayNumber from, DayNumber to, const CommissionStep& step,
                         CommissionRun& run)
{
    business::CompanySettings company = company_settings();
    // The key's first part is the date, stored as the record holds it.
    std::span<const unsigned char> start(reinterpret_cast<const unsigned char*>(&from), sizeof from);
    auto documents = db::scan<FiscalDocument>(FiscalDocument::by_date_number.number, start);
    int32_t position = 0;
    for (const FiscalDocument& document : documents.records()) {
        // The position counts documents walked, including those skipped below, to match a total
        // taken from the archive and not from the commissions written.
        if (!step(++position) || (!to.is_null() && document.date > to))
            break;
        if (!document.flags.has(FiscalDocument::Flags::confirmed) || !earns_commissions(document.kind))
            continue;
        TRY(db::for_each_detail<FiscalDocumentRow>(document.header.id, [&](const FiscalDocumentRow& row) {
            Reads reads;
            std::optional<Commission> c = row_commission(company, source, document, row, reads);
            TRY(reads.error()); // no commission of an agent or article that did not read
            if (c)
                count_write(db::put(*c, 0), run);
            return Result{0};
        }));
    }
    return documents.error();
}

// Works in two passes. A stop or a read error during the first deletes nothing; the second does
// not call step, so once deletions begin the user can no longer interrupt them.
Result remove_commissions(DayNumber up_to, const CommissionStep& step, CommissionRun& run)
{
    // Ids first: the deletions would move the walk.
    std::vector<int32_t> doomed;
    int32_t position = 0;
    bool stopped = false;
    auto commissions = db::scan<Commission>(Commission::by_agent_code_document_date_document_number.number);
    for (const Commission& c : commissions.records()) {
        if (!step(++position)) {
            stopped = true;
            break;
        }
        // The last day is included: with 31 March given, a commission of 31 March goes and one of
        // 1 April stays.
        if (!(up_to < c.document_date))
            doomed.push_back(c.header.id);
    }
    TRY(commissions.error());
    if (stopped)
        return 0;
    for (int32_t id : doomed) {
        // A record the archive will not delete ends the run, as the ones before it stay deleted.
        TRY(VDXKillArchFromRecID(Commission::tag, id));
        // For a deletion, written counts the records removed.
        ++run.written;
    }
    return 0;
}

Result recompute_commissions(const CommissionStep& step, CommissionRun& run)
{
    business::CompanySettings company = company_settings();
    DayNumber printed = last_final_print();
    // Changes are gathered first and written after the walk, so a stop or a failed read leaves the
    // archive untouched.
    std::vector<Commission> changed;
    int32_t position = 0;
    auto commissions = db::scan<Commission>(Commission::by_id.number);
    for (const Commission& c : commissions.records()) {
        if (!step(++position))
            return commissions.error();
        // Printed up to 31 March, a commission of 31 March is kept as it is and one of 1 April is
        // recomputed.
        if (!(printed < c.document_date))
            continue; // a final list has paid it
        db::Found<Agent> agent = record_named(Agent::by_code, c.agent_code.view());
        TRY(agent.error);
        // With the agent gone the stored percentages and amounts stay, unlike in generation, where
        // a missing agent counts as zero percent.
        if (!agent)
            continue;
        Commission recomputed = c;
        // The percentage comes from the agent named on the commission, whichever source generated
        // it, and the variable part is cleared.
        recomputed.fixed_commission_percent = agent->commission_percent;
        recomputed.variable_commission_percent = Percent{};
        compute_amounts(company, recomputed);
        // Unchanged records are not rewritten, so the number told at the end is that of real
        // corrections.
        if (std::memcmp(&recomputed, &c, sizeof c) != 0)
            changed.push_back(recomputed);
    }
    TRY(commissions.error());
    // Each record is put under its own id, where the generation passes 0 for the ones it has just
    // built.
    for (Commission& c : changed)
        count_write(db::put(c, c.header.id), run);
    return 0;
}

Result generate_commissions(CommissionSource source, DayNumber from, DayNumber to)
{
    if (!company_has_archive(FiscalDocument::tag) || !company_has_archive(Commission::tag))
        return 0;
    // The first day must be later than the last final print: printed up to 31 March, a start on 31
    // March is refused and 1 April is accepted.
    if (!(last_final_print() < from)) {
        (void)show_numbered_message(msg::commissions_from_not_after_print);
        return msg::commissions_from_not_after_print;
    }
    int32_t total = archive_records(FiscalDocument::tag);
    if (open_progress_window(generation_tag, total) == 0)
        return 0;
    CommissionRun run;
    Result result = write_commissions(source, from, to, progress_step, run);
    // A run the user stopped halfway has not generated up to its end.
    const bool stopped = is_progress_stopped() != 0;
    finish_progress(total);
    // The date moves forward only after a complete run, because the next window proposes the day
    // after it; moving it after a stop would skip the documents not reached.
    if (succeeded(result) && !stopped)
        result = update_status([&](SystemStatus& status) { status.commissions_generated_date = to; });
    close_progress_window();
    return told(result, run, generation_tag, "registrazioni di provvigioni");
}

Result delete_commissions(DayNumber up_to)
{
    if (!company_has_archive(Commission::tag))
        return 0;
    // Only commissions already covered by a final print may go; a last day equal to the print date
    // is accepted.
    if (last_final_print() < up_to) {
        (void)show_numbered_message(msg::commissions_up_to_after_print);
        return msg::commissions_up_to_after_print;
    }
    int32_t total = archive_records(Commission::tag);
    if (open_progress_window(deletion_tag, total) == 0)
        return 0;
    CommissionRun run;
    Result result = remove_commissions(up_to, progress_step, run);
    finish_progress(total);
    close_progress_window();
    if (failed(result))
        report_generic_error(result);
    return result;
}

Result recalc_commissions_firm()
{
    if (!program_state().archive_open || !company_has_archive(Commission::tag))
        return 0;
    int32_t total = archive_records(Commission::tag);
    (void)show_status_box("Ricalcolo provvigioni...", total);
    CommissionRun run;
    // This step always answers true, so the recalculation runs to its end once started.
    Result result = recompute_commissions(
        [](int32_t position) {
            step_status_box(position);
            return true;
        },
        run);
    close_default_status_box();
    if (failed(told(result, run, recalc_tag, "correzioni di provvigioni")))
        return result;
    (void)OSAlert(alert_information, "Provvigioni ricalcolate: %d."_w, run.written);
    return 0;
}

// The two windows reach their runs through run_generation and run_deletion, which read the dates
// from the grid; the recalculation has no input and is registered as a plain command that needs a
// right.
void register_commissions()
{
    add_procedure_window({.tag = generation_tag,
                          .member = generation_member,
                          .window = window::commission_generation,
                          .run = run_generation,
                          .opened = open_generation,
                          .check = preset_generation});
    add_procedure_window({.tag = deletion_tag,
                          .member = deletion_member,
                          .window = window::commission_deletion,
                          .run = run_deletion,
                          .check = preset_deletion});
    register_command(recalc_tag, CommandGate::needs_right, recalc_commissions_firm);
}

} // namespace velto
