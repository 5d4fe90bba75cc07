// The print of a report from the busy state to its last page: one print at a
// time, a stop that ends it at once, an output error that is reported, and the
// destination deciding whether a final print changes the books.
#include "../../platform/ports/printer_line.h"
#include "app/print/print_area.h"
#include "app/print/print_layouts.h"
#include "app/print/printer_slots.h"
#include "app/shell/app_hook.h"
#include "failing_devices.h"
#include "platform/core/text.h"
#include "print_fixture.h"
#include "records/record_support.h"
#include "ui/report/devices.h"

#include <algorithm>

namespace velto {
namespace {

using namespace velto::testing;
using namespace velto::literals;

using PrintRunTest = PrintTest;

int32_t count_of(const std::string& text, std::string_view what)
{
    int32_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The refused run has the result -1 and shows one message. It must leave the first run's busy
// state and rows alone, which the first run shows by printing up to A3.
TEST_F(PrintRunTest, ASecondPrintMeanwhileIsRefusedAndTheFirstGoesOn)
{
    {
        PrintRun first(outcome_request(3));
        ASSERT_TRUE(first);
        PrintRun second(outcome_request(3));
        EXPECT_FALSE(second);
        EXPECT_EQ(second.result(), -1);
        EXPECT_EQ(recorded().messages, std::vector<Result>{msg::print_running});
        EXPECT_EQ(msg::print_running, -2147);
        print_rows(first, 1, 3);
        EXPECT_EQ(first.finish(), 0);
    }
    EXPECT_NE(printed().find("A3"), std::string::npos);
    // Both runs have been destroyed at the end of the block, and neither may leave the engine
    // busy.
    EXPECT_FALSE(print_engine().busy);
    PrintRun again(outcome_request(1)); // the busy state was left
    EXPECT_TRUE(again);
}

// Quitting (the main window closed) under a print would close the archive it reads.
TEST_F(PrintRunTest, TheProgramDoesNotQuitWhileAPrintIsUnderWay)
{
    register_print_area();
    {
        PrintRun run(outcome_request(3));
        ASSERT_TRUE(run);
        // Quitting gets the same message as a second print, and the run then goes on to its last
        // row.
        EXPECT_EQ(handle_app_event(APP_EV_QUIT, app_record()), 0);
        EXPECT_EQ(recorded().messages, std::vector<Result>{msg::print_running});
        print_rows(run, 1, 3);
        EXPECT_EQ(run.finish(), 0);
    }
    // The guard is set for the whole process and would otherwise stay in force for later tests.
    set_quit_guard(nullptr);
}

TEST_F(PrintRunTest, RowsGoToPagesWithHeadingAndFooter)
{
    folder.write("stampa.txt", std::string(100000, 'x')); // an older, longer print is replaced
    {
        PrintRun run(outcome_request(120));
        ASSERT_TRUE(run);
        print_rows(run, 1, 120);
        EXPECT_EQ(run.finish(), 0);
        EXPECT_FALSE(run.updates_books()); // a file is a copy
    }
    std::string text = printed();
    EXPECT_NE(text.find("Esito dell'importazione"), std::string::npos);
    EXPECT_NE(text.find("A120"), std::string::npos);
    // The footer prints "Pag." once a page, so its count is the number of pages. The form feeds
    // have to equal it, which means the last page is ended by one too.
    int32_t pages = count_of(text, "Pag.");
    EXPECT_GE(pages, 2);
    EXPECT_EQ(count_of(text, "\f"), pages);
}

// "Dati" on disk: the rows as tab-separated lines, without heading or footer.
TEST_F(PrintRunTest, TheDataKindWritesALineForEachRow)
{
    register_print_area();
    answer_destination_with(PrintDestination::disk, DiskKind::data, folder.spec("dati.txt"));
    {
        PrintRun run(outcome_request(120));
        ASSERT_TRUE(run);
        print_rows(run, 1, 120);
        EXPECT_EQ(run.finish(), 0);
    }
    set_quit_guard(nullptr);
    std::string data = folder.read("dati.txt");
    // Exactly one carriage return for each of the 120 rows leaves no room for a heading or summary
    // line.
    EXPECT_EQ(count_of(data, "\r"), 120);
    EXPECT_EQ(data.find('\n'), std::string::npos);
    EXPECT_EQ(data.find("Pag."), std::string::npos);
    EXPECT_TRUE(data.starts_with("Importato\tA1\t")) << data.substr(0, 40);
    EXPECT_NE(data.find("\rImportato\tA120\t"), std::string::npos);
    EXPECT_TRUE(recorded().reports.empty());
}

TEST_F(PrintRunTest, StopEndsTheLoopAtOnceAndReleasesEverything)
{
    int32_t last = 0;
    Result result = 0;
    {
        PrintRun run(outcome_request(100000));
        ASSERT_TRUE(run);
        for (int32_t i = 1; i <= 100000; ++i) {
            run.step(i);
            // The stop is set after step(50) but before the row is printed, so print() refuses row
            // 50 and `last` stays at 49.
            if (i == 50)
                print_engine().job.run = PrintRunState::stopped; // the stop button
            if (!run.print(ImportOutcomeList::sections::imported))
                break;
            last = i;
        }
        result = run.finish();
        EXPECT_TRUE(run.stopped());
        EXPECT_FALSE(run.updates_books());
    }
    EXPECT_EQ(last, 49);
    EXPECT_EQ(result, print_stopped);
    EXPECT_FALSE(print_engine().busy);
    // The page under way is still closed with its footer.
    EXPECT_EQ(count_of(printed(), "Pag."), 1); // the stop starts no other page
    // A stop is the user's choice and not an error, so nothing goes to the error reporter.
    EXPECT_TRUE(recorded().reports.empty());
}

// With no dialog left, nothing could resume the print, so waiting for that would never end. The
// check gives -1 instead, and the print ends as stopped.
TEST_F(PrintRunTest, AStopWhileSuspendedEndsThePrintWithoutARow)
{
    PrintRun run(outcome_request(10));
    ASSERT_TRUE(run);
    print_engine().job.run = PrintRunState::waiting; // suspended, and no dialog left to start it again
    EXPECT_EQ(check_print_stop(), -1);
    EXPECT_FALSE(run.print(ImportOutcomeList::sections::imported));
    EXPECT_EQ(run.finish(), print_stopped);
}

TEST_F(PrintRunTest, AFullDiskIsReportedAndEndsThePrint)
{
    if (!FullDiskDevice::here())
        GTEST_SKIP() << "/dev/full is not the full-disk device here";
    FullDiskDevice device;
    FileSpec full;
    ASSERT_EQ(FAPathToFileSpec(&full, "/dev/full", true), 0);
    to_text_file(full);
    Result result = 0;
    {
        // Far more rows than a page holds, so the device refuses a page while the loop is still
        // printing and print_rows returns early.
        PrintRun run(outcome_request(5000));
        ASSERT_TRUE(run);
        print_rows(run, 1, 5000);
        result = run.finish();
    }
    EXPECT_TRUE(failed(result));
    // An output error must not pass for a stop, which fails too but is not reported.
    EXPECT_NE(result, print_stopped);
    EXPECT_TRUE(reported(Tag("PERR")));
    EXPECT_FALSE(print_engine().busy);
}

// The three rows are all accepted, so the failure first shows in finish(). It still has to become
// the result, be reported exactly once and keep the books unchanged.
TEST_F(PrintRunTest, AFullDiskMetOnlyByTheLastPageFailsThePrintOnce)
{
    if (!FullDiskDevice::here())
        GTEST_SKIP() << "/dev/full is not the full-disk device here";
    FullDiskDevice device;
    FileSpec full;
    ASSERT_EQ(FAPathToFileSpec(&full, "/dev/full", true), 0);
    to_text_file(full);
    Result result = 0;
    {
        PrintRun run(outcome_request(3)); // one page: nothing is written before it ends
        ASSERT_TRUE(run);
        print_rows(run, 1, 3);
        result = run.finish();
        EXPECT_FALSE(run.updates_books());
    }
    EXPECT_TRUE(failed(result));
    EXPECT_NE(result, print_stopped);
    EXPECT_EQ(recorded().reports.size(), 1u);
    EXPECT_FALSE(print_engine().busy);
}

// A destination that cannot be used is a failure, whereas `none`, in the next test, is the user
// giving up and ends with 0. In both cases the run converts to false and the engine is not left
// busy.
TEST_F(PrintRunTest, ADestinationNotYetAvailableStartsNothing)
{
    set_destination_answer([](PrintJobState&) { return PrintDestination::screen; });
    {
        PrintRun run(outcome_request(1));
        EXPECT_FALSE(run);
        EXPECT_TRUE(failed(run.result()));
    }
    EXPECT_FALSE(print_engine().busy);
}

TEST_F(PrintRunTest, StoppedInTheDialogNothingIsLoaded)
{
    set_destination_answer([](PrintJobState&) { return PrintDestination::none; });
    {
        PrintRun run(outcome_request(1));
        EXPECT_FALSE(run);
        EXPECT_EQ(run.result(), 0);
    }
    EXPECT_FALSE(print_engine().busy);
}

// What a direct printer was given, and what it printed.
struct DirectPrinterSeen
{
    std::string definition;
    char port = 0;
    std::string printed;
};

// Shared by the device function and the tests, and kept from one test to the next, so a test that
// reads it clears it first.
DirectPrinterSeen& seen()
{
    static DirectPrinterSeen s;
    return s;
}

// Stands in for a direct printer: it notes the definition and port it is given and collects the
// characters. The meaning of `argument` depends on the operation, so it is cast only in the cases
// that know its type. Other operations, such as beginning a page, succeed without doing anything.
Result recording_printer(ReportJob& job, DeviceOp op, Param argument)
{
    switch (op) {
    case RPDEV_START:
        job.flags |= job_character_device;
        job.text = {cursor_form_feed, 1, 1, 0, &job};
        return 0;
    case RPDEV_SET_PRINTER:
        seen().definition = reinterpret_cast<const PrinterDefinition*>(argument)->name;
        return 0;
    case RPDEV_SET_PORT:
        seen().port = static_cast<char>(reinterpret_cast<const DevicePortRecord*>(argument)->port_letter);
        return 0;
    case RPDEV_SET_LAYOUT:
        // One unit is one character: the page is as large as the layout's columns and lines, and
        // the body fills it without margins.
        job.page = job.body = {0, 0, job.text_columns, job.text_lines};
        return 0;
    case RPDEV_PUT_CHAR:
        seen().printed.push_back(static_cast<char>(job.text.value));
        return 0;
    default:
        return 0;
    }
}

TEST_F(PrintRunTest, ADirectPrinterSlotPrintsWithItsDefinitionOnItsPortAndOnlyPaperUpdatesTheBooks)
{
    load_printer_defs();
    seen() = {};
    output_devices().direct_printer = recording_printer;
    // Slots are numbered from 1 in the job and from 0 in the array, so this is the slot that the
    // answer below picks as 2.
    PrintSlot& slot = program_config().print_slots[1];
    set_member(slot, &PrintSlot::kind, PrintSlot::Kind{2});
    set_member(slot, &PrintSlot::port, PrintSlot::Port::lpt1);
    set_member(slot, &PrintSlot::definition_key, int32_t{99}); // no such model: the first one prints
    set_destination_answer([](PrintJobState& job) {
        job.slot = 2;
        return PrintDestination::printer;
    });
    {
        PrintRun run(outcome_request(2));
        ASSERT_TRUE(run);
        print_rows(run, 1, 2);
        EXPECT_EQ(run.finish(), 0);
        // The text file of the earlier test counts as a copy; the same report on a printer is the
        // final one and may change the books.
        EXPECT_TRUE(run.updates_books());
    }
    EXPECT_EQ(seen().definition, printer_defs().front().name);
    EXPECT_EQ(seen().port, '1');
    EXPECT_NE(seen().printed.find("A2"), std::string::npos);
    // The device table outlives the test, so the recording function is taken out again.
    output_devices().direct_printer = nullptr;
}

// A printer whose page numbered `refused_page` cannot begin.
struct RefusingPrinter
{
    int32_t refused_page = 0;
    int32_t begun = 0;
};

RefusingPrinter& refusing()
{
    static RefusingPrinter p;
    return p;
}

constexpr Result page_refused = GEN_ERR_NOT_READY;

Result refusing_printer(ReportJob& job, DeviceOp op, Param argument)
{
    // The counter goes up only when a page begins, and goes on across the copies of one print.
    // Refusing page 2 therefore lets the first page through, and 0 refuses none, since the first
    // page already counts as 1. Everything else goes to the recording printer.
    if (op == RPDEV_BEGIN_PAGE && ++refusing().begun == refusing().refused_page)
        return page_refused;
    return recording_printer(job, op, argument);
}

// Each copy of a document begins a page: whichever copy's page the printer
// refuses, the failure is logged, and it is what the print ends with, a stop
// asked afterwards included.
TEST_F(PrintRunTest, APageThePrinterCannotBeginIsLoggedAndEndsThePrintWithItsError)
{
    load_printer_defs();
    output_devices().direct_printer = refusing_printer;
    PrintSlot& slot = program_config().print_slots[1];
    set_member(slot, &PrintSlot::kind, PrintSlot::Kind{2});
    set_member(slot, &PrintSlot::port, PrintSlot::Port::lpt1);
    set_destination_answer([](PrintJobState& job) {
        job.slot = 2;
        return PrintDestination::printer;
    });
    for (int32_t refused : {1, 2, 3}) {
        SCOPED_TRACE(refused);
        // This also sets the count of begun pages back to 0, so each round refuses its own page.
        refusing() = {.refused_page = refused};
        recorded() = {};
        Result result = 0;
        {
            PrintRun run(outcome_request(2));
            // The first page may be refused before there is a usable run, so both this loop and
            // the result below ask whether the run is valid.
            for (int32_t copy = 1; run && copy <= 3; ++copy) {
                // The first copy prints on the page the run begins by itself; copies 2 and 3 each
                // ask for a new one. With page 3 refused, two copies are printed and the loop ends
                // here.
                if (copy > 1 && failed(run.new_page()))
                    break;
                print_rows(run, 1, 2);
            }
            // Once a page has failed, no further row is accepted.
            EXPECT_FALSE(run.print(ImportOutcomeList::sections::imported));
            // The result must stay the printer's error and not turn into print_stopped.
            print_engine().job.run = PrintRunState::stopped; // the stop button, too late
            result = run ? run.finish() : run.result();
            EXPECT_FALSE(run.updates_books());
        }
        EXPECT_EQ(result, page_refused);
        EXPECT_EQ(recorded().reports.size(), 1u);
        EXPECT_TRUE(reported(Tag("OPPG")));
        EXPECT_FALSE(print_engine().busy);
    }
    output_devices().direct_printer = nullptr;
}

// A report that hands the refused page back is not told a second time.
TEST_F(PrintRunTest, AReportGivingBackAPageThePrinterRefusedIsToldOnce)
{
    load_printer_defs();
    output_devices().direct_printer = refusing_printer;
    PrintSlot& slot = program_config().print_slots[1];
    set_member(slot, &PrintSlot::kind, PrintSlot::Kind{2});
    set_member(slot, &PrintSlot::port, PrintSlot::Port::lpt1);
    set_destination_answer([](PrintJobState& job) {
        job.slot = 2;
        return PrintDestination::printer;
    });
    // The first rows go on page 1, so the refusal meets the new_page() call between the two
    // copies.
    refusing() = {.refused_page = 2};
    Result result = print_report(outcome_request(2), ImportOutcomeList::sections::heading, [](PrintRun& run) {
        print_rows(run, 1, 2);
        // TRY returns the failure from the report itself, so print_report learns of it both from
        // the run and from the returned value. Only one report may come of the two.
        TRY(run.new_page());
        print_rows(run, 1, 2);
        return Result{0};
    });
    EXPECT_EQ(result, page_refused);
    EXPECT_EQ(recorded().reports.size(), 1u);
    EXPECT_TRUE(reported(Tag("OPPG")));
    output_devices().direct_printer = nullptr;
}

// The same rows are printed twice, first to the text file and then to the port, and the file's
// text serves as the expected bytes. Only the accented letters differ, so pages, headings and form
// feeds have to agree byte for byte.
TEST_F(PrintRunTest, ADirectPrinterSlotSendsItsPortThePagesOfTheTextFileInThePrintersLetters)
{
    // Two pages of rows with accented letters, and a bold summary.
    auto print_coffee_rows = [] {
        PrintRun run(outcome_request(70));
        // A failed ASSERT leaves only this lambda; the comparisons further down still run.
        ASSERT_TRUE(run);
        for (int32_t i = 1; i <= 70; ++i) {
            ImportOutcomeRow row;
            row.outcome.assign_cut("Importato");
            row.code.assign_cut("A" + std::to_string(i));
            row.description.assign_cut("Caffè città"_w);
            run.put(ImportOutcomeList::sections::imported, row);
            ASSERT_TRUE(run.print(ImportOutcomeList::sections::imported));
        }
        ASSERT_TRUE(run.print(ImportOutcomeList::sections::summary));
        EXPECT_EQ(run.finish(), 0);
    };
    print_coffee_rows();
    std::string text = printed();
    register_print_area();
    PrinterLine line("COM2");
    // The third slot, which the answer below names as 3; its port has to be the one the line
    // listens on.
    PrintSlot& slot = program_config().print_slots[2];
    set_member(slot, &PrintSlot::kind, PrintSlot::Kind{2});
    set_member(slot, &PrintSlot::port, PrintSlot::Port::com2);
    set_destination_answer([](PrintJobState& job) {
        job.slot = 3;
        return PrintDestination::printer;
    });
    print_coffee_rows();
    // The program's own printer model: the accented letters as the PC code pages have them.
    std::string expected;
    // In PC code pages 437 and 850, è is 8A and à is 85. Every other character of the file is
    // expected unchanged.
    for (char c : text)
        expected += c == "è"_w.front() ? "\x8a" : c == "à"_w.front() ? "\x85" : std::string(1, c);
    std::string got = line.received();
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected); // two pages of bytes: a failed comparison is not printed
    EXPECT_EQ(std::ranges::count(got, '\f'), 2);
    EXPECT_NE(got.find("Caff\x8a citt\x85"), std::string::npos);
    output_devices().direct_printer = nullptr;
    set_quit_guard(nullptr);
}

// The scale is the number of rows to one step of the gauge. It goes up to 2 at 32000 rows, and
// 100000 rows with a scale of 4 make 25000 steps. An empty print still gets a total of 1.
TEST(PrintJob, TheGaugeNeverHasMoreThan32000Steps)
{
    struct Case
    {
        int32_t count, total, scale;
    } cases[] = {{0, 1, 1}, {31999, 31999, 1}, {32000, 32000, 2}, {100000, 100000, 4}};
    for (const Case& c : cases) {
        init_print_job(c.count, Tag());
        EXPECT_EQ(print_engine().job.total, c.total) << c.count;
        EXPECT_EQ(print_engine().job.scale, c.scale) << c.count;
    }
}

// A stop needs the running print's own tag and a dialog that is up: the first request lacks the
// dialog, the second names another print, and neither changes the state. Only the third is taken,
// and it gives -1.
TEST(PrintJob, AStopIsHonouredOnlyForTheRunningPrintWithItsDialog)
{
    print_engine().busy = Tag("JOUR");
    init_print_job(1, Tag("JOUR"));
    print_engine().job.run = PrintRunState::running;
    EXPECT_EQ(request_print_stop(Tag("JOUR")), 0); // no dialog up
    print_engine().job.dialog = WindowId{7};
    EXPECT_EQ(request_print_stop(Tag("LIBJ")), 0);
    EXPECT_FALSE(is_print_stopped());
    EXPECT_EQ(request_print_stop(Tag("JOUR")), -1);
    EXPECT_TRUE(is_print_stopped());
    // There is no fixture here to clean up, so the shared engine state is put back by hand; left
    // busy, it would refuse the next print.
    print_engine() = PrintEngineState{};
}

// Putting off the close also stops the print, so the loop ends soon and the window can go. The
// pending close belongs to one tag: asking with another neither gets it nor uses it up, and taking
// it clears it.
TEST(PrintJob, AReportWindowClosedDuringItsPrintClosesWhenTheLoopEnds)
{
    print_engine().busy = Tag("JOUR");
    init_print_job(1, Tag("JOUR"));
    print_engine().job.dialog = WindowId{7};
    EXPECT_FALSE(defer_close_while_printing(Tag("LIBJ"))); // another window closes at once
    EXPECT_TRUE(defer_close_while_printing(Tag("JOUR")));
    EXPECT_TRUE(is_print_stopped());
    EXPECT_FALSE(take_pending_close(Tag("LIBJ")));
    EXPECT_TRUE(take_pending_close(Tag("JOUR")));
    EXPECT_FALSE(take_pending_close(Tag("JOUR"))); // once
    print_engine() = PrintEngineState{};
}

// An empty tag, with no report named, offers no choice either.
TEST(PrintJob, RegistersAndJournalsOfferNoCurrency)
{
    EXPECT_TRUE(has_no_currency_choice(Tag()));
    EXPECT_TRUE(has_no_currency_choice(Tag("REGV")));
    EXPECT_TRUE(has_no_currency_choice(Tag("LIBJ")));
    EXPECT_FALSE(has_no_currency_choice(Tag("REPO")));
}

} // namespace
} // namespace velto
