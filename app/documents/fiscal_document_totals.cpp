// The totals page of a fiscal document: the details of the row the caret was
// last on, what is typed into them, and the row's commission.
#include "app/documents/fiscal_document_card.h"

namespace velto::fiscal_card {

// ---- The details of the current row

void FiscalDocumentCard::show_row_details(ArchiveDesc& desc, size_t index)
{
    // Set before the page is checked, so the caret's row is remembered even when the totals page
    // is absent; row_detail_typed applies what is typed to this row.
    current_row_ = index;
    CardView* view = card_view_of(desc);
    if (!view || !view->has_page(totals_page))
        return;
    std::optional<Totals> shown = read_page<Totals>(desc, totals_page);
    if (!shown)
        return;
    // The page is read whole and written back whole: the fields not set below keep what they show.
    Totals totals = *shown;
    WorkRows rows(desc);
    DocWorkRow row = rows.at(index);
    if (program_config().extra_flags.has(ProgramConfig::ExtraFlags::customer_last_price) &&
        is_article_row(row)) {
        // The text goes into the work row before the page is filled, because row_reference is
        // copied from the stored reference further down.
        row.stored.internal_reference.assign_cut(last_price_text(desc, row));
        rows.put(index, row);
    }
    business::CompanySettings company = company_settings();
    // Rows count from 0, the page from 1: index 0 shows as 1.
    totals.row_position = static_cast<int16_t>(index + 1);
    totals.row_unit.assign_cut(row.line.unit.view());
    totals.row_lots_mark = row.line.lots_mark;
    totals.row_alternative_code = row.alternative_code;
    totals.row_description = row.line.description;
    totals.row_gross = row.gross;
    totals.row_discount = row.discount;
    totals.row_net = row.net;
    totals.row_reference_cost = row.stored.reference_cost;
    totals.row_purchase_price = row.stored.purchase_price;
    // The reference cost is per unit, so it is multiplied by the quantity before the margin sets
    // it against the row's net: 3 units at 4 cost 12.
    totals.row_cost =
        business::multiply_amount_pair_by_quantity(company, row.stored.reference_cost, row.line.quantity);
    totals.row_margin = business::compute_discount_percent(business::working_half(company, totals.row_cost),
                                                           business::working_half(company, row.net));
    DocumentRowStock figures = document_row_stock(company, rows.all(), row, goods_come_back());
    totals.row_stock = figures.stock;
    totals.row_customer_ordered = figures.ordered_by_customers;
    totals.row_available = figures.available;
    totals.row_supplier_ordered = figures.ordered_from_suppliers;
    totals.row_projected = figures.projected;
    totals.row_agent = row.stored.agent_code;
    totals.row_agreement = row.stored.agreement_code;
    totals.row_account = row.stored.account_code;
    totals.row_reference = row.stored.internal_reference;
    totals.row_surcharge = row.stored.surcharge_percent;
    totals.row_fixed_commission = row.stored.fixed_commission;
    totals.row_variable_commission = row.stored.variable_commission;
    write_page(*view, totals_page, totals);
    view->redisplay_page(totals_page);
    enable_lots_button(desc);
}

bool FiscalDocumentCard::goods_come_back()
{
    const std::optional<DocumentType>& type = document_state().type;
    return type && static_cast<Kind>(type->kind) == Kind::credit_note;
}

std::string FiscalDocumentCard::last_price_text(ArchiveDesc& desc, const DocWorkRow& row)
{
    // Without a header there is no customer or date to look up, and the answer is the same run of
    // dots as for an article with no last price.
    std::optional<Header> header = read_page<Header>(desc, header_page);
    // The header's date is the limit: a document of the same day does not count.
    std::optional<LastPrice> last =
        header ? last_prices().find(row.line.article_code.view(), header->customer_code.view(), header->date)
               : std::nullopt;
    if (!last)
        return std::string(30, '.');
    char date[date_text_room] = "";
    DTFormatDate(last->date, date, date_with_separators);
    return last->unit_price.euro.text() + " - " + std::to_string(last->document_id) + " " + date;
}

// Applies one typed field to the current work row. The typed value comes from the image, the row
// is changed in a copy, and put stores the copy once the checks have passed; an error before that
// drops the copy. The details are then shown again from the stored row, so the figures derived
// from it follow.
Result FiscalDocumentCard::row_detail_typed(ArchiveDesc& desc, const RecordImage& image, Tag field)
{
    using tags = DocumentTotalsPage::tags;
    std::optional<Totals> page = read_page<Totals>(image);
    if (!page)
        return 0;
    business::CompanySettings company = company_settings();
    keep_shown_lines(desc);
    WorkRows rows(desc);
    DocWorkRow row = rows.at(current_row_);
    Result result = 0;
    bool reprice = false;
    if (field == tags::row_reference_cost) {
        row.stored.reference_cost = page->row_reference_cost;
    } else if (field == tags::row_fixed_commission) {
        row.stored.fixed_commission = page->row_fixed_commission;
    } else if (field == tags::row_variable_commission) {
        row.stored.variable_commission = page->row_variable_commission;
    } else if (field == tags::row_agreement) {
        // Without a header the agreement is not checked. A result that is not an error does not
        // stop the change: it is kept and returned at the end.
        std::optional<Header> header = read_page<Header>(desc, header_page);
        result = header ? check_framework_agreement(page->row_agreement.view(), header->date,
                                                    header->customer_code.view(), false, nullptr)
                        : Result{0};
        if (is_error_code(result))
            return result;
        row.stored.agreement_code = page->row_agreement;
        if (!page->row_agreement.empty() && is_article_row(row)) {
            // take_agreement_row looks the article up by its code, which the work row keeps in its
            // line, so a copy of the stored part is given that code first. The agreement code is
            // already in it.
            FiscalDocumentRow agreed = row.stored;
            agreed.article_code = row.line.article_code;
            Reads reads;
            bool taken = take_agreement_row(agreed, agreed, reads);
            // Tested before taken is used, because take_agreement_row also answers true when a
            // read fails.
            TRY(reads.error());
            if (taken) {
                row.line.unit_price = agreed.unit_price;
                row.line.discount = agreed.discount;
                row.stored.reference_cost = agreed.reference_cost;
                reprice = true;
            }
        }
    } else if (field == tags::row_surcharge) {
        row.stored.surcharge_percent = page->row_surcharge;
        reprice = true;
    } else if (field == tags::row_description) {
        row.line.description = page->row_description;
        // A description typed for an empty row makes it a descriptive row.
        if (!row_has_code(row)) {
            row.line.article_code.assign_cut(descriptive_row_code);
            row.flags |= DocWorkRow::filled;
        }
    } else if (field == tags::row_agent) {
        row.stored.agent_code = page->row_agent;
        // In these two modes the commission comes from the agent; in the others a new agent does
        // not change it. An emptied agent leaves the commissions as they stand.
        int mode = static_cast<int>(company_state().status.commission_mode);
        if (!page->row_agent.empty() && (mode == 1 || mode == 2) && is_article_row(row))
            TRY(recompute_commission(desc, row));
    } else if (field == tags::row_account) {
        // An empty account is accepted and clears the row's; any other must pass the check before
        // it is stored.
        if (!page->row_account.empty())
            TRY(business::check_three_level_account(page->row_account.view()));
        row.stored.account_code = page->row_account;
    } else if (field == tags::row_reference) {
        row.stored.internal_reference = page->row_reference;
    } else {
        follow_money(desc);
        return 0;
    }
    if (reprice && is_article_row(row)) {
        // The order matters: the row is priced first, the fiscal price then takes its net unit
        // price, and the commission comes last because it is worked out from the priced row.
        compute_work_row(company, row, general_discount(desc));
        row.stored.fiscal_quantity = row.line.quantity;
        row.stored.fiscal_unit_price = row.stored.net_unit_price;
        TRY(recompute_commission(desc, row));
    }
    rows.put(current_row_, row);
    if (CardView* view = card_view_of(desc)) {
        show_detail_page(desc, *view, false);
        view->redisplay_page(lines_page);
    }
    show_row_details(desc, current_row_);
    follow_money(desc);
    return result;
}

Result FiscalDocumentCard::recompute_commission(ArchiveDesc& desc, DocWorkRow& row)
{
    // The commission rules work on a whole document row, while a work row is split in two, so the
    // line's fields are laid over a copy of the stored ones. Just the two commissions come back
    // from it.
    FiscalDocumentRow priced = row.stored;
    copy_by_tag(row.line, priced);
    Reads reads;
    db::Found<Article> article = find_article_in(row.line.article_code.view(), rows_warehouse(desc));
    TRY(article.error);
    compute_row_commission(priced, article.record, reads);
    TRY(reads.error());
    row.stored.fixed_commission = priced.fixed_commission;
    row.stored.variable_commission = priced.variable_commission;
    return 0;
}

} // namespace velto::fiscal_card
