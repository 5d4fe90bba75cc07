// The body of the electronic invoice: the document's general data and
// references, one line per row with a VAT code, the VAT summary and the
// payment.

#include "app/einvoice/einvoice_parts.h"
#include "app/shell/company_settings.h"
#include "app/shell/discount_classes.h"
#include "app/shell/lookups.h"
#include "app/shell/messages.h"
#include "business/amounts.h"
#include "business/codes.h"
#include "business/due_dates.h"
#include "business/einvoice_codes.h"
#include "business/instalments.h"
#include "records/article.h"
#include "records/bank.h"
#include "records/company_bank.h"
#include "records/payment_terms.h"
#include "records/vat_code.h"
#include "resources/einvoice/einvoice.h"
#include "resources/shell/messages.h"

namespace velto {

namespace {

using business::xml_decimal;
using business::xml_decimal_2;
using business::xml_decimal_2_to_8;

// The VAT is charged now (I), later (D: deferred or by cash), or paid by the
// public buyer itself (S), as the causal's VAT management says; none when the
// causal could not be read.
char vat_chargeability(std::string_view causal_code, Result& error)
{
    AccountingCausal causal{};
    // get_tbcc_kind answers with a positive kind when the causal was read. Zero or less goes into
    // `error`, and the 'I' returned with it is only a filler: write_einvoice_body tests `error`
    // before it uses the letter.
    if (Result kind = get_tbcc_kind(causal_code, &causal); kind <= 0) {
        error = kind;
        return 'I';
    }
    switch (causal.vat_management) {
    case AccountingCausal::VatManagement::deferred_vat:
    case AccountingCausal::VatManagement::cash_vat:
        return 'D';
    case AccountingCausal::VatManagement::split_payment:
        return 'S';
    default:
        return 'I';
    }
}

// The nature that a zero rate needs; a stop when the code's kind has none.
EinvoiceStop write_nature(XmlWriter& xml, const VatCode& vat)
{
    // The nature depends on both the code's list kind and its reverse charge flag. The lines and
    // the summary both come through here, so one VAT code shows the same Natura in both places.
    std::optional<std::string_view> nature = business::einvoice_vat_nature(
        static_cast<int>(vat.vat_list_kind), vat.reverse_charge_required == YesNo::yes);
    if (!nature)
        return {msg::einvoice_nature_missing, vat.code.str()};
    xml.element("Natura", *nature);
    return {};
}

// A discount table that could not be read is the answer: no percentage of zero goes out.
Result write_general_discount(XmlWriter& xml, const EinvoiceParts& parts)
{
    std::string_view formula = parts.document.master.general_discount.view();
    if (formula.empty())
        return 0;
    business::ParsedFormula parsed = parse_discount_formula(formula);
    // A numbered message from the parser does not stop the invoice: the value it gave is still
    // written. Only another kind of failure, such as a failed read, goes back to the caller.
    if (failed(parsed.result) && !is_numbered_message(parsed.result))
        return parsed.result;
    // The sign moves from the number into Tipo, so Percentuale goes out without a minus: 10 gives
    // SC with 10.00, and -5 gives MG with 5.00. The rounding to two decimals comes first, so
    // 12.345 gives 12.35.
    Amount percentage = parsed.value.with_scale(2, Rounding::half_up);
    xml.open("ScontoMaggiorazione");
    xml.element("Tipo", percentage.sign() < 0 ? "MG" : "SC");
    xml.element("Percentuale", xml_decimal_2(percentage.sign() < 0 ? -percentage : percentage));
    xml.element("Importo", xml_decimal_2(parts.figures.discount_total));
    xml.close();
    return 0;
}

// The CUP and CIG codes are looked for in the traceability reference, not in the order reference,
// but they live inside this element: with a blank order reference none of the three is written.
void write_order_reference(XmlWriter& xml, const FiscalDocument& document)
{
    if (blank(document.order_reference))
        return;
    xml.open("DatiOrdineAcquisto");
    xml.trimmed("IdDocumento", document.order_reference.stored(), 20);
    business::ContractCodes codes = business::find_contract_codes(document.traceability_reference.view());
    if (codes.cup)
        xml.element("CodiceCUP", *codes.cup);
    if (codes.cig)
        xml.element("CodiceCIG", *codes.cig);
    xml.close();
}

// The format fixes the order of these elements, so the calls cannot be moved about: the document's
// own data first, then the purchase order, then the delivery notes. The general discount is the
// only step here that can fail, and it then leaves elements open.
Result write_general_data(XmlWriter& xml, const EinvoiceParts& parts)
{
    const FiscalDocument& document = parts.document.master;
    xml.open("DatiGenerali");
    xml.open("DatiGeneraliDocumento");
    xml.element("TipoDocumento", business::einvoice_document_type(static_cast<int>(document.kind)));
    xml.element("Divisa", "EUR");
    xml.element("Data", business::format_date_iso(document.date));
    xml.element("Numero", business::format_doc_number(document.number, document.suffix.view(), 16));
    TRY(write_general_discount(xml, parts));
    xml.element("ImportoTotaleDocumento", xml_decimal_2(parts.figures.document_total));
    if (std::optional<std::string> causal =
            business::marked_text(document.additional_reference_2.view(), "*CA*", 200))
        xml.element("Causale", *causal);
    xml.close();
    write_order_reference(xml, document);
    // Delivery notes come from the rows whose article code starts with '#', read out of the row's
    // description. Each such row that parses gives its own DatiDDT; the others add nothing here.
    for (const FiscalDocumentRow& row : parts.document.rows)
        if (row.article_code.view().starts_with('#'))
            if (std::optional<business::DeliveryNoteReference> note =
                    business::delivery_note_reference(row.description.stored())) {
                xml.open("DatiDDT");
                xml.element("NumeroDDT", note->number);
                xml.element("DataDDT", note->date);
                xml.close();
            }
    xml.close();
    return 0;
}

// The row's own code always goes out as "Cedente". The other two need the article's record and are
// skipped when blank. The error of that lookup is returned after the writing, and write_line stops
// only if it is a failure.
Result write_article_codes(XmlWriter& xml, const FiscalDocumentRow& row)
{
    auto code = [&](std::string_view kind, std::string_view value) {
        xml.open("CodiceArticolo");
        xml.element("CodiceTipo", kind);
        xml.trimmed("CodiceValore", value, 35);
        xml.close();
    };
    code("Cedente", row.article_code.stored());
    db::Found<Article> article = record_named(Article::by_code, row.article_code.view());
    if (article) {
        if (!blank(article->alternative_code))
            code("Alternativo", article->alternative_code.stored());
        if (!blank(article->barcode))
            code("Barcode", article->barcode.stored());
    }
    return article.error;
}

// `number` is given by the caller and is not counted here. The VAT code is read before anything is
// opened, since both the rate and the nature come from its record and not from the row.
EinvoiceStop write_line(XmlWriter& xml, const FiscalDocumentRow& row, int number)
{
    db::Found<VatCode> vat = record_named(VatCode::by_code, row.vat_code.view());
    if (!vat)
        return {vat.error_or(msg::einvoice_vat_code_missing), row.vat_code.str()};
    xml.open("DettaglioLinee");
    xml.element("NumeroLinea", std::to_string(number));
    // A '#' row that carries a VAT code is still a full line with quantity, price and VAT, but it
    // gets no CodiceArticolo and no article is looked up for it.
    if (!row.article_code.view().starts_with('#'))
        if (Result read = write_article_codes(xml, row); failed(read))
            return {read, row.article_code.str()};
    xml.trimmed("Descrizione", row.description.stored(), 40);
    xml.element("Quantita", xml_decimal_2_to_8(row.quantity));
    if (!blank(row.unit))
        xml.trimmed("UnitaMisura", row.unit.stored(), 4);
    // The price charged, after the row's discounts, so that the lines add up to the summary.
    xml.element("PrezzoUnitario", xml_decimal_2_to_8(row.net_unit_price.euro));
    // The total is worked out from the same net price that was just written, not taken from the
    // row. A net price of 1.255 for a quantity of 2 gives PrezzoTotale 2.51, while the unit price
    // keeps its third decimal.
    AmountPair total =
        business::multiply_amount_pair_by_quantity(company_settings(), row.net_unit_price, row.quantity);
    xml.element("PrezzoTotale", xml_decimal_2(total.euro));
    xml.element("AliquotaIVA", xml_decimal_2(vat->rate));
    // Natura belongs only to a zero rate and has its place right after the rate. A zero-rate code
    // without a nature stops the whole invoice, not just this line.
    if (vat->rate.is_zero())
        if (EinvoiceStop stop = write_nature(xml, *vat); stop.code != 0)
            return stop;
    if (!blank(row.internal_reference))
        xml.trimmed("RiferimentoAmministrazione", row.internal_reference.stored(), 20);
    xml.close();
    return {};
}

// Takes the line's index and not the line itself, because the index also tells whether this is the
// line that took the expenses.
EinvoiceStop write_summary_line(XmlWriter& xml, const EinvoiceParts& parts, size_t index, char chargeability)
{
    const business::VatSummaryLine& line = parts.figures.summary.lines[index];
    db::Found<VatCode> vat = record_named(VatCode::by_code, line.vat_code.view());
    if (!vat)
        return {vat.error_or(msg::einvoice_vat_code_missing), line.vat_code.str()};
    bool zero_rate = vat->rate.is_zero();
    // A zero rate must state its legal ground, so a blank one stops the invoice here, before
    // DatiRiepilogo is opened. The same reference is written as RiferimentoNormativo at the end of
    // the block.
    if (zero_rate && blank(vat->legal_reference))
        return {msg::legal_reference_required, line.vat_code.str()};
    xml.open("DatiRiepilogo");
    xml.element("AliquotaIVA", xml_decimal_2(vat->rate));
    if (zero_rate)
        if (EinvoiceStop stop = write_nature(xml, *vat); stop.code != 0)
            return stop;
    // The expenses are shown once, on the line whose index the summary gives as its result. With a
    // result of 1 and expenses of 10.00, only the second line carries SpeseAccessorie. A negative
    // result matches no line, as an index is never below zero.
    if (static_cast<int32_t>(index) == parts.figures.summary.result && !parts.figures.expenses.euro.is_zero())
        xml.element("SpeseAccessorie", xml_decimal_2(parts.figures.expenses.euro));
    xml.element("ImponibileImporto", xml_decimal_2(line.taxable.euro));
    xml.element("Imposta", xml_decimal_2(line.vat.euro));
    xml.element("EsigibilitaIVA", std::string(1, chargeability));
    if (zero_rate)
        xml.trimmed("RiferimentoNormativo", vat->legal_reference.stored(), 100);
    xml.close();
    return {};
}

// All the lines come before all the summaries, as the format wants. The first stop ends the loop
// and goes up unchanged, with the block still open.
EinvoiceStop write_goods_and_services(XmlWriter& xml, const EinvoiceParts& parts, char chargeability)
{
    xml.open("DatiBeniServizi");
    int number = 0;
    for (const FiscalDocumentRow& row : parts.document.rows) {
        // With three rows of which the second has no VAT code, the lines written are numbered 1
        // and 3.
        ++number; // the row's place among all rows: skipped rows leave gaps
        if (blank(row.vat_code))
            continue;
        if (EinvoiceStop stop = write_line(xml, row, number); stop.code != 0)
            return stop;
    }
    // The summary may hold slots that no VAT code took; `used` passes over them, and `i` stays the
    // slot's true index, which write_summary_line needs.
    for (size_t i = 0; i < parts.figures.summary.lines.size(); ++i)
        if (parts.figures.summary.lines[i].used())
            if (EinvoiceStop stop = write_summary_line(xml, parts, i, chargeability); stop.code != 0)
                return stop;
    xml.close();
    return {};
}

// The 27 characters of the company bank's IBAN; empty unless every part is
// there whole, and a failed read in `error`.
std::string company_iban(std::string_view company_bank_code, Result& error)
{
    db::Found<CompanyBank> account = record_named(CompanyBank::by_code, company_bank_code);
    if (!account) {
        error = account.error;
        return {};
    }
    db::Found<Bank> bank = record_named(Bank::by_code, account->bank_code.view());
    if (!bank) {
        error = bank.error;
        return {};
    }
    std::string_view account_number = account->bank_account.view();
    // The lengths must be exact, since the parts are simply joined: 2 + 2 + 1 + 5 + 5 + 12 = 27.
    // An account number of 11 characters gives an empty IBAN and leaves `error` alone, so the
    // invoice goes on without the IBAN element.
    if (bank->iban_country.view().size() != 2 || account->iban_check_digits.view().size() != 2 ||
        account->cin.view().size() != 1 || bank->abi.view().size() != 5 || bank->cab.view().size() != 5 ||
        account_number.size() != 12)
        return {};
    return bank->iban_country.str() + account->iban_check_digits.str() + account->cin.str() +
           bank->abi.str() + bank->cab.str() + std::string(account_number);
}

// One maturity as the XML shows it: the euro side alone of an instalment's amount.
struct Payment
{
    DayNumber date;
    Amount amount;
};

// Custom terms take the instalments typed in the document; other terms have them computed from the
// document's date and totals. If either way gives none, a single payment of the document total on
// the document's date stands in, so the result is never empty.
std::vector<Payment> payments_of(const EinvoiceParts& parts, const PaymentTerms& terms, char chargeability)
{
    const FiscalDocument& document = parts.document.master;
    std::vector<Installment> instalments;
    if (terms.interval_kind == PaymentTerms::IntervalKind::custom) {
        for (const Installment& typed : document.installments) {
            // The typed instalments are read up to the first one without a date; anything after
            // that gap is ignored.
            if (typed.due_date.is_null())
                break;
            instalments.push_back(typed);
        }
    } else {
        business::CompanySettings company = company_settings();
        // Under split payment the buyer pays the VAT to the State and not to the seller, so the
        // VAT to spread is zero. With 1220 to pay, of which 220 is VAT, the taxable part is 1000;
        // the VAT passed beside it is 220, or 0 for 'S'.
        AmountPair vat = chargeability == 'S' ? AmountPair{} : parts.figures.vat_total;
        AmountPair taxable =
            business::subtract_amount_pair_from(company, parts.figures.paid_total, parts.figures.vat_total);
        instalments = business::compute_installments(company, document.date, taxable, vat,
                                                     business::instalment_terms(terms));
    }
    std::vector<Payment> payments;
    for (const Installment& instalment : instalments)
        payments.push_back({instalment.due_date, instalment.amount.euro});
    if (payments.empty())
        payments.push_back({document.date, parts.figures.document_total});
    return payments;
}

// Left out when the terms are unknown: the format wants at least one payment inside.
Result write_payment(XmlWriter& xml, const EinvoiceParts& parts, char chargeability)
{
    const FiscalDocument& document = parts.document.master;
    db::Found<PaymentTerms> terms = record_named(PaymentTerms::by_code, document.payment_terms_code.view());
    if (!terms)
        return terms.error;
    std::string_view method = business::einvoice_payment_method(static_cast<int>(terms->payment_kind));
    Result read = 0;
    // The company's bank is looked up only for a bank transfer, so a bank record that cannot be
    // read does not stop an invoice paid in another way. The lookup is done before DatiPagamento
    // is opened.
    std::string iban = method == business::bank_transfer_method
                           ? company_iban(document.company_bank_code.view(), read)
                           : std::string();
    TRY(read);
    xml.open("DatiPagamento");
    // TP01 is payment in instalments and TP02 payment in full: terms with 3 instalments give TP01,
    // terms with 1 give TP02.
    xml.element("CondizioniPagamento", terms->installment_count > 1 ? "TP01" : "TP02");
    for (const Payment& payment : payments_of(parts, *terms, chargeability)) {
        xml.open("DettaglioPagamento");
        xml.element("Beneficiario", parts.payee);
        xml.element("ModalitaPagamento", method);
        xml.element("DataScadenzaPagamento", business::format_date_iso(payment.date));
        xml.element("ImportoPagamento", xml_decimal_2(payment.amount));
        if (!iban.empty())
            xml.element("IBAN", iban);
        xml.close();
    }
    xml.close();
    return 0;
}

} // namespace

// Writes the body in the format's order and stops at the first problem. After a stop the elements
// opened so far stay open, so the text in `xml` is not to be used. Failures of the writer itself
// do not show in the answer: they stay in `xml` until its `finish`.
EinvoiceStop write_einvoice_body(XmlWriter& xml, const EinvoiceParts& parts)
{
    Result read = 0;
    // Found first because both the VAT summary and the payments depend on it, and because a causal
    // that cannot be read then stops the invoice before the body is opened.
    char chargeability = vat_chargeability(parts.document.master.accounting_causal_code.view(), read);
    if (failed(read))
        return {read, parts.document.master.accounting_causal_code.str()};
    xml.open("FatturaElettronicaBody");
    // The discount formula is the detail here because parsing it is the only thing in the general
    // data that can fail.
    if (read = write_general_data(xml, parts); failed(read))
        return {read, parts.document.master.general_discount.str()};
    if (EinvoiceStop stop = write_goods_and_services(xml, parts, chargeability); stop.code != 0)
        return stop;
    if (read = write_payment(xml, parts, chargeability); failed(read))
        return {read, parts.document.master.payment_terms_code.str()};
    xml.close();
    return {};
}

} // namespace velto
