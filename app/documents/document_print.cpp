/*
 * Prints a sales document in as many copies as its type asks, with the lots its rows took when the
 * company wants them. print_fiscal_document settles copies and printer slot, reads the lots before
 * the first page, and hands both to print_copies, which draws each copy through a new
 * DocumentPages. There rows() has to run before summary(), because the goods total and the
 * category quantities are gathered while rows are printed. Lookups share one `reads`: a missing
 * record only blanks its text, while a failed read is kept there and returned once the drawing
 * step is over. Lots meant for a separate sheet follow each copy, or go to a second file when the
 * document itself was printed to disk.
 */
#include "app/documents/document_print.h"

#include "app/documents/document_bills.h"
#include "app/documents/document_rows.h"
#include "app/print/address_lines.h"
#include "app/print/print_run.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/dictionary.h"
#include "app/shell/lookups.h"
#include "app/shell/messages.h"
#include "app/shell/settings.h"
#include "app/warehouse/movement_lots.h"
#include "business/amounts.h"
#include "business/discount_formula.h"
#include "business/document_totals.h"
#include "database/db.h"
#include "platform/core/text.h"
#include "records/accounting_causal.h"
#include "records/bank.h"
#include "records/company_bank.h"
#include "records/customer_supplier.h"
#include "records/document_type.h"
#include "records/payment_terms.h"
#include "records/product_category.h"
#include "records/program_config.h"
#include "records/stock_movement.h"
#include "records/vat_code.h"
#include "resources/documents/document_confirmation.h"
#include "resources/tables/table_lists.h"

#include <algorithm>

