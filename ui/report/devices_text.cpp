// The character devices: the character page they share, the direct printer
// on a plain port and the plain-text file.

#include "platform/core/text.h"
#include "platform/files/file_access.h"
#include "platform/graphics/dialogs.h"
#include "platform/host/dialogs.h"
#include "platform/ports/plain_port.h"
#include "platform/shell/timeout.h"
#include "platform/text/char_class.h"
#include "ui/report/devices.h"
#include "ui/report/job.h"
#include "ui/report/text_render.h"

#include <chrono>
#include <memory>
#include <thread>
#include <utility>

namespace velto {

using namespace velto::literals;

namespace {

constexpr size_t printer_buffer_size = 256;
constexpr uint8_t blank = 32;
constexpr uint8_t no_output = 96; // a translation this long or longer prints nothing
// Copied when a printer job starts, so a change does not reach one already running. 600 tenths are
// one minute.
int32_t printer_timeout_tenths = 600;

// ---- The character page

Result start_printer(ReportJob& job)
{
    TextCursor& cursor = job.text;
    // Set before anything is sent. Begin-page tests this bit, so the start sequence goes out on
    // the first page only, and a start that failed is not repeated on the next.
    job.text.flags |= cursor_started;
    TRY(RPTextControl(cursor, control_start));
    int32_t pitch = control_pitch_2;
    // The layout's pitch counts only below 132 columns: an 80-column page with layout_pitch_3
    // sends control_pitch_3, a 132-column page keeps control_pitch_2. With both bits set,
    // layout_pitch_4 wins.
    if (job.page.width() < 132 && job.layout)
        pitch = job.layout->has(layout_pitch_4)   ? control_pitch_4
                : job.layout->has(layout_pitch_3) ? control_pitch_3
                                                  : control_pitch_2;
    Result r = RPTextControl(cursor, pitch);
    return failed(r) ? r : Result{0};
}

void start_text_page(ReportJob& job)
{
    // The cursor keeps the job's address, so the job must stay in place while the cursor is in
    // use.
    job.text.job = &job;
    job.text.line = job.text.column = 1;
    job.flags |= job_character_device;
    // Emptied because set_text_layout reads an edge of 0 as not chosen yet.
    job.page = {};
}

void set_text_layout(ReportJob& job, const ReportLayout& layout)
{
    // A size sent between the start and the layout is kept. Otherwise a layout of 66 lines puts
    // the bottom at 66, and one without a line count falls back to the job's own.
    if (job.page.bottom == 0)
        job.page.bottom = layout.page_lines > 0 ? layout.page_lines : job.text_lines;
    if (job.page.right == 0)
        job.page.right = job.text_columns;
    // Copied after both edges are settled, so the body covers the whole page.
    job.body = job.page;
}

void set_text_page_size(ReportJob& job, const TextPageSize& size)
{
    // Counted from the page's own top: with top 0, 60 lines put the bottom at 60. Zero is taken as
    // a size; only negative values keep the edge.
    if (size.lines >= 0)
        job.page.bottom = job.page.top + size.lines;
    if (size.columns >= 0)
        job.page.right = job.page.left + size.columns;
}

// ---- The direct printer

struct PrinterState
{
    // Owned by this state: ensure_port allocates it, close frees it and sets it back to null.
    CPPort* port = nullptr;
    PrinterDefinition definition;
    DevicePortRecord port_record;
    std::vector<uint8_t> buffer; // reserved to its capacity while the job runs
    // True from the start to the end of the job; outside that, bytes go to the port one at a time.
    bool buffered = false;
    int32_t timeout = 600;

