/*
 * Builds the stored records that document tests start from: an article and a customer, then an
 * invoice naming both. The invoice builder puts its rows and VAT lines together with two small
 * helpers, stores the master and rows as one card, and returns the same data with the new id. The
 * amounts are typed in, not calculated, so rows, summary and totals have to be changed together.
 * The customer and article need their own call, since storing the invoice does not add them.
 */
#pragma once
// Stored documents as the document card leaves them: a customer invoice with
// its rows and the VAT summary its card worked out.

#include "../print/archive_print_fixture.h"
#include "app/documents/document_figures.h"
#include "database/db.h"
#include "database/journal_fixture.h"
#include "records/article.h"
#include "records/kit_component.h"

namespace velto::testing {

// Each amount is stored as given and none is worked out from another, so the caller passes a
// taxable amount with the general discount already taken off.
inline VatSummaryLine summary_line(std::string_view code, std::string_view taxable, std::string_view vat,
                                   std::string_view general_discount = "0")
{
    VatSummaryLine line{};
    line.general_discount_amount.euro = eur(general_discount);
    line.vat_code.assign_cut(code);
    line.taxable_amount.euro = eur(taxable);
    line.vat_amount.euro = eur(vat);
    return line;
}

inline constexpr std::string_view invoice_article = "VITE";

// The caller gives both prices: the plain one and the one after the general discount, such as 100
// and 90 at 10 %. One quantity fills both quantity fields.
inline FiscalDocumentRow article_row(std::string_view vat_code, std::string_view quantity,
                                     std::string_view price, std::string_view fiscal_price,
                                     std::string_view account = "08.01.001")
{
    FiscalDocumentRow row{};
    row.article_code.assign_cut(invoice_article);
    row.description.assign_cut("Viti autofilettanti");
    row.unit.assign_cut("PZ");
    row.quantity = row.fiscal_quantity = Quantity::from_text(quantity);
    row.unit_price.euro = eur(price);
    row.fiscal_unit_price.euro = eur(fiscal_price);
    row.vat_code.assign_cut(vat_code);
    row.account_code.assign_cut(account);
    return row;
}

// The customer of the invoices, with his VAT number, and the article their rows sell.
inline void add_invoice_customer()
{
    db::CardOf<Article, KitComponent> article;
    article.master.code.assign_cut(invoice_article);
    article.master.description.assign_cut("Viti autofilettanti");
    article.master.kind = Article::Kind::standard;
    article.master.unit.assign_cut("PZ");
    article.master.unit_factor = Quantity::from_text("1");
    // A failed ASSERT leaves only this function: the customer is not added, yet the calling test
    // goes on.
    ASSERT_GT(db::add_card(article), 0);

    db::CardOf<CustomerSupplier> customer;
    customer.master.code.assign_cut("C00001");
    customer.master.name.assign_cut("Bianchi Costruzioni Srl");
    customer.master.address.assign_cut("Via dei Mille 12");
    customer.master.postcode.assign_cut("37121");
    customer.master.town.assign_cut("Verona");
    customer.master.province.assign_cut("VR");
    customer.master.vat_number.assign_cut("02345678901");
    customer.master.tax_code.assign_cut("02345678901");
    customer.master.summary_account_position = 1;
    ASSERT_GT(db::add_card(customer), 0);
}

// A customer invoice of 2 x 100,00 at 22 % and 1 x 300,00 at 10 %, a
// general discount of 10 % and 15,00 of transport at 22 %: 534,90.
inline StoredDocument stored_invoice(std::string_view terms = "RB3060FM")
{
    StoredDocument d;
    FiscalDocument& m = d.master;
    m.type_code.assign_cut("02");
    m.kind = FiscalDocument::Kind::invoice;
    m.date = day(10, 3);
    m.customer_code.assign_cut("C00001");
    m.party_name.assign_cut("Bianchi Costruzioni Srl");
    m.party_address.assign_cut("Via dei Mille 12");
    m.party_postcode.assign_cut("37121");
    m.party_town.assign_cut("Verona");
    m.party_province.assign_cut("VR");
    m.party_vat_number.assign_cut("02345678901");
    m.general_discount.assign_cut("10");
    m.payment_terms_code.assign_cut(terms);
    m.accounting_causal_code.assign_cut("FV");
    m.warehouse_causal_code.assign_cut("VEN");
    m.transport_expenses.euro = eur("15");
    // The totals add up the two summary lines below: 195 + 270 and 42.90 + 27.
    m.taxable_total.euro = eur("465");
    m.vat_total.euro = eur("69.90");
    m.total.euro = eur("534.90");
    d.rows = {article_row("22", "2", "100", "90"), article_row("10", "1", "300", "270")};
    // Two at 90 make 180, and 15 of transport brings it to 195; 22 % of that is 42.90.
    d.figures.vat_summary[0] = summary_line("22", "195", "42.90", "20");
    d.figures.vat_summary[1] = summary_line("10", "270", "27", "30");
    d.figures.expenses_line = 0;
    // The card takes the master and rows only; the figures exist just in the returned value.
    db::CardOf<FiscalDocument, FiscalDocumentRow> card{m, d.rows};
    d.id = db::add_card(card);
    EXPECT_GT(d.id, 0);
    return d;
}

} // namespace velto::testing
