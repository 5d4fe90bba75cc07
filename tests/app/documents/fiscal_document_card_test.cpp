// The fiscal document card over a real archive, with a view of its four
// pages in place of the window: the header's follow-ups, the rows a save
// sends, a stored document shown again, and the stock movement the archive
// makes of it.

#include "../cards/card_test.h"
#include "../shell/damaged_record.h"
#include "app/cards/card_flows.h"
#include "app/documents/document_rows.h"
#include "app/shell/lookups.h"
#include "app/shell/settings.h"
#include "database/db.h"
#include "database/stored_records.h"
#include "records/accounting_causal.h"
#include "records/agent.h"
#include "records/archive_catalog.h"
#include "records/article.h"
#include "records/currency.h"
#include "records/customer_supplier.h"
#include "records/deposit_title.h"
#include "records/discount_class.h"
#include "records/discount_class_row.h"
#include "records/discount_code.h"
#include "records/document_type.h"
#include "records/fiscal_document.h"
#include "records/fiscal_document_row.h"
#include "records/framework_agreement.h"
#include "records/payment_terms.h"
#include "records/product_category.h"
#include "records/program_config.h"
#include "records/stock_movement.h"
#include "records/system_status.h"
#include "records/vat_code.h"
#include "records/warehouse_causal.h"
#include "resources/cards/open_items.h"
#include "resources/documents/document_totals.h"
#include "resources/documents/documents.h"
#include "resources/shell/messages.h"
#include "resources/tables/table_messages.h"

#include <gtest/gtest.h>
#include <tuple>

namespace velto::testing {
namespace {

using Header = DocumentHeaderPageBuffer;
using Lines = DocumentRowLines::Buffer;
using VatLines = DocumentVatSummary::Buffer;
using Totals = DocumentTotalsPageBuffer;
using header_tags = DocumentHeaderPage::tags;
using line_tags = DocumentRowLines::tags;

// Quantities are read with three decimals, the same number fill_archive gives the company, so
// typed and stored values compare equal without rounding.
Quantity qty(std::string_view text)
{
    return Quantity::from_text(text, 3);
}
// Unit prices carry four decimals, as the company's price setting does; row and document amounts
// in the expectations carry two. The other currency of the pair stays at its default.
AmountPair price(std::string_view text)
{
    AmountPair pair;
    pair.euro = Amount::from_text(text, 4);
    return pair;
}
// Every date of these tests falls in March 2026, so the order of two dates is simply the order of
// their day numbers.
DayNumber day(int d)
{
    return DayNumber::from_date(d, 3, 2026).value();
}

// Stands in for the window: a test writes a value into a page's buffer and then reports the field
// as typed, which runs the card's follow-ups on it. The pages are numbered from 1 in the order of
// the template arguments.
class DocumentView : public PagesView<PagePreset::blank, Header, Lines, VatLines, Totals>
{
public:
    explicit DocumentView(ArchiveDesc& desc) : PagesView(desc, "Documenti Fiscali") {}

    // The value must already be in the header buffer, as this passes on only which field was
    // typed. The result is 0 when the card accepts it, or else the message or fault that refused
    // it.
    Result type_header(Tag field) { return type(1, field); }
    // Reports a cell of the rows' grid as typed. Cells are numbered from 1 across the whole grid,
    // row after row, while the rows a test names start at 0: the quantity in row 1 is cell
    // fields_per_row + 3.
    Result type_cell(size_t row, Tag field)
    {
        // The order is that of the columns on the page, since the position found here becomes the
        // cell number. A tag missing from the list would be reported under column 1, so a new
        // column has to be added here before a test types in it.
        constexpr Tag order[] = {line_tags::article_code, line_tags::description, line_tags::quantity,
                                 line_tags::unit_price,   line_tags::discount,    line_tags::vat_code};
        int32_t column = 1;
        for (int32_t n = 0; n < 6; ++n)
            if (order[n] == field)
                column = n + 1;
        return type(2, field, static_cast<int32_t>(row * DocumentRowLines::fields_per_row) + column);
    }

    // These are references to the buffers the base class owns, so what a follow-up writes is seen
    // here at once. The third page, the VAT summary, has no name because no test reads it.
    Header& header = buffer<1>();
    Lines& lines = buffer<2>();
    Totals& totals = buffer<4>();
};

// Fixture for one card over an archive filled before each test. Tests usually go through start,
// type_row and save, then read the stored card back with db::read_card; those that expect a
// refusal at the save call save_card themselves, as save() fails the test on any message or
// report.
class FiscalDocumentCardTest : public OneCardTest<DocumentView>
{
protected:
    FiscalDocumentCardTest() : OneCardTest(FiscalDocument::tag, every_stored_archive()) {}