    PrinterState() = default;
    // The destructor frees the port, so a copied state would free it a second time.
    PrinterState(const PrinterState&) = delete;
    PrinterState& operator=(const PrinterState&) = delete;
    ~PrinterState() { close(); }
    void close()
    {
        // Lets close run twice, as it does when the end of the job is followed by the destructor.
        if (!port)
            return;
        (void)CPClosePort(port);
        CPFreePort(port);
        port = nullptr;
    }
};

// std::any wants a copyable value: the state is shared, never copied.
PrinterState& printer_of(ReportJob& job)
{
    auto* held = std::any_cast<std::shared_ptr<PrinterState>>(&job.device_state);
    // No state yet, or one left by another device, which the new value replaces.
    if (!held) {
        job.device_state = std::make_shared<PrinterState>();
        held = std::any_cast<std::shared_ptr<PrinterState>>(&job.device_state);
    }
    return **held;
}

Result ensure_port(PrinterState& state)
{
    // The port, printer and line operations may come before the start; whichever is first
    // allocates the port and the others reuse it.
    if (state.port)
        return 0;
    state.port = CPAllocPort();
    if (!state.port)
        return GEN_ERR_NO_MEMORY;
    (void)CPInitPort(state.port);
    return 0;
}

// Retry or Cancel, after the printer has refused data for the whole time-out.
bool retry_not_responding()
{
    int32_t answer = OSAlert(alert_beep | alert_retry_cancel | alert_exclamation | alert_default_second,
                             "La Stampante non risponde. Controllare se è 'ON LINE'"_w);
    // Any answer other than Retry counts as Cancel.
    return answer == host::alert_retry;
}

// Writes what the printer takes; false when it is busy or took nothing.
bool write_some(PrinterState& state, size_t& sent, Result& error)
{
    // Nothing more is handed over until the port's own queue is empty. The false answer sends
    // flush to its short sleep and its time-out test.
    if (CPOutputPending(state.port) > 0)
        return false;
    int32_t rest = static_cast<int32_t>(state.buffer.size() - sent);
    int32_t written = CPWriteBuffer(state.port, state.buffer.data() + sent, rest);
    // Only a negative answer is an error; 0 means that nothing was taken this time.
    if (written < 0) {
        error = written;
        return false;
    }
    sent += static_cast<size_t>(written);
    // The port took less than it was offered, so it gets a moment before the next try. With 256
    // bytes waiting and 200 taken, `sent` becomes 200 and the next call offers 56.
    if (written < rest)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return written > 0;
}

Result flush(PrinterState& state)
{
    if (state.buffer.empty())
        return 0;
    TickTimeout timeout;
    (void)TMStartTimeout(&timeout, state.timeout);
    size_t sent = 0;
    Result result = 0;
    // Ends when everything is taken, the port fails or the user cancels. Progress restarts the
    // time-out, so it measures the printer's silence, not the length of the whole write: a slow
    // printer that keeps taking bytes raises no alert.
    while (sent < state.buffer.size() && !failed(result)) {
        if (write_some(state, sent, result)) {
            (void)TMRestartTimeout(&timeout);
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!failed(result) && TMIsTimeoutExpired(&timeout)) {
            if (!retry_not_responding())
                result = GEN_ERR_CANCELLED;
            (void)TMRestartTimeout(&timeout);
        }
    }
    // Emptied after an error or Cancel as well: what the printer refused is dropped, not sent
    // again by the next flush.
    state.buffer.clear();
    return result;
}

Result put_unbuffered(PrinterState& state, uint8_t byte)
{
    TickTimeout timeout;
    (void)TMStartTimeout(&timeout, state.timeout);
    // Every failure of the port counts as a refusal and is tried again until the time-out. Unlike
    // in flush, the port's own error does not reach the caller, who sees only the cancel.
    while (failed(CPPutChar(state.port, byte))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!TMIsTimeoutExpired(&timeout))
            continue;
        if (!retry_not_responding())
            return GEN_ERR_CANCELLED;
        (void)TMRestartTimeout(&timeout);
    }
    return byte;
}

Result output_byte(PrinterState& state, uint8_t byte)
{
    if (!state.buffered)
        return put_unbuffered(state, byte);
    // The flush happens when a byte finds 256 already waiting, so the buffer stays within its
    // reserved size. If it fails, the new byte is not added.
    if (state.buffer.size() >= printer_buffer_size)
        TRY(flush(state));
    state.buffer.push_back(byte);
    return byte;
}

Result output_bytes(PrinterState& state, std::span<const uint8_t> bytes)
{
    for (uint8_t b : bytes)
        TRY(output_byte(state, b));
    return 0;
}

// The translation of a Macintosh character, or null when the definition has none.
std::optional<std::span<const uint8_t>> translation_of(const PrinterDefinition& d, uint8_t mac)
{
    const auto& area = d.translations;
    // Steps from entry to entry. The bytes 3, c, x, y at 0 are an entry of length 3 that prints c
    // as x y; the next entry starts at 0 + 1 + 3 = 4. The bound on at + 1 keeps the character byte
    // inside the table.
    for (size_t at = 0; at + 1 < area.size() && area[at] != 0;) {
        size_t length = area[at];
        if (area[at + 1] == mac) {
            // An empty span differs from nullopt: the character has a translation, and it prints
            // nothing.
            if (length >= no_output)
                return std::span<const uint8_t>{};
            // A length reaching past the table is cut at its end. A length of 1 covers just the
            // character and gives an empty span.
            size_t end = std::min(area.size(), at + 1 + length);
            return std::span<const uint8_t>(area).subspan(at + 2, end - (at + 2));
        }
        at += 1 + length;
    }
    return std::nullopt;
}

Result put_printer_char(ReportJob& job, PrinterState& state)
{
    uint8_t mac = static_cast<uint8_t>(UTWinToMacChar(job.text.value & 0xFF));
    Result out = 0;
    // A translation is looked for first, for characters below 0x80 too. Without one, the blank
    // option applies from 0x80 up; otherwise the Macintosh byte goes out unchanged.
    if (std::optional<std::span<const uint8_t>> translated = translation_of(state.definition, mac))
        out = output_bytes(state, *translated);
    else if (mac >= 0x80 && (state.definition.options & printer_blank_unmapped))
        out = output_byte(state, blank);
    else
        out = output_byte(state, mac);
    // Success answers the character asked for, whatever number of bytes it became.
    return failed(out) ? out : Result{job.text.value};
}

Result put_printer_control(ReportJob& job, PrinterState& state)
{
    int32_t number = job.text.value;
    const PrinterDefinition& d = state.definition;
    // A number outside the table is answered like a sequence that was sent: nothing goes out and
    // nothing fails.
    if (number < 1 || number > 15)
        return number;
    size_t at = d.sequence_at[static_cast<size_t>(number)];
    // 0 marks a missing sequence; 94 is the last start that leaves room for a byte after the
    // length.
    if (at < 1 || at > 94)
        return number;
    size_t length = d.sequences[at];
    // The bytes must fit behind the length byte. A start at 90 leaves 91 to 95, so a length of 5
    // passes and 6 sends nothing.
    if (length >= d.sequences.size() - at)
        return number;
    Result out = output_bytes(state, std::span<const uint8_t>(d.sequences).subspan(at + 1, length));
    return failed(out) ? out : Result{number};
}

void apply_line(PrinterState& state, const SerialLineSettings& line)
{
    // Passes 0 for the port letter, as this call carries the line settings; the port operation
    // passes the letter and zeros for the line.
    CPSetLine(state.port, true, 0, line.baud, line.data_bits, line.parity, line.stop_bits);
    // Line flags of 3 collect all four flow bits, 0 collects none; the port is told in both cases.
    int32_t flow = 0;
    if (line.line_flags & printer_hardware_handshake)
        flow |= cp_dtr_dsr | cp_rts_cts;
    if (line.line_flags & printer_xon_xoff)
        flow |= cp_xon_xoff_in | cp_xon_xoff_out;
    (void)CPSetFlowControl(state.port, 0, flow);
}

Result set_printer(ReportJob& job, PrinterState& state, const PrinterDefinition& d)
{
    // Copied, so the caller's definition may go away once the call returns.
    state.definition = d;
    apply_line(state, {d.baud, d.data_bits, d.parity, d.stop_bits, d.line_flags, 0});
    if (d.options & printer_form_feed)
        job.text.flags |= cursor_form_feed;
    if (d.options & printer_return_only)
        job.text.flags |= cursor_return_only;
    return 0;
}

Result start_char_printer(ReportJob& job, PrinterState& state)
{
    (void)RPTextPageDevice(job, RPDEV_START, 0);
    (void)CPOpenPort(state.port); // a port that cannot open fails at the first write, with the alert
    // Fixed here for the whole job.
    state.timeout = printer_timeout_tenths;
    state.buffer.clear();
    state.buffer.reserve(printer_buffer_size);
    state.buffered = true;
    return 0;
}

Result end_char_printer(PrinterState& state)
{
    // Has to come while the port still exists. The port is closed and freed even when this fails,
    // and the failure is answered afterwards.
    Result flushed = state.buffered ? flush(state) : Result{0};
    state.buffered = false;
    state.close();
    return failed(flushed) ? flushed : Result{0};
}

// ---- The plain-text file

struct TextFileState
{
    FAFileHandle* file = nullptr;
    std::string pending; // written a page at a time
};

Result write_pending(TextFileState& state)
{
    if (!state.file || state.pending.empty())
        return 0;
    Result written = FAWriteExact(state.file, state.pending.data(),
                                  static_cast<int32_t>(state.pending.size()), fa_from_position, 0);
    // Emptied even after a failed write, so the end of the job does not write the same characters
    // again.
    state.pending.clear();
    return written;
}

TextFileState& text_file_of(ReportJob& job)
{
    if (!std::any_cast<TextFileState>(&job.device_state))
        job.device_state = TextFileState{};
    return *std::any_cast<TextFileState>(&job.device_state);
}

} // namespace

