// The annual settlement: the year's VAT from the year's stored settlements,
// and the final update that opens the next VAT year and clears the closed
// year's details, the running progressives' purchases for resale included.
#include "../procedures/procedures_fixture.h"
#include "app/shell/lookups.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "app/vat/annual_settlement.h"
#include "app/vat/register_print.h"
#include "database/stored_records.h"
#include "records/resale_purchases.h"
#include "records/vat_register_summary.h"

namespace velto::testing {
namespace {

class AnnualSettlement : public ProceduresTest
{
protected:
    void summary(int32_t settlement, std::string_view reg, std::string_view taxable, std::string_view vat)
    {
        VatRegisterSummary s = blank_record<VatRegisterSummary>();
        s.settlement_number = settlement;
        s.vat_year = 2026;
        s.vat_register_code.assign_cut(reg);
        s.vat_code.assign_cut("22");
        s.taxable.euro = eur(taxable);
        s.vat.euro = eur(vat);
        ASSERT_GT(db::put(s, 0), 0);
    }
    void resale(int32_t settlement, int16_t year, std::string_view amount)
    {
        ResalePurchases p = blank_record<ResalePurchases>();
        p.vat_code.assign_cut("22");
        p.settlement_number = settlement;
        p.vat_year = year;
        p.taxable.euro = eur(amount);
        ASSERT_GT(db::put(p, 0), 0);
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

TEST_F(AnnualSettlement, SumsTheYearsSettlementsAndOpensTheNextYear)
{
    summary(7, "01", "1000", "220");
    summary(7, "02", "500", "110");
    summary(8, "01", "100", "22");
    summary(0, "01", "300", "66"); // the running progressive: not the year's settlements
    resale(7, 2026, "400");
    resale(0, 0, "250");
    SystemStatus before = status();
    change(before, [](SystemStatus& s) {
        s.vat_year = 2026;
        s.next_year_vat_annual_credit.euro = eur("50");
        s.vat_settlement_progressive = 12;
        s.next_year_vat_settlement_progressive = 1;
    });
    refresh_local_status();

    AnnualSettlementResult result;
    ASSERT_EQ(work_out_annual_settlement(result), 0);
    EXPECT_EQ(result.year, 2026);
    ASSERT_GE(result.registers.size(), 2u);
    EXPECT_EQ(result.registers[0].vat.text(), "242,00");
    EXPECT_EQ(result.registers[0].taxable.text(), "1100,00");
    EXPECT_EQ(result.registers[1].vat.text(), "110,00");

    ASSERT_EQ(close_vat_year(result), 0);
    SystemStatus after = status();
    EXPECT_EQ(after.vat_year, 2027);
    EXPECT_EQ(after.vat_annual_credit.euro.text(), "50,00");
    EXPECT_TRUE(after.next_year_vat_annual_credit.euro.is_zero());
    EXPECT_EQ(after.vat_settlement_progressive, 1);
    EXPECT_EQ(after.next_year_vat_settlement_progressive, 0);
    // The year's summaries go; the progressive keeps its key with nothing in it.
    std::vector<VatRegisterSummary> left = all<VatRegisterSummary>();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].settlement_number, 0);
    EXPECT_EQ(left[0].vat_register_code.view(), "01");
    EXPECT_TRUE(left[0].taxable.euro.is_zero());
    EXPECT_TRUE(left[0].vat.euro.is_zero());
    // No purchase for resale of the closed year stays for the next year's ventilation.
    EXPECT_TRUE(all<ResalePurchases>().empty());
}

// The register print's progressives alone, whatever their year: what the
// settlements from the progressives turned over and what is still to settle.
TEST_F(AnnualSettlement, ProgressiveModeCountsOnlyTheProgressives)
{
    summary(7, "01", "1000", "220");
    VatRegisterSummary progressive = blank_record<VatRegisterSummary>();
    progressive.vat_register_code.assign_cut("01");
    progressive.vat_code.assign_cut("22");
    progressive.vat_year = 2025;
    progressive.taxable.euro = eur("100");
    progressive.vat.euro = eur("22");
    progressive.year_taxable.euro = eur("300");
    progressive.year_vat.euro = eur("66");
    progressive.intra_eu_taxable.euro = eur("50");
    ASSERT_GT(db::put(progressive, 0), 0);
    resale(7, 2026, "400");
    resale(0, 0, "250");
    SystemStatus before = status();
    change(before, [](SystemStatus& s) { s.vat_year = 2026; });
    refresh_local_status();

    AnnualSettlementResult result;
    ASSERT_EQ(work_out_annual_settlement(result, true), 0);
    ASSERT_GE(result.registers.size(), 1u);
    EXPECT_EQ(result.registers[0].vat.text(), "88,00");
    EXPECT_EQ(result.registers[0].taxable.text(), "350,00");
    EXPECT_EQ(result.registers[0].eu_taxable.text(), "50,00");
    EXPECT_EQ(result.ventilation.purchases_with_vat.text(), "305,00"); // 250,00 at 22 %

    ASSERT_EQ(work_out_annual_settlement(result), 0);
    EXPECT_EQ(result.registers[0].vat.text(), "220,00");
}

// Wide sheets unless the settings ask for upright ones, the same figures on both.
TEST_F(AnnualSettlement, PrintsOnWideOrUprightSheetsByTheSettings)
{
    using Options = ProgramConfig::FiscalPrintOptions;
    summary(7, "01", "1000", "220");
    SystemStatus before = status();
    change(before, [](SystemStatus& s) { s.vat_year = 2026; });
    refresh_local_status();
    auto kept = prompts().ask_text;
    prompts().ask_text = [](std::string_view, Tag) { return 0; }; // go on past the year-end warning
    for (bool upright : {false, true}) {
        SCOPED_TRACE(upright ? "upright" : "wide");
        program_config().fiscal_print_options.set(Options::portrait_fiscal_prints, upright);
        ASSERT_EQ(run_annual_settlement({}), 0);
        std::string text = printed();
        size_t widest = 0;
        for (size_t at = 0, end; (end = text.find('\r', at)) != std::string::npos;
             at = text.find('\n', end) + 1)
            widest = std::max(widest, end - at);
        EXPECT_EQ(widest, upright ? 96u : 132u) << text;
        EXPECT_NE(text.find("220,00"), std::string::npos) << text;
    }
    program_config().fiscal_print_options = {};
    prompts().ask_text = kept;
    EXPECT_EQ(status().vat_year, 2026); // printed to a file: the year stays open
}

} // namespace
} // namespace velto::testing