    // Puts in the records the card looks up by code. The codes tie them together: the document
    // types name the causals, the causals name depot 01, and the article names VAT code 22, so a
    // code changed here must be changed in all of them.
    void fill_archive() override
    {
        ShellTest::fill_archive();
        // The base class's filling has to come first, as the status with id 1 is read without
        // checking that it was found.
        SystemStatus status = *db::find_by_id<SystemStatus>(1);
        // The decimals match the scales of qty, price and the amounts expected below; with others
        // the card would round and the comparisons would fail on scale rather than on sense.
        status.quantity_decimals = 3;
        status.euro_price_decimals = 4;
        status.euro_amount_decimals = 2;
        status.current_year_currency = static_cast<uint16_t>(business::Currency::euro);
        ASSERT_EQ(db::put(status, 1), 1);
        DepositTitle title = blank_record<DepositTitle>();
        title.code.assign_cut("01");
        title.stock_class = DepositTitle::StockClass::available;
        add(title);
        // The sale takes goods out of depot 01 and the return brings them into it. The card
        // compares this direction with the kind of document, which is why VEN is refused on a
        // credit note.
        WarehouseCausal sale = blank_record<WarehouseCausal>();
        sale.code.assign_cut("VEN");
        sale.goods_kind = WarehouseCausal::GoodsKind::own;
        sale.type = WarehouseCausal::Type::customer_unload;
        sale.exit_depot_code.assign_cut("01");
        sale.transport_reason.assign_cut("Vendita");
        add(sale);
        WarehouseCausal back = blank_record<WarehouseCausal>();
        back.code.assign_cut("RCL");
        back.goods_kind = WarehouseCausal::GoodsKind::own;
        back.type = WarehouseCausal::Type::return_from_customer;
        back.entry_depot_code.assign_cut("01");
        add(back);
        add_type("01", DocumentType::Kind::delivery_note, 0, {});
        // With 7 as its last number and 5 March as its last date, type 02 proposes 8 and refuses 4
        // March. Type 03 has -1 in place of a last number and takes its proposal from the
        // numbering of 02.
        add_type("02", DocumentType::Kind::invoice, 7, day(5));
        add_type("03", DocumentType::Kind::credit_note, -1, {}, "RCL");
        DiscountCode discount = blank_record<DiscountCode>();
        discount.code.assign_cut("A1");
        discount.discount_formula.assign_cut("10+5");
        add(discount);
        VatCode vat = blank_record<VatCode>();
        vat.code.assign_cut("22");
        vat.rate = Percent::from_text("22", 2);
        add(vat);
        // The customer starts without discount, agent, credit limit or tax ids of its own; the
        // tests that need one change the stored record before the customer is typed.
        CustomerSupplier party = blank_record<CustomerSupplier>();
        party.code.assign_cut("C00001");
        party.name.assign_cut("Ferramenta Rossi Srl");
        party.address.assign_cut("Via Roma 1");
        party.town.assign_cut("Verona");
        add(party);
        db::CardOf<Article> article;
        article.master = blank_record<Article>();
        article.master.code.assign_cut("VITE");
        article.master.description.assign_cut("Vite a legno 4x40");
        article.master.kind = Article::Kind::standard;
        article.master.unit.assign_cut("PZ");
        // A factor of 1 makes the base unit the unit of sale, so the fiscal quantity of a row
        // equals the quantity typed.
        article.master.unit_factor = qty("1");
        article.master.vat_code.assign_cut("22");
        article.master.sale_price = price("10");
        article.master.package_count = 1;
        article.master.weight = Quantity::from_text("0,5", 3);
        // The minimum of one piece is what a typed quantity of 0,5 falls below; the other tests
        // type one piece or more and are asked nothing about it.
        article.master.minimum_sale_quantity = qty("1");
        ASSERT_GT(db::add_card(article), 0);
        PaymentTerms terms = blank_record<PaymentTerms>();
        terms.code.assign_cut("RB30");
        terms.payment_kind = PaymentMethod::bank_receipt;
        // One installment at 30 days, moved to the end of its month: 10 March gives 9 April, and
        // so a due date of 30 April.
        terms.installment_count = 1;
        terms.interval_kind = PaymentTerms::IntervalKind::periodic;
        terms.due_day_rule = PaymentTerms::DueDayRule::month_end;
        terms.skipped_month_1 = PaymentTerms::SkippedMonth1::none;
        terms.skipped_month_2 = 13;
        terms.split_kind = 1;
        terms.days[0] = 30;
        add(terms);
    }
    // The archive comes with its types, which are changed and never added.
    static void add_type(std::string_view code, DocumentType::Kind kind, int32_t last, DayNumber last_date,
                         std::string_view causal = "VEN")
    {
        // A type already in the archive is read, altered and put back under its own id, so its
        // other fields stay as they were. Adding a second record with the same code would leave
        // two for the lookup to choose from.
        db::Found<DocumentType> found = find_by_code(DocumentType::by_code, code);
        DocumentType type = found ? *found : blank_record<DocumentType>();
        type.code.assign_cut(code);
        type.kind = kind;
        // Slot 0 is the one the tests read back; the other slots keep what the record had.
        type.last_number[0] = last;
        type.last_date[0] = last_date;
        type.warehouse_causal_code.assign_cut(causal);
        type.accounting_causal_code = {}; // the journal is not this test's
        if (found)
            ASSERT_GT(db::put(type, found->header.id), 0);
        else
            add(type);
    }

    // The company's status changed, as stored and as the shell holds it.
    template <class Change>
    static void change_status(Change edit)
    {
        // The edit runs twice, once on the stored record and once on the copy in memory, so it
        // must give the same result on both: setting a value or a flag is fine, adding to one is
        // not. Changing a single side would let the card and the archive work under different
        // settings.
        SystemStatus status = *db::find_by_id<SystemStatus>(1);
        edit(status);
        ASSERT_EQ(db::put(status, 1), 1);
        edit(company_state().status);
    }

