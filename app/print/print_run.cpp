/*
 * Takes one print through ordered stages, and stage_ moves on only when a step has succeeded. The
 * destructor compares stage_ with >= and undoes just what was reached. In between, a report fills
 * and prints sections, while the shared print_engine() job carries the destination, the stop and
 * the device's error. The last page gets its footer only through finish(), so a report that leaves
 * early ends without one.
 */
#include "app/print/print_run.h"

#include "app/cards/card_state.h"
#include "app/print/destination.h"
#include "app/print/print_layouts.h"
#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "database/vdx.h"
#include "platform/core/report.h"
#include "records/record_support.h"
#include "storage/layout/record.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace velto {

namespace {

constexpr Tag page_context("OPPG");
constexpr size_t archive_name_length = 10;

// The heading's first field is the firm's name, which the company record keeps without a tag.
void put_firm(const RecordImage& heading)
{
    // The firm goes only into a leading text field; a section that starts otherwise or has no data
    // stays as it is.
    if (heading.fields.empty() || heading.fields[0].type() != FieldType::text || !heading.data)
        return;
    const FieldDesc& firm = heading.fields[0];
    std::string name = company_state().company.name.str();
    // Padded or cut to the field's exact width, so no rest of an older, longer text stays behind:
    // a 12-letter name in a field of 30 gets 18 spaces.
    name.resize(firm.size, ' ');
    std::memcpy(heading.data + firm.offset, name.data(), firm.size);
}

bool card_shows_euro(Tag archive)
{
    const ArchiveDesc* desc = archive ? get_archive_desc(archive) : nullptr;
    // An archive's open card decides by its own view. Otherwise the job's euro flag stands, which
    // init_print_job() must have set before this is asked.
    if (desc && card_view_of(*desc))
        return desc->has(ADF_SECOND_CURRENCY);
    return print_engine().job.euro;
}

} // namespace

Result print_section(ReportJob& job, int32_t section, int32_t flags)
{
    // The stop is polled before the section is sent, so a stopped print adds nothing more to the
    // page.
    if (check_print_stop() < 0)
        return print_stopped;
    return RPPrintSection(job, section, flags);
}

Result end_print_document(ReportJob& job, bool stopped)
{
    return stopped ? Result{0} : RPEndPage(job);
}

void fill_company_heading(const RecordImage& section)
{
    Company& company = company_state().company;
    RLCopyFieldsByTag(record_image(company), section);
}

void copy_archive_name(char* field, size_t length)
{
    char file_name[256]{};
    if (failed(FAGetFileName(&program_state().archive_spec, file_name, sizeof file_name)))
        return;
    std::string name = file_name;
    // Only the last extension goes: "a.b.dat" becomes "a.b".
    if (size_t dot = name.rfind('.'); dot != std::string::npos)
        name.resize(dot);
    std::memcpy(field, name.data(), std::min(length, name.size()));
}

PrintRun::PrintRun(const PrintRequest& request)
{
    start(request);
}

void PrintRun::start(const PrintRequest& request)
{
    // stage_ stays refused here, so the destructor does not release the busy state that another
    // print holds.
    if (enter_busy_state(request.busy) < 0) {
        result_ = -1;
        return;
    }
    stage_ = Stage::busy;
    // No destination leaves result_ at 0 and stage_ at busy: the run tests false, and only the
    // busy state is given back.
    if (!choose_destination(request))
        return;
    stage_ = Stage::dialog;
    // layout_ stays null on this path, which keeps the destructor from freeing a layout although
    // own_device ranks above Stage::layout.
    if (request.layout == 0) {
        stage_ = Stage::own_device;
        return;
    }
    if (Result loaded = load_print_layout(request.layout, request.lines_per_page, layout_, job_);
        failed(loaded)) {
        result_ = loaded;
        return;
    }
    // Set before the first page is begun, so that a page the device refuses still has its layout
    // freed and its job ended.
    stage_ = Stage::layout;
    if (!begin_page())
        return;
    stage_ = Stage::printing;
}

// A page the device cannot begin ends the run, the first page or any later one, and is logged as such.
bool PrintRun::begin_page()
{
    Result begun = RPBeginPage(job_);
    if (begun == 0)
        return true;
    (void)report_error(-1, page_context, "", 0);
    // A nonzero answer that failed() does not count as an error becomes -1, so the refusal never
    // reads as success. stopped_ then keeps finish() from ending a page that was not begun.
    result_ = failed(begun) ? begun : Result{-1};
    stopped_ = true;
    return false;
}

bool PrintRun::choose_destination(const PrintRequest& request)
{
    with_dialog_ = !request.without_dialog;
    if (with_dialog_)
        return ask_print_destination_slot(request.count, request.report, request.slot) !=
               PrintDestination::none;
    // This replaces the whole job state, so the destination, file and currency have to be set
    // after it.
    init_print_job(request.count, request.report);
    print_engine().job.destination = *request.without_dialog;
    if (request.file) {
        print_engine().job.disk_kind = request.file->kind;
        print_engine().job.output_file = request.file->spec;
    }
    // Nobody presses start without a dialog; left at waiting, the first check_print_stop() would
    // turn the print into a stopped one.
    print_engine().job.run = PrintRunState::running;
    print_engine().job.euro = card_shows_euro(request.currency_of);
    set_print_currency_column(print_engine().job.euro);
    return true;
}