Result report::create_output_file(const OutputFileDesc* given, Tag default_type, FAFileHandle** out)
{
    OutputFileDesc description;
    if (given)
        description = *given;
    else
        RPInitOutputFileSpec(&description);
    Tag type = description.file_type ? description.file_type : default_type;
    FAFileHandle* file = FACreateAndOpenFile(&description.spec, description.creator, type,
                                             fa_delete_first | fa_open_after_create | fa_read | fa_write);
    // fa_created_not_opened is a marker, not a usable handle, and must not reach the caller. Where
    // no error was recorded, GEN_ERR_NOT_OPEN makes sure that a failure is still reported.
    if (!file || file == fa_created_not_opened)
        return failed(FAGetLastError(nullptr)) ? FAGetLastError(nullptr) : GEN_ERR_NOT_OPEN;
    *out = file;
    return 0;
}

int32_t RPSetPrinterTimeout(int32_t tenths)
{
    // Answers the previous value, so a caller can put it back. 0 or less changes nothing and
    // merely reads it.
    return std::exchange(printer_timeout_tenths, tenths > 0 ? tenths : printer_timeout_tenths);
}

Result RPTextPageDevice(ReportJob& job, DeviceOp op, Param argument)
{
    switch (op) {
    case RPDEV_START:
        start_text_page(job);
        return 0;
    case RPDEV_BEGIN_PAGE:
        return job.text.flags & cursor_started ? Result{0} : start_printer(job);
    case RPDEV_RESTART_PRINTER:
        return start_printer(job);
    case RPDEV_END_PAGE:
        return RPTextEndPage(job.text);
    case RPDEV_SET_LAYOUT:
        if (argument)
            set_text_layout(job, *reinterpret_cast<const ReportLayout*>(argument));
        return 0;
    case RPDEV_SET_PAGE_SIZE:
        if (argument)
            set_text_page_size(job, *reinterpret_cast<const TextPageSize*>(argument));
        return 0;
    default:
        return 0;
    }
}