    // Opens a new document and types its type, date and customer in that order, each of which must
    // be accepted. 10 March lies after the last date of type 02, so it suits every type used here.
    // A failed assertion leaves this helper but not the test that called it.
    void start(std::string_view type)
    {
        start_new_record(*desc, *view);
        view->header.type_code.assign_cut(type);
        ASSERT_EQ(view->type_header(header_tags::type_code), 0);
        view->header.date = day(10);
        ASSERT_EQ(view->type_header(header_tags::date), 0);
        view->header.customer_code.assign_cut("C00001");
        ASSERT_EQ(view->type_header(header_tags::customer_code), 0);
    }
    // The article goes first because its follow-up fills the row with description, price, unit and
    // VAT code; the quantity typed afterwards then replaces whatever the article put there and has
    // the row computed again.
    void type_row(size_t row, std::string_view article, std::string_view quantity)
    {
        view->lines[row].article_code.assign_cut(article);
        ASSERT_EQ(view->type_cell(row, line_tags::article_code), 0);
        view->lines[row].quantity = qty(quantity);
        ASSERT_EQ(view->type_cell(row, line_tags::quantity), 0);
    }
    // Saves the card, fails the test if the user is shown a message or a fault is reported, and
    // returns the highest document id, or 0 when none is stored. After a change to an older
    // document the id returned is still that of the latest one, not of the one changed.
    int32_t save()
    {
        Result shown = 0;
        prompts().show_message = [&](Result code) { shown = code; };
        save_card(*desc, *view);
        EXPECT_EQ(shown, 0);
        for (const Reported& r : reports())
            ADD_FAILURE() << r.code << " " << r.text;
        int32_t last = 0;
        // The key runs in order of id, so the last document met is the newest.
        for (const FiscalDocument& document :
             testing::stored_records<FiscalDocument>(FiscalDocument::by_id.number))
            last = document.header.id;
        return last;
    }
};

TEST_F(FiscalDocumentCardTest, TypeProposesItsNumberCausalAndDateOrder)
{
    start_new_record(*desc, *view);
    view->header.type_code.assign_cut("02");
    ASSERT_EQ(view->type_header(header_tags::type_code), 0);
    // One more than the 7 held by the type.
    EXPECT_EQ(view->header.number, 8);
    EXPECT_EQ(view->header.warehouse_causal_code.str(), "VEN");
    EXPECT_EQ(view->header.transport_reason.str(), "Vendita");
    EXPECT_EQ(view->header.exit_warehouse_code.str(), "01");
    // A type that shares the numbering of "02" proposes its number, reserving nothing.
    view->header.type_code.assign_cut("03");
    // Typing another type replaces the number and the causal already proposed, so the header must
    // not keep VEN from type 02.
    ASSERT_EQ(view->type_header(header_tags::type_code), 0);
    EXPECT_EQ(view->header.number, 8);
    EXPECT_EQ(find_by_code(DocumentType::by_code, "02")->last_number[0], 7);
    // A credit note takes goods back: a sale's causal does not fit it.
    EXPECT_EQ(view->header.warehouse_causal_code.str(), "RCL");
    view->header.warehouse_causal_code.assign_cut("VEN");
    EXPECT_EQ(view->type_header(header_tags::warehouse_causal_code), msg::causal_unfit_for_document);

    // The type is still 03, added without a last date, so 4 March is measured against the 5 March
    // of type 02 whose numbering it shares. An empty date is before nothing and is accepted.
    view->header.date = day(4);
    EXPECT_EQ(view->type_header(header_tags::date), msg::date_before_last_document);
    view->header.date = {};
    EXPECT_EQ(view->type_header(header_tags::date), 0);
    view->header.type_code.assign_cut("ZZ");
    EXPECT_EQ(view->type_header(header_tags::type_code), msg::table_code_not_found);
}

TEST_F(FiscalDocumentCardTest, CustomerFillsTheHeaderAndIsItsOwnDestination)
{
    start("01");
    EXPECT_EQ(view->header.party_name.str(), "Ferramenta Rossi Srl");
    // No destination was typed: the customer's own code and address are put in its place.
    EXPECT_EQ(view->header.destination_code.str(), "C00001");
    EXPECT_EQ(view->header.destination_address.str(), "Via Roma 1");
    // A formula beginning with an equals sign names a net price, which means something on a row
    // but not for a whole document.
    view->header.general_discount.assign_cut("=5");
    EXPECT_EQ(view->type_header(header_tags::general_discount), msg::net_price_not_a_discount);
    // A reference to an earlier document must be one of the customer's open items.
    view->header.open_item_reference.assign_cut("26999");
    EXPECT_EQ(view->type_header(header_tags::open_item_reference), msg::open_item_not_found);
    view->header.open_item_reference = {};
    EXPECT_EQ(view->type_header(header_tags::open_item_reference), 0);
    // A class names its formula, which takes its place.
    view->header.general_discount.assign_cut("/A1");
    EXPECT_EQ(view->type_header(header_tags::general_discount), 0);
    EXPECT_EQ(view->header.general_discount.str(), "10+5");
}

TEST_F(FiscalDocumentCardTest, RowsSavedShownAgainAndMovingTheStock)
{
    start("01");
    type_row(0, "VITE", "5");
    EXPECT_EQ(view->lines[0].article_code.str(), "VITE");
    EXPECT_EQ(view->lines[0].description.str(), "Vite a legno 4x40");
    EXPECT_EQ(view->lines[0].unit_price, price("10"));
    EXPECT_EQ(view->lines[0].vat_code.str(), "22");
    // Five pieces at 10,00, worked out as soon as the quantity is typed and before any save.
    EXPECT_EQ(view->totals.row_net.euro, Amount::from_text("50", 2));
    // A row with a text and no code is not kept.
    view->lines[1].description.assign_cut("senza codice");
    int32_t id = save();
    ASSERT_GT(id, 0);
    // Checked on what the archive holds, not on the view, which would still show the values typed.
    auto stored = db::read_card<FiscalDocument, FiscalDocumentRow>(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored.card->master.kind, FiscalDocument::Kind::delivery_note);
    EXPECT_EQ(stored.card->master.type_code.str(), "01");
    EXPECT_EQ(stored.card->master.intra_eu, YesNo::no);
    EXPECT_EQ(stored.card->master.variation_note, YesNo::no);
    ASSERT_EQ(stored.card->rows.size(), 1u);
    EXPECT_EQ(stored.card->rows[0].fiscal_quantity, qty("5"));
    EXPECT_EQ(stored.card->rows[0].vat_rate, Percent::from_text("22", 2));
    // The test writes no movement itself; one found under the document's id shows that the save
    // made it.
    EXPECT_TRUE(db::find<StockMovement>(StockMovement::by_document_id.number, db::key_bytes(id)));

    show_stored_record(*desc, *view, id);
    start_card_editing(*desc, *view);
    EXPECT_EQ(view->lines[0].quantity, qty("5"));
    // The article never had stock loaded, so after the save its stock is -5. The row on screen
    // takes the place of the stored one: -5 less 5 shown plus 5 stored is still -5, where counting
    // the row twice would give -10.
    EXPECT_EQ(view->totals.row_stock, qty("-5"));
    EXPECT_EQ(view->totals.row_unit.str(), "PZ");
    view->lines[0].quantity = qty("8");
    ASSERT_EQ(view->type_cell(0, line_tags::quantity), 0);
    (void)save();
    auto changed = db::read_card<FiscalDocument, FiscalDocumentRow>(id);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed.card->rows[0].quantity, qty("8"));
}

// Terms that cannot be read spread no maturities, which would be taken for
// none: typing them is refused, and a document whose totals moved meanwhile
// is not saved.
TEST_F(FiscalDocumentCardTest, PaymentTermsThatCannotBeReadRefuseTheFieldAndTheSave)
{
    start("01");
    view->header.payment_terms_code.assign_cut("RB30");
    ASSERT_EQ(view->type_header(header_tags::payment_terms_code), 0);
    type_row(0, "VITE", "5");
    EXPECT_EQ(view->header.first_due_date_1, DayNumber::from_date(30, 4, 2026).value());

    // The damage comes after the terms were read once with success, so the remembered read is
    // dropped too; otherwise the card could go on using it and never meet the damaged record.
    DamagedRecord damaged(archive_path, PaymentTerms::tag);
    forget_reads_of(PaymentTerms::archive);
    EXPECT_TRUE(failed(view->type_header(header_tags::payment_terms_code)));
    // The new quantity moves the total from that of five pieces to that of eight, so the
    // maturities worked out before no longer fit and must be spread again at the save.
    view->lines[0].quantity = qty("8");
    ASSERT_EQ(view->type_cell(0, line_tags::quantity), 0);
    // Called directly because save() would count the expected report as a failure.
    save_card(*desc, *view);
    EXPECT_TRUE(stored_records<FiscalDocument>(FiscalDocument::by_id.number).empty());
    EXPECT_FALSE(reports().empty()) << "the save says why it was not made";
    reports().clear();
}

// A row priced from a VAT code that cannot be read would keep a rate of
// zero: the article typed is refused, and the row stays empty.
TEST_F(FiscalDocumentCardTest, AnArticlePricedFromARecordThatCannotBeReadIsRefused)
{
    start("01");
    // The article itself can still be read. The fault is met one step later, at the VAT code it
    // names, when part of the row could already have been filled.
    DamagedRecord damaged(archive_path, VatCode::tag);
    forget_reads_of(VatCode::archive);
    view->lines[0].article_code.assign_cut("VITE");
    EXPECT_TRUE(failed(view->type_cell(0, line_tags::article_code)));
    // An empty description and a net of zero show that nothing of the article was left in the row.
    EXPECT_TRUE(view->lines[0].description.empty());
    EXPECT_TRUE(view->totals.row_net.euro.is_zero());
}

// A currency that cannot be read would leave the document at no rate: it is
// refused as typed, and its rates are not kept from the one before.
TEST_F(FiscalDocumentCardTest, ACurrencyThatCannotBeReadIsRefused)
{
    start("01");
    Currency foreign = blank_record<Currency>();
    foreign.code.assign_cut("US");
    // The digits 11000 with four decimals are a rate of 1,1000.
    foreign.euro_rate = Decimal<8>(11000, 4);
    add(foreign);
    // The first currency of the archive is the one typed, whatever its code, and the same code is
    // reported again after the damage.
    std::string code(first_record<Currency>().code.view());
    view->header.currency_code.assign_cut(code);
    ASSERT_EQ(view->type_header(header_tags::currency_code), 0);
    // A rate has to be there first, or the zero expected at the end would prove nothing.
    EXPECT_FALSE(view->header.exchange_rate.euro.is_zero());

    DamagedRecord damaged(archive_path, Currency::tag);
    forget_reads_of(Currency::archive);
    EXPECT_TRUE(failed(view->type_header(header_tags::currency_code)));
    EXPECT_TRUE(view->header.exchange_rate.euro.is_zero());
}

// A customer that cannot be read when the document is checked is not one
// without a credit limit: a blocked customer's document stays to authorise.
TEST_F(FiscalDocumentCardTest, ACustomerThatCannotBeReadIsNotTakenForOneWithinCredit)
{
    CustomerSupplier party = first_record<CustomerSupplier>();
    // The record changed must be the very customer that start() types, so the test stops here if
    // the archive's first one is another.
    ASSERT_EQ(party.code.view(), "C00001");
    party.credit_rating = CustomerSupplier::CreditRating::blocked;
    ASSERT_GT(db::put(party, party.header.id), 0);
    start("01");
    // Blocked is enough to ask for authorisation: there are no rows yet and no amount to exceed a
    // limit.
    ASSERT_EQ(view->header.credit_status, Header::CreditStatus::to_authorise);

    DamagedRecord damaged(archive_path, CustomerSupplier::tag);
    forget_reads_of(CustomerSupplier::archive);
    // With an empty tag and -1 no single field is named, and the header page is checked as a
    // whole. That check looks the customer up again, so it meets the damage.
    EXPECT_TRUE(failed(view->type(1, Tag(), -1)));
    // The state worked out earlier is kept. Passing a null customer on to the credit check would
    // have given within_credit.
    EXPECT_EQ(view->header.credit_status, Header::CreditStatus::to_authorise);
    reports().clear();
}

// Below the article's minimum sale the user is asked, and may take the minimum.
TEST_F(FiscalDocumentCardTest, QuantityBelowTheMinimumSale)
{
    start("01");
    std::vector<std::string> asked;
    int32_t answer = 1; // Annulla: the quantity stays
    // The answer is captured by reference, so changing the variable later changes what the next
    // question gets.
    prompts().ask_text = [&](std::string_view text, Tag) {
        asked.emplace_back(text);
        return answer;
    };
    // The refused minimum leaves 0,5 in the row, and the cell is accepted all the same: the
    // minimum is a proposal, not a rule.
    type_row(0, "VITE", "0,5");
    EXPECT_EQ(view->lines[0].quantity, qty("0,5"));
    answer = 0;
    // Typed again with the answer now 0, the same quantity is raised to the minimum of 1.
    view->lines[0].quantity = qty("0,5");
    ASSERT_EQ(view->type_cell(0, line_tags::quantity), 0);
    EXPECT_EQ(view->lines[0].quantity, qty("1"));
    EXPECT_EQ(asked.size(), 2u);
    // Four pieces are above the minimum, so the count of questions stays at two.
    view->lines[0].quantity = qty("4");
    ASSERT_EQ(view->type_cell(0, line_tags::quantity), 0);
    EXPECT_EQ(asked.size(), 2u);
}

// A copy of a confirmed document starts unconfirmed, and belongs to no order nor invoice.
TEST_F(FiscalDocumentCardTest, CopyOfAConfirmedDocumentStartsAfresh)
{
    start("02");
    type_row(0, "VITE", "2");
    int32_t id = save();
    ASSERT_GT(id, 0);
    auto stored = db::read_card<FiscalDocument, FiscalDocumentRow>(id);
    ASSERT_TRUE(stored);
    db::CardOf<FiscalDocument, FiscalDocumentRow> confirmed = *stored.card;
    // The marks of a confirmed document are written straight into the archive, without the card.
    // The order and invoice numbers are made up; no such order is needed, as the test checks only
    // that they are not copied.
    confirmed.master.flags.set(FiscalDocument::Flags::confirmed);
    confirmed.master.invoice_number = 12;
    confirmed.rows[0].order_id = 44;
    confirmed.rows[0].order_row_number = 3;
    ASSERT_EQ(db::update_card(confirmed, id), 0);

    show_stored_record(*desc, *view, id);
    duplicate_card(*desc, *view);
    // Read from the record behind the card, since the copy must lose the link before it is saved
    // and not merely stop showing it.
    EXPECT_EQ(card_master<FiscalDocument>(*desc).invoice_number, 0);
    EXPECT_EQ(view->lines[0].order_id, 0);
    EXPECT_EQ(view->header.number, 8);
    int32_t copy = save();
    // save() returns the highest id, so a greater one proves that a new document was added and the
    // original not overwritten.
    ASSERT_GT(copy, id);
    auto made = db::read_card<FiscalDocument, FiscalDocumentRow>(copy);
    ASSERT_TRUE(made);
    EXPECT_FALSE(made.card->master.flags.has(FiscalDocument::Flags::confirmed));
    ASSERT_EQ(made.card->rows.size(), 1u);
    EXPECT_EQ(made.card->rows[0].order_id, 0);
    EXPECT_EQ(made.card->rows[0].order_row_number, 0);
}

// The customer brings its discount; the agent typed afterwards reaches the
// rows without one, with its commission; where the company checks them, a
// customer without the tax ids its kind needs is told, and where the program
// asks for an agent no document goes without one.
TEST_F(FiscalDocumentCardTest, CustomerDiscountAgentAndTaxIds)
{
    // A natural person with neither tax code nor VAT number, which the last part of the test
    // needs; until the check is switched on there, the same customer is accepted.
    CustomerSupplier party = *find_by_code(CustomerSupplier::by_code, "C00001");
    party.discount_code.assign_cut("A1");
    party.natural_person = YesNo::yes;
    party.tax_code.clear();
    party.vat_number.clear();
    ASSERT_GT(db::put(party, party.header.id), 0);
    Agent agent = blank_record<Agent>();
    agent.code.assign_cut("AG01");
    agent.commission_percent = Percent::from_text("5", 2);
    add(agent);
    change_status([](SystemStatus& status) { status.commission_mode = 1; });

    start("02");
    EXPECT_EQ(view->header.general_discount.str(), "10+5");
    type_row(0, "VITE", "2");
    // Two pieces at 10,00: the general discount of 10+5 is not part of the row's net, which would
    // otherwise be 17,10.
    EXPECT_EQ(view->totals.row_net.euro, Amount::from_text("20", 2));

    // The configuration is shared by the whole program, so the test keeps a copy and puts it back
    // before going on; a flag left set would change the saves that follow.
    ProgramConfig before = program_config();
    program_config().extra_flags.set(ProgramConfig::ExtraFlags::agent_required);
    Result shown = 0;
    prompts().show_message = [&](Result code) { shown = code; };
    // save_card is called directly because the message is what the test is after, and save() would
    // fail on it.
    save_card(*desc, *view);
    EXPECT_EQ(shown, msg::agent_required);
    program_config() = before;

    // The row was typed before the agent, so it has none yet; the agent's code and its 5 % must
    // reach it from the header.
    view->header.agent_code.assign_cut("AG01");
    ASSERT_EQ(view->type_header(header_tags::agent_code), 0);
    int32_t id = save();
    auto stored = db::read_card<FiscalDocument, FiscalDocumentRow>(id);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored.card->rows.size(), 1u);
    EXPECT_EQ(stored.card->rows[0].agent_code.str(), "AG01");
    EXPECT_EQ(stored.card->rows[0].fixed_commission, Percent::from_text("5", 2));

