// The card of fees and withholding payments over a real archive, with a view
// of its two pages in place of the window.

#include "../cards/card_test.h"
#include "../shell/damaged_record.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_handler.h"
#include "app/cards/card_requests.h"
#include "app/cards/card_view.h"
#include "app/payments/withholding_payment.h"
#include "app/print/destination.h"
#include "app/shell/prompts.h"
#include "database/db.h"
#include "records/fee_causal.h"
#include "records/fee_or_payment.h"
#include "records/payee.h"
#include "records/withholding_payment_row.h"
#include "records/withholding_rate.h"
#include "resources/payments/fees.h"
#include "resources/program_resources.h"
#include "storage/layout/record.h"
#include "ui/grid/grid_item.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

using Fee = FeePageBuffer;
using Payment = PaymentPageBuffer;

// The card's pages as the window would hold them, by the kind the card shows.
class FeeView : public TestCardView
{
public:
    // The view keeps both kinds of card at once, so a test picks the kind through the descriptor
    // and not through a different view class.
    explicit FeeView(ArchiveDesc& desc) : TestCardView(&desc, "Compensi a Terzi") {}

    // The kind is read from the descriptor at each call, so the pages follow as soon as a test
    // changes it. Kind 2 is the payment, and whatever else is set counts as a fee.
    bool payment() const { return desc().kind == 2; }
    bool has_page(int page) const override { return page == 1 || page == 2; }
    // The same page number stands for different buffers. Page 1 is the fee or the payment header,
    // page 2 the single record that tells how a fee was paid or the payment's table of fees. Page
    // numbers other than 1 fall through to the second page, so has_page must keep its bounds in
    // step with this.
    RecordImage page_image(int page) override
    {
        if (page == 1)
            return payment() ? record_image(payment_page) : record_image(fee);
        if (!payment())
            return record_image(paid);
        return rows_image(rows);
    }

    // The four buffers start zeroed and are separate, so filling those of one kind leaves those of
    // the other untouched. Tests write into them directly and then call type() to report the field
    // as changed.
    Fee fee{};
    FeeOrPayment paid{};
    Payment payment_page{};
    PaymentFees rows{};
};

// Builds both figures of a pair from euro cents. The first has no decimals and is the cents times
// 19.3627, cut by the integer division: 100000 cents give 1936270 beside 1000,00. The
// multiplication comes before the division to keep the digits, so cents must stay small enough for
// the product to fit in 64 bits.
AmountPair euros(int64_t cents)
{
    return {Amount(cents * 19362700 / 1000000, 0), Amount(cents, 2)};
}

// Compares euro figures as text at two decimals, whatever scale the program left them at. The
// other figure of the pair is not looked at, so an expectation made through this says nothing
// about it.
std::string euro_text(const AmountPair& pair)
{
    return pair.euro.with_scale(2, Rounding::half_up).text();
}

// The year is fixed at 2026 to match the certification year used by the payments below. The date
// must exist, since the result is unwrapped without a test.
DayNumber day(int d, int m)
{
    return DayNumber::from_date(d, m, 2026).value();
}

class FeeCardTest : public OneCardTest<FeeView>
{
protected:
    FeeCardTest() : OneCardTest(FeeOrPayment::tag) {}

    // Stores what the handlers look up when a causal or a payee is typed: a 20,00 % rate, two
    // causals that name it, and one payee. The tests' expected figures derive from these
    // percentages, so a change here moves them all.
    void fill_archive() override
    {
        ShellTest::fill_archive();
        SystemStatus status = blank_record<SystemStatus>();
        // The status is put under number 1 explicitly, unlike the fees below, which are put with 0
        // and take the number they are given.
        status.header.id = 1;
        status.current_year_currency = 2;
        status.previous_year_currency = 2;
        status.reference_currency = 2;
        status.euro_amount_decimals = 2;
        status.euro_price_decimals = 2;
        // A failed assertion returns from this function at once, so the rates, causals and payee
        // after it would not be added.
        ASSERT_GE(db::put(status, 1), 0);
        WithholdingRate rate = blank_record<WithholdingRate>();
        rate.code.assign_cut("R20");
        rate.rate = Percent(2000, 2);
        add(rate);
        FeeCausal causal = blank_record<FeeCausal>();
        causal.apply_defaults();
        causal.code.assign_cut("PROF");
        causal.tribute_code.assign_cut("1040");
        causal.withholding_rate_code.assign_cut("R20");
        // With 80,00 % taxable, a fee of 1000,00 splits into 800,00 and 200,00, and 20 % of the
        // taxable part withholds 160,00.
        causal.taxable_percentage = Percent(8000, 2);
        add(causal);
        // The copy keeps the tribute code and the withholding rate of PROF, so the two causals
        // differ just in the fields set below.
        FeeCausal inps = causal;
        inps.code.assign_cut("INPS");
        inps.taxable_percentage = Percent(10000, 2);
        inps.inps_managed = YesNo::yes;
        inps.inps_taxable_percentage = Percent(10000, 2);
        inps.inps_rate = Percent(400, 2);
        // A payee share of zero puts the whole 4,00 % on the firm: 40,00 on a fee of 1000,00.
        inps.inps_payee_percentage = Percent(0, 2);
        add(inps);
        Payee payee = blank_record<Payee>();
        payee.apply_defaults();
        payee.code.assign_cut("P00001");
        add(payee);
    }
    // The destination answer is set outside the fixture, so it is cleared here to keep one test's
    // text file from answering the prints of the next.
    void TearDown() override
    {
        OneCardTest::TearDown();
        set_destination_answer(nullptr);
    }

