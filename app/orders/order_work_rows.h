#pragma once
// The working copy of an order's row, whatever the kind: the line its rows
// page shows, the rest of the stored row, and the figures worked out beside
// them. The kinds name their rows' fields alike, so each operation here is
// written once over `Work` (with `line`, `stored` and `figures`) and the
// kinds differ only by their records and their pricing rule.

#include "app/documents/document_rows.h"
#include "app/orders/order_card_parts.h"
#include "app/orders/order_rows.h"
#include "app/warehouse/stock_movement_rows.h"
#include "business/amounts.h"
#include "business/discount_formula.h"
#include "resources/documents/documents.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace velto {

inline constexpr uint32_t order_row_print_bits = 0xF; // printed on every kind of paper

// A row with no code that is given a text becomes a descriptive row; true when it did.
template <class Work, class Text>
bool make_descriptive(Work& row, const Text& text)
{
    if (row_has_code(row) || is_blank(text))
        return false;
    row.line.article_code.assign_cut(descriptive_row_code);
    row.figures.flags |= OrderRowFigures::in_use;
    return true;
}

// An empty row: texts blank, figures zero, printed on every kind of paper.
template <class Work>
Work cleared_order_row()
{
    Work row{};
    row.line.article_code.assign_cut("");
    row.line.description.assign_cut("");
    row.line.unit.assign_cut("");
    row.line.discount.assign_cut("");
    row.stored.description.assign_cut("");
    row.stored.vat_code.assign_cut("");
    row.stored.internal_reference.assign_cut("");
    row.stored.agreement_code.assign_cut("");
    row.stored.flags.set_bits(order_row_print_bits);
    row.stored.article_id = -1;
    if constexpr (requires { row.stored.agent_code; }) {
        row.stored.agent_code.assign_cut("");
        row.stored.account_code.assign_cut("");
    }
    return row;
}

// The row's amounts from its line; the fiscal quantity and price follow.
template <class Work>
void price_order_work_row(const business::CompanySettings& company, business::RowKind kind, Work& row,
                          std::string_view general_discount)
{
    price_order_row(company, kind, row.figures, row.line.unit_price, row.line.quantity,
                    row.line.discount.view(), row.stored.surcharge_percent, general_discount);
    row.stored.net_unit_price = row.figures.net_unit_price;
    row.stored.fiscal_quantity = row.line.quantity;
    row.stored.fiscal_unit_price = row.figures.net_unit_price;
}

// What remains of the row: ordered less fulfilled less what will not be, never below zero.
template <class Work>
void update_remaining(const business::CompanySettings& company, Work& row)
{
    row.line.remaining_quantity = business::remaining_quantity(
        company, row.line.quantity, row.line.fulfilled_quantity, row.stored.cancelled_quantity);
}

// How a copy of an order takes its rows: whole, or only what is still to come.
enum class RowCopy
{
    none,     // the order itself
    whole,    // a copy: nothing fulfilled yet
    residual, // a copy of what remains: each row for its remaining quantity, rows with none left out
};

// A stored row as the card works on it, its line filled from it; none when a
// residual copy leaves the row out. The figures of its article are the kind's.
template <class Work, class Row>
std::optional<Work> order_work_row(const business::CompanySettings& company, const Row& stored, RowCopy copy)
{
    Work row = cleared_order_row<Work>();
    row.stored = stored;
    Quantity left = business::remaining_quantity(company, stored.quantity, stored.fulfilled_quantity,
                                                 stored.cancelled_quantity);
    if (copy == RowCopy::residual && left.is_zero() && !stored.quantity.is_zero())
        return std::nullopt;
    if (copy == RowCopy::residual)
        row.stored.quantity = left;
    if (copy != RowCopy::none) {
        row.stored.fulfilled_quantity = {};
        row.stored.cancelled_quantity = {};
        row.stored.carried_fulfilled_quantity = {};
    }
    copy_text(row.line.article_code, row.stored.article_code);
    copy_text(row.line.description, row.stored.description);
    copy_text(row.line.unit, row.stored.unit);
    copy_text(row.line.discount, row.stored.discount);
    row.line.quantity = row.stored.quantity;
    row.line.unit_price = row.stored.unit_price;
    row.line.delivery_date = row.stored.delivery_date;
    row.line.fulfilled_quantity = row.stored.fulfilled_quantity;
    update_remaining(company, row);
    row.figures.flags = OrderRowFigures::in_use;
    if (!is_blank(row.stored.vat_code))
        row.figures.flags |= OrderRowFigures::has_vat_code;
    return row;
}

