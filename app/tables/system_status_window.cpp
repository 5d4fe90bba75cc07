/*
 * Describes the system status window to the generic record window: a spec holds the archive, the
 * page count and the callbacks for showing, checking, saving and buttons. Form events enter
 * through system_status_proc, which passes that spec on. The functions here add what is special to
 * two pages, the VAT page's residual and the list buttons, and leave copying and saving to the
 * page functions. The residual is worked out on show and on check, and is not among the saved
 * fields.
 */
#include "app/tables/system_status_window.h"

#include "app/cards/page_images.h"
#include "app/shell/commands.h"
#include "app/shell/member_procs.h"
#include "app/tables/record_window.h"
#include "app/tables/system_status_pages.h"
#include "app/tables/vat_table_openers.h"
#include "records/system_status.h"
#include "resources/tables/system_status.h"
#include "ui/forms/item_dispatch.h"

#include <cstring>

namespace velto {

namespace {

namespace control {
inline constexpr Tag bases{"btim"}, summaries{"btri"}, models{"btdp"};
} // namespace control

bool is_offset_amount(Tag field)
{
    using tags = SystemStatusVatPage::tags;
    return field == tags::vat_offset_credit || field == tags::vat_offset_used_for_taxes ||
           field == tags::vat_offset_used_in_settlements;
}

void show_status_page(int page, const RecordImage& record, const RecordImage& typed)
{
    copy_system_status_page(page, record, typed);
    // The residual is not one of the copied fields, so it is worked out once the three amounts are
    // on the page; before the copy it would use the old ones.
    if (page == system_status_vat_page)
        update_vat_offset_residual(typed);
}

Result save_status_page(ArchiveDesc& desc, int page, const RecordImage& typed)
{
    return confirm_system_status_page(desc, page, typed);
}

// The record check is not the server's here: only the residual is worked out.
Result check_status_page(int page, const RecordImage& typed, Tag field, int32_t operation)
{
    // Operation 0 works the residual out whatever the field; 1 and above do so only for one of its
    // three amounts, and a negative one leaves it alone.
    if (page == system_status_vat_page && (operation == 0 || (operation >= 1 && is_offset_amount(field))))
        update_vat_offset_residual(typed);
    return 0;
}

// The VAT page offers the lists of its summaries and models, the ventilation page its bases.
void show_page_buttons(WindowId window, FormRecord* form, int page)
{
    // Hiding is sent as well as showing, so a button of the page just left does not stay behind.
    auto show = [&](Tag button, bool shown) {
        (void)FMSendItemMessage(window, form, button, shown ? WShow : WHide, 0, 0);
    };
    show(control::bases, page == system_status_ventilation_page);
    show(control::summaries, page == system_status_vat_page);
    show(control::models, page == system_status_vat_page);
}

void status_command(Tag control, Param)
{
    if (control == control::bases)
        (void)open_vat_bases_list();
    else if (control == control::summaries)
        (void)open_vat_summaries_list();
    else if (control == control::models)
        (void)open_vat_models_list();
}

// With page_grid_base one below the journal page's id, adding page number 1 gives that id.
const RecordWindowSpec system_status_spec{
    .archive = SystemStatus::tag,
    .member = system_status_member,
    .window_id = window::system_status,
    .page_grid_base = SystemStatusJournalPage::id - 1,
    .pages = system_status_last_page,
    .read_context = Tag("SARE"),
    .show_page = show_status_page,
    .save_page = save_status_page,
    .check_page = check_status_page,
    .protected_fields = system_status_protected_fields,
    .page_items = show_page_buttons,
    .command = status_command,
};

int32_t system_status_proc(WindowId window, FormRecord* form, FormItem*, Tag control, int32_t event, Param p1,
                           Param p2)
{
    return record_window_proc(system_status_spec, window, form, control, event, p1, p2);
}

} // namespace

void update_vat_offset_residual(const RecordImage& vat_page)
{
    (void)edit_page<SystemStatusVatPageBuffer>(vat_page, [](SystemStatusVatPageBuffer& page) {
        // The amounts and the result share one page image, so the amounts must already be in it.
        page.vat_offset_residual = vat_offset_residual(page.vat_offset_credit, page.vat_offset_used_for_taxes,
                                                       page.vat_offset_used_in_settlements);
        return Result{0};
    });
}

void register_system_status_window()
{
    register_record_window_archive<SystemStatus>(system_status_spec, SystemStatus::caption);
    set_form_proc(proc_slot::system_status, system_status_proc);
    register_command(Tag("SYST"), CommandGate::needs_right,
                     [] { return open_record_window(system_status_spec); });
}

} // namespace velto
