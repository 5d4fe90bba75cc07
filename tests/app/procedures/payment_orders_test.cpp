// The payment run over the stored items: what it takes, the entry that pays
// the instalments, and the bank's charges that follow it only once it stands.
#include "app/procedures/payment_orders.h"
#include "app/shell/company.h"
#include "database/stored_records.h"
#include "procedures_fixture.h"
#include "records/bank.h"
#include "records/company_bank.h"

namespace velto {
namespace {

using namespace velto::testing;

class PaymentOrders : public ProceduresTest
{
protected:
    // The base fixture must be set up first, since the put needs its archives. The bank's code and
    // run.bank must agree, as the charge of 1,50 expected below comes from this record. The run's
    // end date is left unset, and tests that want the first instalment alone set it to 30 April.
    void SetUp() override
    {
        ProceduresTest::SetUp();
        CompanyBank own{};
        own.code.assign_cut("01");
        own.cbi_transfer_charge = {eur("3000"), eur("1,50")};
        ASSERT_GT(db::put(own, 0), 0);
        run.bank = "01";
        run.entry_date = day(15, 4);
    }

    // The document date is fixed at 10 March, so the due dates depend on the terms alone. Under
    // the default terms an invoice of 1000 plus 220 gives a first instalment of 610 within 30
    // April.
    void invoice(std::string_view causal, std::string_view supplier, std::string_view number,
                 std::string_view taxable, std::string_view vat, std::string_view terms = "BB3060")
    {
        auto card = vat_document(causal, supplier, day(10, 3), number, {{costs, taxable, "22", vat}});
        card.master.payment_terms_code.assign_cut(terms);
        post(card);
    }

    // The instalments are gathered anew from the stored items at each call, so a change to the run
    // or a payment posted in between shows in the next result.
    std::vector<business::OrderRow> rows()
    {
        std::vector<business::OrderRow> out;
        for (const PayableInstalment& p : payable_instalments(run))
            out.push_back(order_row_of(p));
        return out;
    }

    // Each entry of the causal as its rows.
    std::vector<std::string> entries(std::string_view causal)
    {
        std::vector<std::string> out;
        for (const JournalEntry& entry : testing::stored_records<JournalEntry>(1)) {
            if (entry.causal_code != causal)
                continue;
            std::string text = entry.document_number.str() + ":";
            // Rows are numbered from 1 and the loop has no other end than the first number that
            // cannot be read. Debit comes before the slash and credit after it; in the texts
            // expected below, the side a row does not use reads "# 0,00".
            for (int32_t n = 1;; ++n) {
                JournalRow row{};
                if (VDXGetNthDetail(JournalRow::tag, entry.header.id, n, &row, sizeof row) != 0)
                    break;
                text += " [" + row.debit_account.str() + " " + row.debit_amount.text() + " / " +
                        row.credit_account.str() + " " + row.credit_amount.text() + "]";
            }
            out.push_back(text);
        }
        return out;
    }

    AmountPair balance(std::string_view supplier, std::string_view number)
    {
        for (const OpenItem& item : testing::stored_records<OpenItem>(1))
            if (item.party_code == supplier && item.document_number == number)
                return item.balance;
        // A missing item has to fail here: the empty pair returned next could otherwise pass for a
        // settled balance in the tests that expect zero.
        ADD_FAILURE() << supplier << " " << number;
        return {};
    }

    // GoogleTest builds a new fixture for each test, so what one test sets in the run does not
    // reach another.
    PaymentOrderRun run;
};

TEST_F(PaymentOrders, TheFirstInstalmentPaidLeavesTheSecondOpenAndTheChargesFollow)
{
    invoice("FA", "F00001", "12", "1000", "220");
    run.to = day(30, 4);
    std::vector<business::OrderRow> due = rows();
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].residual.euro, eur("610"));

    // One transfer is passed, and one charge of 1,50 is expected below. The payment debits the
    // supplier and credits the bank's account with 610, which leaves 1220 - 610 = 610 open.
    ASSERT_EQ(post_payment_entries(due, run, 1), 0);
    EXPECT_EQ(balance("F00001", "12").euro, eur("610"));
    EXPECT_EQ(entries("PAG"),
              (std::vector<std::string>{"AUTO: [F00001 610,00 / # 0,00] [# 0,00 / 03.02.001 610,00]"}));
    EXPECT_EQ(entries("SPB"), (std::vector<std::string>{"AUTO: [07.02.005 1,50 / 03.02.001 1,50]"}));
    // Paid, it is no longer due.
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(messages(), std::vector<Result>{});
}

