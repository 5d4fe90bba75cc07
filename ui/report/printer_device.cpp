// The system printer as an output device: a print dialog at the start, the
// document and its pages on the host's printer, and the page as the drawing
// port while a section is drawn. A setup that names a PDF file prints into it.

#include "ui/report/printer_device.h"

#include "platform/host/printer.h"
#include "ui/report/job.h"
#include "ui/report/printer_setup.h"

namespace velto {

namespace {

// What the device keeps between calls, held in the job's device_state. `document` differs from
// no_document only from a successful start until the end.
struct PrinterState
{
    host::PrinterSettings settings;
    bool has_margins = false;
    host::PrintDocument document = host::no_document;
};

PrinterState& state_of(ReportJob& job)
{
    // An empty state, or one left by another device, is replaced by a fresh one, so an operation
    // that comes before the start finds default settings and no document.
    if (!std::any_cast<PrinterState>(&job.device_state))
        job.device_state = PrinterState{};
    return *std::any_cast<PrinterState>(&job.device_state);
}

Result answer_of(host::PrinterAnswer answer)
{
    switch (answer) {
    case host::PrinterAnswer::ok:
        return 0;
    case host::PrinterAnswer::not_found:
        return GEN_ERR_NOT_FOUND;
    case host::PrinterAnswer::cancelled:
        break;
    }
    // Cancelling leaves the switch and ends here, as would an answer not listed above.
    return GEN_ERR_CANCELLED;
}

Result print_dialog(ReportJob& job)
{
    std::optional<PrinterSetup> setup = current_printer_setup();
    if (!setup)
        return GEN_ERR_NOT_FOUND;
    // The settings go into the job's state because start opens the document with them after the
    // dialog has returned.
    PrinterState& state = state_of(job);
    state.settings = setup->settings;
    state.has_margins = setup->has_margins;
    host::PrintRange range;
    TRY(answer_of(host::run_print_dialog(state.settings, range, job.document_name)));
    job.first_page = range.first;
    // A first page of 0 means no range, so the last page is dropped too: 3 to 7 stays 3 to 7, but
    // 0 to 7 becomes 0 to 0.
    job.last_page = range.first ? range.last : 0;
    return 0;
}

int32_t to_points(int32_t dots, int32_t dots_per_inch)
{
    // There are 72 points to an inch, so 5100 dots at 600 per inch give 612. The product is taken
    // in 64 bits to avoid overflow, and without a resolution the dots pass through unchanged.
    return dots_per_inch > 0 ? static_cast<int32_t>(int64_t{dots} * 72 / dots_per_inch) : dots;
}

// The page in points, moved in by what the page-setup margins add to the printer's own.
Rect page_in_points(const PrinterState& state, const host::PrinterPage& page)
{
    Rect r{0, 0, to_points(page.width, page.dots_per_inch_x), to_points(page.height, page.dots_per_inch_y)};
    if (!page_setup_margins_used() || !state.has_margins)
        return r;
    const Rect& m = state.settings.margins;
    const Rect& least = state.settings.min_margins;
    // Margins are in thousandths of an inch, and the printer's own minimum is already outside the
    // page. A margin of 1000 with a minimum of 250 moves the edge in by 750 * 72 / 1000 = 54
    // points.
    auto in = [](int32_t margin, int32_t minimum) { return (margin - minimum) * 72 / 1000; };
    return {r.left + in(m.left, least.left), r.top + in(m.top, least.top), r.right - in(m.right, least.right),
            r.bottom - in(m.bottom, least.bottom)};
}

Result start(ReportJob& job)
{
    job.first_page = job.last_page = 0;
    // The dialog is asked for through the job's own device procedure. It comes before the document
    // is opened, so a cancelled dialog leaves nothing to end.
    TRY(job.device(job, RPDEV_PRINT_DIALOG, 0));
    PrinterState& state = state_of(job);
    host::PrinterPage page;
    TRY(host::begin_print_document(state.settings, job.document_name, &state.document, &page));
    // Resolution and page size are known only once the document has begun. A page or body that the
    // job has preset keeps its rectangle.
    job.h_resolution = page.dots_per_inch_x;
    job.v_resolution = page.dots_per_inch_y;
    Rect points = page_in_points(state, page);
    if (!job.has(job_page_preset))
        job.page = points;
    if (!job.has(job_body_preset))
        job.body = points;
    return 0;
}

Result page_setup()
{
    std::optional<PrinterSetup> setup = current_printer_setup();
    if (!setup)
        return GEN_ERR_NO_MEMORY;
    host::PrinterSettings chosen = setup->settings;
    // Margins that are not in use are cleared, so the dialog does not start from them.
    if (!page_setup_margins_used() || !setup->has_margins)
        chosen.margins = {};
    TRY(answer_of(host::run_page_setup(chosen)));
    OwnedHandle made(RPMakePrinterSetup(chosen));
    // The setup is copied out of the handle, so `made` can free it on return.
    RPSetPrinterSetup(made.get());
    return 0;
}

Result orientation(int32_t landscape_wanted)
{
    std::optional<PrinterSetup> setup = current_printer_setup();
    if (!setup)
        return GEN_ERR_NO_MEMORY;
    bool landscape = setup->settings.landscape;
    // A mismatch is answered with the printer's present orientation, not the wanted one.
    if (landscape_wanted && !landscape)
        return printer_in_portrait;
    if (!landscape_wanted && landscape)
        return printer_in_landscape;
    return orientation_matches;
}

Result validate_setup()
{
    // Only a stored setup counts here, not the default printer. The copy merely shows that there
    // is one; whether it can be read is decided below.
    OwnedHandle stored(RPGetPrinterSetup());
    if (!stored)
        return GEN_ERR_NO_MEMORY;
    return current_printer_setup() ? Result{0} : GEN_ERR_BAD_PARAM;
}

Result begin_section(ReportJob& job)
{
    // The port is saved even when there is no page to draw on, because RPDEV_END_SECTION restores
    // it either way.
    OSSavePort(&job.saved_port);
    WindowId page = host::page_port(state_of(job).document);
    if (page != no_window)
        OSSetPort(page, no_dc);
    return 0;
}

Result end(ReportJob& job)
{
    PrinterState& state = state_of(job);
    if (state.document == host::no_document)
        return 0;
    Result ended = host::end_print_document(state.document);
    // The document is forgotten even when ending it failed, so a second end does nothing.
    state.document = host::no_document;
    return ended;
}

} // namespace

Result RPPrinterDevice(ReportJob& job, DeviceOp op, Param argument)
{
    switch (op) {
    case RPDEV_START:
        return start(job);
    case RPDEV_END:
        return end(job);
    case RPDEV_BEGIN_PAGE:
        return host::begin_print_page(state_of(job).document);
    case RPDEV_END_PAGE:
        return host::end_print_page(state_of(job).document);
    case RPDEV_BEGIN_SECTION:
        return begin_section(job);
    case RPDEV_END_SECTION:
        OSRestorePort(&job.saved_port);
        return 0;
    case RPDEV_PAGE_SETUP:
        return page_setup();
    case RPDEV_PRINT_DIALOG:
        return print_dialog(job);
    case RPDEV_ORIENTATION:
        return orientation(static_cast<int32_t>(argument));
    case RPDEV_VALIDATE_SETUP:
        return validate_setup();
    default:
        // Operations this device does not handle count as done.
        return 0;
    }
}

} // namespace velto
