// The details page of a stock movement: the row the caret was last on, its
// stock and what is typed into it, and the movement's totals.
#include "app/warehouse/stock_movement_card.h"

namespace velto::movement_card {

// ---- The details and totals

void StockMovementCard::show_figures(ArchiveDesc& desc, size_t index)
{
    // The row is kept before the view is looked for, because figures_typed and spread_party_agent
    // come back to this index later, even if nothing could be shown now.
    figures_row_ = index;
    CardView* view = card_view_of(desc);
    if (!view)
        return;
    business::CompanySettings company = company_settings();
    std::vector<StockWorkRow> rows = WorkRows(desc).all();
    // The index may lie past the last row, as when take_order_rows asks for row 0 of an empty
    // list. The lots button is then off and the row's fields stay cleared, but the totals below
    // are still worked out.
    enable_lots_button(desc, index < rows.size() && row_takes_lots(desc, rows[index]));
    Figures figures{};
    RLClearRecord(record_image(figures));
    if (index < rows.size() && !!has_article(rows[index])) {
        const StockWorkRow& row = rows[index];
        RowAvailability shown = compute_mv_row_availability(company, rows, index, kind_, title_classes(desc));
        figures.stock = shown.stock;
        figures.available = shown.classes.available;
        figures.committed = shown.classes.committed;
        figures.held_by_others = shown.classes.held_by_others;
        figures.vat_rate = row.stored.vat_rate;
        figures.main_unit.assign_cut(row.main_unit.view());
        figures.order_row = row.stored.order_row_number;
        figures.fiscal_quantity = row.stored.fiscal_quantity;
        figures.unit_price_with_vat = row.stored.unit_price_with_vat;
        figures.total_with_vat = row.total_with_vat;
        figures.agent_code = row.stored.agent_code;
        figures.fixed_commission = row.stored.fixed_commission;
        figures.variable_commission = row.stored.variable_commission;
        figures.internal_reference = row.stored.internal_reference;
        figures.agreement_code = row.stored.agreement_code;
        figures.alternative_code.assign_cut(row.alternative_code.view());
        figures.article_description = row.description;
    }
    // The totals run over all work rows, whichever row the details are for, so they are right also
    // when that row has no article.
    MovementTotals totals = movement_totals(company, rows);
    figures.total_quantity = totals.quantity;
    figures.total_fiscal = totals.fiscal_quantity;
    figures.total_value = totals.value;
    figures.total_value_with_vat = totals.value_with_vat;
    write_page(*view, figures_page, figures);
    // The agent and commissions are a sale's.
    bool sale = kind_ == Kind::unload;
    for (Tag tag : {figure_tags::agent_code, figure_tags::fixed_commission, figure_tags::variable_commission})
        lock_card_field(desc, tag, !sale);
}

Result StockMovementCard::figures_typed(ArchiveDesc& desc, const RecordImage& image, Tag field)
{
    std::optional<Figures> figures = read_page<Figures>(image);
    WorkRows rows(desc);
    // The rows can have changed since show_figures kept the index, so it is checked again before
    // the row is read.
    if (!figures || figures_row_ >= rows.size())
        return 0;
    StockWorkRow row = rows.at(figures_row_);
    if (!has_article(row))
        return 0;
    business::CompanySettings company = company_settings();
    // VAT rate, price and total with VAT are taken from the page only when they are the field just
    // typed. The fields further down are copied whichever field was typed.
    if (field == figure_tags::vat_rate)
        vat_rate_changed(company, row, figures->vat_rate);
    else if (field == figure_tags::unit_price_with_vat)
        row.stored.unit_price_with_vat = figures->unit_price_with_vat;
    else if (field == figure_tags::total_with_vat)
        row.total_with_vat = figures->total_with_vat;
    row.stored.order_row_number = figures->order_row;
    row.stored.agent_code = figures->agent_code;
    row.stored.fixed_commission = figures->fixed_commission;
    row.stored.variable_commission = figures->variable_commission;
    row.stored.internal_reference = figures->internal_reference;
    row.stored.agreement_code = figures->agreement_code;
    // The row goes back first, since show_figures reads the work rows afresh and would otherwise
    // show the values from before the typing.
    rows.put(figures_row_, row);
    show_figures(desc, figures_row_);
    return 0;
}

} // namespace velto::movement_card
