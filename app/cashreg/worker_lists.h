#pragma once
// What a register driver with a worker thread shares with the GUI side: the
// rows of the receipt the register is selling, the rows of the receipts it has
// finished, and the one pending PLU request. The worker adds and commits rows
// and posts requests; the GUI side takes rows and answers requests.
//
//     lists.add(row);                 // worker, as each sale line comes
//     lists.commit();                 // worker, when the receipt closes
//     ReceiptRow row;
//     while (lists.take_first(&row) == 0)  // GUI side
//         store(row);

#include "app/cashreg/register_interface.h"

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace velto::cashreg {

// Set to -1 by a driver's close and cleared by its open; its worker ends when it is non-zero.
// One worker driver is open at a time.
extern std::atomic<int32_t> register_worker_stop;

class ReceiptRowLists
{
public:
    void add(const ReceiptRow& row);
    // Moves the receipt in progress, whole, behind the finished ones; false when it held nothing.
    bool commit();
    void drop_receipt();
    // Drops the receipt's last row; false when it had none.
    bool drop_last();
    // 0 and the oldest finished row, or REG_NOTHING_WAITING.
    [[nodiscard]] Result take_first(ReceiptRow* row);
    size_t ready_count();
    size_t in_progress_count();
    void clear();

private:
    std::mutex lock_;
    std::vector<ReceiptRow> in_progress_;
    std::deque<ReceiptRow> ready_;
};

// The pending PLU request. Each side writes the state last and reads it
// atomically: the worker fills the record before it marks the request
// pending, the GUI side the answer before it marks it answered or not found.
class PluHandOver
{
public:
    explicit PluHandOver(PluDescriptor& request) : request_(request) {}

    // The worker: marks the request pending and waits for the GUI side's
    // answer; the final state, or plu_pending when `stop` ended the wait.
    int32_t ask(const std::function<bool()>& stop, const std::function<void()>& pause);
    // The GUI side: 1 and the request, now taken, or 0 when none is pending.
    [[nodiscard]] Result take(PluDescriptor* out);
    void answer(const PluDescriptor& answer);

private:
    std::atomic_ref<int32_t> state() { return std::atomic_ref<int32_t>(request_.state); }
    PluDescriptor& request_;
};

} // namespace velto::cashreg