    // Switched on only now, as start() above requires the customer to be accepted.
    change_status([](SystemStatus& status) {
        status.document_options.set(SystemStatus::DocumentOptions::check_tax_numbers);
    });
    start_new_record(*desc, *view);
    view->header.customer_code.assign_cut("C00001");
    EXPECT_EQ(view->type_header(header_tags::customer_code), msg::tax_ids_missing);
}

// Prices typed with their VAT, where the program says so, lose it on the row.
TEST_F(FiscalDocumentCardTest, PriceTypedWithItsVat)
{
    ProgramConfig before = program_config();
    program_config().document_options.set(ProgramConfig::DocumentOptions::unit_price_less_vat);
    start("02");
    type_row(0, "VITE", "1");
    // The row has VAT at 22 %, taken from the article: 122 divided by 1,22 leaves 100.
    view->lines[0].unit_price = price("122");
    EXPECT_EQ(view->type_cell(0, line_tags::unit_price), 0);
    EXPECT_EQ(view->lines[0].unit_price, price("100"));
    // Without a VAT code there is no rate to take out, so the same 122 stays as typed.
    view->lines[0].vat_code = {};
    ASSERT_EQ(view->type_cell(0, line_tags::vat_code), 0);
    view->lines[0].unit_price = price("122");
    EXPECT_EQ(view->type_cell(0, line_tags::unit_price), 0);
    EXPECT_EQ(view->lines[0].unit_price, price("122")) << "a row without VAT keeps its price";
    program_config() = before;
}

