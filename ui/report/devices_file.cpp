// The file devices: the tab-separated export file and the page-file
// recorder; and the stored form of a direct printer's definition.

#include "platform/graphics/bytes.h"
#include "platform/graphics/color.h"
#include "platform/graphics/stored_bytes.h"
#include "platform/host/desktop.h"
#include "platform/host/draw.h"
#include "platform/shell/window_ops.h"
#include "platform/shell/window_table.h"
#include "ui/report/devices.h"
#include "ui/report/draw.h"
#include "ui/report/job.h"
#include "ui/report/page_file.h"

#include <cstring>
#include <map>
#include <memory>

namespace velto {

namespace {

// Offsets of the stored printer definition.
enum : size_t
{
    // The fields follow each other without gaps: the name's 32 bytes end at 40, where the baud
    // rate starts, and the last table ends at 172 + 96 = 268, which is printer_definition_size.
    def_id = 0,
    def_carried_4 = 4,
    def_name = 8,
    def_baud = 40,
    def_data_bits = 44,
    def_parity = 46,
    def_stop_bits = 48,
    def_line_flags = 50,
    def_options = 52,
    def_carried_56 = 56,
    def_sequence_at = 60,
    def_sequences = 76,
    def_translations = 172,
};
constexpr size_t printer_name_size = 32;

constexpr Rect whole_export_page{0, 0, 30000, 30000};
constexpr Rect recorded_page{0, 0, 640, 800};
constexpr uint8_t tab = 9;
constexpr uint8_t carriage_return = 13;
constexpr size_t longest_exported_text = 256;

// ---- The tab-separated file

struct TabFileState
{
    FAFileHandle* file = nullptr;
    // Decides whether the next cell needs a tab before it; each begin-section clears it.
    bool field_written = false;
};

TabFileState& tab_file_of(ReportJob& job)
{
    // The any holds one type at a time: a job with no state, or with another device's, gets a
    // fresh one here and loses the old. The pointer form of any_cast answers null on a mismatch
    // instead of throwing.
    if (!std::any_cast<TabFileState>(&job.device_state))
        job.device_state = TabFileState{};
    return *std::any_cast<TabFileState>(&job.device_state);
}

bool exporting(const ReportJob& job)
{
    return job.section && job.section->has(section_export);
}

std::string_view trimmed(std::string_view text)
{
    size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    // Once one non-blank has been found, the search from the end must find one too. Two blanks,
    // "ab" and a blank give first 2 and last 3, so a length of 2.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The text an item exports; nullopt for items that show no text. A blank
// text only spaces the lines on paper: as a cell it would shift the columns.
std::optional<std::string> exported_text(ReportJob& job, const ReportItem& item)
{
    if (item.is(ItemKind::text))
        return trimmed(item.text()).empty() ? std::nullopt : std::optional<std::string>(item.text());
    bool shows_value = item.is_field() || item.is(ItemKind::page_number) || item.is(ItemKind::job_date) ||
                       item.is(ItemKind::job_time);
    std::string text;
    // An item that shows no value ends the test before anything is formatted. A value that fails
    // to format still yields an empty cell, so that the cells after it keep their columns.
    if (!shows_value || RPFormatItemField(job, *job.section, item, &text) < 0)
        return shows_value ? std::optional<std::string>("") : std::nullopt;
    // Cut before export_item trims the text, so leading blanks count towards the 256. Plain text
    // items have returned above and are not cut.
    text.resize(std::min(text.size(), longest_exported_text));
    return text;
}

Result export_item(ReportJob& job)
{
    const ReportItem& item = *job.item;
    // Expressions are run for their effect: they take no cell, and their result is dropped.
    if (item.is(ItemKind::expression)) {
        (void)RPRunItemExpression(job, *job.section, item);
        return 0;
    }
    std::optional<std::string> text = exported_text(job, item);
    if (!text)
        return 0;
    TabFileState& state = tab_file_of(job);
    // The tab goes with the cell that follows it: a, b and c are written as a, tab b, tab c, and
    // no tab is added after the last cell.
    std::string line = state.field_written ? std::string(1, static_cast<char>(tab)) : std::string();
    line += trimmed(*text);
    // Set for an empty cell as well, so the next one still gets its tab.
    state.field_written = true;
    return FAWriteExact(state.file, line.data(), static_cast<int32_t>(line.size()), fa_from_position, 0);
}

Result start_tab_file(ReportJob& job, const OutputFileDesc* description)
{
    job.page = job.body = whole_export_page;
    job.flags |= job_device_draws_items;
    FAFileHandle* file = nullptr;
    TRY(report::create_output_file(description, Tag("TEXT"), &file));
    // Reached only with an open file; a failed start leaves the job's earlier state alone.
    tab_file_of(job) = {file, false};
    return 0;
}

Result end_tab_file(ReportJob& job)
{
    TabFileState& state = tab_file_of(job);
    Result closed = state.file ? FACloseFile(state.file) : Result{0};
    // Cleared even when closing failed, so a second end does not close the same handle again.
    state.file = nullptr;
    return closed;
}

// ---- The page-file recorder

// The recorder's and the preview's device area; a replaying job copy keeps only the window.
struct RecorderState
{
    // Shared with the preview's window table and with callers of RPShareJobPageFile, so the pages
    // can outlive the job.
    std::shared_ptr<PageFile> pages;
    // Kept for end_recorder, which runs long after the caller's description was read.
    uint32_t description_flags = 0;
    WindowId window = no_window;
    bool erase_pages = false;
};

// Null when the job has no state or another device's, so callers must test the answer.
RecorderState* recorder_of(ReportJob& job)
{
    return std::any_cast<RecorderState>(&job.device_state);
}

Result start_recorder(ReportJob& job, const OutputFileDesc* given)
{
    OutputFileDesc description;
    if (given)
        description = *given;
    else
        RPInitOutputFileSpec(&description);
    // A page or body set beforehand wins over the default size; the two are decided separately.
    if (!job.has(job_page_preset))
        job.page = recorded_page;
    if (!job.has(job_body_preset))
        job.body = recorded_page;
    RecorderState state{std::make_shared<PageFile>(), description.flags};
    Tag type = description.file_type ? description.file_type : spool_file_type;
    Result created = RPCreatePageFile(*state.pages, description.creator, type, &description.spec,
                                      description.flags &
                                          (output_disk_file | output_close_at_end | output_delete_on_close));
    state.pages->header.title = description.title.substr(0, 63);
    // Stored before `created` is tested, so the page file stays reachable from the job after a
    // failure, while job_recording is set on success only. The move empties `state`, so the title
    // has to be set first.
    job.device_state = std::move(state);
    if (failed(created))
        return created;
    job.flags |= job_recording;
    return 0;
}

Result end_recorder(ReportJob& job, RecorderState& state)
{
    Result finished = RPFinishPageFile(*state.pages);
    job.flags &= ~uint32_t{job_recording};
    if (state.description_flags & output_close_at_end) {
        Result closed = RPClosePageFile(*state.pages);
        // From here RPPageFileDevice answers 0 until the next start. Anyone else sharing the page
        // file still holds the object, but already closed.
        state.pages.reset();
        // When both steps fail, the earlier failure is the one reported.
        return failed(finished) ? finished : closed;
    }
    return finished;
}

Result record_section(ReportJob& job, RecorderState& state, const SectionPass* pass)
{
    // Set ahead of the test, so a frames-only pass counts as taken too, although nothing is
    // recorded for it.
    job.flags |= job_section_taken;
    if (!pass || pass->frames_only || !job.section)
        return 0;
    return RPWritePageFileSection(*state.pages, job, *job.section, pass->mode);
}

// ---- The preview window

constexpr Tag preview_window_tag("WPRT");
constexpr int32_t below_desktop_top = 40;

// A preview's pages belong to its window, which may outlive the job that printed them.
std::map<WindowId, std::shared_ptr<PageFile>>& preview_pages()
{
    // The share held here keeps the pages alive once the job's state is gone; the window's close
    // event gives it up.
    static std::map<WindowId, std::shared_ptr<PageFile>> pages;
    return pages;
}

Result start_preview(ReportJob& job, const OutputFileDesc* given)
{
    // Without a desktop there is nowhere to open the window, so the start fails before anything is
    // created.
    if (!host::desktop())
        return GEN_ERR_NOT_READY;
    OutputFileDesc description;
    if (given)
        description = *given;
    else
        RPInitOutputFileSpec(&description);
    host::Rect area;
    OSGetDesktopRect(&area, 2);
    area.top += below_desktop_top;
    RecorderState state{std::make_shared<PageFile>(), description.flags, no_window, true};
    const int64_t paper = white; // the pages show on white, as they will print
    state.window =
        OSCreateWindowWithBackColor(area, description.title, attr_visible | attr_system_menu,
                                    preview_window_tag, RPPreviewWindowProc, 0, 0, no_window, &paper);
    // Nothing has been stored yet: a failure here leaves no entry in the table and the job's state
    // unchanged.
    if (state.window == no_window)
        return GEN_ERR_NO_MEMORY;
    // Entered under the window's id, which is how the window procedure finds the pages to paint.
    preview_pages()[state.window] = state.pages;
    host::Rect client = window_desktop_rect(state.window);
    // Moves the client area to the origin: one 800 wide and 600 high gives a page from 0, 0 to
    // 800, 600.
    Rect page{0, 0, client.width(), client.height()};
    if (!job.has(job_page_preset))
        job.page = page;
    if (!job.has(job_body_preset))
        job.body = page;
    Tag type = description.file_type ? description.file_type : spool_file_type;
    // Neither the file nor the flags of the description are passed on, so a preview's pages stay
    // in memory whatever it asks for.
    Result created = RPCreatePageFile(*state.pages, description.creator, type, nullptr, 0);
    state.pages->header.title = description.title.substr(0, 63);
    job.device_state = std::move(state);
    return created;
}

void with_window_port(ReportJob& job, const RecorderState& state)
{
    // The port saved here is given back by the end-section branch of RPPreviewDevice under the
    // same window test. The two conditions must stay alike, or a port is left set or released
    // without having been set.
    if (state.window != no_window)
        OSSetWindowPort(state.window, &job.saved_port);
}

Result preview_begin_section(ReportJob& job, RecorderState& state, const SectionPass* pass)
{
    // Comes before the early returns: end-section releases the port after frames-only and replayed
    // passes too, so those need it set as well.
    with_window_port(job, state);
    if (job.has(job_replay) || !state.pages || !pass || pass->frames_only || !job.section)
        return 0;
    return RPWritePageFileSection(*state.pages, job, *job.section, pass->mode);
}

Result preview_set_layout(ReportJob& job, RecorderState& state, const ReportLayout* layout)
{
    if (!layout)
        return 0;
    Result written = RPWritePageFileJob(*state.pages, job, *layout);
    if (state.pages->job) {
        // The page file's own job gets the window but no pages. When it replays, its sections are
        // drawn into that window and none of them is recorded a second time.
        state.pages->job->device_state = RecorderState{nullptr, 0, state.window, false};
        RPBindDevice(*state.pages->job, RPPreviewDevice);
    }
    return written;
}

Result preview_begin_page(ReportJob& job, RecorderState& state)
{
    // Clears what the previous page left in the window. The port goes into a local record because
    // job.saved_port belongs to the pair of begin-section and end-section.
    if (state.erase_pages && state.window != no_window) {
        PortRecord saved;
        OSSetWindowPort(state.window, &saved);
        OSEraseRect(job.page);
        OSReleaseWindowPort(&saved);
    }
    return RPBeginSpooledPage(*state.pages, job);
}

Result preview_end(ReportJob& job, RecorderState& state)
{
    Result finished = RPFinishPageFile(*state.pages);
    job.flags |= job_keep_pictures;
    // Asks for a repaint once the page file is finished, since painting plays the recorded pages
    // back.
    if (state.window != no_window)
        (void)OSInvalidateRect(state.window, nullptr, invalidate | invalidate_erase);
    return finished;
}

} // namespace

void RPInitOutputFileSpec(OutputFileDesc* description)
{
    *description = OutputFileDesc{};
    description->creator = Tag("PMLB");
    (void)description->spec.set_name("temp");
    description->spec.drive = 0;
}

Result read_printer_definition(std::span<const uint8_t> bytes, PrinterDefinition* out)
{
    // A longer record is accepted and its tail ignored. On failure `out` has not been touched.
    if (bytes.size() < printer_definition_size)
        return GEN_ERR_DAMAGED;
    StoredBytes r(bytes);
    PrinterDefinition& d = *out;
    d.id = r.i32(def_id);
    d.carried_4 = r.u32(def_carried_4);
    const char* name = reinterpret_cast<const char*>(r.bytes_at(def_name));
    // Bounded by the field: a name that fills all 32 bytes without a zero does not run on into the
    // baud rate.
    d.name.assign(name, strnlen(name, printer_name_size));
    d.baud = r.i32(def_baud);
    d.data_bits = r.i16(def_data_bits);
    d.parity = r.i16(def_parity);
    d.stop_bits = r.i16(def_stop_bits);
    d.line_flags = r.i16(def_line_flags);
    d.options = r.u32(def_options);
    d.carried_56 = r.u32(def_carried_56);
    std::memcpy(d.sequence_at.data(), r.bytes_at(def_sequence_at), d.sequence_at.size());
    std::memcpy(d.sequences.data(), r.bytes_at(def_sequences), d.sequences.size());
    std::memcpy(d.translations.data(), r.bytes_at(def_translations), d.translations.size());
    return 0;
}

std::vector<uint8_t> write_printer_definition(const PrinterDefinition& d)
{
    // Starts out as zeros, so the bytes after a short name are zero in the record.
    std::vector<uint8_t> out(printer_definition_size);
    uint8_t* p = out.data();
    store_le(p, def_id, d.id);
    store_le(p, def_carried_4, d.carried_4);
    // One byte less than the field, which keeps a zero after the name: 40 characters are cut to
    // 31.
    std::memcpy(p + def_name, d.name.data(), std::min(d.name.size(), printer_name_size - 1));
    store_le(p, def_baud, d.baud);
    store_le(p, def_data_bits, d.data_bits);
    store_le(p, def_parity, d.parity);
    store_le(p, def_stop_bits, d.stop_bits);
    store_le(p, def_line_flags, d.line_flags);
    store_le(p, def_options, d.options);
    store_le(p, def_carried_56, d.carried_56);
    std::memcpy(p + def_sequence_at, d.sequence_at.data(), d.sequence_at.size());
    std::memcpy(p + def_sequences, d.sequences.data(), d.sequences.size());
    std::memcpy(p + def_translations, d.translations.data(), d.translations.size());
    return out;
}

Result RPTabFileDevice(ReportJob& job, DeviceOp op, Param argument)
{
    switch (op) {
    case RPDEV_START:
        return start_tab_file(job, reinterpret_cast<const OutputFileDesc*>(argument));
    case RPDEV_END:
        return end_tab_file(job);
    case RPDEV_BEGIN_SECTION:
        // Lets the section's first cell go out without a tab.
        tab_file_of(job).field_written = false;
        return 0;
    case RPDEV_DRAW_ITEM:
        // Tests both pointers that export_item dereferences, the section and the item.
        return exporting(job) && job.item ? export_item(job) : Result{0};
    case RPDEV_END_SECTION:
        if (!exporting(job))
            return 0;
        // Ends the line even when no item gave a cell, so such an export section still yields an
        // empty line. A failed write is answered with the file's own error.
        return FAWriteByte(tab_file_of(job).file, carriage_return) < 0 ? FAGetLastError(tab_file_of(job).file)
                                                                       : Result{0};
    default:
        return 0;
    }
}

Result RPPageFileDevice(ReportJob& job, DeviceOp op, Param argument)
{
    // A replayed page must not be recorded again, nor may a replaying job's start create a new
    // page file.
    if (job.has(job_replay))
        return 0;
    if (op == RPDEV_START)
        return start_recorder(job, reinterpret_cast<const OutputFileDesc*>(argument));
    RecorderState* state = recorder_of(job);
    // The case before a start, and after an end that closed the page file.
    if (!state || !state->pages)
        return 0;
    switch (op) {
    case RPDEV_END:
        return end_recorder(job, *state);
    case RPDEV_SET_LAYOUT:
        return argument
                   ? RPWritePageFileJob(*state->pages, job, *reinterpret_cast<const ReportLayout*>(argument))
                   : Result{0};
    case RPDEV_BEGIN_PAGE:
        return RPBeginSpooledPage(*state->pages, job);
    case RPDEV_END_PAGE:
        return RPEndSpooledPage(*state->pages);
    case RPDEV_BEGIN_SECTION:
        return record_section(job, *state, reinterpret_cast<const SectionPass*>(argument));
    default:
        return 0;
    }
}

Result RPPreviewDevice(ReportJob& job, DeviceOp op, Param argument)
{
    // A replaying job falls through to the tests below and gets 0, so playing pages back opens no
    // further window.
    if (op == RPDEV_START && !job.has(job_replay))
        return start_preview(job, reinterpret_cast<const OutputFileDesc*>(argument));
    RecorderState* state = recorder_of(job);
    if (!state)
        return 0;
    if (op == RPDEV_BEGIN_SECTION)
        return preview_begin_section(job, *state, reinterpret_cast<const SectionPass*>(argument));
    // Stands before the replay test because a replaying job, too, had its port set in
    // begin-section and must give it back.
    if (op == RPDEV_END_SECTION) {
        if (state->window != no_window)
            OSReleaseWindowPort(&job.saved_port);
        return 0;
    }
    if (job.has(job_replay) || !state->pages)
        return 0;
    switch (op) {
    case RPDEV_END:
        return preview_end(job, *state);
    case RPDEV_SET_LAYOUT:
        return preview_set_layout(job, *state, reinterpret_cast<const ReportLayout*>(argument));
    case RPDEV_BEGIN_PAGE:
        return preview_begin_page(job, *state);
    case RPDEV_END_PAGE:
        return RPEndSpooledPage(*state->pages);
    default:
        return 0;
    }
}

int32_t RPPreviewWindowProc(WindowId window, const WindowInfo&, int32_t event, Param p1, Param)
{
    // Null for a window that has no pages any more; neither branch below then runs.
    PageFile* pages = RPGetPreviewPageFile(window);
    // The page file's job is tested as well: without one there is nothing to play.
    if (event == window_event_paint && pages && pages->job) {
        if (const auto* paint = pointer_of<const PaintInfo>(p1))
            OSEraseRect(Rect{paint->area.left, paint->area.top, paint->area.right, paint->area.bottom});
        (void)RPPlaySpooledPage(*pages, 0, nullptr, false);
    } else if (event == window_event_close && pages) {
        (void)RPClosePageFile(*pages);
        // Comes after the close, since it may drop the last share; `pages` must not be used beyond
        // this point.
        preview_pages().erase(window);
    }
    return 0;
}

PageFile* RPGetPreviewPageFile(WindowId window)
{
    // Uses find because operator[] would add an empty entry for an unknown window.
    auto found = preview_pages().find(window);
    return found == preview_pages().end() ? nullptr : found->second.get();
}

PageFile* RPGetJobPageFile(ReportJob& job)
{
    // The pointer handed out is borrowed: it lasts as long as the job's state or some other share
    // holds the page file.
    RecorderState* state = recorder_of(job);
    return state ? state->pages.get() : nullptr;
}

std::shared_ptr<PageFile> RPShareJobPageFile(ReportJob& job)
{
    // The caller gets a share of its own, which keeps the pages alive when the job's state is
    // replaced or destroyed.
    RecorderState* state = recorder_of(job);
    return state ? state->pages : nullptr;
}

} // namespace velto
