/*
 * Shows the new-archive box over a NewArchiveForm that the caller owns, and lets that form judge
 * what was typed. The form's address travels as the window's parameter and is read back from
 * user_value when a button is pressed. An accepted entry or a cancellation sets the form result; a
 * refused entry sets none, so the box stays up for correction. The command reaches the box through
 * the prompts table, once install_new_archive_box has filled it in.
 */
#include "app/shell/new_archive_box.h"

#include "app/shell/box_window.h"
#include "app/shell/grid_fields.h"
#include "app/shell/message_boxes.h"
#include "app/shell/new_archive.h"
#include "app/shell/prompts.h"
#include "resources/shell/boxes.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"

namespace velto {

namespace {

using namespace literals;

constexpr Tag page("FM01");
constexpr Tag buttons_item("butt");
constexpr int32_t done = 0;
constexpr int32_t given_up = 1;

int32_t field_of(NewArchiveField field)
{
    // The company name is also the default, so a refusal that names no field still gives the focus
    // a place to go.
    switch (field) {
    case NewArchiveField::vat_number:
        return NewArchivePage::vat_number;
    case NewArchiveField::fiscal_year:
        return NewArchivePage::fiscal_year;
    case NewArchiveField::companies:
        return NewArchivePage::companies;
    case NewArchiveField::warehouses:
        return NewArchivePage::warehouses;
    default:
        return NewArchivePage::company_name;
    }
}

NewArchiveEntry typed_entry(WindowId window, FormRecord* form)
{
    NewArchiveEntry typed;
    typed.company_name = grid_text(window, form, page, NewArchivePage::company_name);
    typed.vat_number = grid_text(window, form, page, NewArchivePage::vat_number);
    typed.fiscal_year = grid_text(window, form, page, NewArchivePage::fiscal_year);
    typed.companies = grid_text(window, form, page, NewArchivePage::companies);
    typed.warehouses = grid_text(window, form, page, NewArchivePage::warehouses);
    return typed;
}

void show_proposed(WindowId window, FormRecord* form, const NewArchiveForm& asked)
{
    const NewArchiveEntry& proposed = asked.proposed();
    set_grid_text(window, form, page, NewArchivePage::company_name, proposed.company_name);
    set_grid_text(window, form, page, NewArchivePage::vat_number, proposed.vat_number);
    set_grid_text(window, form, page, NewArchivePage::fiscal_year, proposed.fiscal_year);
    set_grid_text(window, form, page, NewArchivePage::companies, proposed.companies);
    set_grid_text(window, form, page, NewArchivePage::warehouses, proposed.warehouses);
    // The file line is replaced only when a file has been set; otherwise the box keeps its own
    // text there.
    if (!asked.file().empty())
        set_box_text(window, form, item::new_archive_box::file, "File: " + asked.file());
    focus_grid_field(window, form, page, NewArchivePage::company_name);
}

void create_pressed(WindowId window, FormRecord* form, NewArchiveForm& asked)
{
    FormDataResult refused;
    (void)FMGetFormData(window, form, &refused);
    // On success the form already holds the checked settings, so the result alone tells the caller
    // to go on.
    if (asked.submit(typed_entry(window, form))) {
        (void)FMSetFormResult(form, done);
        return;
    }
    (void)run_message_box(asked.alert(), 1, buttons::ok);
    // The focus is set after the message has been answered, and goes to the field that the form
    // refused.
    focus_grid_field(window, form, page, field_of(asked.refused()));
}

int32_t new_archive_proc(WindowId window, FormRecord* form, FormItem*, Tag tag, int32_t event, Param,
                         Param p2)
{
    // Closing the window counts as giving up, the same as the cancel button, and is the one event
    // answered with 1.
    if (event == form_event_close) {
        (void)FMSetFormResult(form, given_up);
        return 1;
    }
    // Only actions of the button item matter here; p2 then tells which button it was.
    if (event != form_event_action || tag != buttons_item)
        return 0;
    if (p2 == item::new_archive_box::naan_button)
        (void)FMSetFormResult(form, given_up);
    else if (p2 == item::new_archive_box::naok_button)
        create_pressed(window, form, *reinterpret_cast<NewArchiveForm*>(form->user_value));
    return 0;
}

} // namespace

int32_t run_new_archive_box(NewArchiveForm& asked)
{
    // The pointer to the form stays valid because the call is modal: the caller's form outlives
    // the box. The callback fills in the proposed values once the window and its form exist.
    return run_modal_box({window::new_archive_box, {}, 80, new_archive_proc, param_of(&asked)}, given_up,
                         [&](WindowId window, FormRecord* form) { show_proposed(window, form, asked); });
}

void install_new_archive_box()
{
    // Until this has run, create_new_archive_command finds no box and answers that the command is
    // not available.
    prompts().new_archive = run_new_archive_box;
}

} // namespace velto