// Rows typed before the customer take its discount class's conditions once
// the user agrees, and may teach the class a price; another customer without
// a class takes the rows' discounts away.
TEST_F(FiscalDocumentCardTest, RowsFollowTheCustomersDiscountClass)
{
    // The class belongs to the customer and not to a group, and its one condition sets a net price
    // of 7 for VITE, tied to the class by master_id.
    DiscountClass discount_class = blank_record<DiscountClass>();
    discount_class.party_code.assign_cut("C00001");
    discount_class.group_code.clear();
    discount_class.kind = DiscountClass::Kind::party;
    int32_t class_id = add(discount_class);
    DiscountClassRow condition = blank_record<DiscountClassRow>();
    condition.master_id = class_id;
    condition.article_code.assign_cut("VITE");
    condition.net_price = price("7");
    condition.discount.clear();
    int32_t condition_id = add(condition);
    // No class names this customer and it has no group through which it could get one.
    CustomerSupplier other = blank_record<CustomerSupplier>();
    other.code.assign_cut("C00002");
    other.name.assign_cut("Edilizia Verdi");
    other.group_code.clear();
    add(other);

    std::vector<std::string> asked;
    prompts().ask_text = [&](std::string_view text, Tag) {
        asked.emplace_back(text);
        return 0;
    };
    // start() is not used, as it types the customer first and here the row has to come before it.
    start_new_record(*desc, *view);
    view->header.type_code.assign_cut("02");
    ASSERT_EQ(view->type_header(header_tags::type_code), 0);
    type_row(0, "VITE", "2");
    view->lines[0].discount.assign_cut("10");
    ASSERT_EQ(view->type_cell(0, line_tags::discount), 0);
    // No customer is known yet, so the price is the article's own.
    EXPECT_EQ(view->lines[0].unit_price, price("10"));

    view->header.customer_code.assign_cut("C00001");
    ASSERT_EQ(view->type_header(header_tags::customer_code), 0);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(view->lines[0].unit_price, price("7"));
    // Two pieces at 7,00 make 14,00, less the 10 % typed on the row.
    EXPECT_EQ(view->totals.row_net.euro.text(), "12,60") << "the net price keeps the row's discount";
    // The same class again asks nothing.
    ASSERT_EQ(view->type_header(header_tags::customer_code), 0);
    EXPECT_EQ(asked.size(), 1u);
    // Where the program says so, the price typed goes into the class.
    ProgramConfig before = program_config();
    program_config().extra_flags.set(ProgramConfig::ExtraFlags::price_updates_discount_class);
    view->lines[0].unit_price = price("8");
    ASSERT_EQ(view->type_cell(0, line_tags::unit_price), 0);
    // Put back at once, so that the change of customer below runs without the flag and cannot
    // write to the class.
    program_config() = before;
    // The condition is read from the archive by its id: the price went into the existing row of
    // the class.
    EXPECT_EQ(db::find_by_id<DiscountClassRow>(condition_id)->net_price, price("8"));

    view->header.customer_code.assign_cut("C00002");
    ASSERT_EQ(view->type_header(header_tags::customer_code), 0);
    EXPECT_EQ(asked.size(), 2u);
    // The discount goes but the price typed stays, so two pieces at 8,00 give 16,00.
    EXPECT_TRUE(view->lines[0].discount.empty());
    EXPECT_EQ(view->totals.row_net.euro.text(), "16,00");
}

