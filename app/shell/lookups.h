#pragma once
// Small reads that many cards and procedures share: one record of a table or
// archive and the one value they need, the tests of a date or a causal before
// a registration or a document is written, and the gates that keep the
// journal and documents windows shut while the company's fixed data are
// incomplete. Reading is here; the rules themselves are in business/.

#include "business/codes.h"
#include "business/stock.h"
#include "database/db.h"
#include "records/accounting_causal.h"
#include "records/company.h"
#include "records/customer_supplier.h"
#include "records/document_type.h"
#include "records/warehouse_causal.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velto {

// A read of `archive` that failed, with what the archive says of it.
void report_read_failure(Result failure, Tag archive);

// The code blank-filled (or cut) to the width of the key it is looked up by.
std::string key_text(std::string_view code, size_t width);

// One record by a code key; blank-fills the code to the key's width.
template <typename R>
db::Found<R> find_by_code(const RecordKey<R>& key, std::string_view code)
{
    std::string bytes = key_text(code, key.length());
    return db::find<R>(key.number, db::key_bytes(bytes));
}

// The record a code names; none for a blank code or one that names nothing,
// and the failed read in `error`, which a report or a write refuses on.
template <typename R>
db::Found<R> record_named(const RecordKey<R>& key, std::string_view code)
{
    if (code.empty())
        return {};
    return find_by_code(key, code);
}

// What a card shows of the record a code links it to: a cleared record for a
// blank code; none for a code that names nothing, where what it shows stays.
// A read that failed is reported, and shows nothing either.
template <typename R>
std::optional<R> linked_record(const RecordKey<R>& key, std::string_view code)
{
    if (code.empty())
        return cleared_record<R>();
    return shown_record(key, code);
}

// The look-ups of one print or write: each answers as record_named does, and
// the first read that failed stays in `error()`, which the caller reads
// before it prints or writes what it found.
class Reads
{
public:
    template <typename R>
    std::optional<R> named(const RecordKey<R>& key, std::string_view code)
    {
        db::Found<R> found = record_named(key, code);
        keep_failure(found.error);
        return found.record;
    }
    // A read made otherwise, kept with the look-ups' when it failed.
    void keep_failure(Result read)
    {
        if (failed(read) && succeeded(error_))
            error_ = read;
    }
    Result error() const { return error_; }

private:
    Result error_ = 0;
};

// The record a code names, for a window that shows what it says: a read that
// failed is reported as it happens, and shows nothing.
template <typename R>
std::optional<R> shown_record(const RecordKey<R>& key, std::string_view code)
{
    db::Found<R> found = record_named(key, code);
    if (failed(found.error))
        report_read_failure(found.error, R::tag);
    return found.record;
}

// The record of an id, as shown_record answers for a code.
template <typename R>
std::optional<R> shown_record_by_id(int32_t id)
{
    db::Found<R> found = db::find_by_id<R>(id);
    if (failed(found.error))
        report_read_failure(found.error, R::tag);
    return found.record;
}

// 1 when a record has the code, 0 when none has, or the failed read.
template <typename R>
[[nodiscard]] Result code_found(const RecordKey<R>& key, std::string_view code)
{
    std::string bytes = key_text(code, key.length());
    return VDXKeyExists(R::tag, key.number, bytes.data(), static_cast<int32_t>(bytes.size()));
}

// `refusal` when a record has the code already; a failed read is the answer,
// so that no check lets a write through on a read it could not make.
template <typename R>
[[nodiscard]] Result refuse_taken_code(const RecordKey<R>& key, std::string_view code, Result refusal)
{
    Result found = code_found(key, code);
    return failed(found) ? found : found > 0 ? refusal : Result{0};
}

// `refusal` when no record has the code; a failed read is the answer.
template <typename R>
[[nodiscard]] Result refuse_missing_code(const RecordKey<R>& key, std::string_view code, Result refusal)
{
    Result found = code_found(key, code);
    return failed(found) ? found : found > 0 ? Result{0} : refusal;
}

// ---- Causals and accounts

// The accounting causal's kind, 0 when it is not found, or the failed read.
[[nodiscard]] Result get_tbcc_kind(std::string_view code, AccountingCausal* copy = nullptr);
// The warehouse causal's kind: its type, plus 12 for goods held for others.
int warehouse_causal_kind(const WarehouseCausal& causal);
// That kind by the causal's code, 1 to 24; 0 when it is not found, or the failed read.
[[nodiscard]] Result get_tbcm_kind(std::string_view code, WarehouseCausal* copy = nullptr);
// The type word of the account's master ("mastro"), 0 when it is not found,
// or the failed read.
[[nodiscard]] Result get_mastro_type(std::string_view account);
// The code up to, not including, its level-th separator, blank-filled to `length`.
std::string copy_account_code_level(std::string_view code, size_t length, int level);
// The account's posting-side word, 0 when it is not found, or the failed read.
[[nodiscard]] Result get_account_movement_type(std::string_view account);