PrintRun::~PrintRun()
{
    // The busy state goes last, so no other print can enter while this one still uses the shared
    // job.
    if (stage_ >= Stage::layout && layout_)
        free_print_layout(layout_, job_);
    if (stage_ >= Stage::dialog && with_dialog_)
        close_print_dialog();
    else if (stage_ >= Stage::dialog)
        end_preview_progress();
    if (stage_ >= Stage::busy)
        leave_busy_state();
}

bool PrintRun::updates_books() const
{
    // A finished run still counts. Asked after finish(), the answer also takes in a stop met while
    // the last page was written.
    return stage_ >= Stage::printing && !stopped_ && destination() == PrintDestination::printer;
}

bool PrintRun::exports_data() const
{
    return destination() == PrintDestination::disk && print_engine().job.disk_kind == DiskKind::data;
}

RecordImage PrintRun::section(int32_t section)
{
    RecordImage record;
    (void)RPClearSectionRecord(job_, section, &record);
    return record;
}

RecordImage PrintRun::heading(int32_t section)
{
    RecordImage record = this->section(section);
    if (!program_state().archive_open)
        return record;
    fill_company_heading(record);
    put_firm(record);
    return record;
}

bool PrintRun::print(int32_t section)
{
    if (stopped_ || stage_ != Stage::printing)
        return false;
    Result printed = print_section(job_, section, 0);
    if (printed == print_stopped) {
        stop();
        return false;
    }
    return true;
}

bool PrintRun::fits(std::initializer_list<Tag> sections)
{
    std::vector<int32_t> ids;
    for (Tag section : sections)
        ids.push_back(static_cast<int32_t>(section.value));
    return RPCountSectionFits(job_, ids) >= 1;
}

Result PrintRun::new_page(int32_t finish_flags)
{
    (void)RPFinishPage(job_, finish_flags, body_section);
    TRY(RPEndPage(job_));
    // begin_page() has already put the device's error in result_; print_stopped only makes the
    // body leave its loop.
    return begin_page() ? Result{0} : print_stopped;
}

void PrintRun::step(int32_t position)
{
    last_position_ = position;
    step_print_progress(position);
}

// A stop by the user, or by the device's failure, which the user has been shown.
void PrintRun::stop()
{
    stopped_ = true;
    // An error the device left in the job outranks the plain stop as the run's result.
    Result error = print_engine().job.output_error;
    result_ = failed(error) ? error : print_stopped;
}

bool PrintRun::stop_asked()
{
    // Once stopped, stop() is not run again, so a result_ set by begin_page() is kept.
    if (!stopped_ && check_print_stop() < 0)
        stop();
    return stopped_;
}

bool PrintRun::next_row(int32_t& position)
{
    if (stop_asked())
        return false;
    // Counts up before showing: a position that starts at 0 shows 1 for the first row.
    step(++position);
    return true;
}

Result PrintRun::finish_after(Result printed)
{
    // A failure of the body's own skips finish(), so no footer is printed and the destructor ends
    // the job; a stop goes on to finish().
    if (failed(printed) && printed != print_stopped)
        return printed;
    return finish();
}

Result PrintRun::finish_telling(Result printed)
{
    if (failed(printed) && printed != print_stopped) {
        report_print_failure(printed);
        return printed;
    }
    return finish();
}

Result PrintRun::finish(int32_t finish_flags)
{
    if (stage_ == Stage::own_device) {
        if (!stop_asked())
            finish_print_progress(last_position_);
        stage_ = Stage::finished;
        return result_;
    }
    // A run that did not start, or a second call, gets the stored result and does not end the job
    // again.
    if (stage_ != Stage::printing)
        return result_;
    // Polled before the footer, so a stop after the last row leaves the page without one.
    if (!stopped_ && check_print_stop() < 0)
        stop();
    if (!stopped_) {
        (void)RPFinishPage(job_, finish_flags, body_section);
        result_ = end_print_document(job_, false);
        // Writing out the last page may meet a full disk after the last poll.
        if (check_print_stop() < 0)
            stop();
        else
            finish_print_progress(last_position_);
    }
    // Closing the file may meet the full disk that the last lines did not.
    Result ended = RPEndJob(job_);
    // The error of closing counts only when nothing failed or stopped earlier, so the first cause
    // stays the result.
    if (failed(ended) && !failed(result_) && !stopped_) {
        (void)report_error(ended, Tag("PERR"), "", 0);
        result_ = ended;
    }
    stage_ = Stage::finished;
    return result_;
}

void report_print_failure(Result failure)
{
    report_generic_error(failure);
}

void journal_print(Tag command, bool books_updated, int32_t first, int32_t second, bool stopped)
{
    constexpr int32_t updated_flag = 0x8000000;
    constexpr int32_t ended = 0x40000000, broken = static_cast<int32_t>(0xc0000000);
    (void)VDXAdd2Journal(command, books_updated ? updated_flag : 0, first, second, stopped ? broken : ended,
                         nullptr);
}

} // namespace velto