    // Returns the number the database gave the fee. An empty date makes a fee not yet paid to the
    // payee, and a payment number other than zero makes one whose withholding already belongs to a
    // payment.
    static int32_t stored_fee(DayNumber paid_on, int32_t payment_number = 0)
    {
        FeeOrPayment fee = blank_record<FeeOrPayment>();
        fee.apply_defaults();
        fee.kind = FeeOrPayment::Kind::fee;
        fee.causal_code.assign_cut("PROF");
        fee.payee_code.assign_cut("P00001");
        fee.tribute_code.assign_cut("1040");
        fee.fee_paid_date = paid_on;
        fee.withholding = euros(16000);
        fee.payment_number = payment_number;
        return db::put(fee, 0);
    }
    // Stores a payment for February, made on 16 March, with one row. The fee named in the row is
    // not itself updated, so its payment number stays zero; that lets the tests tell a listed fee
    // from one marked as paid.
    static int32_t stored_payment(int32_t fee_number)
    {
        db::CardOf<FeeOrPayment, WithholdingPaymentRow> card;
        card.master = blank_record<FeeOrPayment>();
        card.master.kind = FeeOrPayment::Kind::payment;
        card.master.payment_month = 2;
        card.master.certification_year = 2026;
        card.master.payment_date = day(16, 3);
        WithholdingPaymentRow row{};
        row.fee_number = fee_number;
        row.payee_code.assign_cut("P00001");
        row.tribute_code.assign_cut("1040");
        row.amount = euros(16000);
        card.rows.push_back(row);
        return db::add_card(card);
    }
    // The kind goes in before the pages are announced and the new record is started, because the
    // view chooses its buffers by it.
    void new_card_of_kind(int kind)
    {
        desc->kind = kind;
        (void)send_card_event(*desc, CARD_EV_PAGES_READY);
        start_new_record(*desc, *view);
    }
};

TEST_F(FeeCardTest, AFeeSplitsByItsCausalAndBearsItsWithholding)
{
    new_card_of_kind(1);
    // Writing the buffer alone triggers nothing; the type() call below runs the handler that
    // copies the rate and the tribute code from the causal.
    view->fee.causal_code.assign_cut("PROF");
    ASSERT_EQ(view->type(1, FeePage::tags::causal_code), 0);
    EXPECT_EQ(view->fee.withholding_rate_code.view(), "R20");
    EXPECT_EQ(view->fee.tribute_code.view(), "1040");
    view->fee.fee = euros(100000);
    ASSERT_EQ(view->type(1, FeePage::tags::fee), 0);
    // 1000,00 at 80 % gives 800,00 taxable, and 20 % of that is 160,00. The net is the gross less
    // the withholding, 1000,00 - 160,00 = 840,00.
    EXPECT_EQ(euro_text(view->fee.taxable), "800,00");
    EXPECT_EQ(euro_text(view->fee.non_taxable), "200,00");
    EXPECT_EQ(euro_text(view->fee.withholding), "160,00");
    EXPECT_EQ(euro_text(view->fee.gross_total), "1000,00");
    EXPECT_EQ(euro_text(view->fee.net_total), "840,00");
    EXPECT_EQ(card_page_operation(*desc, 1, view->page_image(1), Tag(), -1), 0);

    // Now 800,00 + 100,00 no longer makes the fee of 1000,00, so the same page check that passed
    // above refuses it.
    view->fee.non_taxable = euros(10000);
    EXPECT_EQ(card_page_operation(*desc, 1, view->page_image(1), Tag(), -1), msg::fee_not_split);
}

