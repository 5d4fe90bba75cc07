#pragma once
// One report's print, from the busy state to the last page, held by one
// object: it takes the busy state, asks for the destination, loads the layout
// and begins the first page; whatever way the report leaves, it frees the
// layout, closes the dialog and leaves the busy state in reverse order.
//
//     PrintRun run({.busy = Tag("LBAN"), .report = Tag("LBAN"), .layout = BankList::id, .count = n});
//     if (!run)
//         return run.result();
//     (void)run.heading(BankList::sections::heading);
//     for (int32_t i = 0; i < n; ++i) {
//         run.step(i);
//         if (!run.print(BankList::sections::rows, banks[i]))
//             break; // stopped
//     }
//     return run.finish();

#include "app/print/print_state.h"
#include "platform/numbers/decimal_value.h"
#include "ui/report/job.h"

#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>

namespace velto {

inline constexpr Result print_stopped = -9955;

// A file a print goes into without asking.
struct PrintFile
{
    DiskKind kind = DiskKind::text;
    FileSpec spec{};
};

struct PrintRequest
{
    Tag busy;   // the print that the busy state names
    Tag report; // the report command: the title and whether a currency is offered
    // 0: no layout; the report writes to a device of its own (a label
    // printer on a port), and the run keeps the busy state, the dialog and
    // its progress and stop.
    int32_t layout = 0;
    int32_t count = 0; // rows, for the progress
    int32_t slot = first_print_slot;
    int32_t lines_per_page = 0; // 0: the printer slot's
    // A print that follows a procedure goes there without asking.
    std::optional<PrintDestination> without_dialog;
    // Such a print to disk: into this file.
    std::optional<PrintFile> file;
    // Such a print asked for from a card shows pairs in the currency that the
    // archive's open card shows; otherwise in the working year's.
    Tag currency_of;
};

class PrintRun
{
public:
    explicit PrintRun(const PrintRequest& request);
    ~PrintRun();
    PrintRun(const PrintRun&) = delete;
    PrintRun& operator=(const PrintRun&) = delete;

    // True once the first page is begun and rows may be printed, or without
    // a layout once the destination is chosen.
    explicit operator bool() const { return stage_ == Stage::printing || stage_ == Stage::own_device; }
    // Why it did not start or how it ended: 0, -1 another print running or no
    // layout, print_stopped, or an output error.
    Result result() const { return result_; }
    PrintDestination destination() const { return print_engine().job.destination; }
    // A final print of a register updates the books only when it went to paper;
    // a preview or a file is a copy that changes nothing.
    bool updates_books() const;
    // A data file writes only the exported sections, with no page headings: a
    // report whose headings name what its rows belong to says it in a line there.
    bool exports_data() const;

    ReportJob& job() { return job_; }
    // The section's record, cleared, for the report to fill.
    RecordImage section(int32_t section);
    // The section's record set to `values`, a record of the section's own layout.
    template <class Record>
    void put(Tag section, const Record& values)
    {
        RecordImage record = this->section(static_cast<int32_t>(section.value));
        if (record.data && record.length == sizeof values)
            std::memcpy(record.data, &values, sizeof values);
    }
    // Changes some fields of a section's record and keeps the others, such as
    // the company heading of a heading section.
    template <class Record, class Change>
    void edit(Tag section, Change change)
    {
        RecordImage record;
        if (failed(RPGetSectionRecord(job_, static_cast<int32_t>(section.value), &record)) || !record.data ||
            record.length < sizeof(Record))
            return;
        Record fields;
        std::memcpy(&fields, record.data, sizeof fields);
        change(fields);
        std::memcpy(record.data, &fields, sizeof fields);
    }
    // The company heading and archive name in a heading section, printed by the page cycle.
    RecordImage heading(int32_t section);
    RecordImage heading(Tag section) { return heading(static_cast<int32_t>(section.value)); }
    // False once the user stopped or the device failed: the report leaves its loop.
    bool print(int32_t section);
    bool print(Tag section) { return print(static_cast<int32_t>(section.value)); }
    // The section set to `values` and printed.
    template <class Record>
    bool print(Tag section, const Record& values)
    {
        put(section, values);
        return print(section);
    }
    // Whether these sections, one after another, still fit on this page.
    bool fits(std::initializer_list<Tag> sections);
    // Ends this page with its footer and begins the next: 0, or print_stopped, as print() does, when the
    // device cannot begin it: that failure is told, and it is what the run ends with.
    // A register strikes out the rest of its page (finish_rule).
    [[nodiscard]] Result new_page(int32_t finish_flags = 0);
    void step(int32_t position);
    // The progress one row on, after the user's stop is asked: false once stopped.
    bool next_row(int32_t& position);
    bool stopped() const { return stopped_; }
    // The user's stop, asked between rows that a report prints by itself.
    bool stop_asked();
    // The page footer and the end of the document, unless stopped.
    Result finish(int32_t finish_flags = finish_footer_below);
    // The end of a report whose body answered `printed`: a failure of its own (not the
    // stop) is answered as it stands, the user being told of it already; else finish().
    Result finish_after(Result printed);
    // The same for a body whose failed reads are not told yet: they are told here.
    Result finish_telling(Result printed);

private:
    enum class Stage
    {
        refused, // busy, or the user stopped in the dialog
        busy,
        dialog,
        layout,
        printing,
        own_device, // no layout: the report prints by itself
        finished,
    };
    void start(const PrintRequest& request);
    bool choose_destination(const PrintRequest& request);
    bool begin_page();
    void stop();

    Stage stage_ = Stage::refused;
    bool with_dialog_ = true;
    bool stopped_ = false;
    int32_t last_position_ = 0;
    Result result_ = 0;
    ReportJob job_;
    std::unique_ptr<ReportLayout> layout_;
};

// The half of a pair in the currency the running print shows.
inline Amount printed_half(const AmountPair& pair)
{
    return print_engine().job.euro ? pair.euro : pair.lire;
}

// A failure of a report's own reads, told to the user.
void report_print_failure(Result failure);

// A report begun with the company heading: the body prints its sections, a
// failure other than the user's stop is reported, and the run ends with its
// footer. What the run answers is the report's.
template <class Body>
Result print_report(const PrintRequest& request, Tag heading, Body&& body)
{
    PrintRun run(request);
    if (!run)
        return run.result();
    (void)run.heading(heading);
    return run.finish_telling(body(run));
}

// -9955 when the user stopped, else the page cycle's answer.
Result print_section(ReportJob& job, int32_t section, int32_t flags);
// The page's end, unless stopped.
Result end_print_document(ReportJob& job, bool stopped);
// The open company's fields into the fields of the same tag, and the archive's name.
void fill_company_heading(const RecordImage& section);
void copy_archive_name(char* field, size_t length);

// The activity journal's entry of a print that may update the books: whether
// it did, the range it covered, and whether it ran to its end.
void journal_print(Tag command, bool books_updated, int32_t first, int32_t second, bool stopped);

} // namespace velto
