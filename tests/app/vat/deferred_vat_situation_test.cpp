// The deferred VAT of a year: what is carried to later years, in proportion
// to what is still to fall due, and the earlier years' VAT that fell due in it.
#include "../procedures/procedures_fixture.h"
#include "app/vat/deferred_vat_situation.h"
#include "records/deferred_vat_row.h"

namespace velto::testing {
namespace {

class DeferredVatYear : public ProceduresTest
{
protected:
    void document(std::string_view number, DayNumber vat_date,
                  std::vector<std::pair<DayNumber, std::string_view>> due)
    {
        db::CardOf<DeferredVat, DeferredVatRow> card;
        card.master.party_code.assign_cut("C00001");
        card.master.document_number.assign_cut(number);
        card.master.document_date = card.master.vat_date = vat_date;
        card.master.causal_code.assign_cut("FVPC");
        card.master.kind = DeferredVat::Kind::cash_accounting;
        card.master.taxable.euro = eur("1000");
        card.master.vat.euro = eur("220");
        Amount left = eur("220");
        for (const auto& [day, vat] : due) {
            DeferredVatRow row{};
            row.payable_date = day;
            row.vat.euro = eur(vat);
            left -= row.vat.euro;
            card.rows.push_back(row);
        }
        card.master.balance.euro = left;
        ASSERT_GT(db::add_card(card), 0) << number;
    }
};

TEST_F(DeferredVatYear, CarriesWhatIsStillToFallDueAndTakesEarlierYearsDue)
{
    document("1", day(10, 3, 2026), {{day(10, 6, 2026), "110"}}); // half collected in the year
    document("2", day(12, 3, 2026), {{day(12, 4, 2026), "220"}}); // all collected: not carried
    document("3", day(5, 5, 2025), {{day(5, 2, 2026), "220"}});   // an earlier year's, due in full
    document("4", day(6, 5, 2025), {});                           // nothing due in the year: left out
    SituationRequest request{.year = 2026};
    YearSummary summary = summarise_deferred_year(request, true);
    ASSERT_EQ(summary.carried.size(), 1u);
    EXPECT_EQ(summary.carried[0].document.document_number.view(), "1");
    EXPECT_EQ(summary.carried_taxable.text(), "500,00");
    EXPECT_EQ(summary.carried_cash_taxable.text(), "500,00");
    EXPECT_EQ(summary.carried_vat.text(), "110,00");
    ASSERT_EQ(summary.earlier.size(), 1u);
    EXPECT_EQ(summary.earlier_taxable.text(), "1000,00");
    EXPECT_EQ(summary.earlier_vat.text(), "220,00");
    // A sale is not on the purchases side.
    EXPECT_TRUE(summarise_deferred_year(request, false).carried.empty());
    // The situation lists the documents still holding VAT not due, from the first date on.
    std::vector<SituationLine> open;
    ASSERT_EQ(open_deferred_documents({.from = day(1, 1, 2026)}, true, open), 0);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].collected.text(), "110,00");
}

// An archive that keeps no deferred-VAT documents prints neither report.
TEST_F(DeferredVatYear, AnArchiveWithoutDeferredVatPrintsNothing)
{
    folder.write("stampa.txt", "earlier");
    {
        ArchiveLeftOut no_documents(DeferredVat::archive);
        EXPECT_EQ(print_deferred_vat_situation({.from = day(1, 1, 2026)}), 0);
        EXPECT_EQ(print_deferred_vat_summary({.year = 2026}), 0);
    }
    EXPECT_EQ(printed(), "earlier");
}

} // namespace
} // namespace velto::testing