namespace velto {

using namespace literals;

namespace {

using Sections = FiscalDocumentPrint::sections;
using Kind = FiscalDocument::Kind;
constexpr Tag document_busy("DBDF"), document_report("STDF");
constexpr Tag missing_customer_context("PODF");
// The lots of each row of a document, by the row's index.
using RowLots = std::vector<std::vector<DocumentLotLine>>;

// What the copies and the file of lots share. The document is held by reference, so it has to
// outlive this. `reads` is mutable because the page code receives a const Printed and still has to
// record failures.
struct Printed
{
    const StoredDocument& document;
    business::CompanySettings company = company_settings();
    // What the print looks up as it goes: a read that failed refuses the print.
    mutable Reads reads;
    // Row amounts, totals and maturities pass through here, so the page stays in the one currency
    // that the company settings select.
    Amount shown(const AmountPair& pair) const { return business::working_half(company, pair); }
};

// The company's bank the customer pays into, with its IBAN when it can be made.
std::string company_bank_text(const FiscalDocument& document, bool with_iban, Reads& reads)
{
    // With no account found the text is empty, and both callers then leave their bank line out.
    std::optional<CompanyBank> account = reads.named(CompanyBank::by_code, document.company_bank_code.view());
    if (!account)
        return {};
    std::string text = trimmed(account->description.view());
    // The IBAN is an addition only: if the bank is not found or iban_text gives nothing, the
    // description is printed alone.
    if (with_iban)
        if (std::optional<Bank> bank = reads.named(Bank::by_code, account->bank_code.view()))
            if (std::string iban = iban_text(*account, *bank); !iban.empty())
                text += "  IBAN " + iban;
    return text;
}

// The fallback title also covers a failed read, but that failure stays in `reads` and print_copies
// returns it after the copy.
std::string title_of(const FiscalDocument& document, Reads& reads)
{
    if (std::optional<DocumentType> type = reads.named(DocumentType::by_code, document.type_code.view()))
        return trimmed(type->description.view());
    return "Documento";
}

// Built from an empty record for each copy, so nothing from an earlier copy survives in it. A
// field with no source text stays blank, and its label is left out with it.
DocumentPrintHeading heading_of(const Printed& p, int32_t number, int copy, int copies)
{
    const FiscalDocument& d = p.document.master;
    DocumentPrintHeading h{};
    put_firm_lines(h);
    h.title.assign_cut(title_of(d, p.reads));
    // The number to print comes from the caller and may differ from the stored one, so it is set
    // on a copy of the master before document_number_text formats it. Zero or less prints as not
    // confirmed.
    FiscalDocument numbered = d;
    numbered.number = number;
    h.number_text.assign_cut(number > 0 ? "N. " + document_number_text(numbered) : "Non confermato");
    h.date = d.date;
    put_copy_text(h, copy, copies);
    h.customer_code.assign_cut(trimmed(d.customer_code.view()));
    h.customer_name.assign_cut(trimmed(d.party_name.view()));
    h.customer_name_2.assign_cut(trimmed(d.party_name_2.view()));
    h.customer_address.assign_cut(trimmed(d.party_address.view()));
    h.customer_town.assign_cut(
        town_line(d.party_postcode.view(), d.party_town.view(), d.party_province.view()));
    std::optional<CustomerSupplier> party = p.reads.named(CustomerSupplier::by_code, d.customer_code.view());
    // The VAT number written on the document wins, and the customer's record is asked only when
    // that is blank. The tax code comes from the record alone, so it is missing when the customer
    // is no longer in the archive.
    std::string vat = trimmed(d.party_vat_number.view());
    if (vat.empty() && party)
        vat = trimmed(party->vat_number.view());
    if (!vat.empty())
        h.customer_vat.assign_cut("P.IVA " + vat);
    if (party && !trimmed(party->tax_code.view()).empty())
        h.customer_tax_code.assign_cut("C.F. " + trimmed(party->tax_code.view()));
    // The destination's name decides for the whole block: an address without a name is not
    // printed.
    if (!trimmed(d.destination_name.view()).empty()) {
        h.destination_1.assign_cut("Destinazione: " + trimmed(d.destination_name.view()));
        h.destination_2.assign_cut(trimmed(d.destination_address.view()));
        h.destination_3.assign_cut(town_line(d.destination_postcode.view(), d.destination_town.view(),
                                             d.destination_province.view()));
    }
    if (std::optional<PaymentTerms> terms = p.reads.named(PaymentTerms::by_code, d.payment_terms_code.view()))
        h.payment_text.assign_cut("Pagamento: " + trimmed(terms->description.view()));
    // The heading names the bank without its IBAN; notes() prints the same bank again with it.
    if (std::string bank = company_bank_text(d, false, p.reads); !bank.empty())
        h.bank_text.assign_cut("Appoggio: " + bank);
    return h;
}

// The note on when the VAT falls due, as the regime of the document's
// accounting causal has it.
std::string vat_liability_text(const FiscalDocument& document, Reads& reads)
{
    using Regime = AccountingCausal::VatManagement;
    // Immediate VAT is the starting point, so it also holds when the causal is not found or has
    // any regime other than the two tested below.
    TextKey note = text::immediate_vat_note;
    if (std::optional<AccountingCausal> causal =
            reads.named(AccountingCausal::by_code, document.accounting_causal_code.view())) {
        if (causal->vat_management == Regime::deferred_vat)
            note = text::deferred_vat_note;
        else if (causal->vat_management == Regime::cash_vat)
            note = text::cash_vat_note;
    }
    // A text missing from the dictionary becomes empty, which note() passes over without printing
    // a line.
    return dictionary_text(note).value_or("");
}

// Who carries the goods, their look, packages, weight and volume; nothing at
// all when the document says none of it.
std::optional<DocumentPrintTransport> transport_of(const FiscalDocument& d)
{
    // The record is filled first and judged afterwards, so the test below sees the texts as they
    // would be printed, after trimming and cutting.
    DocumentPrintTransport t{};
    t.shipping_party.assign_cut(shipping_party_text(d));
    t.goods_appearance.assign_cut(trimmed(d.goods_appearance.view()));
    // A count of zero leaves the field blank instead of printing "0", so it does not bring up the
    // section by itself.
    if (d.package_count > 0)
        t.packages.assign_cut(std::to_string(d.package_count));
    t.weight.assign_cut(trimmed(d.weight_text.view()));
    // The cut to eight characters comes before the trim, so a space left at the end goes too:
    // "1250 mc netti" is cut to "1250 mc " and printed as "1250 mc".
    t.volume.assign_cut(trimmed(d.volume_text.view().substr(0, 8)));
    if (std::string second = trimmed(d.second_carrier_name.view()); !second.empty()) {
        t.second_carrier_label.assign_cut("Secondo vettore:");
        t.second_carrier.assign_cut(second);
    }
    // The second carrier's label needs no test, being set only together with the name.
    bool any = !t.shipping_party.view().empty() || !t.goods_appearance.view().empty() ||
               !t.packages.view().empty() || !t.weight.view().empty() || !t.volume.view().empty() ||
               !t.second_carrier.view().empty();
    if (!any)
        return std::nullopt;
    return t;
}

// A row with a quantity is printed whatever its flags say. The flags decide only for rows of zero
// quantity, with one flag for delivery notes and another shared by the other kinds.
bool printed_row(const FiscalDocument& document, const FiscalDocumentRow& row)
{
    auto mask = document.kind == Kind::delivery_note ? FiscalDocumentRow::Flags::print_on_delivery_notes
                                                     : FiscalDocumentRow::Flags::print_on_other_documents;
    return row.flags.has(mask) || !row.quantity.is_zero();
}

// The amount of one row in the working currency. The discount is worked out on the whole gross
// amount, not on the unit price: 3 pieces at 10.00 make 30.00, and a discount worth 3.00 leaves
// 27.00.
Amount row_amount(const Printed& p, const FiscalDocumentRow& row)
{
    Amount gross =
        p.shown(business::multiply_amount_pair_by_quantity(p.company, row.unit_price, row.quantity));
    if (trimmed(row.discount.view()).empty())
        return gross;
    business::DiscountFlags flags{.euro = p.company.get_working_currency() == business::Currency::euro};
    business::DiscountValue discount =
        business::compute_discount_value(p.company, row.discount.view(), row.quantity, gross, flags);
    return business::subtract_amount_from(p.company, gross, discount.value);
}

// The body of one copy. Its running total and category quantities start empty, so each copy needs
// an object of its own; it keeps references to the run and to Printed, which must outlive it. The
// bool methods return false when the run refuses a section, and true when there was simply nothing
// to print.
class DocumentPages
{
public:
    // With `row_lots`, each row's lots follow it.
    DocumentPages(PrintRun& run, const Printed& p, const RowLots* row_lots)
        : run_(run), p_(p), row_lots_(row_lots)
    {}

