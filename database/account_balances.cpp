/*
 * Works out account totals from journal rows, either by a ranged walk of key 2 for one account or
 * from sums that gather makes for all accounts in one pass. add_account_balance chooses: a summary
 * account is split into its parties, each going through the same call again; a query that matches
 * the gathered period is answered from the sums; the rest are walked. Both ways feed rows in date
 * order, which last_date depends on. Read failures are kept in error_, which later successes do
 * not clear.
 */
#include "database/account_balances.h"

#include "database/db.h"
#include "database/server.h"
#include "records/customer_supplier.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace velto::db {

namespace {

using AccountRowKey = JournalRow::keys::by_account; // the side ends the key: 1 credit
using SummaryKey = CustomerSupplier::keys::by_summary_account;

// Where an account's rows of a year begin: no entry and no side yet.
constexpr size_t start_parts = 3;

// The code may come with trailing blanks, so it is compared with the stored form of the key; the
// size test then keeps code 12 from matching account 123.
bool same_account(const AccountRowKey& key, std::string_view code, int16_t year)
{
    return key.debit_account.stored().substr(0, code.size()) == code &&
           key.debit_account.view().size() <= code.size() && key.year_selector == year;
}

} // namespace

void add_row_to_line(BalanceLine& totals, const JournalRow& row, RowSide side)
{
    if (side == RowSide::credit)
        totals.credit += row.credit_amount;
    else
        totals.debit += row.debit_amount;
    totals.last_date = row.registration_date;
}

// Found by a row's code in place, without a string made for each row.
struct CodeHash
{
    using is_transparent = void;
    // A string and a view of the same characters hash alike by the standard, so a stored key is
    // found by a view.
    size_t operator()(std::string_view code) const { return std::hash<std::string_view>{}(code); }
};

struct AccountRows::Gathered
{
    DayNumber from, to;
    int16_t year = 0;
    bool skip_special_rows = false;
    // By account code, as the rows name it.
    std::unordered_map<std::string, BalanceLine, CodeHash, std::equal_to<>> totals;

    // The sums cannot be narrowed afterwards, so a query has to match the period, year and filter
    // exactly.
    bool answers(const BalanceQuery& query) const
    {
        return query.from == from && query.to == to && query.year == year &&
               query.skip_special_rows == skip_special_rows;
    }
    void add(const FixedText<10>& account, const JournalRow& row, RowSide side)
    {
        std::string_view code = account.view();
        auto found = totals.find(code);
        if (found == totals.end())
            found = totals.emplace(code, BalanceLine{}).first;
        add_row_to_line(found->second, row, side);
    }
};

// scan_ holds either the open scan or the failure code, and the destructor tells them apart before
// closing.
AccountRows::AccountRows() : scan_(VDXScanOpen(JournalRow::tag, JournalRow::by_account.number))
{
    if (failed(scan_))
        error_ = scan_;
}

AccountRows::~AccountRows()
{
    if (succeeded(scan_))
        (void)VDXScanClose(scan_);
}

// Key 3 lists the rows of both years by date and carries them: each row is
// read once, with its entry, and the walk ends at the period's last day. It
// goes in runs, and the window is kept alive between them.
void AccountRows::gather(const BalanceQuery& period)
{
    constexpr size_t run = 4096;
    auto sums = std::make_unique<Gathered>();
    sums->from = period.from;
    sums->to = period.to;
    sums->year = period.year;
    sums->skip_special_rows = period.skip_special_rows;
    auto from = std::span(reinterpret_cast<const unsigned char*>(&period.from), sizeof period.from);
    Bytes resume;
    Result walked = 0;
    // A positive result means the run ended with rows still to come; resume carries the place into
    // the next run.
    do {
        size_t read = 0;
        walked = Server::instance().walk_records(
            JournalRow::tag, JournalRow::by_registration_date.number, from, resume, run,
            [&](ConstBuffer bytes) {
                JournalRow row;
                std::memcpy(&row, bytes.data(), std::min(bytes.size(), sizeof row));
                if (row.registration_date > period.to)
                    return false;
                ++read;
                // Rows left out of the sums still count as read, so row_read is called for them
                // too.
                if (row.year_selector != period.year ||
                    (period.skip_special_rows && row.flags.has(JournalRow::Flags::special_mark)))
                    return true;
                sums->add(row.debit_account, row, RowSide::debit);
                sums->add(row.credit_account, row, RowSide::credit);
                return true;
            });
        for (size_t n = 0; period.row_read && n < read; ++n)
            period.row_read();
    } while (succeeded(walked) && walked > 0);
    // The sums are put in place only after a complete walk; a failure leaves gathered_ as it was.
    if (failed(walked))
        error_ = walked;
    else
        gathered_ = std::move(sums);
}

