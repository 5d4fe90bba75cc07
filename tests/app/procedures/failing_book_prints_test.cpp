// The VAT registers and the general journal printed onto a destination that
// fails part way: the failure is told and logged once, the print ends with it
// rather than as the user's stop, and the books do not pass for printed.
#include "../print/failing_devices.h"
#include "app/account_reports/general_journal.h"
#include "app/print/print_run.h"
#include "app/vat/register_print.h"
#include "procedures_fixture.h"
#include "records/vat_register.h"

namespace velto::testing {
namespace {

class FailingBookPrints : public ProceduresTest
{
protected:
    // Two months of sales and purchases: each register and the journal print more than one page.
    void post_two_months()
    {
        for (int month : {1, 2}) {
            std::string number = std::to_string(month);
            (void)post(vat_document("FV", "C00001", day(10, month), number, {{sales, "1000", "22", "220"}}));
            (void)post(
                vat_document("FA", "F00001", day(15, month), "A" + number, {{costs, "500", "22", "110"}}));
        }
    }
};

// The disk found full as the file closes, after the last page.
TEST_F(FailingBookPrints, OnAFullDiskTheJournalEndsWithTheDisksFailureLoggedOnce)
{
    if (!FullDiskDevice::here())
        GTEST_SKIP() << "/dev/full is not the full-disk device here";
    post_two_months();
    FullDiskDevice device;
    FileSpec full;
    ASSERT_EQ(FAPathToFileSpec(&full, "/dev/full", true), 0);
    answer_destination_with_text_file(full);
    install_error_reporter(); // the program's own: it logs what it tells
    Result printed = print_general_journal({.from = day(1, 1), .to = day(28, 2)});
    set_error_reporter(record_report);
    EXPECT_TRUE(failed(printed) && printed != print_stopped) << printed;
    EXPECT_EQ(error_log_lines(Tag("PERR")), 1);
}

// A printer that cannot begin the second page: the registers and the journal
// end with its failure, and neither moves on what it has printed up to.
TEST_F(FailingBookPrints, APrintThePrinterFailsPartWayEndsWithItsFailureAndMarksNothing)
{
    post_two_months();
    prompts().ask_text = [](std::string_view, Tag) { return 0; }; // go on, and update the books
    auto whole = [](int n) {
        return RegisterPrintOptions{
            .final_print = true, .register_number = n, .from = day(1, 1), .to = day(28, 2)};
    };
    for (int n : {1, 2}) { // the sales and the purchases, the registers the entries reach
        SCOPED_TRACE(n);
        {
            RefusingPrinterSlot printer(2);
            reports().clear();
            EXPECT_EQ(print_vat_register(whole(n)), page_not_begun);
            EXPECT_EQ(reports().size(), 1u) << "told once";
        }
        EXPECT_TRUE(register_at(n)->last_printed_date.is_null());
        EXPECT_EQ(register_at(n)->last_printed_page, 0);
    }
    // Every register printed whole, as the journal's final print needs.
    for (int n = 1; register_at(n); ++n) {
        SCOPED_TRACE(n);
        RefusingPrinterSlot printer(0); // prints every page
        EXPECT_EQ(print_vat_register(whole(n)), 0);
        EXPECT_EQ(register_at(n)->last_printed_date, day(28, 2)) << "a whole print marks the register";
    }

    SystemStatus before = status();
    RefusingPrinterSlot printer(2);
    reports().clear();
    EXPECT_EQ(print_general_journal({.final_print = true, .from = day(1, 1), .to = day(28, 2)}),
              page_not_begun);
    EXPECT_EQ(reports().size(), 1u) << "told once";
    EXPECT_EQ(status().journal_printed_date, before.journal_printed_date);
    EXPECT_EQ(status().journal_last_page, before.journal_last_page);
    EXPECT_GT(PageRefusingPrinter::now().begun, 1) << "the first month printed";
}

} // namespace
} // namespace velto::testing