Result RPCharPrinterDevice(ReportJob& job, DeviceOp op, Param argument)
{
    PrinterState& state = printer_of(job);
    bool needs_port =
        op == RPDEV_START || op == RPDEV_SET_PORT || op == RPDEV_SET_PRINTER || op == RPDEV_SET_LINE;
    if (needs_port)
        TRY(ensure_port(state));
    switch (op) {
    case RPDEV_START:
        return start_char_printer(job, state);
    case RPDEV_END:
        return end_char_printer(state);
    case RPDEV_SET_LINE: {
        auto* line = reinterpret_cast<SerialLineSettings*>(argument);
        if (!line)
            return GEN_ERR_BAD_PARAM;
        // RPSetDeviceLine hands this word back to its caller as the outcome.
        line->result = 0;
        apply_line(state, *line);
        return 0;
    }
    case RPDEV_SET_PORT:
        if (!argument)
            return GEN_ERR_BAD_PARAM;
        state.port_record = *reinterpret_cast<const DevicePortRecord*>(argument);
        CPSetLine(state.port, true, state.port_record.port_letter, 0, 0, 0, 0);
        return 0;
    case RPDEV_SET_PRINTER:
        if (!argument)
            return GEN_ERR_BAD_PARAM;
        return set_printer(job, state, *reinterpret_cast<const PrinterDefinition*>(argument));
    case RPDEV_PUT_CHAR:
        return put_printer_char(job, state);
    case RPDEV_PUT_CONTROL:
        return put_printer_control(job, state);
    default:
        // The remaining operations need no printer state; the shared character page handles them
        // on the job's cursor.
        return RPTextPageDevice(job, op, argument);
    }
}

Result RPTextFileDevice(ReportJob& job, DeviceOp op, Param argument)
{
    switch (op) {
    case RPDEV_START: {
        Result page = RPTextPageDevice(job, op, 0);
        job.text.flags |= cursor_form_feed;
        FAFileHandle* file = nullptr;
        TRY(report::create_output_file(reinterpret_cast<const OutputFileDesc*>(argument), Tag("TEXT"),
                                       &file));
        text_file_of(job).file = file;
        return page;
    }
    case RPDEV_END: {
        TextFileState& state = text_file_of(job);
        // Writes what was put after the last end-page, and so must come before the file is closed.
        Result written = write_pending(state);
        Result closed = state.file ? FACloseFile(state.file) : Result{0};
        state.file = nullptr;
        return failed(written) ? written : closed;
    }
    case RPDEV_END_PAGE: {
        // The page is ended first, so that the characters ending it are in `pending` when it is
        // written.
        Result ended = RPTextPageDevice(job, op, argument);
        Result written = write_pending(text_file_of(job));
        return failed(written) ? written : ended;
    }
    case RPDEV_PUT_CHAR: {
        TextFileState& state = text_file_of(job);
        // After a failed start or after the end there is no file, and characters are refused
        // instead of piling up.
        if (!state.file)
            return GEN_ERR_NOT_OPEN;
        state.pending.push_back(static_cast<char>(job.text.value));
        return job.text.value;
    }
    case RPDEV_PUT_CONTROL:
        // Printer sequences are left out of the file without reporting a failure.
        return 0;
    default:
        return RPTextPageDevice(job, op, argument);
    }
}

} // namespace velto
