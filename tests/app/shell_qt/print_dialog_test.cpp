// The destination dialog of every print, answered as a user would; it is
// saved as a picture in build/screenshots.

#include "app/print/destination.h"
#include "app/shell/form_controls.h"
#include "program_fixture.h"
#include "resources/print/print.h"
#include "ui/forms/form.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

using testing::BoxDriver;

// Scripts the destination dialog through handlers registered under this tag, then checks the
// returned destination and the job kept in print_engine. A handler must be registered before the
// call that asks, because it acts while that call waits for the answer. Registration belongs
// inside the steps, since run creates boxes only once the desktop exists.
constexpr Tag dialog_tag("PRNW");

class PrintDialog : public testing::ProgramTest
{};

TEST_F(PrintDialog, StopBeforeStartPrintsNothingAndStartGivesTheChosenDestination)
{
    // Both start values are the opposite of what is expected, so a call that never answers cannot
    // pass.
    PrintDestination stopped = PrintDestination::printer;
    PrintDestination started = PrintDestination::none;
    std::string message;
    std::string printer;
    run({}, [&] {
        boxes->on(dialog_tag, [&](WindowId w, FormRecord* f) {
            // The texts are copied out while the dialog is still open, before the press that ends
            // it.
            message = box_text(f, Tag("MESS"));
            printer = box_text(f, Tag("P002"));
            BoxDriver::shoot(w, "print_destination");
            BoxDriver::press(w, "Interrompi");
        });
        stopped = ask_print_destination(10, Tag("REPO"));
        // From here the same dialog is answered with Avvia instead of Interrompi.
        boxes->on(dialog_tag, [](WindowId w, FormRecord*) { BoxDriver::press(w, "Avvia"); });
        started = ask_print_destination_slot(10, Tag("REPO"), 7);
        close_print_dialog();
    });
    EXPECT_EQ(stopped, PrintDestination::none);
    EXPECT_EQ(started, PrintDestination::printer);
    // The job is expected to hold slot 1 although the call above passed 7.
    EXPECT_EQ(print_engine().job.slot, 1);
    EXPECT_EQ(print_engine().job.dialog, no_window);
    EXPECT_EQ(message, "Accendere la stampante ed allineare la carta");
    EXPECT_EQ(printer, "Standard");
}

TEST_F(PrintDialog, TheDiskOffersItsFormatsSoThatAPdfCanBeChosen)
{
    namespace pitem = item::print_destination;
    bool off_for_the_printer = false, on_for_the_disk = false;
    PrintDestination started = PrintDestination::none;
    run({}, [&] {
        boxes->on(dialog_tag, [&](WindowId w, FormRecord* f) {
            // The disabled state is read before Disco is pressed and again after it, so the two
            // flags show the change the button makes.
            off_for_the_printer = FMGetItemRecord(f, pitem::dimo)->has(item_disabled);
            BoxDriver::press(w, "Disco");
            on_for_the_disk = !FMGetItemRecord(f, pitem::dimo)->has(item_disabled);
            // The control takes the DiskKind value as its number, and it is set only after Disco
            // has enabled the item.
            set_control_value(w, f, pitem::dimo, static_cast<uint32_t>(DiskKind::pdf));
            BoxDriver::shoot(w, "print_destination_disk");
            BoxDriver::press(w, "Avvia");
        });
        started = ask_print_destination(10, Tag("REPO"));
        close_print_dialog();
    });
    EXPECT_TRUE(off_for_the_printer);
    EXPECT_TRUE(on_for_the_disk);
    EXPECT_EQ(started, PrintDestination::disk);
    EXPECT_EQ(print_engine().job.disk_kind, DiskKind::pdf);
}

} // namespace
} // namespace velto
