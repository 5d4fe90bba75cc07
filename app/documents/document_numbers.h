#pragma once
// A document type's yearly counter, taken in two steps around the work that
// needs the number: the reservation locks the type's record and tells the
// next number; the commit stores the number used, if any, and unlocks. The
// fiscal documents and the orders share it.
//
//     DocumentNumber number = DocumentNumber::reserve("02");
//     if (!number)
//         return;                                   // no such type, or the user gave up waiting
//     db::Transaction transaction;
//     ... write what the number is for ...
//     TRY(number.store(used, date));              // in the same transaction
//     if (succeeded(transaction.commit()))
//         number.release(used);                    // else the destructor releases it unused

#include "platform/core/error.h"
#include "platform/dates/day_number.h"
#include "records/document_type.h"

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace velto {

class DocumentNumber
{
public:
    DocumentNumber() = default;
    // Locks the type's record, waiting behind a box the user can stop while
    // another station holds it; empty when the type does not exist, its
    // record cannot be read (which is reported), or the user stopped.
    static DocumentNumber reserve(std::string_view type_code);
    ~DocumentNumber() { release(0); }
    DocumentNumber(DocumentNumber&& other) noexcept;
    DocumentNumber& operator=(DocumentNumber&& other) noexcept;
    DocumentNumber(const DocumentNumber&) = delete;
    DocumentNumber& operator=(const DocumentNumber&) = delete;

    explicit operator bool() const { return type_id_ > 0; }
    // The counter + 1 of the fiscal year worked in; 0 when the type lends its
    // numbering from another (its counter is -1).
    int32_t next() const { return next_; }
    const DocumentType& type() const { return type_; }

    // Raises the counter to `number` and its date to `date` (neither is ever
    // lowered) and writes the type back, in the caller's transaction, with
    // its lines of the activity journal. A failed write is reported and answered.
    [[nodiscard]] Result store(int32_t number, DayNumber date);
    // Unlocks the type: `kept`, the number now stored, or 0 when none was.
    void release(int32_t kept);

private:
    int32_t type_id_ = 0;
    DocumentType type_{};
    int32_t next_ = 0;
    std::vector<std::pair<Tag, int32_t>> lines_; // for the activity journal, not yet written
    int32_t stored_ = 0;
};

// The type whose counter serves a type without numbering of its own: "01"
// for delivery notes, "02" for the other kinds.
std::string_view shared_numbering_type(const DocumentType& type);

// What the wait for a type locked by another station does between tries; the
// program's shows a box the user can stop with Esc. It is called with 0 first,
// then with the milliseconds waited, and with -1 once the type is locked;
// answering false gives up.
using NumberWait = std::function<bool(int elapsed_ms)>;
void set_number_wait(NumberWait wait);

} // namespace velto
