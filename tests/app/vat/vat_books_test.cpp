// What the final settlement and the final register print leave in the books:
// the settlement with its summaries, the status moved on over what others
// changed meanwhile, and the running progressives that only the register
// print adds to, never a stored settlement's records.
#include "../procedures/procedures_fixture.h"
#include "app/shell/lookups.h"
#include "app/shell/settings.h"
#include "app/vat/register_print.h"
#include "app/vat/settlement.h"
#include "database/stored_records.h"
#include "records/deferred_vat.h"
#include "records/deferred_vat_row.h"
#include "records/fixed_codes.h"
#include "records/resale_purchases.h"
#include "records/vat_register_summary.h"

namespace velto::testing {
namespace {

class VatBooks : public ProceduresTest
{
protected:
    void post_january()
    {
        (void)post(vat_document("FV", "C00001", day(10, 1), "1", {{sales, "1000", "22", "220"}}));
        (void)post(vat_document("FA", "F00001", day(15, 1), "A1", {{costs, "500", "22", "110"}}));
    }
    static SettlementOptions january()
    {
        return {.final_settlement = true, .to = day(31, 1), .credit_used = Amount(0, 2)};
    }
    template <class Record>
    static std::vector<Record> all()
    {
        std::vector<Record> out;
        for (const Record& record : testing::stored_records<Record>(1))
            out.push_back(record);
        return out;
    }
};

TEST_F(VatBooks, FinalSettlementStoresItsSummariesAndMovesTheStatusOn)
{
    post_january();
    SettlementResult result;
    ASSERT_EQ(work_out_settlement(january(), result), 0);
    EXPECT_EQ(result.figures.vat_due.text(), "220,00");
    EXPECT_EQ(result.figures.vat_deducted.text(), "110,00");
    EXPECT_EQ(result.figures.paid.text(), "110,00");
    EXPECT_EQ(result.period.entries_read, 2);

    // Someone else moves a counter of the status while the settlement prints.
    SystemStatus meanwhile = status();
    change(meanwhile, [](SystemStatus& s) { s.journal_last_page = 41; });
    ASSERT_EQ(store_settlement(january(), result), 0);

    SystemStatus after = status();
    EXPECT_EQ(after.journal_last_page, 41);
    EXPECT_EQ(after.last_vat_settlement_date, day(31, 1));
    EXPECT_EQ(after.vat_settlement_progressive, 1);
    EXPECT_TRUE(after.vat_period_credit.euro.is_zero());

    std::vector<VatSettlement> settlements = all<VatSettlement>();
    ASSERT_EQ(settlements.size(), 1u);
    EXPECT_EQ(settlements[0].amount_to_pay.text(), "110,00");
    EXPECT_EQ(settlements[0].period_number, 1);
    std::vector<VatRegisterSummary> summaries = all<VatRegisterSummary>();
    ASSERT_EQ(summaries.size(), 2u);
    for (const VatRegisterSummary& summary : summaries) {
        EXPECT_EQ(summary.settlement_number, settlements[0].header.id);
        EXPECT_EQ(summary.vat_code.str(), "22");
    }

    // February starts the day after; a credit of the period is carried.
    (void)post(vat_document("FA", "F00001", day(5, 2), "A2", {{costs, "300", "22", "66"}}));
    SettlementOptions february = january();
    february.last_settlement = day(31, 1);
    february.to = day(28, 2);
    SettlementResult second;
    ASSERT_EQ(work_out_settlement(february, second), 0);
    EXPECT_EQ(second.record.from_date, day(1, 2));
    EXPECT_EQ(second.figures.vat_credit.text(), "66,00");
    ASSERT_EQ(store_settlement(february, second), 0);
    EXPECT_EQ(status().vat_period_credit.euro.text(), "66,00");
}

// A company that keeps no settlements still closes its period: the status
// moves on, and nothing is stored for a settlement that has no number.
TEST_F(VatBooks, FinalSettlementWithoutASettlementsArchiveMovesThePeriodOn)
{
    post_january();
    SettlementResult result;
    ASSERT_EQ(work_out_settlement(january(), result), 0);
    {
        ArchiveLeftOut no_settlements(VatSettlement::archive);
        ASSERT_EQ(store_settlement(january(), result), 0);
    }

    SystemStatus after = status();
    EXPECT_EQ(after.last_vat_settlement_date, day(31, 1));
    EXPECT_EQ(after.vat_settlement_progressive, 1);
    EXPECT_TRUE(all<VatSettlement>().empty());
    EXPECT_TRUE(all<VatRegisterSummary>().empty());
}

// Cash-accounting VAT not collected within a year falls due all the same, and
// the final settlement closes the document with a row for what was left.
TEST_F(VatBooks, CashAccountingVatFallsDueAfterTwelveMonths)
{
    (void)post(vat_document("FVPC", "C00001", day(10, 1), "5", {{sales, "1000", "22", "220"}}));
    std::vector<DeferredVat> documents = all<DeferredVat>();
    ASSERT_EQ(documents.size(), 1u);
    ASSERT_EQ(documents[0].kind, DeferredVat::Kind::cash_accounting);
    FixedCodes fixed = company_state().fixed;
    change(fixed, [](FixedCodes& f) { f.twelve_month_causal_code.assign_cut("IPC"); });
    refresh_local_fixed_codes();

    SettlementOptions options = january();
    options.last_settlement = day(31, 12);
    SettlementResult before_a_year;
    options.to = day(9, 1, 2027);
    ASSERT_EQ(work_out_settlement(options, before_a_year), 0);
    EXPECT_FALSE(before_a_year.period.twelve_month_due);

    options.to = day(31, 1, 2027);
    SettlementResult result;
    ASSERT_EQ(work_out_settlement(options, result), 0);
    EXPECT_TRUE(result.period.twelve_month_due);
    EXPECT_EQ(result.sales_cash_due.text(), "220,00");
    EXPECT_EQ(result.figures.vat_due.text(), "220,00");
    ASSERT_EQ(store_settlement(options, result), 0);

    auto card = db::read_card<DeferredVat, DeferredVatRow>(documents[0].header.id);
    ASSERT_TRUE(card);
    EXPECT_TRUE(card.card->master.balance.euro.is_zero());
    ASSERT_FALSE(card.card->rows.empty());
    const DeferredVatRow& closing = card.card->rows.back();
    EXPECT_EQ(closing.document_number.str(), ">12 MESI");
    EXPECT_EQ(closing.payable_date, day(10, 1, 2027));
    EXPECT_EQ(closing.vat.euro.text(), "220,00");
}

// The purchases register of January: the special regimes print their note on
// the line and stand apart in the summary, not on the ordinary line of the code.
TEST_F(VatBooks, RegisterPrintKeepsTheSpecialRegimesApart)
{
    (void)post(vat_document("FA", "F00001", day(15, 1), "A1", {{costs, "500", "22", "110"}}));
    (void)post(vat_document("FARC", "F00002", day(16, 1), "R1", {{costs, "200", "22", "44"}}));
    (void)post(eu_document("FAUE", "F00001", day(20, 1), "E1", {{costs, "300", "22", "66"}}));
    ASSERT_EQ(print_vat_register({.register_number = 2, .from = day(1, 1), .to = day(31, 1)}), 0);
    std::string text = printed();
    EXPECT_EQ(count_of(text, "Invers. Contabile"), 1) << text;
    EXPECT_NE(text.find("22       Aliquota ordinaria 22%         500,00         110,00"), std::string::npos)
        << text;
    EXPECT_NE(text.find("22       Inversione contabile           200,00          44,00"), std::string::npos)
        << text;
    EXPECT_NE(text.find("22       Intracomunitarie               300,00          66,00"), std::string::npos)
        << text;
    EXPECT_EQ(count_of(text, "Imponibile in valuta"), 1) << text;
    EXPECT_EQ(count_of(text, "Totale in valuta"), 1) << text;
    EXPECT_EQ(count_of(text, "Totali del registro"), 0) << "unless the settings ask for them";
    EXPECT_TRUE(messages().empty());
}

// Upright sheets, when the settings ask for them: the same register, its VAT
// lines under the document's line, nothing past the sheet's 96 columns.
TEST_F(VatBooks, RegisterPrintOnUprightSheets)
{
    using Options = ProgramConfig::FiscalPrintOptions;
    (void)post(vat_document("FA", "F00001", day(15, 1), "A1", {{costs, "500", "22", "110"}}));
    (void)post(vat_document("FARC", "F00002", day(16, 1), "R1", {{costs, "200", "22", "44"}}));
    program_config().fiscal_print_options.set(Options::portrait_fiscal_prints, true);
    program_config().fiscal_print_options.set(Options::vat_register_totals, true);
    Result printed_register = print_vat_register({.register_number = 2, .from = day(1, 1), .to = day(31, 1)});
    program_config().fiscal_print_options = {};
    ASSERT_EQ(printed_register, 0);
    std::string text = printed();
    size_t widest = 0;
    for (size_t at = 0, end; (end = text.find('\r', at)) != std::string::npos; at = text.find('\n', end) + 1)
        widest = std::max(widest, end - at);
    EXPECT_EQ(widest, 96u) << text;
    size_t document = text.find("A1");
    ASSERT_NE(document, std::string::npos) << text;
    size_t next_line = text.find('\n', document) + 1;
    EXPECT_EQ(text.substr(next_line, text.find('\r', next_line) - next_line).find("500,00") !=
                  std::string::npos,
              true)
        << text;
    EXPECT_EQ(count_of(text, "Invers.Cont."), 1) << text;
    EXPECT_NE(text.find("Riepilogo per codice IVA"), std::string::npos) << text;
    EXPECT_NE(text.find("Totale         854,00"), std::string::npos) << text;
    EXPECT_TRUE(messages().empty());
}

TEST_F(VatBooks, RegisterPrintAddsToTheProgressivesOnly)
{
    // A stored settlement's records of the same register and code come first in the keys.
    VatRegisterSummary settled = blank_record<VatRegisterSummary>();
    settled.settlement_number = 7;
    settled.vat_register_code.assign_cut("02");
    settled.vat_code.assign_cut("22");
    settled.taxable.euro = eur("900");
    ASSERT_GT(db::put(settled, 0), 0);
    ResalePurchases purchased = blank_record<ResalePurchases>();
    purchased.vat_code.assign_cut("22");
    purchased.settlement_number = 7;
    purchased.taxable.euro = eur("900");
    ASSERT_GT(db::put(purchased, 0), 0);

    db::Found<VatRegister> purchases = register_at(2);
    ASSERT_TRUE(purchases);
    RegisterPrinted printed;
    printed.ordinary[{"02", "22"}].taxable = eur("500");
    printed.ordinary[{"02", "22"}].vat = eur("110");
    printed.resale_purchases.push_back({"22", eur("500")});
    printed.last_protocol = 3;
    printed.last_page = 4;
    for (int round = 0; round < 2; ++round)
        ASSERT_EQ(update_register_books(*register_at(2), day(31, 1), printed), 0);

    for (const VatRegisterSummary& summary : all<VatRegisterSummary>())
        EXPECT_EQ(summary.taxable.euro.text(), summary.settlement_number == 0 ? "1000,00" : "900,00");
    for (const ResalePurchases& purchase : all<ResalePurchases>())
        EXPECT_EQ(purchase.taxable.euro.text(), purchase.settlement_number == 0 ? "1000,00" : "900,00");
    EXPECT_EQ(all<VatRegisterSummary>().size(), 2u);
    EXPECT_EQ(all<ResalePurchases>().size(), 2u);
    VatRegister marked = *register_at(2);
    EXPECT_EQ(marked.last_printed_date, day(31, 1));
    EXPECT_EQ(marked.last_printed_protocol, 3);
    EXPECT_EQ(marked.last_printed_page, 4);
}

} // namespace
} // namespace velto::testing