    // Prints the rows in document order and gathers what summary() needs later: the goods total
    // and the quantities by category.
    bool rows()
    {
        const FiscalDocument& d = p_.document.master;
        for (size_t n = 0; n < p_.document.rows.size(); ++n) {
            const FiscalDocumentRow& row = p_.document.rows[n];
            if (!printed_row(d, row))
                continue;
            run_.step(static_cast<int32_t>(n));
            // A code beginning with "#" or a zero quantity makes a text row: only the description
            // is printed, and the row adds nothing to the total, the categories or the lots.
            if (row.article_code.view().starts_with("#") || row.quantity.is_zero()) {
                DocumentPrintText text{};
                text.text.assign_cut(trimmed(row.description.view()));
                auto section = bold_row(row) ? Sections::bold_text_row : Sections::text_row;
                if (!run_.print(section, text))
                    return false;
                continue;
            }
            DocumentPrintRow line{};
            line.article_code.assign_cut(trimmed(row.article_code.view()));
            line.description.assign_cut(trimmed(row.description.view()));
            line.unit.assign_cut(trimmed(row.unit.view()));
            line.quantity = row.quantity;
            line.unit_price = p_.shown(row.unit_price);
            line.discount.assign_cut(trimmed(row.discount.view()));
            line.vat_code.assign_cut(trimmed(row.vat_code.view()));
            line.amount = row_amount(p_, row);
            // This has to come before the row is printed, and the row's amount is added only
            // after. With rows of 100.00 and 50.00, a page ending before the second carries
            // 100.00; the total becomes 150.00 once that row is on paper.
            carry();
            if (!run_.print(Sections::row, line))
                return false;
            printed_ = business::add_amount_to(p_.company, printed_, line.amount);
            any_row_ = true;
            add_to_category(row);
            // The index is the row's place in the document, counting rows that were skipped or
            // printed as text, because the lists of lots are laid out the same way.
            if (row_lots_ && !lots_of_row(n))
                return false;
        }
        return true;
    }

