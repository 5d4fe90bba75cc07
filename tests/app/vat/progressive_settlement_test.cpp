// The settlement from the progressives: what the final register prints added
// up gives the same settlement as the journal, only the running progressives
// count and turn over, and the registers must be printed to one date.
#include "../procedures/procedures_fixture.h"
#include "app/vat/progressive_settlement.h"
#include "app/vat/register_print.h"
#include "app/vat/vat_models.h"
#include "database/stored_records.h"
#include "records/deferred_vat.h"
#include "records/deferred_vat_row.h"
#include "records/vat_register_summary.h"
#include "resources/vat/progressive_settlement.h"

namespace velto::testing {
namespace {

// Settles VAT from the registers' running summaries instead of the postings. The fixture stores
// January's figures with update_register_books, work_out_progressive_settlement adds them up, and
// its result goes on to turn_over_period or declaration_of. The tests pass the same options and
// result along, because working out the settlement rewrites the closing date inside the options.
// The last test leaves the final flag off and draws its figures from documents it stores itself.
class ProgressiveSettlement : public ProceduresTest
{
protected:
    // January's sale and purchase as their registers' final prints leave them; every register printed to
    // 31/01.
    void print_january_registers()
    {
        // Runs from position 1 until register_at finds nothing. Registers other than 01 and 02 get
        // an empty print, which adds no amounts but still gives them the date that all registers
        // must share.
        for (int position = 1; db::Found<VatRegister> reg = register_at(position); ++position) {
            RegisterPrinted printed;
            if (reg->code.view() == "01") {
                // The key pairs the register code with the VAT code. 1000 at 22% makes 220 due,
                // and the 500 of register 02 makes 110 deductible, so every later check rests on
                // 220 - 110 = 110.
                printed.ordinary[{"01", "22"}].taxable = eur("1000");
                printed.ordinary[{"01", "22"}].vat = eur("220");
            } else if (reg->code.view() == "02") {
                printed.ordinary[{"02", "22"}].taxable = eur("500");
                printed.ordinary[{"02", "22"}].vat = eur("110");
            }
            // A failed ASSERT leaves only this helper, not the test that called it; the position
            // in the message tells which register stopped it.
            ASSERT_EQ(update_register_books(*reg, day(31, 1), printed), 0) << position;
        }
    }
    static ProgressiveSettlementOptions final_options()
    {
        // The closing date is deliberately later than the registers' 31/01, so a check on the date
        // shows which of the two was used.
        return {.settlement = {.final_settlement = true, .to = day(28, 2), .credit_used = Amount(0, 2)}};
    }
    static std::vector<VatRegisterSummary> summaries()
    {
        // Stored settlements' records and running progressives come back together; callers tell
        // them apart by settlement_number.
        std::vector<VatRegisterSummary> out;
        for (const VatRegisterSummary& s : testing::stored_records<VatRegisterSummary>(1))
            out.push_back(s);
        return out;
    }
};

TEST_F(ProgressiveSettlement, FinalSettlesThePrintedPeriodAndTurnsOverOnlyTheProgressives)
{
    // A stored settlement's record of the same register and code is neither counted nor changed.
    VatRegisterSummary settled = blank_record<VatRegisterSummary>();
    // A number other than 0 ties the record to a stored settlement, while the progressives carry
    // 0. Were this one counted, the VAT due would be 220 + 198 = 418.
    settled.settlement_number = 7;
    settled.vat_register_code.assign_cut("01");
    settled.vat_code.assign_cut("22");
    settled.taxable.euro = eur("900");
    settled.vat.euro = eur("198");
    // Id 0 adds a new record; an existing record is put back under its own id. This one is in the
    // archive before the prints, so a search by register and code alone could land on it.
    ASSERT_GT(db::put(settled, 0), 0);
    print_january_registers();

    ProgressiveSettlementOptions options = final_options();
    SettlementResult result;
    ASSERT_EQ(work_out_progressive_settlement(options, result), 0);
    EXPECT_EQ(options.settlement.to, day(31, 1)); // the registers' printed date, not the one typed
    EXPECT_EQ(result.figures.vat_due.text(), "220,00");
    EXPECT_EQ(result.figures.vat_deducted.text(), "110,00");
    EXPECT_EQ(result.figures.paid.text(), "110,00");

    SystemStatus meanwhile = status();
    // The status changes between working out and turning over. turn_over_period has to apply its
    // changes to the status as it is now; writing back an earlier copy would lose page 41.
    change(meanwhile, [](SystemStatus& s) { s.journal_last_page = 41; });
    ASSERT_EQ(turn_over_period(options, result), 0);
    SystemStatus after = status();
    EXPECT_EQ(after.journal_last_page, 41);
    EXPECT_EQ(after.last_vat_settlement_date, day(31, 1));
    EXPECT_TRUE(after.vat_period_credit.euro.is_zero());
    for (const VatRegisterSummary& s : summaries()) {
        if (s.settlement_number != 0) {
            // The settled record keeps its 900 in the period, and nothing of it has moved into the
            // year.
            EXPECT_EQ(s.taxable.euro.text(), "900,00");
            EXPECT_TRUE(s.year_taxable.euro.is_zero());
            continue;
        }
        EXPECT_TRUE(s.taxable.euro.is_zero()) << s.vat_register_code.view();
        EXPECT_TRUE(s.vat.euro.is_zero()) << s.vat_register_code.view();
        // Turning over empties the period's amounts and adds them to the year's: 220 for register
        // 01 and 110 for 02. Any other summary would be held to 110 too, so the empty prints must
        // not have left records of their own.
        EXPECT_EQ(s.year_vat.euro.text(), s.vat_register_code.view() == "01" ? "220,00" : "110,00");
    }

    // Turned over, the progressives leave nothing to settle again.
    SettlementResult again;
    // Fresh options are needed, since the first run replaced the closing date in the others.
    ProgressiveSettlementOptions next = final_options();
    ASSERT_EQ(work_out_progressive_settlement(next, again), 0);
    EXPECT_TRUE(again.figures.vat_due.is_zero());
}

TEST_F(ProgressiveSettlement, RefusesRegistersPrintedToDifferentDates)
{
    print_january_registers();
    // Works on a copy of register 02 and moves only its date, so it stands at 28/02 while the
    // others stay at 31/01.
    VatRegister purchases = *register_at(2);
    purchases.last_printed_date = day(28, 2);
    ASSERT_GT(db::put(purchases, purchases.header.id), 0);
    DayNumber common;
    // The refusal comes back as a message number in the result, and the settlement below returns
    // the same one.
    EXPECT_EQ(common_printed_date(common), msg::registers_printed_apart);
    ProgressiveSettlementOptions options = final_options();
    SettlementResult result;
    EXPECT_EQ(work_out_progressive_settlement(options, result), msg::registers_printed_apart);
}

TEST_F(ProgressiveSettlement, DeclarationCarriesTheSettlementsFigures)
{
    print_january_registers();
    ProgressiveSettlementOptions options = final_options();
    SettlementResult result;
    ASSERT_EQ(work_out_progressive_settlement(options, result), 0);
    // Has to follow the working out: by then options.settlement ends on 31/01, which makes this
    // January's declaration and not February's.
    VatReturn model = declaration_of(options.settlement, result);
    EXPECT_TRUE(is_periodic_model(model));
    // The fixture's dates fall in 2026 when no year is given.
    EXPECT_EQ(model.year, 2026);
    EXPECT_EQ(std::max(model.month, model.quarter), 1); // the month or the quarter of January
    EXPECT_EQ(model.sales.text(), "1000,00");
    EXPECT_EQ(model.vat_payable.text(), "220,00");
    EXPECT_EQ(model.vat_deducted.text(), "110,00");
    EXPECT_EQ(model.amount_paid.text(), "110,00");
    EXPECT_EQ(model.is_signed, YesNo::yes);
    Result stored = add_vat_model(model);
    // A result above 0 is the new record's number, used next to read the model back.
    ASSERT_GT(stored, 0);
    EXPECT_EQ(db::find_by_id<VatReturn>(stored)->amount_paid.text(), "110,00");
}

// The trial reads the journal, but takings the register's final print has
// already added up are not counted again, and the deferred VAT comes from
// the deferred-VAT documents and their collections of the period.
TEST_F(ProgressiveSettlement, TrialCountsTakingsAfterThePrintAndTheDeferredArchive)
{
    auto daily_takings = [&](DayNumber date, std::string_view amount) {
        db::CardOf<DailyTakingsEntry> card;
        fill_header(card, 5, "CORV", date);
        card.master.takings = eur(amount);
        (void)post(card);
    };
    // One taking falls before the register's printed date and one after it. Of the 1500 in all,
    // only the 500 of 10 February is left to ventilate.
    daily_takings(day(15, 1), "1000");
    daily_takings(day(10, 2), "500");
    // Holds a copy, so the register can be changed and put back after the loop. If several
    // registers were of this kind, the last would be taken.
    std::optional<VatRegister> ventilation;
    for (int position = 1; db::Found<VatRegister> reg = register_at(position); ++position)
        if (reg->kind == VatRegister::Kind::ventilated_takings)
            ventilation = *reg;
    ASSERT_TRUE(ventilation);
    // Only the date is set and no amounts go to the progressives, so the date alone must keep
    // January's 1000 out.
    ventilation->last_printed_date = day(31, 1);
    ASSERT_TRUE(succeeded(db::put(*ventilation, ventilation->header.id)));

    db::CardOf<DeferredVat, DeferredVatRow> invoice;
    invoice.master.party_code.assign_cut("F00001");
    invoice.master.document_number.assign_cut("A7");
    invoice.master.document_date = invoice.master.vat_date = day(5, 2);
    invoice.master.vat_register_kind = DeferredVat::VatRegisterKind::purchases;
    // The document defers 220, its row collects 100 within the period, and the balance of 120 is
    // filled in by hand to match.
    invoice.master.vat.euro = eur("220");
    DeferredVatRow collected{};
    collected.payable_date = day(20, 2);
    collected.vat.euro = eur("100");
    invoice.rows.push_back(collected);
    invoice.master.balance.euro = eur("120");
    ASSERT_GT(db::add_card(invoice), 0);

    ProgressiveSettlementOptions options{
        .settlement = {.to = day(28, 2), .credit_used = Amount(0, 2)}}; // from 1 January
    SettlementResult result;
    ASSERT_EQ(work_out_progressive_settlement(options, result), 0);
    EXPECT_EQ(result.period.takings_to_ventilate.text(), "500,00");
    EXPECT_EQ(result.purchase_deferred.text(), "220,00");
    // Only the collected part falls due: 100 of the 220. The document's register kind keeps both
    // amounts on the purchases side, so the sales side stays at zero.
    EXPECT_EQ(result.purchase_deferred_due.text(), "100,00");
    EXPECT_TRUE(result.sales_deferred.is_zero());
}

} // namespace
} // namespace velto::testing