// ---- Dates

// The calendar year the company works in: that of the fiscal year in use.
int working_year();
enum class DateYear : int
{
    following = 0,
    working = 1,
    other = 2,
};
DateYear classify_date_year(DayNumber date);

// The tests before a registration is written; `full` adds the end of the
// fiscal year and the calendar years around the working one.
[[nodiscard]] Result check_registration_date(DayNumber date, bool full);
// Refuses a date before the last protocol of the causal's VAT register in that VAT year.
[[nodiscard]] Result check_register_date(DayNumber date, std::string_view causal_code);

// ---- Documents

// Whether the warehouse causal suits the document kind.
[[nodiscard]] Result check_causal_for_doc_kind(int document_kind, const WarehouseCausal& causal);
// Goods held for others go to titles 50 to 59, own goods to the others.
[[nodiscard]] Result check_deposit_title(std::string_view title, const WarehouseCausal& causal);
// A framework agreement named by a document: valid on the date and, with a
// warning, for the document's party. The commission category goes to
// `category` when the agreement applies, blanks when it does not.
[[nodiscard]] Result check_framework_agreement(std::string_view code, DayNumber date, std::string_view party,
                                               bool supplier, FixedText<4>* category = nullptr);
// The print layout of a document type: its own, else by its kind.
Tag get_doc_layout_tag(const DocumentType& type);
// A two-character code as the number warehouses and titles are compared by.
business::Code2 get_code2_number(std::string_view code);
// A code of sixteen '#' is a placeholder: blanks it and answers -1; else 0.
int clear_hash_placeholder(FixedText<16>& code);
// Whether the party has an open item for the document (year and number, 12 characters).
// 1 when the party has the open item, 0 when not, or the failed read.
[[nodiscard]] Result open_item_found(std::string_view party, std::string_view year_and_number);

// ---- Records by key

// The record of a key read for a warehouse: its id, 0 when the key is not found, -1 when the read fails.
int32_t read_record_by_key_ref(Tag tag, int32_t key_number, std::span<const unsigned char> key,
                               std::span<unsigned char> buffer, uint16_t warehouse_ref);
// One detail row by its master and number; its id goes to `id`.
[[nodiscard]] Result read_detail_row(Tag rows, int32_t master, int16_t row, std::span<unsigned char> buffer,
                                     int32_t* id = nullptr);

// ---- Parties, VAT and the fixed data

// The party's payment-condition code, and its whole record when asked; nothing when not found.
// For a window: a read that failed is reported as it happens, and answers nothing too.
std::optional<FixedText<8>> get_cf_payment_code(std::string_view party, CustomerSupplier* copy = nullptr);
// The VAT code's rate, zero when not found. For a window: a read that failed is reported as it
// happens, and answers zero too.
Percent get_vat_rate(std::string_view vat_code);
// The fixed data's summary accounts, read afresh.
business::SummaryAccounts refreshed_summary_accounts();
int find_cf_summary_account(std::string_view code);
[[nodiscard]] Result check_ledger_account(std::string_view code);
void report_generic_error(Result code);

// The open company's record as the server holds it now: 0, or the failed read; a record that
// is not there is db::no_record, as every company has one. Never the copy kept at opening,
// which would let damage pass for the company's own values.
[[nodiscard]] Result read_open_company(Company& company);

// Reads the company's status and fixed data again from the server.
void refresh_local_status();
void refresh_local_fixed_codes();
// The status read again, for a caller that must not go on from the copy it has: a read
// that failed is reported, and answered.
[[nodiscard]] Result read_local_status();

// The number a new record of a numbered archive takes: one past the counter of the company's
// status that its record declares, as the server holds it now; 0 when the status cannot be
// read (which is reported).
int32_t next_number(const ArchiveLayout& archive);
template <class Record>
int32_t next_number()
{
    static_assert(Record::archive.numbered, "the record declares no counter");
    return next_number(Record::archive);
}

// The fiscal year's first and last day from the company record as stored now: 0, or the
// failed read (no_record when it is not there), with `dates` left as they were.
struct YearDates
{
    DayNumber start;
    DayNumber end;
};
[[nodiscard]] Result get_year_dates(bool previous, YearDates& dates);
// msg::date_outside_working_year for a date outside the year being worked in
// (the previous one while it is open for work).
[[nodiscard]] Result check_date_in_working_year(DayNumber date);

// ---- Window gates: 0 when the window may open, -1 while fixed data are missing

[[nodiscard]] Result journal_window_gate();
[[nodiscard]] Result documents_window_gate();
// The gates as the window openers use them: a closed one says why.
bool journal_window_may_open();
bool documents_window_may_open();

} // namespace velto