    // Needs rows() to have run on the same object: it prints the total and the categories gathered
    // there, next to figures stored with the document.
    bool summary()
    {
        const FiscalDocument& d = p_.document.master;
        if (!run_.print(Sections::vat_heading))
            return false;
        for (const VatSummaryLine& line : p_.document.figures.vat_summary) {
            // Summary slots that name no VAT code are not lines of the table.
            if (!business::names_vat_code(line.vat_code))
                continue;
            DocumentVatLine out{};
            out.vat_code = line.vat_code;
            // A code no longer in the archive still prints its taxable amount and VAT, with
            // description and rate left at their defaults.
            if (std::optional<VatCode> code = p_.reads.named(VatCode::by_code, line.vat_code.view())) {
                out.description.assign_cut(trimmed(code->description.view()));
                out.rate = code->rate;
            }
            out.taxable = p_.shown(line.taxable_amount);
            out.vat = p_.shown(line.vat_amount);
            if (!run_.print(Sections::vat_line, out))
                return false;
        }
        DocumentPrintTotals totals{};
        // Goods is the sum of the rows as printed on this copy, while the taxable amount, VAT and
        // total below are taken from the document as stored and are not recomputed here.
        totals.goods = printed_;
        for (const AmountPair* expense : {&d.packing_expenses, &d.transport_expenses, &d.collection_expenses,
                                          &d.other_expenses, &d.stamp_duty})
            totals.expenses = business::add_amount_to(p_.company, totals.expenses, p_.shown(*expense));
        totals.taxable = p_.shown(d.taxable_total);
        totals.vat = p_.shown(d.vat_total);
        totals.total = p_.shown(d.total);
        // Advances are shown with their VAT included: an advance invoice of 1000.00 with 220.00 of
        // VAT adds 1220.00.
        for (const AdvanceInvoice& advance : d.advance_invoices)
            totals.advances =
                business::add_amount_to(p_.company, totals.advances,
                                        business::add_amount_to(p_.company, p_.shown(advance.taxable_amount),
                                                                p_.shown(advance.vat_amount)));
        // The general discount is held split over the VAT summary, so its amount is the sum of the
        // parts.
        for (const VatSummaryLine& line : p_.document.figures.vat_summary)
            totals.discount =
                business::add_amount_to(p_.company, totals.discount, p_.shown(line.general_discount_amount));
        // The percent sign is added only to a plain number: "10" prints as "Sconto 10%", while
        // "10+5" is printed as written because of the "+".
        if (!totals.discount.is_zero())
            totals.discount_text.assign_cut(
                "Sconto " + trimmed(d.general_discount.view()) +
                (trimmed(d.general_discount.view()).find_first_not_of("0123456789,.") == std::string::npos
                     ? "%"
                     : ""));
        // The order of the calls is the order on paper, and the first refusal skips the rest. The
        // result is held in a variable so that the carried line is cleared in either case.
        bool printed =
            run_.print(Sections::totals, totals) && transport() && quantities() && maturities() && notes();
        // The last page's footer carries nothing.
        end_carrying();
        return printed;
    }

private:
    // Before each row: should the page end here, its footer carries the rows
    // printed so far, and the next page's heading brings them.
    void carry()
    {
        // Before the first row with an amount there is nothing to carry, so a page ending among
        // opening text rows shows no zero total.
        if (!any_row_)
            return;
        Amount total = printed_;
        run_.edit<DocumentPrintCarried>(Sections::carried, [&](DocumentPrintCarried& c) {
            c.label.assign_cut("Totale a riportare");
            c.amount = total;
        });
        run_.edit<DocumentPrintHeading>(Sections::heading, [&](DocumentPrintHeading& h) {
            h.brought_label.assign_cut("Riporto");
            h.brought = total;
        });
    }
    void end_carrying()
    {
        run_.edit<DocumentPrintCarried>(Sections::carried, [](DocumentPrintCarried& c) { c = {}; });
    }