TEST_F(PaymentOrders, NoChargesAreBookedForAPaymentEntryThatWasRefused)
{
    invoice("FA", "F00001", "12", "1000", "220");
    // Just the payment's causal is spoiled. The one for the charges stays good, so the lack of an
    // SPB entry below shows that the charges wait for the payment to succeed.
    change(company_state().fixed, [](FixedCodes& f) { f.payment_order_causal_code.assign_cut("ZZZ"); });
    EXPECT_LT(post_payment_entries(rows(), run, 1), 0);
    EXPECT_FALSE(messages().empty()); // the refusal is shown
    EXPECT_TRUE(entries("SPB").empty());
    // The refused entry has not touched the item, which is still open for the full 1220.
    EXPECT_EQ(balance("F00001", "12").euro, eur("1220"));
}

// From the window's run: the charges' refusal is shown and leaves the
// payment entry that stands written.
TEST_F(PaymentOrders, RefusedChargesLeaveThePaymentEntryOfTheRunPosted)
{
    invoice("FA", "F00001", "12", "1000", "220");
    run.to = day(30, 4);
    run.post_entries = true;
    // The reverse of the test before: the payment's causal is good and the one for the charges is
    // not.
    change(company_state().fixed, [](FixedCodes& f) { f.transfer_charges_causal_code.assign_cut("ZZZ"); });
    prompts().ask_text = [](std::string_view, Tag) { return 0; }; // "sì" to posting
    // A negative result does not mean that nothing was written. Here the payment entry stands and
    // the item is down to 610, so running the same payment again on such a result would not be a
    // plain retry.
    EXPECT_LT(print_payment_orders(run), 0);
    reset_prompts();
    EXPECT_FALSE(messages().empty());
    EXPECT_EQ(entries("PAG").size(), 1u);
    EXPECT_EQ(balance("F00001", "12").euro, eur("610"));
}

// The list's heading names the paying bank with its codes and account.
TEST_F(PaymentOrders, TheListNamesThePayingBanksCodesAndAccount)
{
    // The heading draws on two records joined by the code BA0001: the ABI and CAB are stored on
    // the bank, the description and account number on the company's own bank.
    Bank bank{};
    bank.code.assign_cut("BA0001");
    bank.abi.assign_cut("03069");
    bank.cab.assign_cut("16000");
    ASSERT_GT(db::put(bank, 0), 0);
    CompanyBank own{};
    own.code.assign_cut("02");
    own.description.assign_cut("Banca Ordinante di Prova");
    own.bank_code.assign_cut("BA0001");
    own.bank_account.assign_cut("000012345678");
    ASSERT_GT(db::put(own, 0), 0);
    invoice("FA", "F00001", "12", "1000", "220");
    run.bank = "02";
    run.to = day(30, 4);
    ASSERT_EQ(print_payment_orders(run), 0);
    std::string text = printed();
    // The texts are looked for anywhere in the print, in no set order. The amount 610,00 shows
    // that the instalment was listed under the heading too.
    for (std::string_view shown : {"Banca Ordinante di Prova", "03069", "16000", "000012345678", "610,00"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
}

// The credit note keeps its sign: the supplier nets to less than nothing and
// gets no order, and the entry settles both items on their own sides.
TEST_F(PaymentOrders, ASuppliersCreditNoteIsNeverPaidOut)
{
    invoice("FA", "F00002", "7", "100", "22", "BB");
    invoice("NCA", "F00002", "8", "200", "44", "BB");
    run.selection.kind_filter = business::KindFilter::any;
    std::vector<business::OrderRow> due = rows();
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[1].residual.euro, eur("-244"));
    // The supplier nets to 122 - 244 = -122, so no order is made although both rows are in the
    // list.
    EXPECT_TRUE(business::gather_payment_orders(due).empty());

    // The rows go to posting even without an order. The invoice is debited for 122, the credit
    // note credited for 244, and the bank's account takes the missing 122 in debit, so both sides
    // come to 244.
    ASSERT_EQ(post_payment_entries(due, run, 0), 0);
    EXPECT_EQ(entries("PAG"),
              (std::vector<std::string>{"AUTO: [F00002 122,00 / # 0,00] [# 0,00 / F00002 244,00] "
                                        "[03.02.001 122,00 / # 0,00]"}));
    EXPECT_TRUE(balance("F00002", "7").euro.is_zero());
    EXPECT_TRUE(balance("F00002", "8").euro.is_zero());
    EXPECT_TRUE(entries("SPB").empty()); // no transfer, no charge
}

} // namespace
} // namespace velto
