#include "app/orders/supplier_order_rows.h"

#include "app/shell/company_settings.h"
#include "business/amounts.h"
#include "business/discount_formula.h"
#include "resources/documents/documents.h"

namespace velto {

namespace {

template <size_t N, size_t M>
void copy_text(FixedText<N>& to, const FixedText<M>& from)
{
    std::string_view text = from.stored();
    to.assign_cut(text.substr(0, text.find('\0')));
}

constexpr uint32_t print_selection = 0xF;

} // namespace

bool row_has_code(const SupplierOrderWorkRow& row)
{
    return !is_blank(row.line.article_code);
}
bool is_descriptive_row(const SupplierOrderWorkRow& row)
{
    return row_has_code(row) && row.line.article_code.view().front() == '#';
}
bool is_article_row(const SupplierOrderWorkRow& row)
{
    return row_has_code(row) && !is_descriptive_row(row);
}

SupplierOrderWorkRow cleared_supplier_order_row()
{
    SupplierOrderWorkRow row{};
    row.line.article_code.assign_cut("");
    row.line.description.assign_cut("");
    row.line.unit.assign_cut("");
    row.line.discount.assign_cut("");
    row.stored.description.assign_cut("");
    row.stored.vat_code.assign_cut("");
    row.stored.internal_reference.assign_cut("");
    row.stored.agreement_code.assign_cut("");
    row.stored.flags.set_bits(print_selection);
    row.stored.article_id = -1;
    return row;
}

void price_supplier_order_row(const business::CompanySettings& company, SupplierOrderWorkRow& row,
                              std::string_view general_discount)
{
    price_order_row(company, business::RowKind::supplier_order, row.figures, row.line.unit_price,
                    row.line.quantity, row.line.discount.view(), row.stored.surcharge_percent,
                    general_discount);
    row.stored.net_unit_price = row.figures.net_unit_price;
    row.stored.fiscal_quantity = row.line.quantity;
    row.stored.fiscal_unit_price = row.figures.net_unit_price;
}

void update_remaining(const business::CompanySettings& company, SupplierOrderWorkRow& row)
{
    row.line.remaining_quantity = business::remaining_quantity(
        company, row.line.quantity, row.line.fulfilled_quantity, row.stored.cancelled_quantity);
}

std::optional<SupplierOrderWorkRow> supplier_order_work_row(const business::CompanySettings& company,
                                                            const SupplierOrderRow& stored,
                                                            const std::optional<Article>& article,
                                                            std::string_view general_discount, RowCopy copy,
                                                            std::string_view deposit_title)
{
    SupplierOrderWorkRow row = cleared_supplier_order_row();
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
    if (article)
        take_order_article(company, row.figures, *article, article->minimum_purchase_quantity, deposit_title);
    row.figures.loaded_quantity = copy == RowCopy::none ? row.line.quantity : Quantity{};
    row.figures.loaded_article_id = copy == RowCopy::none ? row.figures.article_id : -1;
    price_supplier_order_row(company, row, general_discount);
    return row;
}

std::vector<SupplierOrderRow> stored_supplier_order_rows(const business::CompanySettings& company,
                                                         std::span<const SupplierOrderWorkRow> rows,
                                                         std::string_view general_discount)
{
    std::vector<SupplierOrderRow> stored;
    for (SupplierOrderWorkRow row : rows) {
        if (!row_has_code(row))
            continue;
        price_supplier_order_row(company, row, general_discount);
        SupplierOrderRow kept = row.stored;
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
        kept.row_total = business::multiply_amount_pair_by_quantity(company, kept.unit_price, kept.quantity);
        kept.article_id = is_descriptive_row(row) ? -1 : row.figures.article_id;
        // The card sends only the print bits; the server derives the rest.
        kept.flags = {};
        kept.flags.set_bits(row.stored.flags.bits() & print_selection);
        stored.push_back(kept);
    }
    return stored;
}

business::OrderSummaryRow summary_row_of(const SupplierOrderWorkRow& row)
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

AmountPair supplier_order_expenses(const business::CompanySettings& company, const SupplierOrder& order)
{
    AmountPair total =
        business::add_amount_pair_to(company, order.packing_expenses, order.transport_expenses);
    total = business::add_amount_pair_to(company, total, order.collection_expenses);
    return business::add_amount_pair_to(company, total, order.other_expenses);
}

namespace {

business::OrderMoney money_of(std::span<const SupplierOrderWorkRow> rows, std::string_view general_discount,
                              const AmountPair& expenses)
{
    std::vector<business::OrderSummaryRow> summed;
    summed.reserve(rows.size());
    for (const SupplierOrderWorkRow& row : rows)
        summed.push_back(summary_row_of(row));
    return compute_order_money(summed, business::formula_text(general_discount), expenses);
}

} // namespace

business::OrderMoney supplier_order_money(std::span<const SupplierOrderWorkRow> rows,
                                          const SupplierOrderHeaderPageBuffer& header)
{
    return money_of(rows, header.general_discount.view(), header.expenses_total);
}

business::OrderMoney supplier_order_money(std::span<const SupplierOrderWorkRow> rows,
                                          const SupplierOrder& order)
{
    return money_of(rows, order.general_discount.view(), supplier_order_expenses(company_settings(), order));
}

Result check_supplier_order_rows(const business::CompanySettings& company,
                                 std::span<const SupplierOrderWorkRow> rows)
{
    bool any = false;
    for (const SupplierOrderWorkRow& row : rows) {
        if (!row_has_code(row))
            continue;
        any = true;
        if (is_descriptive_row(row))
            continue;
        if (row.line.quantity.is_zero())
            return msg::row_without_quantity;
        if (business::working_half(company, row.line.unit_price).is_zero())
            return msg::row_without_price;
    }
    return any ? Result{0} : msg::order_rows_missing;
}

} // namespace velto
