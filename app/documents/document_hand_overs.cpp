/*
 * Connects the open document card with pricing, totals, confirmation and the electronic invoice.
 * Totals, row prices and the electronic invoice work from what the pages show, saved or not, while
 * confirmation first saves and then works from the stored record. Page contents are read into
 * buffers, changed, written back and redisplayed, so a step whose page cannot be read is skipped.
 * Pricing collects read failures in a Reads object, which has to be checked before its results are
 * used.
 */
#include "app/documents/document_hand_overs.h"

#include "app/cards/archive_card.h"
#include "app/cards/card_controls.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_requests.h"
#include "app/documents/document_confirmation.h"
#include "app/documents/document_kits.h"
#include "app/documents/document_state.h"
#include "app/documents/document_totals_page.h"
#include "app/documents/row_pricing.h"
#include "app/einvoice/einvoice.h"
#include "app/orders/order_card_parts.h"
#include "app/shell/commands.h"
#include "app/shell/company_settings.h"
#include "app/shell/discount_classes.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "app/shell/prompts.h"
#include "app/shell/text_questions.h"
#include "app/warehouse/stock_movement_rows.h"
#include "platform/dates/dates.h"
#include "records/customer_supplier.h"
#include "records/record_support.h"
#include "resources/documents/document_confirmation.h"
#include "resources/documents/documents.h"