    // The rows that name the delivery note they come from stand out where the program asks it.
    static bool bold_row(const FiscalDocumentRow& row)
    {
        // rows() asks this for text rows only, so a row with code, quantity and price is never
        // bold. The description must begin with exactly this prefix, its final space included.
        return program_config().document_options.has(
                   ProgramConfig::DocumentOptions::bold_delivery_note_rows) &&
               row.description.view().starts_with("DdT nr. ");
    }

    // Where the company asks it, the quantities of the first five product
    // categories the rows name, as the card shows them.
    void add_to_category(const FiscalDocumentRow& row)
    {
        // Only the lowest bit of the setting is looked at here. What is summed is the fiscal
        // quantity, which is a separate field from the quantity printed on the row.
        if ((company_state().status.quantity_subtotals & 1) != 0)
            categories_.add(p_.company, row.category_code, row.fiscal_quantity);
    }

    // The company's setting is not tested again: when it is off, add_to_category() added nothing,
    // the slots are empty and the heading is left out too.
    bool quantities()
    {
        if (categories_.slots().empty())
            return true;
        if (!run_.print(Sections::quantity_heading))
            return false;
        for (const CategoryQuantities::Slot& slot : categories_.slots()) {
            DocumentQuantityLine line{};
            line.category_code = slot.category_code;
            line.quantity = slot.quantity;
            if (std::optional<ProductCategory> category =
                    p_.reads.named(ProductCategory::by_code, slot.category_code.view()))
                line.description.assign_cut(trimmed(category->description.view()));
            if (!run_.print(Sections::quantity_line, line))
                return false;
        }
        return true;
    }

    // An index beyond the lists counts as a row without lots, so the page goes on.
    bool lots_of_row(size_t n)
    {
        if (n >= row_lots_->size())
            return true;
        for (const DocumentLotLine& lot : (*row_lots_)[n]) {
            if (!run_.print(Sections::row_lot, lot))
                return false;
        }
        return true;
    }

    bool transport()
    {
        std::optional<DocumentPrintTransport> transport = transport_of(p_.document.master);
        if (!transport)
            return true;
        return run_.print(Sections::transport, *transport);
    }

    // A failed read does not stop the page: it is kept in `reads`, the remaining sections are
    // drawn, and print_copies returns the failure at the end of the copy.
    bool maturities()
    {
        const FiscalDocument& d = p_.document.master;
        std::vector<Installment> due;
        Result read = document_maturities(d, due);
        p_.reads.keep_failure(read);
        if (failed(read) || due.empty())
            return true;
        // The kind of payment belongs to the payment terms, so it is looked up once and repeated
        // on each installment.
        std::string kind;
        if (std::optional<PaymentTerms> terms =
                p_.reads.named(PaymentTerms::by_code, d.payment_terms_code.view()))
            kind = code_list_text(code_list::PaymentMethod, static_cast<uint16_t>(terms->payment_kind))
                       .value_or("");
        if (!run_.print(Sections::maturity_heading))
            return false;
        for (const Installment& installment : due) {
            DocumentPrintMaturity line{};
            line.due_date = installment.due_date;
            line.amount = p_.shown(installment.amount);
            line.kind.assign_cut(kind);
            if (!run_.print(Sections::maturity, line))
                return false;
        }
        return true;
    }

    // Empty text counts as printed, which lets notes() chain its lines without testing each of
    // them.
    bool note(std::string text)
    {
        if (text.empty())
            return true;
        DocumentPrintText line{};
        line.text.assign_cut(text);
        return run_.print(Sections::note, line);
    }

    bool notes()
    {
        const FiscalDocument& d = p_.document.master;
        std::string bank = company_bank_text(d, true, p_.reads);
        return note("") && note(bank.empty() ? "" : "Coordinate bancarie: " + bank) &&
               note(trimmed(d.notes.view())) && note(vat_liability_text(d, p_.reads));
    }