TEST_F(FeeCardTest, AWithholdingRateThatCannotBeReadRefusesTheFeeAndLeavesItsFiguresAsTheyWere)
{
    new_card_of_kind(1);
    view->fee.causal_code.assign_cut("PROF");
    ASSERT_EQ(view->type(1, FeePage::tags::causal_code), 0);
    // A first good fee fills the figures, so that the failed one has something to leave unchanged.
    view->fee.fee = euros(100000);
    ASSERT_EQ(view->type(1, FeePage::tags::fee), 0);
    DamagedRecord damaged(archive_path, WithholdingRate::tag);
    // The rate was read for the first fee, so remembered reads are dropped; otherwise the handler
    // could answer from them and never meet the damaged record.
    forget_reads_of(WithholdingRate::archive);
    view->fee.fee = euros(50000);
    EXPECT_TRUE(failed(view->type(1, FeePage::tags::fee))) << "no withholding of zero";
    EXPECT_EQ(euro_text(view->fee.fee), "500,00") << "what was typed stays";
    // These are still the figures of the 1000,00 fee. A failure taken for a rate of zero would
    // have recalculated them from 500,00.
    EXPECT_EQ(euro_text(view->fee.taxable), "800,00");
    EXPECT_EQ(euro_text(view->fee.withholding), "160,00");
    EXPECT_EQ(euro_text(view->fee.net_total), "840,00");
}

TEST_F(FeeCardTest, InpsFallsOnTheFirmAndLeavesNoTotalWhenSwitchedOff)
{
    new_card_of_kind(1);
    // No causal is chosen yet, so the new fee is not under INPS and its rate cannot be edited.
    EXPECT_TRUE(view->locked(FeePage::tags::inps_rate));
    view->fee.causal_code.assign_cut("INPS");
    ASSERT_EQ(view->type(1, FeePage::tags::causal_code), 0);
    view->fee.fee = euros(100000);
    ASSERT_EQ(view->type(1, FeePage::tags::fee), 0);
    EXPECT_FALSE(view->locked(FeePage::tags::inps_rate));
    // 4 % of 1000,00 is 40,00, and with the payee's share at zero the firm bears it all.
    EXPECT_EQ(euro_text(view->fee.inps_contribution), "40,00");
    EXPECT_EQ(euro_text(view->fee.inps_company_part), "40,00");
    EXPECT_TRUE(view->fee.inps_payee_part.euro.is_zero());

    // Switching off must clear the parts and their sum together and lock the rate again, or a
    // contribution would remain that no part explains.
    view->fee.inps_managed = YesNo::no;
    ASSERT_EQ(view->type(1, FeePage::tags::inps_managed), 0);
    EXPECT_TRUE(view->fee.inps_contribution.euro.is_zero()) << "no sum of parts that are now zero";
    EXPECT_TRUE(view->fee.inps_company_part.euro.is_zero());
    EXPECT_TRUE(view->locked(FeePage::tags::inps_rate));
}

TEST_F(FeeCardTest, APaymentRowTakesOnlyAFeePaidInItsMonthAndInNoOtherPayment)
{
    int32_t february = stored_fee(day(20, 2));
    int32_t march = stored_fee(day(5, 3));
    int32_t unpaid = stored_fee(DayNumber{});
    // The payment lists the February fee in its row, yet the first case below still accepts that
    // fee: what counts is the payment number on the fee, which is still zero.
    int32_t other_payment = stored_payment(february);
    ASSERT_GT(other_payment, 0);
    int32_t taken = stored_fee(day(21, 2), other_payment);
    Payment payment{};
    payment.payment_month = 2;
    struct Case
    {
        int32_t number;
        // The number of the payment being edited, zero for a new one. A fee already tied to that
        // same payment is accepted, so that a stored payment can be checked again; see the last
        // two cases.
        int32_t own_payment;
        Result result;
    } cases[] = {
        {february, 0, 0},
        {9999, 0, msg::code_not_found},
        {other_payment, 0, msg::number_is_a_payment},
        {unpaid, 0, msg::fee_not_paid},
        {march, 0, msg::fee_paid_another_month},
        {taken, 0, msg::fee_already_in_payment},
        {taken, other_payment, 0},
    };
    for (const Case& c : cases) {
        PaymentFees rows{};
        // A row in the middle, with empty ones before it, shows that the result lands on the row
        // asked for and that empty rows do not count as duplicates.
        rows[3].fee_number = c.number;
        EXPECT_EQ(fee_typed_in_row(payment, rows, 3, c.own_payment), c.result) << c.number;
        // An accepted fee brings its tribute code and its withholding into the row.
        if (c.result == 0) {
            EXPECT_EQ(rows[3].tribute_code.view(), "1040");
            EXPECT_EQ(euro_text(rows[3].amount), "160,00");
        }
    }
    // Both rows hold the fee before the check runs on the second, which must find the first.
    PaymentFees twice{};
    twice[0].fee_number = twice[1].fee_number = february;
    EXPECT_EQ(fee_typed_in_row(payment, twice, 1, 0), msg::fee_in_two_rows);
}