namespace velto {

namespace {

// Positions of the pages in the card; they must follow the card's own page order.
constexpr int header_page = 1, vat_page = 3, totals_page = 4;

// The document as the card shows it: the stored master under the header page's fields.
FiscalDocument shown_document(ArchiveDesc& desc)
{
    // Without a readable header page the master is returned as it is.
    FiscalDocument document = card_master<FiscalDocument>(desc);
    if (std::optional<DocumentHeaderPageBuffer> header =
            read_page<DocumentHeaderPageBuffer>(desc, header_page))
        copy_by_tag(*header, document);
    return document;
}

} // namespace

// Lines keep their positions, because expenses_line is an index into the same summary.
DocumentFigures figures_of(const DocumentMoney& money)
{
    DocumentFigures figures;
    for (size_t n = 0; n < figures.vat_summary.size(); ++n) {
        const business::VatSummaryLine& line = money.summary.lines[n];
        figures.vat_summary[n] = {.gross_amount = line.goods_gross,
                                  .net_amount = line.goods_net,
                                  .general_discount_amount = line.general_discount,
                                  .taxable_amount = line.taxable,
                                  .vat_amount = line.vat,
                                  .vat_code = line.vat_code};
    }
    // A negative result means that no line took the expenses, whatever its value: 2 stays 2, while
    // any negative becomes -1.
    figures.expenses_line = money.summary.result >= 0 ? static_cast<int>(money.summary.result) : -1;
    return figures;
}

// Recomputes the whole document and shows it on the VAT and totals pages. The money is returned
// even when neither page could be read; without a card window it comes back empty.
DocumentMoney refresh_document_summary(ArchiveDesc& desc, std::span<const DocWorkRow> rows,
                                       const DocumentHeaderPageBuffer* editing)
{
    CardView* view = card_view_of(desc);
    if (!view)
        return {};
    FiscalDocument document = card_master<FiscalDocument>(desc);
    // A header still being edited takes the place of the one on the page, which may not have the
    // latest values yet.
    if (editing)
        copy_by_tag(*editing, document);
    else if (std::optional<DocumentHeaderPageBuffer> header =
                 read_page<DocumentHeaderPageBuffer>(desc, header_page))
        copy_by_tag(*header, document);
    std::optional<DocumentTotalsPageBuffer> totals = read_page<DocumentTotalsPageBuffer>(desc, totals_page);
    // The stamp duty, the deposit and the cash on delivery as typed on the totals page.
    if (totals) {
        document.stamp_duty = totals->stamp_duty;
        document.deposit_paid = totals->deposit_paid;
        document.cash_on_delivery = totals->cash_on_delivery;
    }
    // Must follow the header copy, since the rows are worked out with the general discount just
    // taken from it.
    std::vector<FiscalDocumentRow> stored =
        stored_rows_of(company_settings(), rows, document.general_discount.view());
    DocumentState& state = document_state();
    // Whether the duty was worked out goes in from the last run and is kept below for the next, so
    // successive refreshes depend on each other through the document state.
    DocumentMoney money =
        compute_document_money(document, stored, state.stamp_duty_worked_out, state.vat_only);
    state.stamp_duty_worked_out = money.totals.stamp_duty_worked_out;
    if (std::optional<DocumentVatSummary::Buffer> lines =
            read_page<DocumentVatSummary::Buffer>(desc, vat_page)) {
        show_vat_summary(*lines, money.summary);
        write_page(*view, vat_page, *lines);
        view->redisplay_page(vat_page);
    }
    if (totals) {
        // Goes into the buffer read at the start, so fields this call does not set keep what the
        // user typed.
        show_document_totals(*totals, money.totals);
        write_page(*view, totals_page, *totals);
        view->redisplay_page(totals_page);
    }
    return money;
}

namespace {

// Gathers what a row's price depends on from the document as shown. Failures go into the reads and
// not into the result, so a context must not be used until they have been checked.
RowPricingContext row_context(ArchiveDesc& desc, std::string_view forced_vat_code, Reads& reads)
{
    FiscalDocument document = shown_document(desc);
    RowPricingContext context;
    context.price_list_number = document.price_list_number;
    context.currency_code = document.currency_code;
    context.customer_code = document.customer_code;
    context.agent_code = document.agent_code;
    context.agreement_code = document.agreement_code;
    // The code may come from a fixed field padded with zeros: "22" followed by zero bytes gives
    // "22". Without a zero byte the whole text is taken.
    context.forced_vat_code.assign_cut(forced_vat_code.substr(0, forced_vat_code.find('\0')));
    CustomerClass customer_class = customer_discount_class(document.customer_code.view());
    reads.keep_failure(customer_class.error);
    context.customer_has_class = customer_class.has_class();
    context.today = DTGetToday();
    // The extra read of the customer is made only under this edition; a customer not found leaves
    // the account blank.
    if (order_card_options().edition) {
        db::Found<CustomerSupplier> party =
            find_by_code(CustomerSupplier::by_code, document.customer_code.view());
        reads.keep_failure(party.error);
        if (party)
            context.edition_account = party->counter_account_code;
    }
    return context;
}

} // namespace

// Puts a priced row into the work row. The line keeps the quantity it had, while the stored part
// takes the priced row whole.
void take_priced_row(const business::CompanySettings& company, DocWorkRow& row,
                     const FiscalDocumentRow& priced)
{
    // Saved because the copy by tag would overwrite it: a line with 5 typed stays at 5 whatever
    // quantity the priced row has.
    Quantity quantity = row.line.quantity;
    copy_by_tag(priced, row.line);
    row.line.quantity = quantity;
    row.stored = priced;
    // Set or cleared each time, so a row repriced without a VAT code does not keep the mark of its
    // earlier one.
    if (is_blank(row.line.vat_code))
        row.flags &= static_cast<uint16_t>(~DocWorkRow::has_vat_code);
    else
        row.flags |= DocWorkRow::has_vat_code;
    // Comes last, as it works from the prices, the quantity and the mark set above.
    compute_work_row(company, row, {});
}

// Makes a new row for an article, still without a price. The quantity stays as the cleared row has
// it.
DocWorkRow article_work_row(const business::CompanySettings& company, const business::ArticleCode& code,
                            const Article& stocked, const FixedText<4>& agent, bool second_description)
{
    DocWorkRow filled = cleared_doc_work_row();
    filled.line.article_code = code;
    // The foreign description is used only when asked for and filled in; otherwise the ordinary
    // one is, so a missing translation does not blank the line.
    filled.line.description = second_description && !is_blank(stocked.foreign_description)
                                  ? stocked.foreign_description
                                  : stocked.description;
    filled.line.unit.assign_cut(stocked.unit.view());
    filled.line.lots_mark.assign_cut("- ");
    filled.flags = DocWorkRow::filled;
    take_article_data(company, filled, stocked);
    // Goes into the stored part because price_row_in_context starts its pricing from there.
    filled.stored.agent_code = agent;
    return filled;
}

FilledRow price_row_in_context(const business::CompanySettings& company, DocWorkRow& row,
                               const Article& article, const RowPricingContext& context, Reads& reads)
{
    // Pricing works on a copy, so a read that fails midway leaves the row as it was.
    FiscalDocumentRow priced = row.stored;
    FilledRow filled = fill_row_from_article(article, context, priced, reads);
    // Completes what the fill has just put in the same copy, so the two cannot change places.
    complete_row_from_article(article, context, priced, reads);
    if (succeeded(reads.error()))
        take_priced_row(company, row, priced);
    return filled;
}

Result price_row_from_article(ArchiveDesc& desc, const business::CompanySettings& company, DocWorkRow& row,
                              const Article& article, std::string_view forced_vat_code)
{
    Reads reads;
    RowPricingContext context = row_context(desc, forced_vat_code, reads);
    // Stops before pricing: a customer class or account that could not be read would give a wrong
    // price, not an error.
    TRY(reads.error());
    FilledRow filled = price_row_in_context(company, row, article, context, reads);
    TRY(reads.error());
    // Only a notice: the row is already priced and the answer changes nothing.
    if (filled.agreement_row_missing)
        (void)ask_user(text::agreement_row_missing, buttons::go_on);
    return 0;
}

// Kit rows are priced under the same context as single articles. If that context cannot be read,
// the rows are left untouched.
Result document_kit_rows(ArchiveDesc& desc, const FixedText<16>& kit_code, const Quantity& kits,
                         std::string_view forced_vat_code, std::vector<FiscalDocumentRow>& rows)
{
    Reads reads;
    RowPricingContext context = row_context(desc, forced_vat_code, reads);
    TRY(reads.error());
    return kit_document_rows(kit_code, kits, context, rows);
}

// A document is confirmed as it is stored: one changed or never saved is saved first.
Result confirm_shown_document(ArchiveDesc& desc)
{
    CardView* view = card_view_of(desc);
    if (!view)
        return 0;
    if (!save_shown_card(desc, *view, msg::document_not_stored))
        return msg::document_not_stored;
    // Read back after the save, so the figures come from the very rows that will be posted.
    db::FoundCard<FiscalDocument, FiscalDocumentRow> stored =
        db::read_card<FiscalDocument, FiscalDocumentRow>(desc.record_id);
    if (!stored.card)
        return stored.error ? stored.error : msg::document_not_stored;
    Reads reads;
    // Worked out from the stored causal and not taken from the document state, which follows the
    // card.
    bool vat_only = causal_moves_vat_only(stored.card->master.warehouse_causal_code.view(), reads);
    if (Result read = reads.error(); failed(read)) {
        report_generic_error(read);
        return read;
    }
    DocumentMoney money = compute_document_money(stored.card->master, stored.card->rows, false, vat_only);
    ConfirmationOutcome outcome = confirm_fiscal_document({desc.record_id, figures_of(money)});
    // The confirmation writes to the record behind the card's back, so the card must reload it. A
    // refusal changed nothing and needs no reload.
    if (outcome != ConfirmationOutcome::refused && succeeded(read_card_record(desc, desc.record_id)))
        show_card_record(desc, *view);
    activate_card_window(&desc);
    // Zero does not mean confirmed: the user has already been told of a refusal or failure. Other
    // values are for stops before the confirmation began.
    return 0;
}

// Works from the card as shown, so changes not yet saved are in the electronic invoice too.
void make_shown_einvoice(ArchiveDesc& desc, std::span<const DocWorkRow> rows)
{
    EinvoiceDocument document{shown_document(desc), {}};
    // The kind of the type shown, which the stored record takes only when saved.
    if (const std::optional<DocumentType>& type = document_state().type)
        document.master.kind = static_cast<FiscalDocument::Kind>(static_cast<int>(type->kind));
    document.rows = stored_rows_of(company_settings(), rows, document.master.general_discount.view());
    int32_t progressive = create_einvoice(document);
    CardView* view = card_view_of(desc);
    // A progressive of 0 means none was made, and the header page keeps the number it had.
    if (progressive == 0 || !view)
        return;
    if (std::optional<DocumentHeaderPageBuffer> header =
            read_page<DocumentHeaderPageBuffer>(desc, header_page)) {
        // Only the page gets the number here; the card's master is not touched.
        header->einvoice_sending_number = progressive;
        write_page(*view, header_page, *header);
        view->redisplay_page(header_page);
    }
}

} // namespace velto
