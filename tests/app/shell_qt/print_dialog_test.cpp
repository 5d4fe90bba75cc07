// The destination dialog of every print, answered as a user would; it is
// saved as a picture in build/screenshots.

#include "app/print/destination.h"
#include "app/shell/form_controls.h"
#include "program_fixture.h"
#include "resources/print/print.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

using testing::BoxDriver;

constexpr Tag dialog_tag("PRNW");

class PrintDialog : public testing::ProgramTest
{};

TEST_F(PrintDialog, StopBeforeStartPrintsNothingAndStartGivesTheChosenDestination)
{
    PrintDestination stopped = PrintDestination::printer;
    PrintDestination started = PrintDestination::none;
    std::string message;
    std::string printer;
    run({}, [&] {
        boxes->on(dialog_tag, [&](WindowId w, FormRecord* f) {
            message = box_text(f, Tag("MESS"));
            printer = box_text(f, Tag("P002"));
            BoxDriver::shoot(w, "print_destination");
            BoxDriver::press(w, "Interrompi");
        });
        stopped = ask_print_destination(10, Tag("REPO"));
        boxes->on(dialog_tag, [](WindowId w, FormRecord*) { BoxDriver::press(w, "Avvia"); });
        started = ask_print_destination_slot(10, Tag("REPO"), 7);
        close_print_dialog();
    });
    EXPECT_EQ(stopped, PrintDestination::none);
    EXPECT_EQ(started, PrintDestination::printer);
    EXPECT_EQ(print_engine().job.slot, 1);
    EXPECT_EQ(print_engine().job.dialog, no_window);
    EXPECT_EQ(message, "Accendere la stampante ed allineare la carta");
    EXPECT_EQ(printer, "Standard");
}

} // namespace
} // namespace velto
