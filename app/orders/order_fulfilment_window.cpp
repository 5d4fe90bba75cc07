/*
 * Lists the open orders of one customer in a window beside a document or movement card, and lets
 * the user pass rows or whole orders to that card. fulfil_customer_order opens the card and then
 * the window. A choice is kept in the shared state and announced to the card by a command;
 * chosen_fulfilment_rows then gives the rows behind the choice, and record_fulfilment_taken brings
 * the list up to date with what was taken. There is a single state, so one window at a time, and
 * closing the window resets it.
 */
#include "app/orders/order_fulfilment_window.h"

#include "app/cards/card_flows.h"
#include "app/cards/card_state.h"
#include "app/documents/document_state.h"
#include "app/orders/order_card_parts.h"
#include "app/shell/archive_desc.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/counters.h"
#include "app/shell/form_controls.h"
#include "app/shell/lookups.h"
#include "app/shell/member_procs.h"
#include "app/shell/message_boxes.h"
#include "app/shell/prompts.h"
#include "app/shell/text_questions.h"
#include "app/shell/window_openers.h"
#include "app/shell/window_routines.h"
#include "app/warehouse/stock_movement_rows.h"
#include "business/order_fulfilment.h"
#include "database/db.h"
#include "platform/host/desktop.h"
#include "platform/host/draw.h"
#include "records/customer_order_row.h"
#include "records/fiscal_document.h"
#include "records/stock_movement.h"
#include "resources/orders/order_fulfilment_window.h"
#include "ui/controls/list.h"
#include "ui/forms/form_filters.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"
#include "ui/forms/members.h"
#include "ui/items/control_items.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