TEST_F(FeeCardTest, SummaryLinesGatherByTributeCodeAndHoldSixAtMost)
{
    Payment payment{};
    PaymentFees rows{};
    // Eight rows with seven different codes: 1040 comes twice, and 1019, the last, finds no line
    // free.
    const char* codes[] = {"1040", "1038", "1040", "1001", "1002", "1004", "1012", "1019"};
    for (size_t i = 0; i < std::size(codes); ++i) {
        rows[i].tribute_code.assign_cut(codes[i]);
        rows[i].amount = euros(10000);
    }
    rows[2].interest = euros(150);
    EXPECT_FALSE(summarize_payment(payment, rows, true)) << "a seventh code is left out";
    EXPECT_EQ(payment.lines[0].tribute_code.view(), "1040");
    EXPECT_EQ(euro_text(payment.lines[0].amount), "200,00");
    EXPECT_EQ(euro_text(payment.lines[0].total), "201,50");
    EXPECT_EQ(payment.lines[5].tribute_code.view(), "1012");
    // The total covers the six lines and not the code left out: seven rows of 100,00 plus 1,50.
    EXPECT_EQ(euro_text(payment.total), "701,50");
}

TEST_F(FeeCardTest, FillingTakesTheMonthsUnpaidFeesOnce)
{
    int32_t february = stored_fee(day(20, 2));
    (void)stored_fee(day(5, 3));
    // A payment to give the next fee a number. That fee is of the right month but already taken,
    // and the one before it is of March, so a single fee is left to gather.
    int32_t other_payment = stored_payment(0);
    (void)stored_fee(day(21, 2), other_payment);
    Payment payment{};
    payment.payment_month = 2;
    payment.certification_year = 2026;
    PaymentFees rows{};
    FillOutcome outcome = fill_payment_from_fees(payment, rows);
    EXPECT_EQ(outcome.taken, 1);
    EXPECT_EQ(rows[0].fee_number, february);
    EXPECT_EQ(int32_t{rows[1].fee_number}, 0);
    EXPECT_EQ(euro_text(payment.total), "160,00");
    // The second run works on the same rows, and the stored fee still has no payment number, so
    // just the rows can show that it was taken.
    EXPECT_EQ(fill_payment_from_fees(payment, rows).taken, 0)
        << "a fee already in the rows is not taken again";
}

TEST_F(FeeCardTest, FeesAreMarkedPaidOnlyWhenTheConfirmedPaymentIsStored)
{
    int32_t fee = stored_fee(day(20, 2));
    int32_t payment = stored_payment(fee);
    ASSERT_GT(payment, 0);
    // Prompts are answered without a window, and the print goes to a text file that the test can
    // read.
    prompts().ask_text = [](std::string_view, Tag) { return 0; };
    register_program_resources();
    answer_destination_with_text_file(folder.spec("versamento.txt"));
    desc->kind = 2;
    (void)send_card_event(*desc, CARD_EV_PAGES_READY);
    // The list is counted again after the records were stored behind the card's back, before a
    // position in it is chosen.
    recount_card_list(*desc);
    desc->list_pos = 2; // after the fee
    card_message(*desc, *view, card_show_record, payment);
    ASSERT_EQ(int32_t{view->rows[0].fee_number}, fee);

    // Printing and asking come before the save, so a refused save is the case where paper exists
    // but neither the fees nor the confirmed flag may change.
    view->refusal = msg::code_not_found; // the save is refused
    EXPECT_EQ(confirm_payment(*desc, *view), -1);
    EXPECT_FALSE(folder.read("versamento.txt").empty()) << "it was printed and asked";
    EXPECT_EQ(db::find_by_id<FeeOrPayment>(fee)->payment_number, 0) << "a refused save leaves the fee free";
    EXPECT_FALSE(db::find_by_id<FeeOrPayment>(payment)->flags.has(FeeOrPayment::Flags::confirmed));

    view->refusal = 0;
    // Clears what the refused attempt reported before the same payment is confirmed again.
    reports().clear();
    ASSERT_EQ(confirm_payment(*desc, *view), 0);
    std::string printed = folder.read("versamento.txt");
    EXPECT_NE(printed.find("1040"), std::string::npos) << printed;
    // The 160,00 is also printed in words.
    EXPECT_NE(printed.find("centosessanta/00"), std::string::npos) << printed;
    db::Found<FeeOrPayment> paid = db::find_by_id<FeeOrPayment>(fee);
    EXPECT_EQ(paid->payment_number, payment);
    // The fee takes both the number and the date of its payment.
    EXPECT_EQ(paid->payment_date, day(16, 3));
    EXPECT_TRUE(db::find_by_id<FeeOrPayment>(payment)->flags.has(FeeOrPayment::Flags::confirmed));
}

} // namespace
} // namespace velto::testing
