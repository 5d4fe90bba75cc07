#include "app/documents/document_numbers.h"

#include "app/shell/company.h"
#include "app/shell/dictionary.h"
#include "app/shell/lookups.h"
#include "app/shell/progress.h"
#include "app/shell/prompts.h"
#include "database/db.h"
#include "platform/core/text.h"
#include "platform/shell/app.h"
#include "resources/documents/document_confirmation.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace velto {

using namespace literals;

namespace {

constexpr Tag counter_write("TDDF");
constexpr int32_t informational = 0x8000000;
constexpr int retry_ms = 2000, pump_ms = 16;

// The two characters of the code, the first in the high byte, as the activity journal lists types.
int32_t code_number(const DocumentType& type)
{
    std::string_view code = type.code.stored();
    return (static_cast<unsigned char>(code[0]) << 8) | static_cast<unsigned char>(code[1]);
}

void journal(Tag what, int32_t value, const DocumentType& type, int32_t id)
{
    (void)VDXAdd2Journal(what, informational, value, code_number(type), id, nullptr);
}

void journal(const std::vector<std::pair<Tag, int32_t>>& lines, const DocumentType& type, int32_t id)
{
    for (const auto& [what, value] : lines)
        journal(what, value, type, id);
}

// The counter pair of the fiscal year worked in.
size_t year_slot()
{
    return company_state().previous_year ? 1 : 0;
}

// A negative time closes the box: the wait is over.
bool wait_in_box(int elapsed_ms)
{
    static StatusBox* box = nullptr;
    if (elapsed_ms < 0) {
        if (box != nullptr)
            close_status_box(std::exchange(box, nullptr));
        return false;
    }
    if (elapsed_ms == 0) {
        std::string text = dictionary_text(text::document_type_locked).value_or("");
        box = open_status_box(nullptr, text, 0, status_stoppable);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(pump_ms));
    (void)SHProcessEvents(0);
    bool go_on = box != nullptr && is_status_box_stopped(box) == 0;
    if (!go_on)
        (void)wait_in_box(-1);
    return go_on;
}

NumberWait& number_wait()
{
    static NumberWait wait = wait_in_box;
    return wait;
}

// Waits for another station to let the type go: tries again every two seconds
// and keeps the windows alive meanwhile. False when the user gave up.
bool lock_when_free(const DocumentType& type, int32_t id, Result first_failure)
{
    journal(Tag("LCK1"), first_failure, type, id);
    auto started = std::chrono::steady_clock::now();
    auto last_try = started;
    for (bool first = true;; first = false) {
        auto now = std::chrono::steady_clock::now();
        int elapsed = int(std::chrono::duration_cast<std::chrono::milliseconds>(now - started).count());
        if (!number_wait()(first ? 0 : std::max(elapsed, 1)))
            return false;
        if (now - last_try < std::chrono::milliseconds(retry_ms))
            continue;
        last_try = now;
        Result locked = VDXLock(DocumentType::tag, id);
        journal(succeeded(locked) ? Tag("LCK2") : Tag("LCK3"), locked, type, id);
        if (succeeded(locked)) {
            (void)number_wait()(-1); // closes the box
            return true;
        }
    }
}

} // namespace

void set_number_wait(NumberWait wait)
{
    number_wait() = wait ? std::move(wait) : NumberWait(wait_in_box);
}

DocumentNumber DocumentNumber::reserve(std::string_view type_code)
{
    db::Found<DocumentType> type = find_by_code(DocumentType::by_code, type_code);
    if (!type) {
        // No number is taken from a type that could not be read: the user is told why.
        if (failed(type.error))
            report_read_failure(type.error, DocumentType::tag);
        return {};
    }
    int32_t id = type->header.id;
    if (Result locked = VDXLock(DocumentType::tag, id); failed(locked) && !lock_when_free(*type, id, locked))
        return {};
    // What another station stored while we waited counts.
    db::Found<DocumentType> current = db::find_by_id<DocumentType>(id);
    if (!current) {
        (void)VDXUnlock(DocumentType::tag, id);
        if (failed(current.error))
            report_read_failure(current.error, DocumentType::tag);
        return {};
    }
    DocumentNumber number;
    number.type_id_ = id;
    number.type_ = *current;
    number.next_ = current->last_number[year_slot()] + 1;
    // Kept until the number is stored or released: written with the caller's
    // transaction, these lines cost no commit of their own.
    number.lines_.push_back({Tag("LOCK"), number.next_});
    return number;
}

DocumentNumber::DocumentNumber(DocumentNumber&& other) noexcept
    : type_id_(std::exchange(other.type_id_, 0)), type_(other.type_), next_(other.next_),
      lines_(std::move(other.lines_)), stored_(other.stored_)
{}

DocumentNumber& DocumentNumber::operator=(DocumentNumber&& other) noexcept
{
    if (this != &other) {
        release(0);
        type_id_ = std::exchange(other.type_id_, 0);
        type_ = other.type_;
        next_ = other.next_;
        lines_ = std::move(other.lines_);
        stored_ = other.stored_;
    }
    return *this;
}

Result DocumentNumber::store(int32_t number, DayNumber date)
{
    if (type_id_ <= 0 || number == 0)
        return 0;
    DocumentType stored = type_;
    size_t slot = year_slot();
    if (stored.last_number[slot] < number)
        stored.last_number[slot] = number;
    if (stored.last_date[slot] < date)
        stored.last_date[slot] = date;
    Result written = db::put(stored, type_id_);
    if (failed(written)) {
        show_write_failure(written, counter_write,
                           "Il contatore del tipo di documento non è stato aggiornato."_w);
        return written;
    }
    type_ = stored;
    stored_ = number;
    lines_.push_back({Tag("UNLK"), number});
    journal(std::exchange(lines_, {}), type_, type_id_);
    return 0;
}

void DocumentNumber::release(int32_t kept)
{
    if (type_id_ <= 0)
        return;
    if (kept == 0)
        lines_.push_back({Tag("ULK1"), 0});
    else if (kept != stored_)
        lines_.push_back({Tag("UNLK"), kept});
    journal(std::exchange(lines_, {}), type_, type_id_);
    (void)VDXUnlock(DocumentType::tag, std::exchange(type_id_, 0));
}

std::string_view shared_numbering_type(const DocumentType& type)
{
    return type.kind == DocumentType::Kind::delivery_note ? "01" : "02";
}

} // namespace velto