// The figures as the order was read, against which its own rows are not counted twice.
template <class Work>
void mark_loaded(Work& row, RowCopy copy)
{
    row.figures.loaded_quantity = copy == RowCopy::none ? row.line.quantity : Quantity{};
    row.figures.loaded_article_id = copy == RowCopy::none ? row.figures.article_id : -1;
    if (copy == RowCopy::none)
        row.figures.flags |= OrderRowFigures::loaded;
}

// Which price a stored row's total is worked out at; readers recompute it.
enum class RowTotalAt
{
    unit_price,
    net_unit_price,
};

// The rows with a code, in order, as the archive keeps them.
template <class Row, class Work>
std::vector<Row> stored_order_rows(const business::CompanySettings& company, business::RowKind kind,
                                   std::span<const Work> rows, std::string_view general_discount,
                                   RowTotalAt total_at)
{
    std::vector<Row> stored;
    for (Work row : rows) {
        if (!row_has_code(row))
            continue;
        price_order_work_row(company, kind, row, general_discount);
        Row kept = row.stored;
        copy_text(kept.article_code, row.line.article_code);
        if (is_blank(kept.description))
            copy_text(kept.description, row.line.description);
        copy_text(kept.unit, row.line.unit);
        kept.quantity = row.line.quantity;
        kept.unit_price = row.line.unit_price;
        copy_text(kept.discount, row.line.discount);
        kept.delivery_date = row.line.delivery_date;
        kept.fulfilled_quantity = row.line.fulfilled_quantity;
        kept.unit_price_with_vat = business::apply_percent_to_price_pair(
            company, kept.net_unit_price, kept.vat_rate, business::price_plus_percent);
        kept.row_total = business::multiply_amount_pair_by_quantity(
            company, total_at == RowTotalAt::unit_price ? kept.unit_price : kept.net_unit_price,
            kept.quantity);
        kept.article_id = is_descriptive_row(row) ? -1 : row.figures.article_id;
        // The card sends only the print bits; the server derives the rest.
        kept.flags = {};
        kept.flags.set_bits(row.stored.flags.bits() & order_row_print_bits);
        stored.push_back(kept);
    }
    return stored;
}

// What the order summary reads of a row: nothing for a descriptive row or one without VAT code.
template <class Work>
business::OrderSummaryRow summary_row_of(const Work& row)
{
    business::OrderSummaryRow summary;
    uint16_t both = OrderRowFigures::in_use | OrderRowFigures::has_vat_code;
    if ((row.figures.flags & both) != both || !is_article_row(row))
        return summary;
    summary.row.vat_code = row.stored.vat_code;
    summary.row.gross = row.figures.gross;
    summary.row.net = row.figures.net;
    summary.row.quantity = row.line.quantity;
    summary.net_unit_price = row.figures.net_unit_price;
    summary.ordered = row.line.quantity;
    summary.fulfilled = row.line.fulfilled_quantity;
    summary.not_fulfillable = row.stored.cancelled_quantity;
    return summary;
}

template <class Work>
business::OrderMoney order_money_of(std::span<const Work> rows, std::string_view general_discount,
                                    const AmountPair& expenses)
{
    std::vector<business::OrderSummaryRow> summed;
    summed.reserve(rows.size());
    for (const Work& row : rows)
        summed.push_back(summary_row_of(row));
    return compute_order_money(summed, business::formula_text(general_discount), expenses);
}

// The packing, transport, collection and other expenses of an order; never its stamp duty.
template <class Order>
AmountPair order_expenses(const business::CompanySettings& company, const Order& order)
{
    AmountPair total =
        business::add_amount_pair_to(company, order.packing_expenses, order.transport_expenses);
    total = business::add_amount_pair_to(company, total, order.collection_expenses);
    return business::add_amount_pair_to(company, total, order.other_expenses);
}

// The whole-order checks before a save: an article row without quantity or
// price (warnings), no row at all (`no_rows`).
template <class Work>
[[nodiscard]] Result check_order_rows(const business::CompanySettings& company, std::span<const Work> rows,
                                      Result no_rows)
{
    auto priced = [&](const Work& row) {
        return !business::working_half(company, row.line.unit_price).is_zero();
    };
    return check_article_rows(rows, priced, no_rows);
}

} // namespace velto
