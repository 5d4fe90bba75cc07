/*
 * Checks which bills a print, a bank schedule and an assignment pick, the order of an assignment,
 * the limit on a schedule and the words written on a form. The picking functions are predicates
 * over a selection and a bill: kind, state flags, bank, due date, number and customer decide.
 * Cases start from one common bill and vary its kind, flags or bank, or the selection held against
 * it. ScheduleLimit differs in keeping a running total from call to call.
 */
#include "business/bill_prints.h"
#include "business/fixtures.h"

#include <gtest/gtest.h>

namespace velto::business {
namespace {

using namespace testing;

Bill bill(BillKind kind, uint16_t flags = 0, std::string_view bank = "01")
{
    // Number 7, customer C00001 and due date 30/4/2026 are what the selections are measured
    // against: 6, C00000 and 29/4 each fall just short.
    Bill b{};
    b.header.id = 7;
    b.kind = kind;
    b.due_date = day(30, 4, 2026);
    b.customer_code.assign_cut("C00001");
    b.company_bank_code.assign_cut(bank);
    b.flags.set_bits(flags);
    return b;
}

// Bits of the bill's flags, so states combine: issued | presented is 0x3.
constexpr uint16_t presented = 0x1, issued = 0x2, paid = 0x4;

TEST(BillPrints, EachPrintTakesItsKindsAndStates)
{
    struct Case
    {
        const char* what;
        BillPrint print;
        Bill bill;
        BillSelection selection;
        bool taken;
    };
    // A default selection lets the common bill through, so a bound can be tried by setting it
    // alone. every_bank overrides the bank named beside it, and delete_paid lets in an issued bill
    // that the list otherwise leaves out.
    const Case cases[] = {
        {"a receipt goes to the RiBa file", BillPrint::receipts_file, bill(BillKind::bank_receipt), {}, true},
        {"once only", BillPrint::receipts_file, bill(BillKind::bank_receipt, issued), {}, false},
        {"unless forced",
         BillPrint::receipts_file,
         bill(BillKind::bank_receipt, issued),
         {.forced = true},
         true},
        {"a bill of exchange never", BillPrint::receipts_file, bill(BillKind::bill_of_exchange), {}, false},
        {"a direct debit goes to the RID file",
         BillPrint::debits_file,
         bill(BillKind::direct_debit),
         {},
         true},
        {"but not to the RiBa one", BillPrint::receipts_file, bill(BillKind::direct_debit), {}, false},
        {"another bank's",
         BillPrint::receipts_file,
         bill(BillKind::bank_receipt, 0, "02"),
         {.bank = "01"},
         false},
        {"every bank's to the one chosen",
         BillPrint::receipts_file,
         bill(BillKind::bank_receipt, 0, "02"),
         {.bank = "01", .every_bank = true},
         true},
        {"after the last due date",
         BillPrint::receipts_file,
         bill(BillKind::bank_receipt),
         {.to_due = day(29, 4, 2026)},
         false},
        {"beyond the last number",
         BillPrint::receipts_file,
         bill(BillKind::bank_receipt),
         {.to_number = 6},
         false},
        {"beyond the last customer",
         BillPrint::receipts_file,
         bill(BillKind::bank_receipt),
         {.to_customer = "C00000"},
         false},
        {"the list: not issued", BillPrint::list, bill(BillKind::bill_of_exchange), {}, true},
        {"the list leaves issued ones out", BillPrint::list, bill(BillKind::bank_receipt, issued), {}, false},
        {"the list of paid ones to delete",
         BillPrint::list,
         bill(BillKind::bank_receipt, issued | paid),
         {.delete_paid = true},
         true},
        {"the list's kinds", BillPrint::list, bill(BillKind::direct_debit), {.kinds = kind_receipt}, false},
        {"paid once presented and issued",
         BillPrint::paid,
         bill(BillKind::bank_receipt, issued | presented),
         {},
         true},
        {"not before it was presented", BillPrint::paid, bill(BillKind::bank_receipt, issued), {}, false},
        {"a promissory note at once", BillPrint::paid, bill(BillKind::promissory_note), {}, true},
        {"not twice", BillPrint::paid, bill(BillKind::promissory_note, paid), {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(print_takes_bill(c.print, c.selection, c.bill), c.taken) << c.what;
}

TEST(BillPrints, TheScheduleTakesIssuedBillsNotYetPresented)
{
    ScheduleSelection s{"01", day(31, 12, 2026), kind_all, {}};
    // Issued is required and presented excludes: of the flag sets tried here, 0x2 alone passes.
    EXPECT_TRUE(schedule_takes_bill(s, bill(BillKind::bank_receipt, issued)));
    EXPECT_FALSE(schedule_takes_bill(s, bill(BillKind::bank_receipt)));
    EXPECT_FALSE(schedule_takes_bill(s, bill(BillKind::bank_receipt, issued | presented)));
    EXPECT_FALSE(schedule_takes_bill(s, bill(BillKind::bank_receipt, issued, "02")));
    EXPECT_FALSE(
        schedule_takes_bill({"01", day(29, 4, 2026), kind_all, {}}, bill(BillKind::bank_receipt, issued)));
    // An empty last due date is no open end: it refuses the bill.
    EXPECT_FALSE(schedule_takes_bill({"01", {}, kind_all, {}}, bill(BillKind::bank_receipt, issued)));
    EXPECT_FALSE(
        schedule_takes_bill({"01", day(31, 12, 2026), kind_debit, {}}, bill(BillKind::bank_receipt, issued)));
}

TEST(BillPrints, ABillThatWouldPassTheLimitIsLeftOutAndASmallerOneStillFits)
{
    // fits() also adds what it accepts, so asking twice counts a bill twice. The second 600 would
    // make 1200 and adds nothing; 600 + 300 = 900 still fits.
    ScheduleLimit limit(money("1000"));
    EXPECT_TRUE(limit.fits(money("600")));
    EXPECT_FALSE(limit.fits(money("600")));
    EXPECT_TRUE(limit.fits(money("300")));
    EXPECT_EQ(limit.total(), money("900"));
    // A zero limit means no limit.
    ScheduleLimit none{Amount{}};
    EXPECT_TRUE(none.fits(money("1000000")));
}

TEST(BillPrints, AnAssignmentTakesOnlyBillsNotYetAssignedPresentedOrIssued)
{
    // Direct debits are masked out of the kinds, which is what refuses the one below even though
    // it has no bank yet.
    BillSelection s{.kinds = kind_all & ~kind_debit};
    EXPECT_TRUE(assignment_takes_bill(s, bill(BillKind::bank_receipt, 0, "")));
    EXPECT_FALSE(assignment_takes_bill(s, bill(BillKind::bank_receipt, 0, "01")));
    EXPECT_FALSE(assignment_takes_bill(s, bill(BillKind::bank_receipt, presented, "")));
    EXPECT_FALSE(assignment_takes_bill(s, bill(BillKind::bank_receipt, issued, "")));
    EXPECT_FALSE(assignment_takes_bill(s, bill(BillKind::direct_debit, 0, "")));
    EXPECT_FALSE(assignment_takes_bill({.to_due = day(1, 4, 2026)}, bill(BillKind::bank_receipt, 0, "")));

    Bill receipt = bill(BillKind::bank_receipt, 0, ""),
         earlier_draft = bill(BillKind::bill_of_exchange, 0, "");
    // The earlier due date would put this bill first if the kind did not weigh more.
    earlier_draft.due_date = day(1, 1, 2026);
    EXPECT_TRUE(assignment_before(receipt, earlier_draft)); // kinds first
    Bill later = receipt;
    // Same kind and due date: the lower id goes first. The reversed question has to be false, as
    // sorting needs a strict order.
    later.header.id = 8;
    EXPECT_TRUE(assignment_before(receipt, later));
    EXPECT_FALSE(assignment_before(later, receipt));
}

TEST(BillPrints, WordsOnAFormEndInAHashAndWrapAtFortyFourCharacters)
{
    // The second argument is the width of whole, with the hash included.
    FormWords short_words = form_words("centoventidue/00", 89);
    EXPECT_EQ(short_words.first, "centoventidue/00#");
    EXPECT_EQ(short_words.second, "");
    EXPECT_EQ(short_words.whole, "centoventidue/00#");

    // 56 characters: 44 and a hyphen, then the other 12 and the hash; whole keeps 51 so that the
    // hash makes 52.
    std::string words = "duecentotrentaquattromilacinquecentosessantasettemila/89";
    FormWords long_words = form_words(words, 52);
    EXPECT_EQ(long_words.first, words.substr(0, 44) + "-");
    EXPECT_EQ(long_words.second, words.substr(44) + "#");
    EXPECT_EQ(long_words.whole, words.substr(0, 51) + "#");
}

} // namespace
} // namespace velto::business
