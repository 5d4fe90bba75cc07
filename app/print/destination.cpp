/*
 * Settles where a print goes and leaves the answer in the print engine's job.
 * ask_print_destination_slot takes it from an installed answer if there is one, otherwise from the
 * dialog. The dialog's procedure and run_dialog talk through job.run: the buttons write it, and
 * the loop reads it after each wait. Once started, the window stays open with its choices locked
 * and shows the gauge until close_print_dialog. One static Dialog holds the window, the answer and
 * the notice handler, so there is one destination dialog at a time.
 */
#include "app/print/destination.h"

#include "app/print/printer_setups.h"
#include "app/print/printer_slots.h"
#include "app/shell/box_window.h"
#include "app/shell/company.h"
#include "app/shell/dictionary.h"
#include "app/shell/form_controls.h"
#include "app/shell/message_boxes.h"
#include "app/shell/settings.h"
#include "database/vdx.h"
#include "platform/graphics/dialogs.h"
#include "platform/graphics/file_types.h"
#include "platform/host/desktop.h"
#include "platform/host/events.h"
#include "resources/print/print.h"
#include "storage/layout/field_desc.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"

#include <array>

namespace velto {

namespace {

namespace pitem = item::print_destination;

constexpr Tag forced_context("FRBO");
constexpr Tag gauge_item("INDI");
constexpr Tag stop_button_item("btan");
constexpr Tag print_button_item("btpr");
constexpr uint32_t start_and_stop = pitem::strt_bit | pitem::stop_bit;
constexpr uint32_t stop_and_suspend = pitem::stop_bit | pitem::sosp_bit;
// set_print_gauge passes its GaugeMessage on as an item message without converting it, so the two
// sets of numbers must agree.
static_assert(int32_t{gauge_preset} == int32_t{WPreset} && int32_t{gauge_set_value} == int32_t{WSetValue});
constexpr int32_t currency_index_variable = 'E';

// The answer and the notice handler outlive each print: closing the box leaves them installed for
// the next one.
struct Dialog
{
    BoxWindow box;
    DestinationAnswer answer;
    PrintNotice notice;
};

Dialog& dialog()
{
    static Dialog d;
    return d;
}

std::string print_text(TextKey key)
{
    // A text the dictionary lacks shows as empty rather than stopping the print.
    return dictionary_text(key).value_or("");
}

void show_message(WindowId window, FormRecord* form, TextKey key)
{
    set_box_text(window, form, pitem::mess, print_text(key));
}

// The radio button of a destination, 1 to 3, and back.
int32_t destination_button(PrintDestination d)
{
    // Anything that is neither screen nor disk, none included, falls on button 1, the printer.
    return d == PrintDestination::screen ? 2 : d == PrintDestination::disk ? 3 : 1;
}

// The radio group keeps the chosen button as its bit in a mask.
PrintDestination destination_of_mask(uint32_t mask)
{
    // The screen bit is tested before the disk bit, and a mask with neither of them means the
    // printer.
    return mask & pitem::vide_bit   ? PrintDestination::screen
           : mask & pitem::disc_bit ? PrintDestination::disk
                                    : PrintDestination::printer;
}

void apply_destination(WindowId window, FormRecord* form, PrintDestination d)
{
    (void)FMApplyControlList(window, form, controls::destinations, destination_button(d));
}

void show_slot_name(WindowId window, FormRecord* form, int32_t slot)
{
    set_box_text(window, form, pitem::p002, printer_slot_name(print_slot(slot)));
}

void show_dialog(WindowId window, FormRecord* form)
{
    PrintJobState& job = print_engine().job;
    set_control_value(window, form, pitem::prnr, job.slot);
    // The dialog starts from spool and the printer whatever the job held before; the slot and the
    // currency come from the job.
    set_control_value(window, form, pitem::dimo, static_cast<uint32_t>(DiskKind::spool));
    set_control_value(window, form, pitem::dest, pitem::stam_bit);
    // The control asks for lire, so its bit is the opposite of job.euro here and again in
    // take_choices.
    set_control_value(window, form, pitem::valu, job.euro ? 0 : pitem::lire_bit);
    if (job.no_currency_choice)
        (void)FMSendItemMessage(window, form, pitem::valu, WHide, 0, 0);
    show_message(window, form, text::align_paper);
    apply_destination(window, form, PrintDestination::printer);
    show_slot_name(window, form, job.slot);
}

void take_choices(FormRecord* form)
{
    PrintJobState& job = print_engine().job;
    // valid_slot bounds the number before it is narrowed to a byte.
    job.slot = static_cast<uint8_t>(valid_slot(static_cast<int32_t>(control_value(form, pitem::prnr))));
    uint32_t kind = control_value(form, pitem::dimo);
    // A kind outside 1 to 4 would not be a DiskKind, so it falls back to spool.
    job.disk_kind = kind >= 1 && kind <= 4 ? static_cast<DiskKind>(kind) : DiskKind::spool;
    job.destination = destination_of_mask(control_value(form, pitem::dest));
    // With the currency control hidden its value means nothing, and the report's own currency
    // stays.
    job.euro = job.no_currency_choice ? job.euro : (control_value(form, pitem::valu) & pitem::lire_bit) == 0;
}

// Start also resumes a suspended print. Suspending puts job.run back to waiting and offers start
// again; the choices are then read a second time, from controls that lock_choices has disabled.
void press(WindowId window, FormRecord* form, int32_t button)
{
    PrintJobState& job = print_engine().job;
    if (button == pitem::strt_button) {
        enable_buttons(window, form, pitem::butt, stop_and_suspend);
        // The choices are stored before job.run says running, so whoever sees the new state finds
        // them complete.
        take_choices(form);
        show_message(window, form, text::printing);
        job.run = PrintRunState::running;
    } else if (button == pitem::stop_button) {
        job.run = PrintRunState::stopped;
    } else if (button == pitem::sosp_button) {
        enable_buttons(window, form, pitem::butt, start_and_stop);
        show_message(window, form, text::suspended);
        job.run = PrintRunState::waiting;
    }
}

int32_t print_dialog_proc(WindowId window, FormRecord* form, FormItem*, Tag tag, int32_t event, Param,
                          Param p2)
{
    switch (event) {
    case form_event_opened:
        show_dialog(window, form);
        return 0;
    case form_event_close:
        // Closing the window counts as pressing stop.
        print_engine().job.run = PrintRunState::stopped;
        return 1;
    case form_event_action:
        if (tag == pitem::dest)
            apply_destination(window, form, destination_of_mask(control_value(form, pitem::dest)));
        else if (tag == pitem::prnr)
            show_slot_name(window, form, valid_slot(static_cast<int32_t>(control_value(form, pitem::prnr))));
        else if (tag == pitem::butt)
            press(window, form, static_cast<int32_t>(p2));
        return 0;
    default:
        return 0;
    }
}

bool open_dialog()
{
    Dialog& d = dialog();
    BoxSpec spec;
    spec.window_id = window::print_destination;
    spec.top = 40;
    spec.proc = print_dialog_proc;
    if (!d.box.open(spec))
        return false;
    // The job keeps the handles for the gauge; a null dialog_form means that no dialog is up, as
    // in runs with an installed answer.
    print_engine().job.dialog = d.box.window();
    print_engine().job.dialog_form = d.box.form();
    return true;
}

// Ctrl and Shift held as the print starts: the final prints skip their checks, and the journal says so.
void note_forced_mode()
{
    PrintEngineState& engine = print_engine();
    // Without a desktop there is no keyboard to ask, and no key counts as held.
    uint16_t held = host::desktop() ? host::desktop()->modifier_word() : 0;
    // Assigned on every start, so a forced print does not force the next one.
    engine.forced = (held & host::mod_shift) && (held & host::mod_ctrl);
    if (!engine.forced)
        return;
    (void)OSAlert(alert_information | alert_beep, print_text(text::forced_print));
    // The journal entry is made with an archive open; otherwise the alert is the one sign of the
    // forced print.
    if (program_state().archive_open)
        (void)VDXAdd2Journal(forced_context, 0, 0, 0, 0, nullptr);
}

std::string default_disk_name()
{
    const std::string& title = print_engine().job.title;
    // The title may hold characters a file name cannot, hence the cleaning.
    return safe_file_name(title.empty() ? print_text(text::disk_default_name) : title);
}

// The save dialog of the disk kinds 1 to 3; false when the user cancelled it.
bool ask_disk_file(DiskKind kind)
{
    std::array<uint8_t, 128> list{};
    (void)OSInitFileTypeList(list, 1);
    // Spool files have a type of their own; the other kinds that get here are offered as TXT.
    if (kind == DiskKind::spool)
        (void)OSAddFileType(list.data(), Tag("PMSP"), "Spool File", "spl");
    else
        (void)OSAddFileType(list.data(), Tag("TEXT"), "Text File", "TXT");
    FileDialogReply reply;
    if (OSAskSaveFile(&reply, list.data(), "Nomina la stampa su disco", default_disk_name()) == 0)
        return false;
    // Reached after the user confirmed, so a cancelled dialog leaves the job's output file as it
    // was.
    return succeeded(OSGetReplyFileSpec(&reply, &print_engine().job.output_file));
}

// The output file once the user pressed start; false sends him back to the choices.
bool choose_output_file()
{
    PrintJobState& job = print_engine().job;
    if (job.destination != PrintDestination::disk)
        return true;
    // A PDF takes its default file without asking, and sends the user back to the choices when
    // none can be had.
    if (job.disk_kind == DiskKind::pdf)
        return succeeded(default_pdf_file(job.output_file));
    return ask_disk_file(job.disk_kind);
}

// Called once the print is sure to start: from here the window is a progress display, so the
// choices are disabled and the gauge is shown before its total is set.
void lock_choices()
{
    Dialog& d = dialog();
    for (Tag item : {pitem::prnr, pitem::cove, pitem::dimo, pitem::dest, pitem::valu})
        enable_item(d.box.window(), d.box.form(), item, false);
    (void)FMSendItemMessage(d.box.window(), d.box.form(), pitem::indi, WShow, 0, 0);
    set_print_total(print_engine().job.total);
}

PrintDestination run_dialog()
{
    PrintJobState& job = print_engine().job;
    if (!open_dialog())
        return PrintDestination::none;
    for (;;) {
        // After a cancelled save dialog the loop comes back with stop and suspend enabled and
        // job.run at running, so both are reset before waiting again.
        enable_buttons(job.dialog, job.dialog_form, pitem::butt, start_and_stop);
        job.run = PrintRunState::waiting;
        wait_print_start();
        note_forced_mode();
        // Stop is checked before the output file, so a stopped print opens no save dialog.
        if (job.run == PrintRunState::stopped) {
            close_print_dialog();
            return PrintDestination::none;
        }
        if (choose_output_file())
            break;
    }
    lock_choices();
    return job.destination;
}

} // namespace

void set_destination_answer(DestinationAnswer answer)
{
    // An empty function brings the dialog back, since ask_print_destination_slot tests for one.
    dialog().answer = std::move(answer);
}

void answer_destination_with_text_file(const FileSpec& file)
{
    answer_destination_with(PrintDestination::disk, DiskKind::text, file);
}

void answer_destination_with(PrintDestination destination, DiskKind kind, const FileSpec& file)
{
    // The values are captured by copy because the answer is called later, for each print, when the
    // caller's file may be gone.
    set_destination_answer([destination, kind, file](PrintJobState& job) {
        job.disk_kind = kind;
        job.output_file = file;
        return destination;
    });
}

PrintDestination ask_print_destination(int32_t count, Tag report)
{
    return ask_print_destination_slot(count, report, first_print_slot);
}

PrintDestination ask_print_destination_slot(int32_t count, Tag report, int32_t slot)
{
    init_print_job(count, report);
    PrintJobState& job = print_engine().job;
    job.slot = static_cast<uint8_t>(valid_slot(slot));
    // An installed answer replaces the dialog altogether: no window opens, and the forced mode is
    // not looked at.
    PrintDestination chosen = dialog().answer ? dialog().answer(job) : run_dialog();
    // An answer does not pass through the start button, so the running state is set here for both
    // ways. With none, the currency column stays as it was.
    if (chosen != PrintDestination::none) {
        job.destination = chosen;
        job.run = PrintRunState::running;
        set_print_currency_column(job.euro);
    }
    return chosen;
}

void set_print_currency_column(bool euro)
{
    (void)RLSetIndexVar(currency_index_variable, euro ? 2 : 1);
}

// A print to the screen can have two gauges, the dialog's and the preview's; each gets the message
// if its form exists.
void set_print_gauge(GaugeMessage message, Param p1, Param p2)
{
    PrintJobState& job = print_engine().job;
    if (job.dialog_form)
        (void)FMSendItemMessage(job.dialog, job.dialog_form, gauge_item, message, p1, p2);
    if (print_to(PrintDestination::screen) && job.preview_form)
        (void)FMSendItemMessage(no_window, job.preview_form, gauge_item, message, p1, p2);
}

// The preview trades its gauge and stop button for the print button, since there is nothing left
// to stop.
void end_preview_progress()
{
    PrintJobState& job = print_engine().job;
    if (!print_to(PrintDestination::screen) || !job.preview_form)
        return;
    (void)FMSendItemMessage(no_window, job.preview_form, gauge_item, WHide, 0, 0);
    (void)FMSendItemMessage(no_window, job.preview_form, stop_button_item, WHide, 0, 0);
    (void)FMSendItemMessage(no_window, job.preview_form, print_button_item, WShow, 0, 0);
}

void set_print_notice(PrintNotice notice)
{
    dialog().notice = std::move(notice);
}

void show_print_notice(TextKey text)
{
    // With a handler installed no box opens, so an unattended run does not wait for someone to
    // confirm.
    if (dialog().notice)
        dialog().notice(text);
    else
        (void)run_message_box(print_text(text), 0, Tag("cont"));
}

void close_print_dialog()
{
    dialog().box.close();
    PrintJobState& job = print_engine().job;
    // The handles are cleared with the window, or a later set_print_gauge would send to a closed
    // form.
    job.dialog = no_window;
    job.dialog_form = nullptr;
    end_preview_progress();
}

} // namespace velto
