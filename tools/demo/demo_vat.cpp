/*
 * Runs the demo firm's year with nobody at the desk: it sets the program up, opens the archive and
 * posts the year, then closes each month that ended before `until` by printing its VAT registers
 * in final form and storing its settlement, and lastly does the bank month. The program's
 * questions and messages are answered by handlers set at the start, and its printer is a file. One
 * result is carried through, so a failure skips the remaining work but not the unloading.
 */
#include "tools/demo/demo_vat.h"

#include "app/areas.h"
#include "app/print/destination.h"
#include "app/shell/company.h"
#include "app/shell/dictionary.h"
#include "app/shell/lookups.h"
#include "app/shell/messages.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "app/vat/register_print.h"
#include "app/vat/settlement.h"
#include "database/archive_desc.h"
#include "database/server.h"
#include "platform/core/report.h"
#include "platform/files/file_access.h"
#include "platform/ports/port_devices.h"
#include "records/archive_catalog.h"
#include "records/record_support.h"
#include "resources/program_resources.h"
#include "tools/demo/demo_bank.h"
#include "tools/demo/demo_sales.h"

#include <cstdio>
#include <fstream>

namespace velto::demo {
namespace {

// The person at the desk says yes to each final update, and each refusal is told.
void answer_unattended()
{
    // Gives the code back unchanged, so callers still see the failure after it was written out.
    set_error_reporter([](Result code, Tag, std::string_view text, int) {
        std::fprintf(stderr, "velto-demo: %.*s (error %d)\n", int(text.size()), text.data(), int(code));
        return code;
    });
    set_numbered_message_box([](Result code) {
        std::fprintf(stderr, "velto-demo: message %d\n", int(code));
        return 1;
    });
    prompts().ask_text = [](std::string_view, Tag) { return 0; };
}

// Final prints count only on a printer: the first slot becomes one that writes into a file.
Result print_on_paper(const std::string& path)
{
    // Creates or empties the file and closes it at once, so that the port starts from an empty
    // one.
    std::ofstream(path, std::ios::binary | std::ios::trunc);
    PrintSlot& slot = program_config().print_slots[0];
    set_member(slot, &PrintSlot::kind,
               static_cast<PrintSlot::Kind>(2)); // a direct printer, as the settings call it
    set_member(slot, &PrintSlot::port, PrintSlot::Port::lpt1);
    set_port_device_path("LPT1", path);
    FileSpec file;
    TRY(FAPathToFileSpec(&file, path, true));
    answer_destination_with(PrintDestination::printer, DiskKind::text, file);
    return 0;
}

// The day before the first of the next month, so leap years need no case: for February 2028 it is
// 1 March less one day, the 29th. December goes through January of the next year.
DayNumber month_end(int month, int year)
{
    DayNumber next = month == 12 ? DayNumber::from_date(1, 1, year + 1).value()
                                 : DayNumber::from_date(1, month + 1, year).value();
    return DayNumber(next.count() - 1);
}

// Each register's month in final form, then the month's settlement.
Result settle_month(int month, int year)
{
    DayNumber from = DayNumber::from_date(1, month, year).value();
    DayNumber to = month_end(month, year);
    db::Found<VatRegister> reg;
    // Positions count from 1 until no register is found. A failed read ends the loop too, and the
    // check of reg.error after it tells the two apart.
    for (int position = 1; (reg = register_at(position)); ++position) {
        Result printed =
            print_vat_register({.final_print = true, .register_number = position, .from = from, .to = to});
        // Read again, because a print that reports success must also have moved the register's
        // last printed date to the month's end.
        db::Found<VatRegister> marked = register_at(position);
        if (failed(printed) || !marked || marked->last_printed_date != to) {
            std::fprintf(stderr, "velto-demo: register %s of %02d/%d was not printed in final form\n",
                         reg->code.str().c_str(), month, year);
            return failed(printed) ? printed : GEN_ERR_INCOMPLETE;
        }
    }
    TRY(reg.error);
    // The previous settlement is taken to be the end of the month before: for March 2026 that is
    // 28 February. January has none and passes an empty date, so the months must be settled in
    // order.
    SettlementOptions settlement{.final_settlement = true,
                                 .last_settlement = month == 1 ? DayNumber{} : DayNumber(from.count() - 1),
                                 .to = to,
                                 .credit_used = Amount(0, 2)};
    Result settled = run_vat_settlement(settlement);
    // The status compared below is a local copy, which has to be refreshed after the settlement.
    refresh_local_status();
    if (failed(settled) || company_state().status.last_vat_settlement_date != to) {
        std::fprintf(stderr, "velto-demo: the settlement of %02d/%d was not stored\n", month, year);
        return failed(settled) ? settled : GEN_ERR_INCOMPLETE;
    }
    return 0;
}

} // namespace

Result settle_demo_vat(const std::string& path, DayNumber until, const std::string& dictionary,
                       const std::string& scratch)
{
    register_program_areas();
    register_program_resources();
    answer_unattended();
    FileSpec dictionary_spec, archive;
    TRY(FAPathToFileSpec(&dictionary_spec, dictionary, true));
    TRY(open_data_dictionary_at(dictionary_spec));
    Result result = print_on_paper(scratch + "/registri.txt");
    // The server is told of each stored archive's layout before the archive is opened; after a
    // failure the rest are passed over.
    for (const ArchiveLayout* layout : stored_archives())
        if (succeeded(result))
            result = db::Server::instance().describe(db::stored_archive_desc(*layout));
    if (succeeded(result))
        result = FAPathToFileSpec(&archive, path, true);
    // The firm's program has the lot module: the paints are kept by lot.
    program_config().available_modules.set(ProgramConfig::AvailableModules::lots);
    if (succeeded(result))
        result = open_archive(false, &archive);
    if (succeeded(result)) {
        CalendarDate day = until.date();
        result = post_demo_year(day.year, until);
        // The comparison is strict: with `until` on 31 March only January and February are
        // settled, and from 1 April March is too.
        for (int month = 1; month <= 12 && month_end(month, day.year) < until && succeeded(result); ++month)
            result = settle_month(month, day.year);
        if (succeeded(result))
            result = keep_bank_month(until, scratch);
        // The archive is unloaded whatever happened, and an earlier failure is kept over one from
        // unloading.
        if (Result unloaded = unload_archive(); succeeded(result))
            result = unloaded;
    }
    db::Server::instance().unload();
    close_data_dictionary();
    return result;
}

} // namespace velto::demo
