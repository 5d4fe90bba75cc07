/*
 * Runs the form in which a user divides one journal amount over cost centres by share or by value.
 * open_allocation_dialog copies the row's allocation into a single static state, and dialog_opened
 * fills the header and the grid from it. While the user types, the grid page holds the live data:
 * the cell callbacks read a page image, derive the other cells, write it back and renew the
 * totals. accept turns the grid into the working allocation, which the caller fetches through
 * accepted_allocation and accepted_value_left. The state lasts between openings, so those results
 * stay until the dialog is opened again or its copy is freed.
 */
#include "app/costs/allocation_dialog.h"

#include "app/cards/card_controls.h"
#include "app/cards/card_dialogs.h"
#include "app/cards/card_state.h"
#include "app/cards/page_images.h"
#include "app/costs/stored_rules.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/grid_fields.h"
#include "app/shell/lookups.h"
#include "app/shell/member_procs.h"
#include "business/amounts.h"
#include "platform/host/desktop.h"
#include "records/cost_centre.h"
#include "records/system_status.h"
#include "resources/costs/allocation_dialog.h"
#include "resources/shell/messages.h"
#include "storage/layout/record.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/members.h"
#include "ui/grid/grid.h"
#include "ui/grid/grid_item.h"

#include <cstring>

namespace velto {

namespace {

inline constexpr Tag header_page{"FM01"}, rows_page{"FM02"}, buttons{"buts"};

using Header = AllocationDialogPageBuffer;
using Rows = AllocationDialogRows::Buffer;
using RowTags = AllocationDialogRows::tags;

// `before` stays as opened while `working` is replaced on accept. The two lists are separate
// because the rebuilt rows take the fields the grid lacks from `before`.
struct DialogState : CardGridDialog
{
    AllocationSubject subject;
    Allocation before;  // the row's allocation as it was: what the grid does not show
    Allocation working; // what the dialog hands back
    Amount value_left;
};

DialogState& dialog()
{
    static DialogState state;
    return state;
}

Percent whole_share()
{
    return Percent(10000, 2);
}

bool blank(std::string_view text)
{
    return text.find_first_not_of(' ') == std::string_view::npos;
}

int16_t flag_of(YesNo shown)
{
    // Whatever is not yes is stored as no, including the undecided flag of a row on which neither
    // answer was given.
    return static_cast<int16_t>(shown == YesNo::yes ? YesNo::yes : YesNo::no);
}

AllocationDialogRow cleared_row()
{
    AllocationDialogRow row{};
    RLClearRecord(record_image(row));
    // Share and value are set after the clearing, so that an empty row holds 0.00 in both whatever
    // the cleared record leaves there.
    row.share = Percent(0, 2);
    row.allocated = Amount(0, 2);
    return row;
}

AllocationDialogRow grid_row(const AllocationRow& from)
{
    AllocationDialogRow row = cleared_row();
    row.cost_centre_code = from.cost_centre_code;
    row.description.assign_cut(from.cost_centre_description.view());
    row.account = from.account_code;
    row.share = from.share;
    row.allocated = from.value;
    row.valid_from = from.valid_from;
    row.valid_to = from.valid_to;
    row.out_of_budget = static_cast<YesNo>(from.out_of_budget);
    row.repeatable = static_cast<YesNo>(from.repeatable);
    return row;
}

// A grid row back as an allocation row: what the grid does not show comes
// from the row at the same place before, and the edited copies from the grid.
AllocationRow allocation_row(const AllocationDialogRow& shown, size_t place, std::string_view asset)
{
    AllocationRow row = cleared_allocation_row();
    // A row added beyond the old allocation has nothing to inherit and keeps the defaults of
    // cleared_allocation_row.
    if (place < dialog().before.size()) {
        const AllocationRow& kept = dialog().before[place];
        row.kept_from = kept.kept_from;
        row.kept_to = kept.kept_to;
        row.kept_flag_1 = kept.kept_flag_1;
        row.kept_flag_2 = kept.kept_flag_2;
        row.cost_centre_description = kept.cost_centre_description;
    }
    row.cost_centre_code = shown.cost_centre_code;
    // The description is looked up again by code, which replaces the one kept above when the user
    // has put another centre in this place.
    if (std::optional<CostCentre> centre = shown_record(CostCentre::by_code, shown.cost_centre_code.view()))
        row.cost_centre_description.assign_cut(centre->description.view());
    row.account_code = shown.account;
    row.share = shown.share;
    row.value = shown.allocated;
    row.valid_from = row.edited_from = shown.valid_from;
    row.valid_to = row.edited_to = shown.valid_to;
    row.out_of_budget = row.edited_out_of_budget = flag_of(shown.out_of_budget);
    row.repeatable = row.edited_repeatable = flag_of(shown.repeatable);
    row.asset_code.assign_cut(asset);
    return row;
}

void show_allocation(const Allocation& allocation)
{
    Rows rows;
    // The whole grid is cleared first, so a shorter allocation leaves no rows of the previous one
    // behind; an empty allocation empties the grid.
    rows.fill(cleared_row());
    for (size_t i = 0; i < allocation.size() && i < rows.size(); ++i)
        rows[i] = grid_row(allocation[i]);
    dialog().write(rows_page, rows);
}

// Over the rows with a centre: the shares and values given, and what is left of 100 and of the amount.
void put_totals(Header& header, const Rows& rows)
{
    // The header must already hold row_amount. With 100.00 to divide and rows of 60% for 60.00 and
    // 30% for 30.00, the totals are 90% and 90.00, leaving 10% and 10.00. Giving out too much
    // makes what is left negative.
    Percent shares(0, 2);
    Amount values(0, 2);
    for (const AllocationDialogRow& row : rows) {
        if (blank(row.cost_centre_code.view()))
            continue;
        shares = business::add_percent(shares, row.share);
        values = business::add_amount_2d(values, row.allocated);
    }
    header.total_share = shares;
    header.total_value = values;
    header.share_left = whole_share() - shares;
    header.value_left = business::add_amount_2d(header.row_amount, -values);
}

Header show_totals(const Rows& rows)
{
    Header header = dialog().read<Header>(header_page);
    put_totals(header, rows);
    dialog().write(header_page, header);
    return header;
}

// A share typed gives the value; the last share that makes 100 takes what rounding left of the amount.
void share_typed(Rows& rows, AllocationDialogRow& row)
{
    // `row` must be an element of `rows`, because put_totals has to count the value just set. For
    // 10.00 shared 33.33, 33.33 and 33.34, values rounded to cents are 3.33 three times; with the
    // third share nothing is left of 100 but 0.01 is left of the amount, so the third value
    // becomes 3.34. The header here is a local copy used for the sums and is not written.
    row.allocated = business::compute_percent_euro(company_settings(), row.share, dialog().subject.amount);
    Header header = dialog().read<Header>(header_page);
    put_totals(header, rows);
    if (header.share_left.is_zero() && !header.value_left.is_zero())
        row.allocated = business::add_amount_2d(row.allocated, header.value_left);
}

// A value typed gives the share; the last value that makes the amount takes what is left of 100.
void value_typed(Rows& rows, AllocationDialogRow& row)
{
    const Amount& amount = dialog().subject.amount;
    // A zero amount is no base for a percentage, so the share starts at 0.00. Otherwise this
    // mirrors share_typed: 3.00 given as 1.00 three times yields 33.33 each, and the third, which
    // uses up the amount, takes the missing 0.01 and becomes 33.34.
    row.share = amount.is_zero() ? Percent(0, 2) : business::compute_share_percent(amount, row.allocated);
    Header header = dialog().read<Header>(header_page);
    put_totals(header, rows);
    if (header.value_left.is_zero() && !header.share_left.is_zero())
        row.share = business::add_percent(row.share, header.share_left);
}

Result centre_typed(AllocationDialogRow& row)
{
    // Removing the centre empties the whole row, its share and value included, in line with
    // put_totals and accept, which pass over rows without a centre.
    if (blank(row.cost_centre_code.view())) {
        row = cleared_row();
        return 0;
    }
    db::Found<CostCentre> centre = find_by_code(CostCentre::by_code, row.cost_centre_code.view());
    if (!centre)
        return centre.error_or(msg::code_not_found);
    row.description.assign_cut(centre->description.view());
    // An empty row shows no flags; one with a centre says no until told otherwise.
    for (YesNo* flag : {&row.out_of_budget, &row.repeatable})
        if (*flag != YesNo::yes)
            *flag = YesNo::no;
    return 0;
}

// Where centres follow the accounts' own flag, a sub-account proposes the first centre of its rule.
Result account_typed(AllocationDialogRow& row)
{
    if (!company_state().status.cost_centre_mode.has(SystemStatus::CostCentreMode::custom) ||
        blank(row.account.view()))
        return 0;
    std::string rule;
    TRY(allocation_rule_of({}, row.account.view(), rule));
    db::Found<std::vector<StoredShare>> shares = read_rule_shares(rule);
    if (shares && !shares->empty()) {
        // Just the centre and its description are proposed; the share and the value of the row
        // stay as they are. A rule without shares changes nothing.
        row.cost_centre_code.assign_cut(shares->front().cost_centre_code);
        row.description.assign_cut(shares->front().cost_centre_description);
    }
    return shares.error;
}

Result row_cell(Rows& rows, size_t index, Tag field)
{
    AllocationDialogRow& row = rows[index];
    if (field == RowTags::cost_centre_code)
        return centre_typed(row);
    if (field == RowTags::account)
        return account_typed(row);
    if (field == RowTags::share)
        share_typed(rows, row);
    else if (field == RowTags::allocated)
        value_typed(rows, row);
    return 0;
}

Result rows_cell(FieldGrid* grid, uint8_t* record, Tag field, int32_t operation, Param, int32_t)
{
    // `operation` numbers the cells through the whole grid from 1. With n fields per row, 1 to n
    // belong to index 0 and n + 1 starts index 1; anything below 1 is no cell.
    if (operation < 1)
        return 0;
    auto index = static_cast<size_t>((operation - 1) / AllocationDialogRows::fields_per_row);
    RecordImage image{.length = sizeof(Rows), .data = record};
    Rows rows = read_page<Rows>(image).value_or(Rows{});
    if (index >= rows.size())
        return 0;
    // The result is held back until the end, so that the page, the grid and the totals are brought
    // up to date even when the typed code is refused.
    Result result = row_cell(rows, index, field);
    (void)write_page(image, rows);
    GRRefreshFields(grid);
    show_totals(rows);
    return result;
}

// A rule chosen replaces the rows shown; the journal row keeps its own allocation until "Accetta".
Result header_cell(FieldGrid*, uint8_t* record, Tag field, int32_t operation, Param, int32_t)
{
    RecordImage image{.length = sizeof(Header), .data = record};
    Header header = read_page<Header>(image).value_or(Header{});
    if (operation < 1 || field != AllocationDialogPage::tags::rule || blank(header.rule.view()))
        return 0;
    Allocation expanded;
    const AllocationSubject& subject = dialog().subject;
    Result rule = expand_stored_rule(expanded, header.rule.view(), subject.amount, {}, subject.date);
    // A result of 0 is answered as an unknown code and leaves the grid as it was; other failures
    // leave through TRY, also before anything is shown.
    if (rule == 0)
        return msg::code_not_found;
    TRY(rule);
    show_allocation(expanded);
    // The totals are taken from the rows page, so show_allocation must come first. They go into
    // the local header because the write below stores that whole header in the image; totals
    // written to the page separately would be replaced by its older ones.
    put_totals(header, dialog().read<Rows>(rows_page));
    (void)write_page(image, header);
    return 0;
}

std::string_view nature_text(int master_type)
{
    return master_type == 3 ? "Costi" : master_type == 4 ? "Ricavi" : "Altri";
}

// Shares that miss 100 only by rounding, while the values make up the amount, are made whole.
void complete_shares(Allocation& allocation, const Amount& amount)
{
    // Shares are touched just when the values already equal the amount. Three rows of 1.00 for
    // 3.00 at 33.33 total 99.99, so the first of the equal largest shares becomes 33.34. The test
    // for an empty list also ensures that max_element returns a real row.
    if (allocation.empty() || allocation_differs(amount, allocation) != 0)
        return;
    Percent shares(0, 2);
    for (const AllocationRow& row : allocation)
        shares = business::add_percent(shares, row.share);
    auto largest = std::max_element(allocation.begin(), allocation.end(),
                                    [](const auto& a, const auto& b) { return a.share < b.share; });
    if (shares != whole_share())
        largest->share = business::add_percent(largest->share, whole_share() - shares);
}

void dialog_opened(WindowId window, FormRecord* form)
{
    DialogState& state = dialog();
    FMSetGridCallback(form, header_page, header_cell);
    FMSetGridCallback(form, rows_page, rows_cell);
    Header header{};
    RLClearRecord(record_image(header));
    header.account.assign_cut(state.subject.account);
    header.description.assign_cut(state.subject.description);
    header.nature.assign_cut(nature_text(state.subject.master_type));
    header.row_amount = state.subject.amount;
    if (!state.working.empty())
        header.asset = state.working.front().asset_code;
    // The order matters: shares are completed before they are shown, and put_totals needs both the
    // rows on their page and the row_amount set above. The form is marked unmodified last, since
    // filling it is not an edit by the user.
    complete_shares(state.working, state.subject.amount);
    show_allocation(state.working);
    put_totals(header, dialog().read<Rows>(rows_page));
    dialog().write(header_page, header);
    (void)FMSetFormModified(form, 0);
    (void)FMSendItemMessage(window, form, buttons, WEnableParts, 0, 0x7);
    (void)FMMoveFocus(window, form, rows_page, 1);
}

void clear_all()
{
    // This empties the pages but leaves `working` alone, so the allocation to hand back changes
    // only if the user then accepts.
    show_allocation({});
    show_totals(dialog().read<Rows>(rows_page));
}

void accept(WindowId window, FormRecord* form)
{
    // The form's data is collected before the rows are read, and a failure here leaves the dialog
    // open with its state unchanged.
    if (failed(FMGetFormData(window, form, nullptr)))
        return;
    Rows rows = dialog().read<Rows>(rows_page);
    Header header = show_totals(rows);
    // Something left to assign is told, not refused: the row shows it as incomplete.
    if (!header.value_left.is_zero())
        for (int beep = 0; beep < 3; ++beep)
            host::desktop()->beep();
    DialogState& state = dialog();
    state.working.clear();
    // The grid place is passed on, not the position in the new list. If the first row was emptied,
    // the second still inherits from the second row of `before`, though it becomes the first
    // entry.
    for (size_t i = 0; i < rows.size(); ++i)
        if (!blank(rows[i].cost_centre_code.view()))
            state.working.push_back(allocation_row(rows[i], i, header.asset.view()));
    state.value_left = header.value_left;
    dialog().end(form, allocation_dialog_tag, true);
}

void pressed(Param button)
{
    if (button == item::allocation_dialog::clra_button)
        clear_all();
}

constexpr GridDialogEvents dialog_events{allocation_dialog_tag,
                                         buttons,
                                         item::allocation_dialog::annu_button,
                                         item::allocation_dialog::acce_button,
                                         dialog_opened,
                                         accept,
                                         pressed};

} // namespace

void open_allocation_dialog(ArchiveDesc& journal, const AllocationSubject& subject,
                            const Allocation& allocation)
{
    // The state is reset before the arguments are copied, so `allocation` must not be the
    // reference returned by accepted_allocation: it would be emptied before it is read.
    DialogState& state = dialog();
    state = {};
    state.subject = subject;
    state.before = allocation;
    state.working = allocation;
    state.value_left = Amount(0, 2);
    state.open_over(journal, window::allocation_dialog);
}

const Allocation& accepted_allocation()
{
    // The reference is to the dialog's own list. The next opening or free_allocation_dialog
    // changes what it shows, so a caller that needs the rows longer has to copy them first.
    return dialog().working;
}

Amount accepted_value_left()
{
    return dialog().value_left;
}

void free_allocation_dialog()
{
    // Both lists are emptied; the subject and the value left stay until the next opening resets
    // them.
    dialog().working.clear();
    dialog().before.clear();
}

int32_t allocation_dialog_proc(WindowId window, FormRecord* form, FormItem*, Tag tag, int32_t event, Param,
                               Param p2)
{
    return dialog().answer(dialog_events, window, form, tag, event, p2);
}

} // namespace velto
