/*
 * Runs the form that asks for a heading, a year and a page range, and prints one sheet for each
 * number in that range. The window procedure passes its events to the shared print window code,
 * which calls back here to fill the form and to print it. Printing takes the form's values as a
 * buffer and checks the range before it picks a layout and opens a run, so a refused range starts
 * no job.
 */
#include "app/print/register_headers.h"

#include "app/print/print_run.h"
#include "app/print/print_window.h"
#include "app/print/register_heading.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/form_controls.h"
#include "app/shell/grid_fields.h"
#include "app/shell/member_procs.h"
#include "app/shell/messages.h"
#include "app/shell/settings.h"
#include "app/shell/window_members.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"

namespace velto {

namespace {

namespace ritem = item::register_headers;

constexpr Tag headers_report("INTE");

// Nothing here changes from sheet to sheet, so one set of fields serves the whole run; the page
// number is not among them and is set on the job instead.
RegisterHeaderFields page_fields(const RegisterHeaderPageBuffer& form)
{
    RegisterHeaderFields fields;
    fields.firm_line = register_company_line();
    fields.vat_number = company_state().company.vat_number;
    fields.heading = form.heading;
    fields.year = form.year;
    return fields;
}

// The layout for the registers' sheets: wide unless the settings ask for upright ones.
struct HeaderLayout
{
    int32_t id;
    Tag page;
};

// The layout id and the tag of its page section are chosen together, because print_pages looks the
// section up in the layout the run was opened with.
HeaderLayout header_layout()
{
    if (program_config().fiscal_print_options.has(ProgramConfig::FiscalPrintOptions::portrait_fiscal_prints))
        return {UprightRegisterHeaders::id, UprightRegisterHeaders::sections::page};
    return {RegisterHeaders::id, RegisterHeaders::sections::page};
}

// Each way out goes through finish, whose result stands for a complete print as well as for one
// cut short.
Result print_pages(PrintRun& run, Tag section, int32_t first, int32_t last,
                   const RegisterHeaderFields& fields)
{
    (void)RPSetPageNumber(run.job(), first);
    // From 5 to 7 the steps are 0, 1 and 2, and a new page is asked for after 5 and after 6 only,
    // so no blank sheet follows the last.
    for (int32_t page = first; page <= last; ++page) {
        run.step(page - first);
        if (!run.print(section, fields))
            return run.finish();
        if (page < last && failed(run.new_page()))
            return run.finish();
    }
    return run.finish();
}

void print_headers(WindowId window, FormRecord* form)
{
    RegisterHeaderPageBuffer values;
    if (!read_grid(form, ritem::fm01, values))
        return;
    (void)print_register_headers(values);
    // Reached after a print and after a refused range alike, so the user can correct the form or
    // start the next print from the heading.
    focus_grid_field(window, form, ritem::fm01, RegisterHeaderPage::heading);
}

void show_defaults(WindowId window, FormRecord* form)
{
    show_grid(form, ritem::fm01, register_header_defaults());
    focus_grid_field(window, form, ritem::fm01, RegisterHeaderPage::heading);
}

int32_t register_headers_proc(WindowId window, FormRecord* form, FormItem*, Tag control, int32_t event, Param,
                              Param value)
{
    static constexpr PrintWindow headers{.report = headers_report,
                                         .member = register_headers_member,
                                         .buttons = ritem::buts,
                                         .cancel_button = ritem::annu_button,
                                         .print_button = ritem::stam_button,
                                         .opened = show_defaults,
                                         .print = print_headers};
    return print_window_event(headers, window, form, control, event, value);
}

} // namespace

RegisterHeaderPageBuffer register_header_defaults()
{
    RegisterHeaderPageBuffer form;
    form.year = register_year();
    return form;
}

Result print_register_headers(const RegisterHeaderPageBuffer& form)
{
    // A first page left at 0 counts as 1: 0 to 3 prints pages 1, 2 and 3, while 4 to 3 is refused.
    int32_t first = form.first_page == 0 ? 1 : form.first_page;
    int32_t last = form.last_page;
    if (last == 0 || last < first) {
        (void)show_numbered_message(msg::page_range_invalid);
        return msg::page_range_invalid;
    }
    HeaderLayout layout = header_layout();
    PrintRun run(
        {.busy = headers_report, .report = headers_report, .layout = layout.id, .count = last - first});
    if (!run)
        return run.result();
    return print_pages(run, layout.page, first, last, page_fields(form));
}

void register_register_headers()
{
    set_form_proc(proc_slot::register_headers, register_headers_proc);
    register_command(headers_report, CommandGate::needs_right,
                     [] { return open_member_window(register_headers_member, window::register_headers); });
}

} // namespace velto