// An earlier document is named only under a causal that adds to an open
// item or takes from one; a causal of no sale is refused.
TEST_F(FiscalDocumentCardTest, EarlierDocumentOfferedByTheAccountingCausal)
{
    using Items = AccountingCausal::OpenItemManagement;
    // The first entry is written out as a tuple so that the list has a type; the braced ones after
    // it are converted to that type.
    for (auto [code, kind, items] :
         {std::tuple{"FV", AccountingCausal::Kind::customer_invoice, Items::new_item},
          {"NCR", AccountingCausal::Kind::customer_credit_note, Items::decrease_item},
          {"GEN", AccountingCausal::Kind::general, Items::none}}) {
        AccountingCausal causal = blank_record<AccountingCausal>();
        causal.code.assign_cut(code);
        causal.kind = kind;
        causal.open_item_management = items;
        add(causal);
    }
    start("02");
    view->header.accounting_causal_code.assign_cut("FV");
    ASSERT_EQ(view->type_header(header_tags::accounting_causal_code), 0);
    // An invoice opens an item of its own, so there is no earlier document to name. The credit
    // note below takes from an existing item and has the field opened again.
    EXPECT_TRUE(view->locked(header_tags::open_item_reference));
    view->header.accounting_causal_code.assign_cut("NCR");
    ASSERT_EQ(view->type_header(header_tags::accounting_causal_code), 0);
    EXPECT_FALSE(view->locked(header_tags::open_item_reference));
    view->header.accounting_causal_code.assign_cut("GEN");
    EXPECT_EQ(view->type_header(header_tags::accounting_causal_code), msg::causal_not_for_documents);
}

