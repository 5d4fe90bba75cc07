// The cash registers against simulated registers on pseudo-terminals, in real
// time: receipts of 20 rows collected per second from a register that sends
// each packet as soon as the last is answered, and the share of one core
// while the register only polls. First a driver alone, then the whole front
// end: the receipt-collection task on the tick list storing into an archive,
// with its longest pass.

#include "app/cashreg/fasy/fasy_driver.h"
#include "app/cashreg/front_end.h"
#include "app/cashreg/simulated_fasy_register.h"
#include "app/cashreg/simulated_register.h"
#include "app/shell/company.h"
#include "app/shell/settings.h"
#include "bench/archive.h"
#include "bench/bench.h"
#include "database/db.h"
#include "database/new_archive.h"
#include "platform/core/report.h"
#include "platform/host/dialogs.h"
#include "platform/shell/tick_tasks.h"
#include "records/archive_catalog.h"
#include "records/article.h"
#include "records/kit_component.h"
#include "records/receipt.h"

#include <atomic>
#include <chrono>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>
#include <time.h>

namespace {

using namespace velto;
using namespace velto::cashreg;
using testing::SimulatedTime;

// Both tests queue this many receipts and stop collecting once they have counted them all.
constexpr int receipts = 50;
// Must stay even: front_end() sends the rows in blocks of half this number. It is also how many
// articles open_company() adds.
constexpr int rows_per_receipt = 20;
// An idle poll and its answer take about 23 ms at 9600 baud.
constexpr int idle_pace_ms = 25;
constexpr double idle_seconds = 3;

// Processor time used so far by one thread, read from that thread's own clock. It needs a thread
// that has not been joined, and gives 0 when the clock cannot be read. Only the difference between
// two readings is of use.
double cpu_seconds(std::thread& thread)
{
    clockid_t clock{};
    timespec spent{};
    if (pthread_getcpuclockid(thread.native_handle(), &clock) != 0 || clock_gettime(clock, &spent) != 0)
        return 0;
    return static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) / 1e9;
}