bool AccountRows::add_gathered(const BalanceQuery& query) const
{
    if (!gathered_ || !gathered_->answers(query))
        return false;
    std::string_view code = query.code.substr(0, query.code.find_last_not_of(' ') + 1);
    if (auto found = gathered_->totals.find(code); found != gathered_->totals.end()) {
        query.totals->debit += found->second.debit;
        query.totals->credit += found->second.credit;
        query.totals->last_date = found->second.last_date;
    }
    // True even for an account not in the sums: it had no rows, and a walk would find none.
    return true;
}

Result AccountRows::walk(std::string_view code, int16_t year, DayNumber from, DayNumber to, const Visit& each)
{
    if (failed(scan_))
        return scan_;
    AccountRowKey start;
    start.debit_account.assign_cut(code);
    start.year_selector = year;
    start.registration_date = from;
    // The entry's parts land after the row; an entry that carries none leaves the mark.
#pragma pack(push, 1)
    struct Listed
    {
        JournalRow row;
        CarriedEntry entry;
    } listed{};
#pragma pack(pop)
    // Differs from 0, which is the id of an entry that is not there.
    constexpr int32_t not_carried = -1;
    listed.entry.id = not_carried;
    KeyPosition position;
    std::span<const unsigned char> start_bytes = start.first(start_parts);
    Result read =
        VDXScanLocateKey(JournalRow::tag, scan_, start_bytes.data(), static_cast<int32_t>(start_bytes.size()),
                         &listed, sizeof listed, &position);
    for (; succeeded(read);
         read = VDXScanNextKey(JournalRow::tag, scan_, &listed, sizeof listed, &position)) {
        AccountRowKey key;
        std::memcpy(&key, position.key, sizeof key);
        // The locate only sets the start, so the range ends at the first key of another account or
        // year, or of a later date.
        if (!same_account(key, code, year) || key.registration_date > to)
            return 0;
        const CarriedEntry* entry = listed.entry.id == not_carried ? nullptr : &listed.entry;
        if (!each(listed.row, key.side == 1 ? RowSide::credit : RowSide::debit, entry))
            return 0;
        // The buffer is reused, so without this a row with no entry would show the id of the one
        // before.
        listed.entry.id = not_carried;
    }
    if (read != end_of_scan && read != no_record)
        error_ = read;
    return read == end_of_scan || read == no_record ? Result{0} : read;
}

// A false return means that party_walked stopped the walk, not that a read failed. row_read is not
// called when the gathered sums answer.
bool AccountRows::add_account_balance(const BalanceQuery& query)
{
    if (query.summaries)
        if (int position = business::find_cf_summary_account(*query.summaries, query.code); position != 0)
            return add_parties(query, position);
    if (add_gathered(query))
        return true;
    (void)walk(query.code, query.year, query.from, query.to,
               [&](const JournalRow& row, RowSide side, const CarriedEntry*) {
                   if (query.row_read)
                       query.row_read();
                   if (!query.skip_special_rows || !row.flags.has(JournalRow::Flags::special_mark))
                       add_row_to_line(*query.totals, row, side);
                   return true;
               });
    return true;
}

// The parties filed under a summary account add into its totals: key 6
// lists them by their summary position and code, which is all it takes, so
// no party's record is read.
bool AccountRows::add_parties(const BalanceQuery& query, int position)
{
    SummaryKey from{static_cast<int16_t>(position), {}};
    std::vector<FixedText<6>> codes;
    // The codes are collected first, and the rows of each party are read only after this walk has
    // ended.
    Result walked = walk_keys(CustomerSupplier::tag, CustomerSupplier::by_summary_account.number,
                              from.first(1), [&](int32_t, std::span<const unsigned char> bytes) {
                                  SummaryKey key;
                                  std::memcpy(&key, bytes.data(), std::min(bytes.size(), sizeof key));
                                  if (key.summary_account_position != position)
                                      return false;
                                  codes.push_back(key.code);
                                  return true;
                              });
    if (failed(walked) && walked != no_record)
        error_ = walked;
    BalanceQuery party = query;
    // With no summaries the repeated call goes straight to the sums or the rows.
    party.summaries = nullptr;
    for (const FixedText<6>& code : codes) {
        // Asked before each party, so a stop leaves in the totals the parties already added.
        if (query.party_walked && !query.party_walked())
            return false;
        party.code = code.stored();
        (void)add_account_balance(party);
    }
    return true;
}

} // namespace velto::db