// With a scanner, each code read adds a piece: the same article read again
// goes to its earlier row, and the row it was read on is empty again.
TEST_F(FiscalDocumentCardTest, CodesReadWithAScannerCountPieces)
{
    change_status(
        [](SystemStatus& status) { status.barcode_options.set(SystemStatus::BarcodeOptions::scanner); });
    start("01");
    // Only the article is typed. The quantity comes from the card, one piece for each reading, and
    // the second reading must find row 0 by its article.
    for (size_t row : {0u, 1u}) {
        view->lines[row].article_code.assign_cut("VITE");
        ASSERT_EQ(view->type_cell(row, line_tags::article_code), 0);
    }
    EXPECT_EQ(view->lines[0].quantity, qty("2"));
    EXPECT_TRUE(view->lines[1].article_code.empty());
    int32_t id = save();
    auto stored = db::read_card<FiscalDocument, FiscalDocumentRow>(id);
    ASSERT_TRUE(stored);
    // The row emptied by the second reading is not stored.
    ASSERT_EQ(stored.card->rows.size(), 1u);
    EXPECT_EQ(stored.card->rows[0].quantity, qty("2"));
}

// Where the company sums quantities by product category, the header shows
// each category's quantity as the rows change, and again from the rows of
// the document read back, as nothing of it is stored.
TEST_F(FiscalDocumentCardTest, CategoryQuantitiesFollowTheRows)
{
    for (std::string_view code : {"FE", "UT"}) {
        ProductCategory category = blank_record<ProductCategory>();
        category.code.assign_cut(code);
        add(category);
    }
    for (auto [code, category] : {std::pair{"DADO", "FE"}, {"BULL", "FE"}, {"COLL", "UT"}}) {
        db::CardOf<Article> article;
        // The new articles are copies of VITE with another code and category. The header is
        // cleared because it carries VITE's own identity, while each copy is added as a new
        // record.
        article.master = *find_by_code(Article::by_code, "VITE");
        article.master.header = {};
        article.master.code.assign_cut(code);
        article.master.category_code.assign_cut(category);
        ASSERT_GT(db::add_card(article), 0);
    }
    // Puts the five slots into one string, so that their order is checked together with their
    // quantities. A free slot reads as =0.
    auto shown = [&] {
        std::string text;
        for (const DocumentCategoryQuantity& slot : view->header.category_quantities)
            text +=
                slot.category_code.str() + "=" + slot.quantity.with_scale(0, Rounding::half_up).text() + " ";
        return text;
    };
    start("01");
    type_row(0, "DADO", "5");
    type_row(1, "COLL", "3");
    type_row(2, "BULL", "2");
    EXPECT_EQ(shown(), "=0 =0 =0 =0 =0 ") << "not asked";

    // Switching the setting on recalculates nothing by itself; the quantity typed next makes the
    // card count the rows again, those typed earlier included.
    change_status([](SystemStatus& status) { status.quantity_subtotals = 1; });
    view->lines[1].quantity = qty("4");
    ASSERT_EQ(view->type_cell(1, line_tags::quantity), 0);
    // FE adds the 5 of DADO and the 2 of BULL, which are not on adjacent rows; UT has the 4 just
    // typed.
    EXPECT_EQ(shown(), "FE=7 UT=4 =0 =0 =0 ");
    view->lines[0].article_code.assign_cut("");
    ASSERT_EQ(view->type_cell(0, line_tags::article_code), 0);
    // With DADO gone the first row that counts is COLL, so UT takes the first slot and FE, left
    // with the 2 of BULL, the second.
    EXPECT_EQ(shown(), "UT=4 FE=2 =0 =0 =0 ") << "in the order of the rows left";
    type_row(3, "VITE", "9");
    EXPECT_EQ(shown(), "UT=4 FE=2 =0 =0 =0 ") << "an article of no category";

    int32_t id = save();
    show_stored_record(*desc, *view, id);
    EXPECT_EQ(shown(), "UT=4 FE=2 =0 =0 =0 ");
}