    PrintRun& run_;
    const Printed& p_;
    // Null when no lots are to follow the rows.
    const RowLots* row_lots_;
    CategoryQuantities categories_;
    // Sum of the row amounts printed so far on this copy; carry() puts it on the page breaks and
    // summary() prints it as the goods total.
    Amount printed_;
    // Set by rows with an amount and not by text rows; it is what lets carry() begin.
    bool any_row_ = false;
};

// Returns the number of copies and sets the printer slot. A value out of range is replaced, not
// clamped: 0 or 120 copies both become 1, and an unknown slot becomes the first. A type not found
// gives the same two defaults.
int copies_of(const FiscalDocument& document, int32_t& slot, Reads& reads)
{
    std::optional<DocumentType> type = reads.named(DocumentType::by_code, document.type_code.view());
    slot = type && type->printer_slot >= first_print_slot && type->printer_slot <= last_print_slot
               ? type->printer_slot
               : first_print_slot;
    return type && type->copies >= 1 && type->copies <= 99 ? type->copies : 1;
}

// The lots each row of the document took, as its stock movement keeps them:
// one list for every row, the descriptive ones empty.

Result lot_lines_of(const StoredDocument& document, RowLots& out)
{
    // The lists are sized before anything can return, so a document with no stock movement still
    // has one empty list for each row.
    out.assign(document.rows.size(), {});
    db::Found<StockMovement> movement =
        db::find<StockMovement>(StockMovement::by_document_id.number, db::key_bytes(document.id));
    // A failed search is an error, while a movement that does not exist is a normal result with no
    // lots.
    TRY(movement.error);
    if (!movement)
        return 0;
    // Lots are stored by position among the article rows, so this keeps the document index of
    // each. With codes "A1", "#" and "B2" it holds 0 and 2, and the second stored list goes to the
    // third row of the document.
    std::vector<size_t> article_rows;
    for (size_t n = 0; n < document.rows.size(); ++n) {
        std::string_view code = document.rows[n].article_code.view();
        // The blank test comes first, so front() is never called on an empty code.
        if (!trimmed(code).empty() && code.front() != '#')
            article_rows.push_back(n);
    }
    StoredMovementLots stored;
    TRY(read_movement_lots(movement->header.id, article_rows.size(), stored));
    for (size_t n = 0; n < article_rows.size(); ++n) {
        const FiscalDocumentRow& row = document.rows[article_rows[n]];
        for (const LotEntry& lot : stored.rows[n]) {
            DocumentLotLine& line = out[article_rows[n]].emplace_back();
            line.article_code = row.article_code;
            line.description = row.description;
            line.lot_code = lot.code;
            line.expiry_date = lot.expiry_date;
            line.quantity = lot.quantity;
        }
    }
    return 0;
}

// Where the company prints the lots, on a sheet of their own after the
// document or as lines under each row, the lots the rows took; none is read
// otherwise.
Result printed_lots(const StoredDocument& document, RowLots& out)
{
    // Cleared first, so that when neither way of printing is chosen the caller gets no lists, and
    // the later tests for lots find none.
    out.clear();
    using Printing = SystemStatus::LotPrinting;
    const auto& printing = company_state().status.lot_printing;
    if (!printing.has(Printing::attached_sheet) && !printing.has(Printing::extra_rows))
        return 0;
    Result read = lot_lines_of(document, out);
    // The failure is reported here, where the table is known, and still returned so that the
    // caller stops before printing.
    if (failed(read))
        report_read_failure(read, StockMovement::tag);
    return read;
}

// Where the program obliterates fiscal documents, each copy's last page is
// struck out below its last line, so that nothing can be added to it after.
int32_t document_page_finish()
{
    return program_config().document_options.has(ProgramConfig::DocumentOptions::obliterate_documents)
               ? finish_rule
               : 0;
}

bool lots_under_rows()
{
    return company_state().status.lot_printing.has(SystemStatus::LotPrinting::extra_rows);
}

// The setting alone is not enough. The outer vector has an entry for each document row even when
// no lots were taken, so the inner lists must be looked at to avoid printing an empty sheet.
bool lots_on_a_sheet(const RowLots& lots)
{
    return company_state().status.lot_printing.has(SystemStatus::LotPrinting::attached_sheet) &&
           std::ranges::any_of(lots, [](const auto& row) { return !row.empty(); });
}

// The lots under the sheet's own page heading, on the page just begun; false once stopped.
bool print_lots_page(PrintRun& run, const RowLots& lots)
{
    (void)RPSetJobBands(run.job(), static_cast<int32_t>(Sections::lots_heading.value), -1);
    // The sheet shows no amounts, so its footer must not keep the total carried from the
    // document's rows.
    run.edit<DocumentPrintCarried>(Sections::carried, [](DocumentPrintCarried& c) { c = {}; });
    for (const auto& row : lots)
        for (const DocumentLotLine& lot : row) {
            if (!run.print(Sections::lot, lot))
                return false;
        }
    return true;
}

// The sheet of the lots after the document's page, finished so; false once stopped.
bool print_lots_sheet(PrintRun& run, const RowLots& lots, int32_t page_finish)
{
    // `page_finish` applies to the document's page being closed, not to the sheet that begins; if
    // the new page fails, no lot is printed.
    return succeeded(run.new_page(page_finish)) && print_lots_page(run, lots);
}

// A document printed into a file has its sheet of lots in a file of its own
// beside it, of the same kind: the document's file stays the document alone.
std::optional<PrintFile> lots_file_beside(const PrintJobState& printed)
{
    // No value means there is no separate file, either because the document did not go to disk or
    // because the name could not be set. print_copies then puts the sheet after each copy, so the
    // lots are still printed.
    if (printed.destination != PrintDestination::disk)
        return std::nullopt;
    PrintFile file{printed.disk_kind, printed.output_file};
    std::string_view name = printed.disk_kind == DiskKind::pdf     ? "_allegato.pdf"
                            : printed.disk_kind == DiskKind::spool ? "_allegato.spl"
                                                                   : "_allegato.txt";
    if (failed(file.spec.set_name(name)))
        return std::nullopt;
    return file;
}

int32_t lot_count(const RowLots& lots)
{
    size_t count = 0;
    for (const auto& row : lots)
        count += row.size();
    return static_cast<int32_t>(count);
}

// The sheet of the lots into its file, a page for each copy of the document.
Result print_lots_file(const Printed& p, int32_t number, const RowLots& lots, int copies,
                       const PrintFile& file)
{
    // Goes to disk without asking again, since the destination was settled when the document was
    // printed. The count covers all copies: 7 lots in 2 copies make 14.
    PrintRequest request{.busy = document_busy,
                         .report = document_report,
                         .layout = FiscalDocumentPrint::id,
                         .count = lot_count(lots) * copies,
                         .without_dialog = PrintDestination::disk,
                         .file = file,
                         .currency_of = FiscalDocument::tag};
    PrintRun run(request);
    if (!run)
        return run.result();
    for (int copy = 1; copy <= copies; ++copy) {
        // The first copy uses the page the run starts with; a new one is begun only from the
        // second on.
        if (copy > 1 && failed(run.new_page(finish_footer_below)))
            return run.finish();
        run.put(Sections::lots_heading, heading_of(p, number, copy, copies));
        if (!print_lots_page(run, lots))
            return run.stopped() ? run.result() : run.finish();
    }
    return run.finish();
}

// The defaults match what copies_of() falls back to: one copy on the first printer slot.
struct Copies
{
    int count = 1;
    int32_t slot = first_print_slot;
};

// The document's copies, each ended as the program asks. The sheet of the
// lots follows each copy, unless the document goes into a file: then it is
// left to `lots_file`, beside it.
Result print_copies(const Printed& p, int32_t number, const RowLots& lots, Copies copies,
                    std::optional<PrintFile>& lots_file)
{
    PrintRequest request{.busy = document_busy,
                         .report = document_report,
                         .layout = FiscalDocumentPrint::id,
                         .count = static_cast<int32_t>(p.document.rows.size()) * copies.count,
                         .slot = copies.slot,
                         .currency_of = FiscalDocument::tag};
    PrintRun run(request);
    if (!run)
        return run.result();
    // The job is consulted only after the run has started, because the destination and file name
    // are read from it.
    if (lots_on_a_sheet(lots))
        lots_file = lots_file_beside(print_engine().job);
    // The sheet goes to one place only: within this run after each copy, or into the separate file
    // left for the caller to write.
    bool sheet_after_copies = lots_on_a_sheet(lots) && !lots_file;
    // A copy ending on its sheet of lots has the sheet's footer right after the last lot.
    int32_t page_finish = document_page_finish();
    // With a sheet after the copy, `page_finish` closes the document's last page and `copy_finish`
    // closes the sheet. Without it the two are the same, and both close the document's last page.
    int32_t copy_finish = sheet_after_copies ? finish_footer_below : page_finish;
    for (int copy = 1; copy <= copies.count; ++copy) {
        if (copy > 1) {
            // Closes the previous copy, the last one being closed by finish() after the loop. The
            // bands are then set back to the document's heading, since a sheet of lots would have
            // left its own heading selected.
            if (failed(run.new_page(copy_finish)))
                return run.finish();
            (void)RPSetJobBands(run.job(), static_cast<int32_t>(Sections::heading.value), -1);
        }
        DocumentPrintHeading heading = heading_of(p, number, copy, copies.count);
        // Replacing the heading also removes the amount brought forward that carry() wrote into it
        // during the previous copy.
        run.put(Sections::heading, heading);
        run.put(Sections::lots_heading, heading);
        run.edit<DocumentPrintCarried>(Sections::carried, [](DocumentPrintCarried& c) { c = {}; });
        DocumentPages pages(run, p, lots_under_rows() ? &lots : nullptr);
        bool whole = pages.rows() && pages.summary() &&
                     (!sheet_after_copies || print_lots_sheet(run, lots, page_finish));
        // Checked before `whole`, so a failed lookup is what the caller hears of, even when the
        // copy was drawn to its end with a blank in place of the text.
        TRY(p.reads.error());
        if (!whole)
            return run.stopped() ? run.result() : run.finish();
    }
    return run.finish(copy_finish);
}

} // namespace

// For a carrier the text is the name written on the document. Any other value of the field, or a
// text missing from the dictionary, gives an empty string, which transport_of() counts as nothing
// to say.
std::string shipping_party_text(const FiscalDocument& document)
{
    using By = FiscalDocument::TransportBy;
    switch (document.transport_by) {
    case By::sender:
        return dictionary_text(text::shipped_by_sender).value_or("");
    case By::recipient:
        return dictionary_text(text::shipped_by_recipient).value_or("");
    case By::carrier:
        return trimmed(document.carrier_name.view());
    default:
        return {};
    }
}

// `number` is printed in place of the one in the document, and zero marks it as not confirmed. The
// type, the customer and the lots are read before the run starts, so a failure in any of them
// returns with no page begun.
Result print_fiscal_document(const StoredDocument& document, int32_t number)
{
    int32_t slot = first_print_slot;
    Printed p{document};
    int copies = copies_of(document.master, slot, p.reads);
    TRY(p.reads.error());
    // A customer gone from the archive leaves the document its own name and
    // address to print, and the error log the code that named none.
    if (std::string customer = trimmed(document.master.customer_code.view());
        !customer.empty() && !p.reads.named(CustomerSupplier::by_code, customer)) {
        // The lookup gives no value both for a missing customer and for a failed read. This line
        // tells them apart: a failure ends the print, a missing customer is only logged.
        TRY(p.reads.error());
        log_error(missing_customer_context, GEN_ERR_NOT_FOUND, customer);
    }
    RowLots lots;
    TRY(printed_lots(document, lots));
    std::optional<PrintFile> lots_file;
    TRY(print_copies(p, number, lots, {copies, slot}, lots_file));
    if (!lots_file)
        return 0;
    // The result is held until `reads` has been checked, because the headings in this file look up
    // their records again and a failed read takes precedence over the outcome of the print.
    Result sheet = print_lots_file(p, number, lots, copies, *lots_file);
    TRY(p.reads.error());
    return sheet;
}

} // namespace velto
