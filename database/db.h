#pragma once
// Typed wrappers over the archive calls for records declared as structs:
// a struct names its archive (`Record::tag`) and is stored as its bytes.
//
//     TRY(db::each<Bank>(Bank::by_abi.number, db::key_bytes(abi), [&](const Bank& bank) { ... }));
//     db::Transaction transaction;
//     ... writes ...
//     return transaction.commit();

#include "database/cards.h"
#include "database/vdx.h"

#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace velto::db {

// A layout that clients exchange but the archive does not keep.
template <typename R>
constexpr bool is_variant()
{
    if constexpr (requires { R::variant; })
        return R::variant != 0;
    else
        return false;
}

template <typename R>
concept StoredRecord = std::is_trivially_copyable_v<R> && !is_variant<R>() && requires
{
    R::tag;
};

// A read that failed for any reason but "not found" is an error, never an empty answer.
template <typename R>
struct Found
{
    std::optional<R> record;
    Result error = 0;
    explicit operator bool() const { return record.has_value(); }
    // What a look-up that found nothing answers: the failed read, or `missing`.
    Result error_or(Result missing) const { return failed(error) ? error : missing; }
    const R& operator*() const { return *record; }
    const R* operator->() const { return &*record; }
};

// A key given as text (a code, a built key), as the finds and scans take it.
inline std::span<const unsigned char> key_bytes(std::string_view text)
{
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// A key of one number (an entry's number, a record's id) as it is stored; the
// number must outlive the find or scan.
template <class Number>
requires std::is_integral_v<Number> std::span<const unsigned char> key_bytes(const Number& number)
{
    return {reinterpret_cast<const unsigned char*>(&number), sizeof number};
}

template <StoredRecord R>
Found<R> find(int32_t key_number, std::span<const unsigned char> key)
{
    R record{};
    Result read = VDXGetRecordFromKey(R::tag, key_number, key.data(), static_cast<int32_t>(key.size()),
                                      &record, sizeof record);
    if (read == no_record)
        return {};
    if (failed(read))
        return {std::nullopt, read};
    return {record, 0};
}

template <StoredRecord R>
Found<R> find_by_id(int32_t id)
{
    R record{};
    Result read = VDXGetRecordFromRecID(R::tag, id, &record, sizeof record);
    if (read == no_record)
        return {};
    if (failed(read))
        return {std::nullopt, read};
    return {record, 0};
}

// Records by id read in one go, as a report that has gathered the ids wants
// them: ids in ascending order read fastest. Each id's record is added to
// `out`, or none for an id without one; a failed read ends it.
[[nodiscard]] Result read_each_by_id(Tag tag, std::span<const int32_t> ids, size_t record_size,
                                     std::vector<unsigned char>& out, std::vector<bool>& found);
// The same as a warehouse (or another record set `ref` names) holds them, for a
// pass that tells a record that fails to read and goes on: each id's result is
// 0, no_record, or the failure of its read.
[[nodiscard]] Result read_each_in(Tag tag, std::span<const int32_t> ids, uint16_t ref, size_t record_size,
                                  std::vector<unsigned char>& out, std::vector<Result>& results);

template <StoredRecord R>
[[nodiscard]] Result find_each_by_id(std::span<const int32_t> ids, std::vector<std::optional<R>>& out)
{
    std::vector<unsigned char> bytes;
    std::vector<bool> found;
    TRY(read_each_by_id(R::tag, ids, sizeof(R), bytes, found));
    out.clear();
    for (size_t n = 0; n < found.size(); ++n) {
        std::optional<R>& record = out.emplace_back();
        if (found[n])
            std::memcpy(&record.emplace(), bytes.data() + n * sizeof(R), sizeof(R));
    }
    return 0;
}

// Each detail row of the master record `master`, in order, to `visit`, whose
// failure (or stop) ends them and is given back, as a failed read is. None is
// no failure.
template <StoredRecord R, typename Visit>
Result for_each_detail(int32_t master, Visit&& visit)
{
    for (int32_t n = 1;; ++n) {
        R row{};
        Result read = VDXGetNthDetail(R::tag, master, n, &row, sizeof row);
        if (read == no_record)
            return 0;
        if (failed(read))
            return read;
        TRY(visit(row));
    }
}

// The records of one key from a start key on, in key order; closes itself.
// A failure ends the walk and stays in `error()`, which the code after the
// loop must read: a walk with nothing to do after it is `each` below. The
// loop goes over `records()` of a named scan, since a range-for binds its
// range to a name the compiler cannot tell from the caller's own; a scan
// made in the loop's head, whose error no one could ask, does not compile.
//
//     db::Scan<Bank> banks(Bank::by_abi.number, from);
//     for (const Bank& bank : banks.records()) ...
//     TRY(banks.error());
template <StoredRecord R>
class Scan
{
public:
    Scan(int32_t key_number, std::span<const unsigned char> from = {})
        : handle_(VDXScanOpen(R::tag, key_number)), from_(from.begin(), from.end())
    {
        if (failed(handle_))
            error_ = handle_;
    }
    ~Scan()
    {
        if (succeeded(handle_))
            (void)VDXScanClose(handle_);
    }
    Scan(const Scan&) = delete;
    Scan& operator=(const Scan&) = delete;

    Result error() const { return error_; }

    class iterator
    {
    public:
        using value_type = R;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        explicit iterator(Scan* scan) : scan_(scan) { advance(); }
        const R& operator*() const { return record_; }
        const R* operator->() const { return &record_; }
        iterator& operator++()
        {
            advance();
            return *this;
        }
        void operator++(int) { advance(); }
        bool operator==(std::default_sentinel_t) const { return scan_ == nullptr; }

    private:
        void advance()
        {
            if (scan_ && !scan_->next(record_))
                scan_ = nullptr;
        }
        Scan* scan_ = nullptr;
        R record_{};
    };

    class Records
    {
    public:
        iterator begin() { return iterator(failed(scan_.handle_) ? nullptr : &scan_); }
        std::default_sentinel_t end() { return {}; }

    private:
        friend Scan;
        explicit Records(Scan& scan) : scan_(scan) {}
        Scan& scan_;
    };
    Records records() & { return Records(*this); }
    Records records() && = delete;

private:
    bool next(R& record)
    {
        Result read = started_ ? VDXScanNext(R::tag, handle_, &record, sizeof record)
                               : VDXScanLocate(R::tag, handle_, from_.data(),
                                               static_cast<int32_t>(from_.size()), &record, sizeof record);
        started_ = true;
        if (failed(read) && read != end_of_scan)
            error_ = read;
        return succeeded(read);
    }

    Result handle_;
    std::vector<unsigned char> from_;
    bool started_ = false;
    Result error_ = 0;
};

template <StoredRecord R>
Scan<R> scan(int32_t key_number, std::span<const unsigned char> from = {})
{
    return Scan<R>(key_number, from);
}

// Each record of one key from a start key on, in key order, to `visit`; the
// walk's failure is the answer, so that a damaged index met halfway is never
// taken for the end of the list. `visit` answers true to go on and false to
// stop; or 0 to go on, end_of_scan to stop, and a failure, which ends the
// walk and is given back. One that answers nothing sees every record.
//
//     TRY(db::each<Bank>(Bank::by_abi.number, from, [&](const Bank& bank) { ...; return true; }));
template <StoredRecord R, typename Visit>
[[nodiscard]] Result each(int32_t key_number, std::span<const unsigned char> from, Visit&& visit)
{
    using Answer = std::invoke_result_t<Visit&, const R&>;
    Scan<R> scan(key_number, from);
    for (const R& record : scan.records()) {
        if constexpr (std::is_void_v<Answer>) {
            visit(record);
        } else if constexpr (std::is_same_v<Answer, bool>) {
            if (!visit(record))
                break;
        } else {
            Result answer = visit(record);
            if (answer == end_of_scan)
                break;
            if (failed(answer))
                return answer;
        }
    }
    return scan.error();
}

template <StoredRecord R, typename Visit>
[[nodiscard]] Result each(int32_t key_number, Visit&& visit)
{
    return each<R>(key_number, {}, std::forward<Visit>(visit));
}

// `each` with each record's id beside it, for rows, whose bytes hold none;
// `visit(id, record)` answers true to go on.
template <StoredRecord R, typename Visit>
[[nodiscard]] Result each_with_id(int32_t key_number, std::span<const unsigned char> from, Visit&& visit)
{
    int32_t scan = VDXScanOpen(R::tag, key_number);
    if (failed(scan))
        return scan;
    R record{};
    KeyPosition position;
    Result read = VDXScanLocateKey(R::tag, scan, from.data(), static_cast<int32_t>(from.size()), &record,
                                   sizeof record, &position);
    for (; succeeded(read); read = VDXScanNextKey(R::tag, scan, &record, sizeof record, &position))
        if (!visit(position.id, std::as_const(record))) {
            read = end_of_scan;
            break;
        }
    (void)VDXScanClose(scan);
    return read == end_of_scan ? Result{0} : read;
}

// Each entry of a key from `from` on, as its record's id and its key bytes,
// with no record read: for a report that wants only what the key holds. `each`
// answers false to stop, and may not read the archive meanwhile.
[[nodiscard]] Result
walk_keys(Tag tag, int32_t key_number, std::span<const unsigned char> from,
          const std::function<bool(int32_t id, std::span<const unsigned char> key)>& each);

// 0, or damaged_record when a company's figures or stock of a record lie where
// no record's would, or in a slot its archive does not keep: a check of the books
// that would read them as zeros. Given the archives whose figures a report reads,
// what the rules keep aside beside others' records is not matched to them.
[[nodiscard]] Result check_stock_rows(std::span<const Tag> read = {});

// Records written back by their ids in one call, `records` holding them one
// after another: all of them or none.
[[nodiscard]] Result put_each_by_id(Tag tag, std::span<const int32_t> ids, std::span<unsigned char> records,
                                    size_t record_size);

template <StoredRecord R>
[[nodiscard]] Result put_each(std::span<const int32_t> ids, std::span<R> records)
{
    if (ids.size() != records.size())
        return bad_argument;
    return put_each_by_id(
        R::tag, ids, {reinterpret_cast<unsigned char*>(records.data()), records.size_bytes()}, sizeof(R));
}

// Every record of the archive in the current company's set, as `change`
// leaves it, written back in one call and one pass: all of them or none. A
// change keeps the header, a row's master and number, and every unique key;
// a failure it answers stops the call.
using RecordChange = std::function<Result(std::span<unsigned char> record)>;
[[nodiscard]] Result rewrite_each_by_tag(Tag tag, const RecordChange& change);

// One more new year for the current company: every journal row and entry reads a
// year older, as a rewrite of each would leave it, and none is written.
[[nodiscard]] Result roll_years();

// A change of one record by its fields, for a pass over the stored bytes: a
// stored record too short for its fields is refused, a longer one keeps its tail.
template <StoredRecord R, class Change>
RecordChange typed_change(Change change)
{
    return [change](std::span<unsigned char> bytes) -> Result {
        R record;
        if (bytes.size() < sizeof record)
            return bad_argument;
        std::memcpy(&record, bytes.data(), sizeof record);
        TRY(change(record));
        std::memcpy(bytes.data(), &record, sizeof record);
        return 0;
    };
}

template <StoredRecord R, class Change>
[[nodiscard]] Result rewrite_each(Change change)
{
    return rewrite_each_by_tag(R::tag, typed_change<R>(std::move(change)));
}

// Writes a record: id 0 adds. The record comes back as stored.
template <StoredRecord R>
[[nodiscard]] Result put(R& record, int32_t id)
{
    return VDXPutRecordFromRecID(R::tag, id, &record, sizeof record);
}

// All or nothing: rolls back unless committed.
class Transaction
{
public:
    Transaction() : begun_(VDXBeginTransaction()) {}
    ~Transaction()
    {
        if (open())
            (void)VDXRollbackTransaction();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // The failure of beginning, if any.
    Result status() const { return begun_; }
    [[nodiscard]] Result commit()
    {
        if (!open())
            return failed(begun_) ? begun_ : bad_argument;
        done_ = true;
        return VDXCommitTransaction();
    }

private:
    bool open() const { return succeeded(begun_) && !done_; }
    Result begun_;
    bool done_ = false;
};

} // namespace velto::db