// Times a driver on its own, first while it only polls and then while it collects. The result is 0
// when the receipts all arrive and the idle share is within its limit.
int fasy_register()
{
    testing::RegisterRealTime time;
    testing::SimulatedFasyRegister sim;
    // The pace is set before the driver opens the register, so the idle measurement is made at the
    // pace of a real line.
    sim.set_pace(idle_pace_ms);
    RegisterInterface reg;
    if (failed(reg_create_interface(&reg, "PLU_", &fasy::fasy_entry)))
        return bench::stopped("registers", "create");
    RegisterOpening opening;
    opening.flags = REG_FLAG_PLU_EXTERNAL;
    if (failed(reg_open(&reg, opening)))
        return bench::stopped("registers", "open");
    // The driver's state is reached through the interface for its worker thread, and is used only
    // before reg_close() and reg_destroy() below.
    auto& state = *static_cast<fasy::FasyState*>(reg.command.driver_state);

    double before = cpu_seconds(state.worker.thread);
    std::this_thread::sleep_for(std::chrono::duration<double>(idle_seconds));
    // Processor time as a percentage of the time slept: 0.03 s of work in 3 s is 1 percent of a
    // core.
    double idle = 100 * (cpu_seconds(state.worker.thread) - before) / idle_seconds;

    // With no pause before the answers, the rate measured next depends on the exchange itself and
    // not on the line speed.
    sim.set_pace(0);
    for (int receipt = 1; receipt <= receipts; ++receipt) {
        // A receipt is an opening record, twenty sales and a closing record, 22 records in all.
        std::vector<std::string> records{testing::fasy_opened(receipt)};
        for (int row = 0; row < rows_per_receipt; ++row)
            records.push_back(testing::fasy_sale("8001234500" + std::to_string(row), 'A', 250, 1000));
        records.push_back(testing::fasy_closed(receipt));
        sim.send_journal(records);
    }
    auto start = std::chrono::steady_clock::now();
    int ends = 0;
    ReceiptRow row;
    // The time limit ends the loop if the receipts stop coming; the count is then short and the
    // test reports that it stopped.
    while (ends < receipts && bench::seconds_since(start) < 60) {
        // Zero means a row was fetched. Only a row numbered 0 adds to the count, as it marks the
        // end of a receipt; otherwise the loop rests briefly before asking again.
        if (reg_next_row(&reg, &row) == 0)
            ends += row.row_number == 0;
        else
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    double elapsed = bench::seconds_since(start);
    (void)reg_close(&reg);
    (void)reg_destroy(&reg);
    // Tested after the register is closed and destroyed, so that a short collection releases them
    // too.
    if (ends < receipts)
        return bench::stopped("registers", "collection");
    bench::report_figure("registers fasy receipts of 20 rows/s", receipts / elapsed);
    return bench::report("registers fasy idle polling % of a core", idle, 10) ? 0 : 1;
}

// What the whole process spent on a processor so far.
double process_cpu_seconds()
{
    rusage usage{};
    (void)getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](timeval t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    // Time in user code and time in the kernel are added, because polling a terminal spends much
    // of its time in system calls.
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Makes the archive, copies its status, fixed codes and company records into the shared company
// state, and adds the articles. It gives false as soon as one of the three records is absent or an
// article is refused.
bool open_company(const std::filesystem::path& folder)
{
    std::string file = (folder / "bench.vtqm").string();
    if (!velto::bench::open_new_archive(file, {"Prova Srl", "01234567890", 2025, 1, 2}))
        return false;
    set_error_reporter([](Result code, Tag, std::string_view, int) { return code; });
    CompanyState& state = company_state();
    db::Found<SystemStatus> status = db::find_by_id<SystemStatus>(1);
    db::Found<FixedCodes> fixed = db::find_by_id<FixedCodes>(1);
    db::Found<Company> company = db::find_by_id<Company>(1);
    if (!status || !fixed || !company)
        return false;
    state.status = *status;
    state.fixed = *fixed;
    state.company = *company;
    // Twenty articles, codes 80012300 to 80012319, priced from 250 to 269 in steps of one. The
    // sales records in front_end() carry the same prices.
    for (int n = 0; n < rows_per_receipt; ++n) {
        db::CardOf<Article, KitComponent> article;
        article.master.code.assign_cut(std::to_string(80012300 + n));
        article.master.receipt_description.assign_cut("ART " + std::to_string(n));
        article.master.sale_price_with_vat.euro = Amount(250 + n, 2);
        if (failed(db::add_card(article)))
            return false;
    }
    return true;
}

// How many receipts the archive holds, or -1 when its status cannot be read. As -1 is below any
// target, the collecting loop goes on until its time limit instead of ending early.
int32_t stored_receipts()
{
    DBStatus archive;
    return VDXGetDBStatus(Receipt::tag, 0, &archive) == 0 ? archive.records : -1;
}

// An alert is printed and answered, so that a lost receipt shows among the figures.
class PrintedAlerts : public host::AnswerSource
{
public:
    // Answers at once, so an alert cannot hold up the unattended run.
    int32_t alert(const host::AlertRequest& request) override
    {
        std::printf("alert: %s\n", request.text.c_str());
        return 1;
    }
    host::FileDialogAnswer ask_file(const host::FileDialogRequest&) override { return {}; }
};

// The front end as the program runs it: the tick list pumped every 16 ms.
int front_end()
{
    constexpr double pump_ms = 16;
    auto folder = bench::scratch_folder("velto-bench-registers");
    if (!open_company(folder))
        return bench::stopped("registers", "making the archive");
    // The settings are filled in before init_cash_register() and activate_cash_register() are
    // called.
    ProgramConfig& config = program_config();
    config.cash_register_active = 1;
    config.cash_register_kind = register_kind_rch;
    config.cash_register_port = 1;
    config.cash_register_options.set_bits(
        uint32_t(ProgramConfig::CashRegisterOptions::automatic_receipt_reading));
    PrintedAlerts alerts;
    host::set_answer_source(&alerts);
    testing::RegisterRealTime time;
    testing::SimulatedRegister sim;
    // The tick list is prepared before the register's collection task can be put on it.
    TMInitTickTasks();
    if (failed(init_cash_register()) || failed(activate_cash_register(1)))
        return bench::stopped("registers", "activating the register");

    // Covers the idle passes as well as the collecting ones, since both loops below use the same
    // lambda.
    double longest_ms = 0;
    auto pass = [&] {
        auto start = std::chrono::steady_clock::now();
        (void)TMRunTickTasks(tick_pass_pump);
        longest_ms = std::max(longest_ms, 1000 * bench::seconds_since(start));
        // The sleep is counted from the start of the pass, so work and rest together take 16 ms:
        // after 3 ms of work it sleeps 13. A pass longer than 16 ms is followed by the next
        // without a rest.
        std::this_thread::sleep_until(start + std::chrono::microseconds(int(pump_ms * 1000)));
    };
    auto idle_start = std::chrono::steady_clock::now();
    double before = process_cpu_seconds();
    while (bench::seconds_since(idle_start) < idle_seconds)
        pass();
    // Divided by the time really elapsed, because the last pass can run a little beyond the three
    // seconds.
    double idle = 100 * (process_cpu_seconds() - before) / bench::seconds_since(idle_start);

    // A journal block holds up to 20 records: a receipt comes in two.
    for (int receipt = 1; receipt <= receipts; ++receipt) {
        std::vector<std::string> records;
        for (int row = 0; row < rows_per_receipt; ++row) {
            records.push_back(testing::item_record(1, 0, 2, 250 + row, 100));
            // The list is sent and emptied after rows 10 and 20, so it is empty again when the end
            // record below is added, and that record travels in a block of its own.
            if (records.size() == rows_per_receipt / 2) {
                sim.add_journal_block(records);
                records.clear();
            }
        }
        // 5190 is the sum of the twenty prices, 20 × 250 plus 0 + 1 + ... + 19 = 190. It must
        // change if the rows or their prices do.
        records.push_back(testing::end_record(1, 15, 1, 5190, receipt, 10));
        sim.add_journal_block(records);
    }
    auto start = std::chrono::steady_clock::now();
    while (stored_receipts() < receipts && bench::seconds_since(start) < 120)
        pass();
    double elapsed = bench::seconds_since(start);
    // Read before the server is unloaded, as the count comes from the open archive.
    int32_t stored = stored_receipts();
    (void)deactivate_cash_register();
    release_cash_register();
    db::Server::instance().unload();
    std::filesystem::remove_all(folder);
    // The shortfall is reported only after the register is released and the folder removed.
    if (stored < receipts)
        return bench::stopped("registers", "collecting the receipts");
    bench::report_figure("registers front end receipts of 20 rows/s", receipts / elapsed);
    // The pass that read a journal block waited for the register's answer, as
    // the driver's exchange does; the database requests never wait.
    bench::report_figure("registers front end longest pass ms", longest_ms);
    return bench::report("registers front end idle % of a core", idle, 10) ? 0 : 1;
}

} // namespace

int main()
{
    int driver = fasy_register();
    // The driver's result is kept and joined with a bitwise or, so the front end is measured even
    // when the driver's test has failed, and either failure gives a nonzero exit.
    return front_end() | driver;
}
