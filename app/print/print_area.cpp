/*
 * Hooks the print services into the program and turns a numeric callback protocol into print
 * dialog calls. Registration fills the shared output device table that bind_print_device reads as
 * a print starts, so it must run before the first print. The adapter keeps no state and passes
 * each known number straight to its dialog function.
 */
#include "app/print/print_area.h"

#include "app/print/destination.h"
#include "app/print/extra_selections.h"
#include "app/print/journal_listings.h"
#include "app/print/label_window.h"
#include "app/print/preview_window.h"
#include "app/print/print_layouts.h"
#include "app/print/print_state.h"
#include "app/print/printer_setups.h"
#include "app/print/register_headers.h"
#include "app/print/table_print.h"
#include "app/shell/app_hook.h"
#include "app/shell/config_form.h"
#include "app/shell/messages.h"
#include "resources/print/print.h"
#include "ui/report/devices.h"

namespace velto {

namespace {

enum class ProgressOperation : int32_t
{
    ask_destination = 1,
    close_dialog = 2,
    step = 3,
    check_stop = 4,
};

} // namespace

void register_print_area()
{
    set_pdf_setup_editor(edit_pdf_printer_setup);
    register_page_setup_command();
    register_label_window();
    register_register_headers();
    register_journal_listings();
    register_table_prints();
    // A destination whose entry is null is refused by bind_print_device with GEN_ERR_CANCELLED;
    // PDF needs no entry, as it uses RPPrinterDevice directly.
    output_devices().data_file = data_file_device;
    output_devices().screen = screen_print_device;
    output_devices().spool_file = spool_file_device;
    // A direct printer slot prints through its model's definition on its port.
    output_devices().direct_printer = RPCharPrinterDevice;
    register_preview_window();
    init_extra_selections();
    register_extra_selections();
    // Reads busy at each call, not at registration; when idle it answers false without a box.
    set_quit_guard([] {
        if (!print_engine().busy)
            return false;
        (void)show_numbered_message(msg::print_running);
        return true;
    });
}

int32_t print_progress_adapter(int32_t operation, Param a, Param b)
{
    // The enum's fixed underlying type makes casting any int32_t valid: 9, say, matches no case
    // and reaches the final return 0.
    switch (static_cast<ProgressOperation>(operation)) {
    case ProgressOperation::ask_destination:
        return static_cast<int32_t>(
            ask_print_destination(static_cast<int32_t>(a), Tag(static_cast<uint32_t>(b))));
    case ProgressOperation::close_dialog:
        close_print_dialog();
        return 0;
    case ProgressOperation::step:
        step_print_progress(static_cast<int32_t>(a));
        return 0;
    case ProgressOperation::check_stop:
        return check_print_stop();
    }
    return 0;
}

} // namespace velto
