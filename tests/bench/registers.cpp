// A cash register's driver against a simulated register on a pseudo-terminal,
// in real time: receipts of 20 rows collected per second from a register that
// sends each packet as soon as the last is answered, and the driver's share
// of one core while the register only polls.

#include "app/cashreg/fasy/fasy_driver.h"
#include "app/cashreg/simulated_fasy_register.h"
#include "bench/bench.h"

#include <atomic>
#include <chrono>
#include <pthread.h>
#include <thread>
#include <time.h>

namespace {

using namespace velto;
using namespace velto::cashreg;
using testing::SimulatedTime;

constexpr int receipts = 50;
constexpr int rows_per_receipt = 20;
// An idle poll and its answer take about 23 ms at 9600 baud.
constexpr int idle_pace_ms = 25;
constexpr double idle_seconds = 3;

// The simulated register keeps a time of its own: here it follows the system's.
class RealTime
{
public:
    RealTime()
        : thread_([this] {
              auto last = std::chrono::steady_clock::now();
              while (running_) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  auto now = std::chrono::steady_clock::now();
                  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
                  if (ms > 0) {
                      SimulatedTime::advance(static_cast<uint64_t>(ms));
                      last += std::chrono::milliseconds(ms);
                  }
              }
          })
    {}
    ~RealTime()
    {
        running_ = false;
        thread_.join();
    }

private:
    std::atomic<bool> running_{true};
    std::thread thread_;
};

double cpu_seconds(std::thread& thread)
{
    clockid_t clock{};
    timespec spent{};
    if (pthread_getcpuclockid(thread.native_handle(), &clock) != 0 || clock_gettime(clock, &spent) != 0)
        return 0;
    return static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) / 1e9;
}

int fasy_register()
{
    RealTime time;
    testing::SimulatedFasyRegister sim;
    sim.set_pace(idle_pace_ms);
    RegisterInterface reg;
    if (failed(reg_create_interface(&reg, "PLU_", &fasy::fasy_entry)))
        return bench::stopped("registers", "create");
    RegisterOpening opening;
    opening.flags = REG_FLAG_PLU_EXTERNAL;
    if (failed(reg_open(&reg, opening)))
        return bench::stopped("registers", "open");
    auto& state = *static_cast<fasy::FasyState*>(reg.command.driver_state);

    double before = cpu_seconds(state.worker.thread);
    std::this_thread::sleep_for(std::chrono::duration<double>(idle_seconds));
    double idle = 100 * (cpu_seconds(state.worker.thread) - before) / idle_seconds;

    sim.set_pace(0);
    for (int receipt = 1; receipt <= receipts; ++receipt) {
        std::vector<std::string> records{testing::fasy_opened(receipt)};
        for (int row = 0; row < rows_per_receipt; ++row)
            records.push_back(testing::fasy_sale("8001234500" + std::to_string(row), 'A', 250, 1000));
        records.push_back(testing::fasy_closed(receipt));
        sim.send_journal(records);
    }
    auto start = std::chrono::steady_clock::now();
    int ends = 0;
    ReceiptRow row;
    while (ends < receipts && bench::seconds_since(start) < 60) {
        if (reg_next_row(&reg, &row) == 0)
            ends += row.row_number == 0;
        else
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    double elapsed = bench::seconds_since(start);
    (void)reg_close(&reg);
    (void)reg_destroy(&reg);
    if (ends < receipts)
        return bench::stopped("registers", "collection");
    bench::report_figure("registers fasy receipts of 20 rows/s", receipts / elapsed);
    return bench::report("registers fasy idle polling % of a core", idle, 10) ? 0 : 1;
}

} // namespace

int main()
{
    return fasy_register();
}
