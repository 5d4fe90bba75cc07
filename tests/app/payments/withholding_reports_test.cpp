// The withholding reports over a small company: a lawyer paid 1.000,00 in
// March at 20 % (paid over by a payment in April) and an agent paid 500,00 in
// April at 23 %, with 40,00 of agents' fund.
#include "../print/archive_print_fixture.h"
#include "app/payments/withholding_reports.h"
#include "records/fee_causal.h"
#include "records/fee_or_payment.h"
#include "records/payee.h"
#include "records/withholding_rate.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

// Sets the euro figure from text with a decimal comma; the other figure stays at its default.
AmountPair euro(std::string_view text)
{
    return {Amount{}, Amount::from_text(text)};
}

class WithholdingReports : public ArchivePrintTest
{
protected:
    void SetUp() override
    {
        // The four layouts are described to the server before the base set-up and before the
        // records below are put.
        for (const ArchiveLayout& layout :
             {FeeOrPayment::archive, Payee::archive, FeeCausal::archive, WithholdingRate::archive})
            (void)db::Server::instance().describe(db::archive_desc(layout));
        ArchivePrintTest::SetUp();
        add_rate("20", "20");
        add_rate("23", "23");
        add_causal("A", FeeCausal::ReturnSection::section_d);
        add_causal("Q", FeeCausal::ReturnSection::section_d1);
        add_payee("P00001", "Avv. Bianchi", YesNo::yes, CertificateKind::plain);
        add_payee("P00002", "Agenzia Verdi", YesNo::no, CertificateKind::with_agents_fund);

        FeeOrPayment payment{};
        payment.kind = FeeOrPayment::Kind::payment;
        payment.payment_date = day(16, 4);
        payment.payment_slip_number.assign_cut("B77");
        payment.payment_month = 3;
        payment.certification_year = 2026;
        // The payment's amount is the lawyer's withholding, 200,00, and is the figure that closes
        // the payment line in the list.
        payment.taxable = euro("200,00");
        // The payment is stored before the fee because the lawyer's fee must carry its number.
        payment_id = db::put(payment, 0);
        ASSERT_GT(payment_id, 0);
        // The two fees differ in everything the reports select or group by: month, payee, return
        // section, rate and whether the withholding is paid over.
        lawyer = add_fee("P00001", "A", "20", day(10, 3), "1000,00", "200,00", payment_id);
        agent = add_fee("P00002", "Q", "23", day(5, 4), "500,00", "115,00", 0);
        agent.enasarco_withholding = euro("40,00");
        // The agents' fund is added to the fee already stored. Putting it again under its own
        // number replaces that record, where zero would store a second fee.
        ASSERT_TRUE(succeeded(db::put(agent, agent.header.id)));
    }

    static void add_rate(std::string_view code, std::string_view percent)
    {
        WithholdingRate rate{};
        rate.code.assign_cut(code);
        rate.rate = Percent::from_text(percent);
        EXPECT_GT(db::put(rate, 0), 0);
    }
    // The return section of a fee comes from its causal, so this is what places a fee in D or D1.
    static void add_causal(std::string_view code, FeeCausal::ReturnSection section)
    {
        FeeCausal causal{};
        causal.code.assign_cut(code);
        causal.return_section = section;
        EXPECT_GT(db::put(causal, 0), 0);
    }
    // The certificate kind picks the model printed, and the natural person flag picks the page of
    // the return.
    static void add_payee(std::string_view code, std::string_view name, YesNo natural, CertificateKind kind)
    {
        Payee payee{};
        payee.code.assign_cut(code);
        payee.name.assign_cut(name);
        payee.natural_person = natural;
        payee.resident_abroad = YesNo::no;
        payee.certificate_kind = kind;
        EXPECT_GT(db::put(payee, 0), 0);
    }
    // Stores the fee and returns it with the number it was given, which the set-up needs to update
    // it. Fee and taxable are the same figure, so there is no part free of withholding. A payment
    // number of zero leaves the withholding waiting.
    static FeeOrPayment add_fee(std::string_view payee, std::string_view causal, std::string_view rate,
                                DayNumber date, std::string_view taxable, std::string_view withheld,
                                int32_t payment)
    {
        FeeOrPayment fee{};
        fee.kind = FeeOrPayment::Kind::fee;
        fee.reference_year = 2026;
        fee.certification_year = 2026;
        fee.payee_code.assign_cut(payee);
        fee.causal_code.assign_cut(causal);
        fee.withholding_rate_code.assign_cut(rate);
        fee.document_date = date;
        // The number is the payee code from its sixth character on: P00001 gives 1/26. A code
        // shorter than five characters would throw.
        fee.document_number.assign_cut(std::string(payee.substr(5)) + "/26");
        fee.fee = euro(taxable);
        fee.taxable = euro(taxable);
        fee.withholding = euro(withheld);
        fee.payment_number = payment;
        EXPECT_GT(db::put(fee, 0), 0);
        return fee;
    }

    // The printed line that holds the text, its blanks folded.
    std::string line_of(std::string_view text) const
    {
        std::string all = printed();
        size_t at = all.find(text);
        if (at == std::string::npos)
            return "";
        // On the first line no newline is found and the sum wraps to 0, the start of the text.
        // Likewise a last line without a newline runs to the end.
        size_t start = all.rfind('\n', at) + 1;
        std::string folded;
        for (char c : all.substr(start, all.find('\n', at) - start))
            if (c != '\r' && !(c == ' ' && (folded.empty() || folded.back() == ' ')))
                folded += c;
        return folded.substr(0, folded.find_last_not_of(' ') + 1);
    }

