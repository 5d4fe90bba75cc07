// The printer setups kept in the profile.
#include "app/print/printer_setups.h"
#include "app/shell/commands.h"
#include "platform/host/printer.h"
#include "platform/resources/resource_file.h"
#include "print_fixture.h"
#include "records/record_support.h"
#include "ui/report/printer_setup.h"

namespace velto {
namespace {

using namespace velto::testing;

using PrinterSetups = PrintTest;

// Reads a setup back through the profile file itself, opening and closing it on its own, so a test
// sees what was stored and not what the program holds in memory. A failed load gives nullopt,
// which the tests take as "nothing kept under this key".
std::optional<PrinterSetup> stored_setup(SetupKey key)
{
    RFFile profile;
    EXPECT_EQ(open_profile(profile, nullptr), 0);
    MemHandle read = null_handle;
    // The result is held until the profile is closed, so the file is closed on the failing path
    // too.
    Result loaded = load_printer_setup(profile, key, &read);
    (void)RFClosePrefsFile(profile);
    if (failed(loaded))
        return std::nullopt;
    // The owner is declared before the lock, so the lock goes first at the end of the scope and
    // the memory is not given back while still locked.
    OwnedHandle owned(read);
    HandleLock lock(read);
    const auto* bytes = lock.get<const uint8_t>();
    // The vector copies the bytes while the lock holds; its length is the handle's own size.
    return read_printer_setup(std::vector<uint8_t>(bytes, bytes + MHGetHandleSize(read)));
}

TEST_F(PrinterSetups, EachPdfOrientationKeepsItsOwnSetup)
{
    // Nothing is kept at the start, so a setup found later can only come from the two edits.
    EXPECT_FALSE(stored_setup(SetupKey::pdf_landscape));
    // The landscape setup is edited first. If both shared one key, the portrait edit would
    // overwrite it and the landscape check below would fail.
    ASSERT_EQ(edit_pdf_printer_setup(true), 0);
    ASSERT_EQ(edit_pdf_printer_setup(false), 0);
    std::optional<PrinterSetup> landscape = stored_setup(SetupKey::pdf_landscape);
    std::optional<PrinterSetup> portrait = stored_setup(SetupKey::pdf_portrait);
    ASSERT_TRUE(landscape && portrait);
    EXPECT_TRUE(landscape->settings.landscape);
    EXPECT_FALSE(portrait->settings.landscape);
}

TEST_F(PrinterSetups, AMissingSetupLeavesTheHandleAsItWas)
{
    RFFile profile;
    ASSERT_EQ(open_profile(profile, nullptr), 0);
    // The four bytes carry no setup. The handle is only a known value that a failed load must not
    // replace.
    OwnedHandle kept(MHAllocHandle(4));
    MemHandle handle = kept.get();
    EXPECT_TRUE(failed(load_printer_setup(profile, SetupKey::report_landscape, &handle)));
    EXPECT_EQ(handle, kept.get());
    // Saving a null handle for a key that holds nothing is accepted and returns 0.
    EXPECT_EQ(save_printer_setup(profile, SetupKey::report_landscape, null_handle), 0);
    (void)RFClosePrefsFile(profile);
}

TEST_F(PrinterSetups, ALandscapeReportTakesTheLandscapeSetupKeptForIt)
{
    host::PrinterSettings portrait;
    portrait.printer = "Ufficio";
    // The two setups differ in orientation alone, so the checks below can only be answered by a
    // change of setup.
    host::PrinterSettings landscape = portrait;
    landscape.landscape = true;
    OwnedHandle kept(RPMakePrinterSetup(landscape));
    RFFile profile;
    ASSERT_EQ(open_profile(profile, nullptr), 0);
    ASSERT_EQ(save_printer_setup(profile, SetupKey::report_landscape, kept.get()), 0);
    (void)RFClosePrefsFile(profile);
    // The setup in use starts as portrait, while the landscape one exists only in the profile.
    OwnedHandle current(RPMakePrinterSetup(portrait));
    set_current_setup(current.get());
    set_member(program_config(), &ProgramConfig::automatic_paper_orientation, int16_t{1});
    ReportJob job;
    EXPECT_EQ(fit_orientation(job, true), 0);
    EXPECT_TRUE(current_printer_setup()->settings.landscape);
    use_current_setup(); // the program's own setup is untouched
    EXPECT_FALSE(current_printer_setup()->settings.landscape);
    EXPECT_EQ(fit_orientation(job, false), 0); // portrait fits as it is
    // The handle belongs to a local owner, so the program has to let go of it before the test
    // ends.
    set_current_setup(null_handle);
}

// What the person answers in the page-setup dialog.
struct PageSetupAnswer : host::PrinterDialogs
{
    host::PrinterAnswer answer = host::PrinterAnswer::ok;
    host::PrinterAnswer print_dialog(host::PrinterSettings&, host::PrintRange&, std::string_view) override
    {
        return answer;
    }
    host::PrinterAnswer page_setup(host::PrinterSettings& settings) override
    {
        // The settings are altered whatever the answer is, so on a cancel the command itself has
        // to discard a changed setup.
        settings.landscape = true;
        return answer;
    }
};

TEST_F(PrinterSetups, FormatoDiStampaKeepsThePageSetupChosenAndACancelChangesNothing)
{
    host::PrinterSettings office;
    office.printer = "Ufficio";
    OwnedHandle first(RPMakePrinterSetup(office));
    set_current_setup(first.get());
    register_page_setup_command();
    PageSetupAnswer person;
    host::set_printer_dialogs(&person);
    // Run by its tag, which also proves the registration; the cancelled case below calls the
    // function directly to see its result code.
    EXPECT_EQ(run_command(Tag("PGST")), 0);
    std::optional<PrinterSetup> kept = stored_setup(SetupKey::current);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->settings.landscape);
    use_current_setup();
    ASSERT_TRUE(current_printer_setup());
    EXPECT_TRUE(current_printer_setup()->settings.landscape) << "the prints that follow take it";

    // The accepted run left a landscape setup, so a fresh portrait one is needed for the cancel to
    // show that nothing changed.
    OwnedHandle portrait(RPMakePrinterSetup(office));
    set_current_setup(portrait.get());
    person.answer = host::PrinterAnswer::cancelled;
    EXPECT_EQ(page_setup_command(), GEN_ERR_CANCELLED);
    EXPECT_FALSE(current_printer_setup()->settings.landscape);
    // The dialogs object is a local of this test, so the pointer to it is taken back before it
    // goes out of scope.
    host::set_printer_dialogs(nullptr);
    set_current_setup(null_handle);
    unregister_command(Tag("PGST"));
}

} // namespace
} // namespace velto
