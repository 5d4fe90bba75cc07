#include "app/cashreg/worker_lists.h"

#include <cstring>

namespace velto::cashreg {

std::atomic<int32_t> register_worker_stop{-1};

void ReceiptRowLists::add(const ReceiptRow& row)
{
    std::lock_guard guard(lock_);
    in_progress_.push_back(row);
}

bool ReceiptRowLists::commit()
{
    std::lock_guard guard(lock_);
    if (in_progress_.empty())
        return false;
    ready_.insert(ready_.end(), in_progress_.begin(), in_progress_.end());
    in_progress_.clear();
    return true;
}

void ReceiptRowLists::drop_receipt()
{
    std::lock_guard guard(lock_);
    in_progress_.clear();
}

bool ReceiptRowLists::drop_last()
{
    std::lock_guard guard(lock_);
    if (in_progress_.empty())
        return false;
    in_progress_.pop_back();
    return true;
}

Result ReceiptRowLists::take_first(ReceiptRow* row)
{
    std::lock_guard guard(lock_);
    if (ready_.empty())
        return REG_NOTHING_WAITING;
    *row = ready_.front();
    ready_.pop_front();
    return 0;
}

size_t ReceiptRowLists::ready_count()
{
    std::lock_guard guard(lock_);
    return ready_.size();
}

size_t ReceiptRowLists::in_progress_count()
{
    std::lock_guard guard(lock_);
    return in_progress_.size();
}

void ReceiptRowLists::clear()
{
    std::lock_guard guard(lock_);
    in_progress_.clear();
    ready_.clear();
}

int32_t PluHandOver::ask(const std::function<bool()>& stop, const std::function<void()>& pause)
{
    state().store(plu_pending);
    int32_t now = plu_pending;
    while ((now = state().load()) > 0) {
        if (stop())
            return plu_pending;
        pause();
    }
    return now;
}

Result PluHandOver::take(PluDescriptor* out)
{
    if (!out)
        return GEN_ERR_NULL_POINTER;
    int32_t expected = plu_pending;
    if (!state().compare_exchange_strong(expected, plu_taken))
        return 0;
    *out = request_;
    out->state = plu_taken;
    return 1;
}

void PluHandOver::answer(const PluDescriptor& answer)
{
    // The worker's record stays where the worker keeps it; an answer written elsewhere is copied in.
    int32_t final_state = answer.state;
    if (answer.record && request_.record && answer.record != request_.record)
        std::memcpy(request_.record, answer.record, request_.record_size);
    request_.request_number = answer.request_number;
    state().store(final_state);
}

} // namespace velto::cashreg