namespace velto {

namespace {

namespace items = item::order_fulfilment;

// Both travel as the second parameter of CARD_EV_COMMAND. The whole-order command carries the
// order's id in the first parameter; the listed one carries 0 there, the choice being held in the
// state.
constexpr Tag take_listed_order_command("EVA1"), take_whole_order_command("EVA2");

// A positive member is what counts as an open window, so it has to return to 0 when the window
// closes.
struct FulfilmentWindow
{
    std::vector<FulfilmentEntry> entries;
    size_t chosen = 0; // from 1; 0 none
    Tag card;          // the archive of the card the window serves
    WindowId window = no_window;
    FormRecord* form = nullptr;
    int32_t member = 0;
    bool shown = true;
    // Set by the form filter and used up by the window's next idle event.
    bool bring_forward = false;
};
// The state is a static that is assigned over but never moved, so the pointer handed to the list
// at layout stays valid when its contents are replaced.
FulfilmentWindow& fulfilment()
{
    static FulfilmentWindow state;
    return state;
}

// Order 1042 with number 17 reads "1042/17 del" and its date. The heading carries the order's id,
// by which a choice of it is turned into that order's rows.
FulfilmentEntry heading_of(const CustomerOrder& order)
{
    FulfilmentEntry entry{};
    entry.code.assign_cut("Ordine nr.");
    entry.description.assign_cut(std::to_string(order.header.id) + "/" + std::to_string(order.number) +
                                 " del " + short_date(order.date));
    entry.order_id = order.header.id;
    entry.heading = true;
    return entry;
}

// The stock the order may draw on: the own goods of every title, by its class.
Quantity available_of(const Article& article)
{
    std::span<const Quantity> depots(article.stock[0].depot_stock);
    return sum_stock_by_depot_class(depots, 1, 30)[1];
}

// The row as the window lists it; in the customer edition under the code the
// customer knows the article by, where it has one.
Result entry_of(const CustomerOrder& order, const CustomerOrderRow& row, const Quantity& to_fulfil,
                FulfilmentEntry& entry)
{
    // Cleared first, so the early returns below leave the available quantity at zero.
    entry = {};
    entry.code.assign_cut(stored_text(row.article_code.view()));
    entry.description.assign_cut(stored_text(row.description.view()));
    entry.unit.assign_cut(stored_text(row.unit.view()));
    entry.ordered = row.quantity;
    entry.fulfilled = row.fulfilled_quantity;
    entry.cancelled = row.cancelled_quantity;
    entry.to_fulfil = to_fulfil;
    entry.order_id = order.header.id;
    entry.row_number = row.row_number;
    // A text row has no article to look up. An article that is not found is no error either: the
    // row is still listed with its own code and description.
    if (business::is_text_row(row))
        return 0;
    db::Found<Article> article = find_article_in(row.article_code.view(), order.exit_warehouse_code);
    TRY(article.error);
    if (!article)
        return 0;
    entry.available = available_of(*article);
    if (order_card_options().edition && !is_blank(article->alternative_code))
        entry.code.assign_cut(stored_text(article->alternative_code.view()));
    return 0;
}

// The heading is added with the first row still open, so an order with nothing to fulfil leaves no
// trace. Text rows are listed from then on. For a text, an open article, a text, a fulfilled
// article and a text, the list gets the heading, the open article and the last two texts.
Result list_order(const business::CompanySettings& company, const CustomerOrder& order,
                  std::vector<FulfilmentEntry>& entries)
{
    bool listed = false;
    return db::for_each_detail<CustomerOrderRow>(order.header.id, [&](const CustomerOrderRow& row) {
        Quantity to_fulfil = business::open_quantity(company, row);
        bool text = business::is_text_row(row);
        if (!(text ? listed : to_fulfil.sign() > 0))
            return Result{0};
        if (!listed)
            entries.push_back(heading_of(order));
        listed = true;
        FulfilmentEntry entry;
        // A failure ends the walk over the rows and goes up to the caller, with the entries added
        // so far still in the list.
        TRY(entry_of(order, row, text ? Quantity{} : to_fulfil, entry));
        entries.push_back(entry);
        return Result{0};
    });
}

// Zero gives an empty text unless zero_shown is set, which entry_text does for the available stock
// alone, where a zero tells the user something. At 2 decimals 2.345 is rounded half up and shown
// as 2,35.
std::string quantity_text(const Quantity& quantity, bool zero_shown)
{
    if (quantity.is_zero() && !zero_shown)
        return {};
    // At the company's decimals, so that a zero reads as the other figures do.
    int decimals = std::max<int>(company_state().status.quantity_decimals, 0);
    std::string text = quantity.with_scale(decimals, Rounding::half_up).text();
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

// Cuts before it pads: with a text longer than the width, the unsigned subtraction for the padding
// would wrap round to a huge length.
std::string padded(std::string text, size_t width, bool right)
{
    if (text.size() > width)
        text.resize(width);
    std::string pad(width - text.size(), ' ');
    return right ? pad + text : text + pad;
}

// The columns line up by character count, so the widths 16, 30, 4 and four times 10, and the gaps
// between them, must be the same as in heads_text. A heading stops after the description, having
// no unit or quantities.
std::string entry_text(const FulfilmentEntry& entry)
{
    std::string text = " " + padded(stored_text(entry.code.view()), 16, false) + "  " +
                       padded(stored_text(entry.description.view()), 30, false);
    if (entry.heading)
        return text;
    return text + "  " + padded(stored_text(entry.unit.view()), 4, false) + "  " +
           padded(quantity_text(entry.ordered, false), 10, true) + "  " +
           padded(quantity_text(entry.fulfilled, false), 10, true) + "  " +
           padded(quantity_text(entry.to_fulfil, false), 10, true) + "  " +
           padded(quantity_text(entry.available, true), 10, true);
}

std::string heads_text()
{
    return " " + padded("Codice", 16, false) + "  " + padded("Descrizione", 30, false) + "  " +
           padded("UM", 4, false) + "  " + padded("Ordinata", 10, true) + "  " + padded("Evasa", 10, true) +
           "  " + padded("Da Evad.", 10, true) + "  " + padded("Dispon.", 10, true);
}

// Each entry is ruled off below it, and an order's heading above it too, so
// that every order stands apart from the one before.
void rule_entry(const Rect& rect, bool heading)
{
    constexpr Color rule_grey = rgb(160, 160, 160);
    OSFillRectColor({rect.left, rect.bottom - 1, rect.right, rect.bottom}, &rule_grey);
    if (heading)
        OSFillRectColor({rect.left, rect.top, rect.right, rect.top + 1}, &rule_grey);
}

// The list asks for its texts here one row at a time. The header is answered before the state is
// looked at; other rows count from 1, so row 1 is entries[0], and a row outside the entries has no
// text. The rules are drawn when a rectangle is given.
int32_t entry_row_text(const FulfilmentWindow* state, int32_t row, Param out, const Rect* rect, ListHandle)
{
    if (row == list_draw_header && out)
        return put_list_text(out, heads_text());
    if (!state || row < 1 || row > static_cast<int32_t>(state->entries.size()))
        return list_no_text;
    const FulfilmentEntry& entry = state->entries[static_cast<size_t>(row - 1)];
    if (rect)
        rule_entry(*rect, entry.heading);
    return put_list_text(out, entry_text(entry));
}

ArchiveDesc* served_card()
{
    return get_archive_desc(fulfilment().card);
}

// The window stands beside the card it serves: hidden behind any other
// window, and back in front of the card when the card comes back. Its own
// activation and a box the card opens leave it as it is.
int32_t follow_front_window(WindowId window, const WindowInfo&, int32_t event, Param*, Param* p2)
{
    FulfilmentWindow& state = fulfilment();
    // Modal boxes are passed over here, as is the window itself; either would otherwise count as a
    // window other than the card and hide the list.
    if (event != window_event_activate || *p2 == 0 || state.window == no_window || window == state.window ||
        SHIsModalWindow(window))
        return 0;
    ArchiveDesc* card = served_card();
    Member* member = card && card->card_member > 0 ? FMGetMember(card->card_member) : nullptr;
    // With no card, or none of its members open, nothing can match and the window is hidden
    // whichever window comes forward.
    bool shown = member && member->window == window;
    // Nothing is done unless the visibility changes, so moving between two other windows does not
    // hide the list twice.
    if (shown == state.shown)
        return 0;
    state.shown = shown;
    (void)SHShowWindow(state.window, shown);
    // Brought in front of the card once the card's own activation is over.
    state.bring_forward = shown;
    return 0;
}

// Turns the selected row into a command for the card. A heading stands for its whole order and is
// accepted as it is; an entry with nothing to fulfil gets a beep, and so does a text row, whose
// quantity is zero. Without a selection nothing happens.
void choose(WindowId window, FormRecord* form)
{
    FulfilmentWindow& state = fulfilment();
    int32_t row = selected_list_row(window, form, items::list);
    if (row < 1 || static_cast<size_t>(row) > state.entries.size())
        return;
    const FulfilmentEntry& entry = state.entries[static_cast<size_t>(row - 1)];
    ArchiveDesc* card = served_card();
    if (!card || (!entry.heading && entry.to_fulfil.sign() <= 0)) {
        host::desktop()->beep();
        return;
    }
    // Set before the command goes out, because chosen_fulfilment_rows and record_fulfilment_taken
    // both start from it. The list is given its row count again afterwards, when the quantities
    // may have changed.
    state.chosen = static_cast<size_t>(row);
    (void)send_card_event(*card, CARD_EV_COMMAND, 0, static_cast<Param>(take_listed_order_command.value));
    (void)FMSendItemMessage(window, form, items::list, WSet, 0, static_cast<Param>(state.entries.size()));
}

// Layout comes first, as it stores the window that the filter compares against and gives the list
// its rows. The filter is added on opening and removed on closing, so it follows activations just
// while the window exists.
int32_t order_fulfilment_proc(WindowId window, FormRecord* form, FormItem*, Tag tag, int32_t event, Param p1,
                              Param p2)
{
    FulfilmentWindow& state = fulfilment();
    switch (event) {
    case form_event_layout:
        state.window = window;
        state.form = form;
        (void)set_list_item_rows<entry_row_text>(form, items::list,
                                                 static_cast<const FulfilmentWindow*>(&state));
        break;
    case form_event_opened:
        (void)FMSendItemMessage(window, form, items::list, WSet, 0, static_cast<Param>(state.entries.size()));
        // The rows taken now are preceded again by their order's reference.
        document_state().last_referenced_order = 0;
        (void)FMAddFormFilter(follow_front_window);
        break;
    case form_event_action:
        // A list action with a nonzero first parameter does the same as the ripr_button; another
        // action from the buttons asks the form to close.
        if ((tag == items::list && p1 != 0) || (tag == items::buts && p2 == items::ripr_button))
            choose(window, form);
        else if (tag == items::buts)
            form->close_request = 1;
        break;
    case form_event_idle:
        // The exchange clears the flag as it reads it, so the window is raised once for each
        // return to the card and not at every idle event.
        if (std::exchange(state.bring_forward, false)) {
            SHSelectWindow(window);
            host::desktop()->raise_window(window);
        }
        break;
    case form_event_closed:
        (void)FMRemoveFormFilter(follow_front_window);
        // Empties the entries, drops the choice and puts member back to 0, after which
        // order_fulfilment_window_open is false and a new window can be opened.
        state = FulfilmentWindow{};
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

// Starts at the customer's first key and stops at the first order of another customer. The orders
// are gathered before their rows are read, then sorted by id, so the list does not depend on the
// sequence within the key. The caller passes 0 as leave_out when no order is to be left out.
Result build_fulfilment_list(const business::CompanySettings& company, const FixedText<6>& customer_code,
                             int32_t leave_out, std::vector<FulfilmentEntry>& entries)
{
    entries.clear();
    std::vector<CustomerOrder> orders;
    TRY(db::each<CustomerOrder>(CustomerOrder::by_customer_code.number, db::key_bytes(customer_code.stored()),
                                [&](const CustomerOrder& order) {
                                    if (order.customer_code != customer_code)
                                        return false;
                                    bool open = order.flags.has(CustomerOrder::Flags::confirmed) &&
                                                !order.flags.has(CustomerOrder::Flags::fulfilled);
                                    // An order must be confirmed and not yet fulfilled; whether
                                    // any of its rows are open is settled later by list_order.
                                    if (open && order.header.id != leave_out)
                                        orders.push_back(order);
                                    return true;
                                }));
    std::sort(orders.begin(), orders.end(),
              [](const CustomerOrder& a, const CustomerOrder& b) { return a.header.id < b.header.id; });
    for (const CustomerOrder& order : orders)
        TRY(list_order(company, order, entries));
    return 0;
}

// The choice counts from 1, so entries[chosen] is already the entry below the chosen one, where
// both loops begin. A choice of 0 or beyond the end gives no rows, which also covers a list that
// has been emptied.
std::optional<ListedOrderRows> listed_rows(std::span<const FulfilmentEntry> entries, size_t chosen)
{
    if (chosen < 1 || chosen > entries.size())
        return std::nullopt;
    const FulfilmentEntry& entry = entries[chosen - 1];
    ListedOrderRows listed{entry.order_id, {}};
    if (!entry.heading) {
        listed.rows.push_back({entry.row_number, entry.to_fulfil});
        // An article's row brings the text rows right under it in its order.
        auto is_text = [](const FulfilmentEntry& listed_entry) {
            return listed_entry.code.view().starts_with('#');
        };
        // The row numbers must follow on without a gap. If an order lists article row 1 and text
        // rows 2 and 4, row 3 being fulfilled and not listed, choosing row 1 brings 1 and 2; text
        // 4 stays behind, as it stood under row 3.
        if (!is_text(entry))
            for (size_t i = chosen; i < entries.size() && !entries[i].heading && is_text(entries[i]) &&
                                    entries[i].row_number == listed.rows.back().row_number + 1;
                 ++i)
                listed.rows.push_back({entries[i].row_number, entries[i].to_fulfil});
        return listed;
    }
    // A heading brings the entries down to the next heading, including texts and rows already
    // taken, which go along with a quantity of zero.
    for (size_t i = chosen; i < entries.size() && !entries[i].heading; ++i)
        listed.rows.push_back({entries[i].row_number, entries[i].to_fulfil});
    return listed;
}

// Works on the entries of one order and leaves those of other orders alone. Rows missing from
// taken have their taken_now cleared, so it tells of the latest taking and not of the sum.
void record_taken(std::span<FulfilmentEntry> entries, int32_t order_id, std::span<const OrderRowWanted> taken)
{
    for (FulfilmentEntry& entry : entries) {
        if (entry.order_id != order_id || entry.heading)
            continue;
        entry.taken_now = {};
        for (const OrderRowWanted& row : taken)
            if (row.row_number == entry.row_number) {
                entry.taken_now = row.quantity;
                entry.fulfilled += row.quantity;
                entry.to_fulfil -= row.quantity;
                // More may be taken than was open: with 3 fulfilled and 5 to fulfil, taking 7
                // gives 10 fulfilled and 0 left, not minus 2, and the entry can no longer be
                // chosen by itself.
                if (entry.to_fulfil.sign() < 0)
                    entry.to_fulfil = {};
            }
    }
}

// Returns 0 without opening anything when the window is already open or the customer has nothing
// to list. With rows_taken the given order is left out, its rows being already on the card.
Result open_order_fulfilment_window(const CustomerOrder& order, bool into_document, bool rows_taken)
{
    FulfilmentWindow& state = fulfilment();
    if (state.member > 0)
        return 0;
    std::vector<FulfilmentEntry> entries;
    TRY(build_fulfilment_list(company_settings(), order.customer_code, rows_taken ? order.header.id : 0,
                              entries));
    if (entries.empty())
        return 0;
    // The entries and the card are in place before the open message, since the layout and opened
    // events give the list its rows and their count from this state.
    state.entries = std::move(entries);
    state.card = into_document ? FiscalDocument::tag : StockMovement::tag;
    int32_t member = FMAddMember(1, Tag("eva1"), 0, window_member_class, MEMBER_TEMPORARY, nullptr, 0);
    if (member <= 0)
        return member;
    state.member = member;
    return FMSendMemberMessage(member, MEMBER_MSG_OPEN, 0, window::order_fulfilment);
}

// The card comes first and must have a view, then gets a new record to receive the rows. The
// order's fulfilment kind decides between a fiscal document and a stock movement.
Result fulfil_customer_order(const CustomerOrder& order)
{
    // Stops before the card is touched: a new record there would pull it away from the window that
    // is still serving it.
    if (order_fulfilment_window_open()) {
        (void)ask_user(text::fulfilment_already_open, buttons::go_on);
        return 0;
    }
    refresh_local_status();
    bool into_document = order.fulfilment_kind == CustomerOrder::FulfilmentKind::fiscal_document;
    ArchiveDesc* desc = get_archive_desc(into_document ? FiscalDocument::tag : StockMovement::tag);
    if (!desc)
        return db::bad_argument;
    (void)open_card_window(*desc);
    CardView* view = card_view_of(*desc);
    if (!view)
        return 0;
    card_message(*desc, *view, card_new_record);
    // For a fiscal document the company may have the whole order proposed at once. The window then
    // lists the customer's other open orders, and does not appear if there are none.
    bool rows_taken = into_document && company_state().status.propose_all_order_rows != 0;
    if (rows_taken)
        (void)send_card_event(*desc, CARD_EV_COMMAND, order.header.id,
                              static_cast<Param>(take_whole_order_command.value));
    return open_order_fulfilment_window(order, into_document, rows_taken);
}

bool order_fulfilment_window_open()
{
    return fulfilment().member > 0;
}

// The card's tag is stored before the window's member exists, so the tag alone does not prove that
// a window is open.
bool order_fulfilment_window_serves(Tag card)
{
    return order_fulfilment_window_open() && fulfilment().card == card;
}

// Closed at once: a close asked of a form from outside its own events would
// wait for an event of its own, which a hidden window never gets.
void close_order_fulfilment_window()
{
    // The member is copied out first, because the closed event resets the state it is read from.
    if (int32_t member = fulfilment().member; member > 0)
        (void)close_member_window(member);
}

// Gives no value while nothing has been chosen, the choice being 0 until choose sets it.
std::optional<ListedOrderRows> chosen_fulfilment_rows()
{
    FulfilmentWindow& state = fulfilment();
    return listed_rows(state.entries, state.chosen);
}

// The last choice tells which order the taken rows belong to, so this must come before another
// choice is made or the window is closed. The check keeps chosen - 1 from wrapping when nothing is
// chosen.
void record_fulfilment_taken(std::span<const OrderRowWanted> taken)
{
    FulfilmentWindow& state = fulfilment();
    if (state.chosen < 1 || state.chosen > state.entries.size())
        return;
    record_taken(state.entries, state.entries[state.chosen - 1].order_id, taken);
}

void register_order_fulfilment_window()
{
    set_form_proc(proc_slot::order_fulfilment, order_fulfilment_proc);
}

} // namespace velto