// Where the company says so, the agent is the destination's: the customer's
// own while it is its own destination, then another destination's.
TEST_F(FiscalDocumentCardTest, AgentOfTheDestination)
{
    CustomerSupplier party = *find_by_code(CustomerSupplier::by_code, "C00001");
    party.agent_code.assign_cut("AG01");
    ASSERT_GT(db::put(party, party.header.id), 0);
    CustomerSupplier shop = blank_record<CustomerSupplier>();
    shop.code.assign_cut("C00002");
    shop.name.assign_cut("Punto vendita Nord");
    shop.agent_code.assign_cut("AG02");
    add(shop);

    start("01");
    EXPECT_EQ(view->header.agent_code.str(), "AG01");
    // The destination changes but the option is still off, so the agent must not follow it.
    view->header.destination_code.assign_cut("C00002");
    ASSERT_EQ(view->type_header(header_tags::destination_code), 0);
    EXPECT_EQ(view->header.agent_code.str(), "AG01")
        << "the customer's agent, the company not asking otherwise";

    change_status([](SystemStatus& status) {
        status.document_options.set(SystemStatus::DocumentOptions::destination_agent);
    });
    // The same code is reported again to run the follow-up under the new option; the destination
    // itself has not changed.
    ASSERT_EQ(view->type_header(header_tags::destination_code), 0);
    EXPECT_EQ(view->header.destination_name.str(), "Punto vendita Nord");
    EXPECT_EQ(view->header.agent_code.str(), "AG02");
}

// A stored document whose agreement does not hold for its date or its
// customer tells so when it is shown.
TEST_F(FiscalDocumentCardTest, AnAgreementThatNoLongerHoldsIsToldOnShowing)
{
    // The agreement covers all of March, so the date of 10 March fits it and the customer is the
    // one thing that does not.
    FrameworkAgreement agreement = blank_record<FrameworkAgreement>();
    agreement.code.assign_cut("AQ1");
    agreement.customer_code.assign_cut("C00002");
    agreement.valid_from = day(1);
    agreement.valid_to = day(31);
    add(agreement);
    start("01");
    type_row(0, "VITE", "1");
    int32_t id = save();
    auto stored = db::read_card<FiscalDocument, FiscalDocumentRow>(id);
    ASSERT_TRUE(stored);
    db::CardOf<FiscalDocument, FiscalDocumentRow> card = *stored.card;
    // Written straight into the stored document without typing it in the card, so the mismatch is
    // first met when the document is shown.
    card.master.agreement_code.assign_cut("AQ1");
    ASSERT_EQ(db::update_card(card, id), 0);

    std::vector<Result> shown;
    prompts().show_message = [&](Result code) { shown.push_back(code); };
    show_stored_record(*desc, *view, id);
    // Comparing the whole list shows that the message comes once and that no other, such as one
    // about the date, comes with it.
    EXPECT_EQ(shown, std::vector<Result>{msg::agreement_for_other_party});
}

} // namespace
} // namespace velto::testing
