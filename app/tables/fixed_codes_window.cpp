#include "app/tables/fixed_codes_window.h"

#include "app/shell/commands.h"
#include "app/shell/member_procs.h"
#include "app/shell/messages.h"
#include "app/shell/users.h"
#include "app/tables/fixed_codes_pages.h"
#include "app/tables/record_window.h"
#include "records/fixed_codes.h"
#include "resources/shell/messages.h"
#include "resources/tables/fixed_codes.h"

namespace velto {

namespace {

const RecordWindowSpec fixed_codes_spec{
    .archive = FixedCodes::tag,
    .member = fixed_codes_member,
    .window_id = window::fixed_codes,
    .page_grid_base = FixedCodesAccountingPage::id - 1,
    .pages = fixed_codes_pages,
    .read_context = Tag("XFRE"),
    .show_page = show_fixed_codes_page,
    .save_page = save_fixed_codes_page,
    .check_page = check_fixed_codes_field,
    .grid_colours = true,
};

int32_t fixed_codes_proc(WindowId window, FormRecord* form, FormItem*, Tag control, int32_t event, Param p1,
                         Param p2)
{
    return record_window_proc(fixed_codes_spec, window, form, control, event, p1, p2);
}

// Any of the table's rights opens it; the lock and the save ask for theirs.
constexpr int32_t any_table_right = 15;

// The menu item's own tag is not what is listed in the rights: the table's is.
Result open_fixed_codes()
{
    if (get_user_right(FixedCodes::tag, any_table_right) == 0)
        return show_numbered_message(msg::right_missing);
    return open_record_window(fixed_codes_spec);
}

} // namespace

void register_fixed_codes_window()
{
    register_record_window_archive<FixedCodes>(fixed_codes_spec, FixedCodes::caption);
    set_form_proc(proc_slot::fixed_codes, fixed_codes_proc);
    register_command(Tag("TCOF"), CommandGate::everyone, open_fixed_codes);
}

} // namespace velto
