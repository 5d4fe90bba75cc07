// "Configurazione dell'Azienda" and "Formato Etichette": the open company's
// options, kept in its status record.
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/config_form.h"
#include "app/shell/config_pages.h"
#include "app/shell/counters.h"
#include "app/shell/form_controls.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "business/amounts.h"
#include "database/db.h"
#include "database/vdx.h"
#include "platform/core/report.h"
#include "platform/dates/dates.h"
#include "resources/shell/config.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"
#include "ui/grid/layout.h"
#include "ui/items/button_group.h"

#include <functional>

namespace velto {

namespace {

namespace citem = item::company_config;
namespace litem = item::label_format;

// Values the `buts` control sends to company_action: 1 cancels, 2 confirms.
constexpr uint32_t start_cancel = 1, start_confirm = 2;
// Load and unload lots are separate bits of one word, so 0x3 means both are on; cost centres use
// bit 0 of a different word.
constexpr uint16_t load_lots = 0x1, unload_lots = 0x2, cost_centres_on = 0x1;
// The question's first button goes on.
constexpr int32_t answer_go_on = 0;

// One instance serves the whole run, so load_company_config resets it at every opening; otherwise
// the last page visited would carry over.
struct CompanyWindow
{
    int32_t page = 1;
    bool euro_display = true;
};
CompanyWindow& company_window()
{
    static CompanyWindow state;
    return state;
}

// A reference to the live record: assigning through it changes the open company's state at once,
// which is why the functions below edit a copy and assign it last.
SystemStatus& status()
{
    return company_state().status;
}

// The status as the server has it now, dated by `date` and written back.
Result date_status(const std::function<void(SystemStatus&, DayNumber)>& date)
{
    // The program's copy is replaced only after the server has taken the dated record, so a failed
    // read or write leaves it as it was.
    SystemStatus fresh = status();
    TRY(VDXUpdate_Local_Systatus(&fresh, sizeof fresh));
    date(fresh, DTGetToday());
    TRY(VDXWrite_Systatus(&fresh, sizeof fresh));
    status() = fresh;
    return 0;
}

// ---- Loading

void show_dependent_controls(WindowId window, FormRecord* form)
{
    enable_item(window, form, citem::whdb, control_value(form, citem::expo) & 0x1);
    // Only the unload bit counts here: a `gelo` value of 1 leaves `losc` disabled, while 2 or 3
    // enables it.
    enable_item(window, form, citem::losc, control_value(form, citem::gelo) & unload_lots);
}

void show_company_grids(FormRecord* form)
{
    // The last article and party numbers come from the counters, not the status record, so they
    // are laid over a copy made for display only.
    SystemStatus shown = status();
    set_member(shown, &SystemStatus::last_article_number, get_last_article_number());
    set_member(shown, &SystemStatus::last_party_number, get_last_cf_number());
    for (Tag grid : {citem::fm01, citem::fm02, citem::fm03, citem::fm05})
        show_grid(form, grid, shown);
    CompanyPriceListPageBuffer prices;
    prices.active_price_list = get_member(shown, &SystemStatus::active_price_list);
    show_grid(form, citem::fm04, prices);
    // Ledger and account lengths are counters too; this buffer carries them to the grid, and
    // store_counters reads them back through the same type.
    CompanyAccountCodesPageBuffer accounts;
    accounts.ledger_length = get_account_counter_2();
    accounts.account_length = get_account_counter_3();
    show_grid(form, citem::fm07, accounts);
}

void load_company_config(WindowId window, FormRecord* form)
{
    // The stored page and the `tipo` control must both start at 1, because change_page puts the
    // control back to the stored page when it refuses a move.
    company_window() = CompanyWindow{};
    show_controls(window, form, company_controls(status()));
    set_control_value(window, form, citem::seau, get_account_counter_1() & 0x1);
    set_control_value(window, form, citem::tipo, 1);
    show_company_grids(form);
    show_dependent_controls(window, form);
    show_config_pages(window, form);
}

void load_label_format(WindowId window, FormRecord* form)
{
    show_controls(window, form, label_controls(status()));
    LabelFontPageBuffer page;
    page.labels_per_row = get_member(status(), &SystemStatus::labels_per_row);
    page.barcode_font.assign_cut(profile_texts().barcode_font);
    show_grid(form, litem::fm01, page);
}

// ---- Storing

void store_counters(FormRecord* form, const SystemStatus& shown)
{
    (void)set_account_counter_1(static_cast<int16_t>(control_value(form, citem::seau) & 0x1));
    // If the grid cannot be read, the buffer holds no user input, so both length counters are left
    // alone.
    CompanyAccountCodesPageBuffer accounts;
    if (read_grid(form, citem::fm07, accounts)) {
        (void)set_account_counter_2(accounts.ledger_length);
        (void)set_account_counter_3(accounts.account_length);
    }
    // Set only when the typed number differs: with the counter at 120, a field still showing 120
    // sets nothing and 125 sets it to 125.
    if (int32_t article = get_member(shown, &SystemStatus::last_article_number);
        article != get_last_article_number())
        (void)set_last_article_number(article);
    if (int32_t party = get_member(shown, &SystemStatus::last_party_number); party != get_last_cf_number())
        (void)set_last_cf_number(party);
}

// The grids' fields, the counters they show kept apart.
SystemStatus collect_company_status(FormRecord* form)
{
    // Starting from the current status keeps the values of fields that no grid or control shows.
    SystemStatus collected = status();
    for (Tag grid : {citem::fm01, citem::fm02, citem::fm03, citem::fm05})
        read_grid_fields(form, grid, collected);
    // This must run before the loop below, which puts the record's own numbers back over the typed
    // ones; afterwards nothing typed would be left to store.
    store_counters(form, collected);
    for (auto counter : {&SystemStatus::last_article_number, &SystemStatus::last_party_number})
        set_member(collected, counter, get_member(status(), counter));
    CompanyPriceListPageBuffer prices;
    if (read_grid(form, citem::fm04, prices))
        set_member(collected, &SystemStatus::active_price_list, prices.active_price_list);
    store_company_controls(read_controls(form, company_controls(collected)), collected);
    return collected;
}

// Each confirm function returns -1 to go on and 0 when the user declines. The && stops at the
// first refusal, so the cost centre question is not asked after a declined lots question.
bool dated_options_accepted(FormRecord* form)
{
    auto lots = static_cast<uint16_t>(control_value(form, citem::gelo));
    auto centres = static_cast<uint16_t>(control_value(form, citem::gecr));
    return confirm_company_flag_change(lots) != 0 && confirm_company_date_flag(centres) != 0;
}

void confirm_company_window(WindowId window, FormRecord* form)
{
    // The questions come first because an accepted one puts its start date into status(), and
    // collect_company_status builds the record to save from there. Collecting earlier would write
    // the old dates back.
    if (!dated_options_accepted(form))
        return;
    FormDataResult checked;
    if (failed(FMGetFormData(window, form, &checked)))
        return;
    if (succeeded(save_company_status(collect_company_status(form))))
        (void)business::set_decimal_settings(
            company_settings()); // the working year's decimals may have changed
    form->modified = 0;
}

void confirm_label_format(WindowId window, FormRecord* form)
{
    FormDataResult checked;
    if (failed(FMGetFormData(window, form, &checked)))
        return;
    SystemStatus changed = status();
    store_label_controls(read_controls(form, label_controls(changed)), changed);
    LabelFontPageBuffer page;
    if (read_grid(form, litem::fm01, page)) {
        set_member(changed, &SystemStatus::labels_per_row, page.labels_per_row);
        profile_texts().barcode_font = page.barcode_font.str();
    }
    // An empty font name is not saved. A failed save is reported but does not hold back the status
    // record below.
    if (!profile_texts().barcode_font.empty())
        if (Result saved = save_profile_string(Tag("falf"), profile_texts().barcode_font); failed(saved))
            (void)report_error(saved, Tag("SCPG"), {}, 0);
    // The window closes only when the record was saved; after a failure it stays open with what
    // was typed.
    if (succeeded(save_company_status(changed)))
        close_config_window(form);
}

void switch_currency(WindowId window, FormRecord* form)
{
    CompanyWindow& state = company_window();
    state.euro_display = !state.euro_display;
    (void)FMSendItemMessage(window, form, citem::valu, buttons_set_text, 1,
                            param_of(state.euro_display ? "Euro" : "Lire"));
    // Redrawn as typed: what the user changed and has not confirmed stays.
    if (FieldGrid* grid = FMGetItemGrid(form, citem::fm02))
        GRRefreshFields(grid);
}

void change_page(WindowId window, FormRecord* form)
{
    // The form is checked before the page changes. If the user goes from page 2 to page 4 and the
    // check fails, `tipo` returns to 2 and the page shown stays the same.
    FormDataResult checked;
    if (failed(FMGetFormData(window, form, &checked))) {
        set_control_value(window, form, citem::tipo, static_cast<uint32_t>(company_window().page));
        return;
    }
    company_window().page = static_cast<int32_t>(control_value(form, citem::tipo));
    show_config_pages(window, form);
}

} // namespace

// Gives code outside this file the current page, which is otherwise private to it.
int32_t company_config_page()
{
    return company_window().page;
}

void load_company_window(WindowId window, FormRecord* form)
{
    if (form->tag == Tag("ETKF"))
        load_label_format(window, form);
    else
        load_company_config(window, form);
}

void company_action(WindowId window, FormRecord* form, Tag control, Param value)
{
    // Both windows share this handler. Cancel works for either, confirm is split by form, and the
    // later `labels` return keeps the page, lot and currency branches off the label form.
    bool labels = form->tag == Tag("ETKF");
    if (control == citem::buts && value == start_cancel)
        close_config_window(form);
    else if (control == citem::buts && value == start_confirm && labels)
        confirm_label_format(window, form);
    else if (control == citem::buts && value == start_confirm)
        confirm_company_window(window, form);
    else if (labels)
        return;
    else if (control == citem::tipo)
        change_page(window, form);
    else if (control == citem::gelo || control == citem::expo)
        show_dependent_controls(window, form);
    else if (control == citem::valu)
        switch_currency(window, form);
}

void unlock_company_expert_fields(FormRecord* form)
{
    // Any other form is left untouched, the label format included.
    if (form->tag != Tag("XAZI"))
        return;
    for (Tag popup : {citem::modc, citem::cmsk, citem::cmcf, citem::cmmg})
        enable_item(form->window, form, popup, true);
    // The automatic numbers are typed over only here.
    const std::pair<Tag, Tag> fields[] = {{citem::fm02, CompanyCodesPage::tags::last_article_number},
                                          {citem::fm05, CompanyPartyNumberPage::tags::last_party_number}};
    // A grid that is missing, or a field number of 0 or less, is passed over. Clearing cell_skip
    // is what lets the cursor into the number.
    for (const auto& [grid_tag, field] : fields)
        if (FieldGrid* grid = FMGetItemGrid(form, grid_tag))
            if (int32_t number = GRFindFieldByTag(grid, field); number > 0)
                (void)GRSetFieldOptions(grid, static_cast<uint32_t>(number), cell_skip, false);
}

int32_t confirm_company_flag_change(uint16_t new_lot_handling)
{
    // Keeps only the bits going from off to on. With 0x1 stored and 0x3 chosen the result is 0x2,
    // so only the unload date is set; turning a bit off gives 0 and asks nothing.
    uint16_t turned_on = new_lot_handling & ~status().lot_handling.bits() & (load_lots | unload_lots);
    if (turned_on == 0)
        return -1;
    if (ask_user(Tag("VALO"), Tag("butt")) != answer_go_on)
        return 0;
    (void)date_status([turned_on](SystemStatus& s, DayNumber today) {
        if (turned_on & load_lots)
            set_member(s, &SystemStatus::load_lots_start_date, today);
        if (turned_on & unload_lots)
            set_member(s, &SystemStatus::unload_lots_start_date, today);
    });
    return -1;
}

int32_t confirm_company_date_flag(uint16_t new_cost_centres)
{
    // Only a change from off to on asks the question and sets the date; leaving the option on
    // keeps the existing start date.
    bool turned_on = (new_cost_centres & cost_centres_on) &&
                     !(get_member(status(), &SystemStatus::use_cost_centres) & cost_centres_on);
    if (!turned_on)
        return -1;
    if (ask_user(Tag("AGCR"), Tag("butt")) != answer_go_on)
        return 0;
    (void)date_status([](SystemStatus& s, DayNumber today) {
        set_member(s, &SystemStatus::cost_centres_start_date, today);
    });
    return -1;
}

Result save_company_status(const SystemStatus& changed)
{
    // The same copy goes to the database and then becomes the live status, so the two match after
    // a successful save.
    SystemStatus written = changed;
    // Records are numbered from 1 while company_index starts at 0: index 0 is stored under 1,
    // index 2 under 3.
    Result put = db::put(written, company_state().company_index + 1);
    // Returns before status() is assigned, so after a failure the program keeps working with the
    // old record.
    if (failed(put))
        return report_error(put, Tag("SSWR"), {}, 0);
    status() = written;
    return 0;
}

} // namespace velto