    int32_t payment_id = 0;
    FeeOrPayment lawyer, agent;
};

TEST_F(WithholdingReports, TheFeeListShowsEachFeeAndTotalsByMonthOrPayee)
{
    ASSERT_EQ(print_fee_list({}), 0);
    // The last figure is the fee less the withholding, 1000,00 - 200,00 = 800,00.
    EXPECT_EQ(line_of("Avv. Bianchi"),
              "1 10/03/2026 1/26 P00001 Avv. Bianchi A D 1.000,00 1.000,00 20 200,00 800,00")
        << printed();
    EXPECT_EQ(line_of("Totale Marzo"), "Totale Marzo 1.000,00 1.000,00 200,00 800,00");
    // 500,00 - 115,00 leaves 385,00: the agents' fund of 40,00 is not deducted in this list, while
    // the certificate does deduct it.
    EXPECT_EQ(line_of("Totale Aprile"), "Totale Aprile 500,00 500,00 115,00 385,00");

    ASSERT_EQ(print_fee_list({.order = FeeListOptions::Order::by_payee, .from_payee = "P00002"}), 0);
    EXPECT_EQ(count_of(printed(), "Avv. Bianchi"), 0);
    // The range begins at P00002, so the first payee total found is the agent's.
    EXPECT_EQ(line_of("Totale percipiente"), "Totale percipiente P00002 500,00 500,00 115,00 385,00");

    // The lawyer's only fee is before the dates asked for: his total still closes his group.
    ASSERT_EQ(print_fee_list({.order = FeeListOptions::Order::by_payee, .from_date = day(1, 4)}), 0);
    EXPECT_EQ(count_of(printed(), "Avv. Bianchi"), 0);
    // The total line stands with no amounts after it, since none of his fees fell within the
    // dates.
    EXPECT_EQ(line_of("Totale percipiente P00001"), "Totale percipiente P00001") << printed();
    EXPECT_EQ(line_of("Totale percipiente P00002"), "Totale percipiente P00002 500,00 500,00 115,00 385,00");
}

TEST_F(WithholdingReports, WithThePaymentsEachFeeShowsWhatPaidIt)
{
    ASSERT_EQ(print_fee_list({.with_payments = true}), 0);
    // The text is built with the stored number because the database assigns it. The rest comes
    // from the payment record, found through the number on the fee.
    EXPECT_EQ(line_of("boll."), "Versamento " + std::to_string(payment_id) +
                                    " del 16/04/2026 boll. B77 mese 3 anno 2026 200,00")
        << printed();

    // Only the fees whose withholding waits.
    ASSERT_EQ(print_fee_list({.with_payments = true, .payments = FeeListOptions::Payments::unpaid}), 0);
    // The lawyer's fee names a payment and drops out; the agent's, with payment number zero,
    // remains.
    EXPECT_EQ(count_of(printed(), "Avv. Bianchi"), 0);
    EXPECT_EQ(count_of(printed(), "Agenzia Verdi"), 1);
}

TEST_F(WithholdingReports, EachPayeeHasACertificateOfItsModel)
{
    ASSERT_EQ(print_withholding_certificates({}), 0);
    std::string all = printed();
    // One certificate of each model, since the lawyer's kind is plain and the agent's has the
    // agents' fund.
    EXPECT_EQ(count_of(all, "Certificazione dei compensi corrisposti e delle ritenute"), 1) << all;
    EXPECT_EQ(count_of(all, "Certificazione delle provvigioni"), 1);
    // The agent's net loses the agents' fund: 500 - 115 - 40.
    EXPECT_NE(line_of("2/26").find("40,00 345,00"), std::string::npos) << line_of("2/26");

    // The agent's causal is of D1, so asking for D leaves his model out altogether.
    ASSERT_EQ(print_withholding_certificates({.section = ReturnSection::d}), 0);
    EXPECT_EQ(count_of(printed(), "Certificazione delle provvigioni"), 0);
}

TEST_F(WithholdingReports, TheReturnSectionsGroupFeesByPayeeAndRate)
{
    // A second fee of the lawyer at another rate makes a second group.
    add_fee("P00001", "A", "23", day(20, 3), "300,00", "69,00", payment_id);
    ASSERT_EQ(print_return_sections({.section = ReturnSection::d, .year = 2026}), 0);
    std::string all = printed();
    // His name appears once for each group, at 20 % and at 23 %, though both fees share payee and
    // causal.
    EXPECT_EQ(count_of(all, "Avv. Bianchi"), 2) << all;
    EXPECT_NE(line_of("Totale quadro D"), "");
    // Both pages are printed even though the fees of D here belong to one natural person alone.
    EXPECT_EQ(count_of(all, "Sostituto d'imposta"), 2)
        << "the natural persons, then the others on a page of their own";
    // The agent's fee is of D1, and not yet paid over.
    EXPECT_EQ(count_of(all, "Agenzia Verdi"), 0);
}

} // namespace
} // namespace velto::testing
