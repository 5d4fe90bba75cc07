#pragma once
// What the cards of every kind of order do alike with their window: confirm
// or print the stored order, take a number as it is saved, put the
// descriptive rows window's lines over the rows, reprice the rows for the
// party's discount class, lock the rows that were fulfilled, and turn a
// kit's rows into work rows. Written once over the kind's order, row and
// work row; the cards hand in what differs.

#include "app/cards/card_controls.h"
#include "app/cards/card_dialogs.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_requests.h"
#include "app/cards/card_state.h"
#include "app/cards/description_rows.h"
#include "app/documents/document_numbers.h"
#include "app/orders/order_card_parts.h"
#include "app/orders/order_confirmation.h"
#include "app/orders/order_work_rows.h"
#include "app/shell/dictionary.h"
#include "app/shell/discount_classes.h"
#include "app/shell/message_boxes.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "database/db.h"
#include "resources/orders/supplier_orders.h"
#include "resources/shell/warehouse_messages.h"

#include <functional>
#include <vector>

namespace velto {

// Saves a changed card; a new order typed and printed at once stays in the
// card once saved. False when the order shown is not stored as shown.
inline bool save_shown_order(ArchiveDesc& desc)
{
    CardView* view = card_view_of(desc);
    return view && save_shown_card(desc, *view, msg::order_not_stored);
}

// Saves a changed card, then confirms the stored order (or prints it and
// offers the confirmation), showing it again as stored.
template <class Order, class Row>
void run_order_confirmation(ArchiveDesc& desc, Tag right, bool print_first,
                            std::function<Result(const Order&, const std::vector<Row>&, int32_t)> print)
{
    if (!save_shown_order(desc))
        return;
    CardView* view = card_view_of(desc);
    int32_t id = desc.record_id;
    db::CardOf<Order, Row> stored{};
    OrderConfirmationSteps steps{
        .archive = Order::tag,
        .right = right,
        .question = text::confirm_order,
        .after_print = text::confirm_printed_order,
        .read =
            [&] {
                db::FoundCard<Order, Row> found = db::read_card<Order, Row>(id);
                if (!found.card)
                    return found.error ? found.error : msg::order_not_stored;
                stored = *found.card;
                return Result{0};
            },
        .confirmed = [&] { return stored.master.flags.has(Order::Flags::confirmed); },
        .type_code = [&] { return std::string(stored.master.type_code.view()); },
        .date = [&] { return stored.master.date; },
        .own_number = [&] { return stored.master.number; },
        .print = [&](int32_t number) { return print(stored.master, stored.rows, number); },
        .store_confirmed =
            [&](int32_t number) {
                stored.master.number = number;
                stored.master.flags.set(Order::Flags::confirmed);
                return db::update_card(stored, id);
            },
    };
    OrderConfirmation outcome = print_first ? print_and_confirm_order(id, steps) : confirm_order(id, steps);
    if (outcome != OrderConfirmation::refused && succeeded(read_card_record(desc, id)))
        show_card_record(desc, *view);
    activate_card_window(&desc);
}

// The number of the order's type taken as the order is saved; none when the
// type's counter cannot be had, and the order is saved unconfirmed.
inline std::optional<int32_t> take_number_at_save(std::string_view type_code, DayNumber date)
{
    DocumentNumber number = DocumentNumber::reserve(type_code);
    if (!number)
        return std::nullopt;
    db::Transaction transaction;
    if (failed(number.store(number.next(), date)) || failed(transaction.commit()))
        return std::nullopt;
    number.release(number.next());
    return number.next();
}

// A row partly fulfilled, or partly given up, keeps its code and quantity
// (columns 0 and 3); the rows of a fulfilled order keep their codes.
template <class Work>
Result order_row_edit_lock(const Work& row, int column, bool order_fulfilled)
{
    if ((column != 0 && column != 3) || order_card_options().rows_never_locked)
        return 0;
    if (!row_has_code(row))
        return 0;
    if (!(row.line.remaining_quantity == row.line.quantity))
        return msg::order_row_fulfilled;
    if (column == 0 && order_fulfilled && (row.figures.flags & OrderRowFigures::loaded) != 0)
        return msg::order_fulfilled;
    return 0;
}

// The party's class (or none, -1) gives each article row its condition: a net
// price, with the discount "0" when `zero_discount`, a formula, or no discount.
// A class that could not be read is the answer, and no row changes.
template <class Work>
[[nodiscard]] Result apply_class_to_rows(std::vector<Work>& rows, std::string_view party_code,
                                         int32_t class_id, bool zero_discount)
{
    std::vector<business::ClassAnswer> answers(rows.size());
    if (class_id >= 0)
        for (size_t n = 0; n < rows.size(); ++n)
            if (is_article_row(rows[n]))
                TRY(find_discount_class_price(rows[n].line.article_code.view(), party_code, answers[n]));
    for (size_t n = 0; n < rows.size(); ++n) {
        Work& row = rows[n];
        if (!is_article_row(row))
            continue;
        if (class_id < 0) {
            row.line.discount = {};
            continue;
        }
        const business::ClassAnswer& answer = answers[n];
        if (answer.found == business::ClassCondition::net_price) {
            row.line.unit_price = answer.net_price;
            row.line.discount.assign_cut(zero_discount ? "0" : "");
        } else if (answer.found == business::ClassCondition::formula)
            row.line.discount.assign_cut(answer.formula);
        else
            row.line.discount = {};
    }
    return 0;
}

// How an order's rows take the descriptive rows window's lines and text put under a row.
template <class Work>
struct OrderDescriptiveRows
{
    static Work blank() { return cleared_order_row<Work>(); }
    static void mark_in_use(Work& row) { row.figures.flags |= OrderRowFigures::in_use; }
    static Work text_row(std::string_view text)
    {
        Work row = blank();
        row.line.article_code.assign_cut(descriptive_row_code);
        row.line.description.assign_cut(text);
        row.stored.description.assign_cut(text);
        mark_in_use(row);
        row.figures.article_id = -1;
        return row;
    }
};

// The work rows of a kit's rows: the components as `filled` priced them, with
// the kit's quantity, price and discount and `reprice` applied; the text rows
// as descriptive rows.
template <class Work, class Row>
std::vector<Work> kit_order_work_rows(std::span<const Row> rows, std::span<const Work> filled,
                                      const std::function<void(Work&)>& reprice)
{
    std::vector<Work> placed;
    size_t next = 0;
    for (const Row& row : rows) {
        Work work = cleared_order_row<Work>();
        std::string_view code = row.article_code.view();
        if (!code.empty() && code.front() == '#') {
            work.line.article_code = row.article_code;
            copy_text(work.line.description, row.description);
            work.stored.description = row.description;
            work.figures.flags |= OrderRowFigures::in_use;
            work.figures.article_id = -1;
        } else if (!is_blank(row.article_code) && next < filled.size()) {
            work = filled[next++];
            work.line.quantity = row.quantity;
            work.line.unit_price = row.unit_price;
            work.line.discount = row.discount;
            reprice(work);
        }
        placed.push_back(work);
    }
    return placed;
}

} // namespace velto
