// Damage in the archive is found, never used. Copies of a seeded year's
// archive are damaged, a byte of the file or a bit of one stored row, and
// each is opened and read by a child process, which the test kills if it
// does not end: the copy opens or is refused clearly, every scan ends, and
// each report (the trial balance worked out from the rows, the balance
// verification, the reconciliation and the printed books and VAT) agrees with
// the sound archive or is refused.
//
// The normal run replays one seed, so that every build meets the same copies;
// VELTO_FUZZ_SEED gives another ("random" for a fresh one; each failure names
// its seed and copy), VELTO_FUZZ_COPY one copy of it, and VELTO_FUZZ_SECONDS
// runs longer than the few seconds of the normal run.

#include "app/account_reports/general_journal.h"
#include "app/account_reports/trial_balance.h"
#include "app/procedures/balance_check.h"
#include "app/procedures/reconciliation.h"
#include "app/shell/prompts.h"
#include "app/shell/users.h"
#include "app/vat/annual_settlement.h"
#include "app/vat/deferred_vat_situation.h"
#include "app/vat/register_print.h"
#include "app/vat/settlement.h"
#include "business/party_vat.h"
#include "database/account_balances.h"
#include "database/entry_keys.h"
#include "database/packed_entries.h"
#include "database/raw_sql.h"
#include "database/server_detail.h"
#include "database/stored_check.h"
#include "platform/core/report.h"
#include "platform/files/file_access.h"
#include "procedures_fixture.h"
#include "records/journal_entry.h"
#include "records/vat_register.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sqlite3.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace velto {
namespace {

using namespace velto::testing;

// The reports each copy is read with, in this order.
enum Report
{
    trial_balance, // worked out from the rows
    verification,
    reconciliation,
    trial_balance_print,
    general_journal,
    vat_register,
    vat_settlement,
    annual_settlement,
    deferred_vat,
    report_count
};
constexpr const char* report_names[report_count] = {
    "trial balance", "verification", "reconciliation",    "printed trial balance", "general journal",
    "VAT register",  "settlement",   "annual settlement", "deferred VAT situation"};

// What a child read of a copy: each report's failure, or its figures as text.
struct Reading
{
    struct Read
    {
        Result error = 0;
        std::string figures;
    };
    Result opened = 0;
    uint32_t damaged_archive = 0; // the archive a damaged index was met in
    Read reports[report_count];
    bool ended = true; // false: killed, still running after the time allowed

    Result error(Report report) const { return reports[report].error; }
    bool any_refused() const
    {
        return std::any_of(std::begin(reports), std::end(reports),
                           [](const Read& r) { return failed(r.error); });
    }
    // Each figure's text after its length, as a print runs over many lines.
    std::string text() const
    {
        std::string out = std::to_string(opened) + '\n' + std::to_string(damaged_archive) + '\n';
        for (const Read& read : reports)
            out +=
                std::to_string(read.error) + ' ' + std::to_string(read.figures.size()) + '\n' + read.figures;
        return out;
    }
    static Reading of(const std::string& text)
    {
        Reading out;
        std::istringstream in(text);
        int32_t code = -1;
        if (!(in >> code >> out.damaged_archive)) {
            out.opened = -1;
            return out;
        }
        out.opened = code;
        for (Read& read : out.reports) {
            size_t size = 0;
            if (!(in >> code >> size) || in.get() != '\n') {
                out.opened = -1;
                return out;
            }
            read.error = code;
            read.figures.resize(size);
            in.read(read.figures.data(), std::streamsize(size));
        }
        return out;
    }
};

// Each account's and party's debit and credit of the year from the journal
// rows, as the trial balance adds them, with the grand totals first.
std::string trial_balance_from_rows(Result& error)
{
    db::AccountRows rows;
    db::BalanceQuery period{.year = 0};
    rows.gather(period);
    Amount debit, credit;
    std::string lines;
    auto add = [&](std::string_view code) {
        BalanceLine line{};
        db::BalanceQuery query = period;
        query.code = code;
        query.totals = &line;
        (void)rows.add_account_balance(query);
        debit = debit + line.debit;
        credit = credit + line.credit;
        if (!line.debit.is_zero() || !line.credit.is_zero())
            lines += std::string(code) + ' ' + line.debit.text() + ' ' + line.credit.text() + ';';
    };
    auto accounts = db::scan<LedgerAccount>(LedgerAccount::by_code.number);
    for (const LedgerAccount& account : accounts.records())
        if (account.level == LedgerAccount::Level::sub_account)
            add(account.code.view());
    auto parties = db::scan<CustomerSupplier>(CustomerSupplier::by_code.number);
    for (const CustomerSupplier& party : parties.records())
        add(party.code.view());
    for (Result read : {accounts.error(), parties.error(), rows.error()})
        if (failed(read) && read != db::no_record && succeeded(error))
            error = read;
    return "Dare " + debit.text() + " Avere " + credit.text() + ' ' + lines;
}

std::string balance_differences(Result& error)
{
    BalanceDifferences found = find_balance_differences(false);
    error = found.error;
    std::string codes;
    for (const AccountDifference& account : found.accounts)
        codes += account.code + ';';
    return codes;
}

std::string reconciliation_differences(Result& error)
{
    std::string codes;
    for (const PartyDifference& party : find_reconciliation_differences(&error))
        codes += party.code + ' ' + party.difference().text() + ';';
    return codes;
}

// A refusal that says the archive is damaged, or that it is no archive at all;
// a damaged user's record is told by the login, which then refuses the open.
bool refused_clearly(Result result)
{
    return db::is_damage(result) || result == db::older_archive || result == login_cancelled;
}

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
}

// A stored row's bytes, read and written as another program would.
class RawArchive
{
public:
    explicit RawArchive(const std::string& path) { EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK); }
    ~RawArchive() { sqlite3_close(db_); }
    RawArchive(const RawArchive&) = delete;
    RawArchive& operator=(const RawArchive&) = delete;

    // The rowid and bytes of the first row `sql` answers.
    std::optional<std::pair<int64_t, std::string>> row(const std::string& sql, std::string_view bound = {})
    {
        sqlite3_stmt* read = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &read, nullptr), SQLITE_OK) << sql;
        if (!bound.empty())
            sqlite3_bind_text(read, 1, bound.data(), int(bound.size()), SQLITE_TRANSIENT);
        std::optional<std::pair<int64_t, std::string>> out;
        if (sqlite3_step(read) == SQLITE_ROW) {
            auto bytes = static_cast<const char*>(sqlite3_column_blob(read, 1));
            out.emplace(sqlite3_column_int64(read, 0),
                        std::string(bytes ? bytes : "", size_t(sqlite3_column_bytes(read, 1))));
        }
        sqlite3_finalize(read);
        return out;
    }
    int64_t count(const std::string& table)
    {
        auto found = row("SELECT count(*), '' FROM " + table);
        return found ? found->first : 0;
    }
    void put(const std::string& table, int64_t rowid, const std::string& bytes)
    {
        sqlite3_stmt* write = nullptr;
        std::string sql = "UPDATE " + table + " SET data=?1 WHERE rowid=?2";
        ASSERT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &write, nullptr), SQLITE_OK);
        sqlite3_bind_blob(write, 1, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(write, 2, rowid);
        EXPECT_EQ(sqlite3_step(write), SQLITE_DONE);
        sqlite3_finalize(write);
    }
    void remove(const std::string& table, int64_t rowid)
    {
        remove_where(table, "rowid=" + std::to_string(rowid));
    }
    void remove_where(const std::string& table, const std::string& condition)
    {
        std::string sql = "DELETE FROM " + table + " WHERE " + condition;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    std::vector<std::string> record_tables()
    {
        std::vector<std::string> names;
        sqlite3_stmt* read = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(
                      db_, "SELECT name FROM sqlite_schema WHERE type='table' AND name LIKE 'records_%'", -1,
                      &read, nullptr),
                  SQLITE_OK);
        while (sqlite3_step(read) == SQLITE_ROW)
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(read, 0)));
        sqlite3_finalize(read);
        return names;
    }

private:
    sqlite3* db_ = nullptr;
};

// A block's entries, each where it begins in the row's bytes.
struct PackedEntry
{
    size_t at = 0;
    std::string key;
};
std::vector<PackedEntry> entries_of(std::string_view row)
{
    std::vector<PackedEntry> out;
    std::string_view key, data;
    for (size_t at = 0, next = 0; at < row.size(); at = next) {
        if (!db::packed::read_one(row, next, key, data))
            break;
        out.push_back({at, std::string(key)});
    }
    return out;
}

class DamagedArchive : public ProceduresTest
{
protected:
    void SetUp() override
    {
        ProceduresTest::SetUp();
        if (HasFatalFailure())
            return;
        post_a_seeded_year();
        (void)unload_archive();
        db::Server::instance().unload();
        // The damage each test makes falls on the blocks, not under the log.
        velto::testing::merge_entry_log(archive_path);
        ASSERT_FALSE(std::filesystem::exists(archive_path + "-wal"));
        sound_ = contents(archive_path);
        expected_ = read_in_child(sound_);
        ASSERT_TRUE(expected_.ended);
        ASSERT_EQ(expected_.opened, 0);
        for (int report = 0; report < report_count; ++report)
            ASSERT_EQ(expected_.reports[report].error, 0) << report_names[report];
        ASSERT_EQ(expected_.reports[verification].figures, "") << "the sound archive's books agree";
        ASSERT_EQ(expected_.reports[reconciliation].figures, "");
        for (Report print :
             {trial_balance_print, general_journal, vat_register, vat_settlement, deferred_vat})
            ASSERT_FALSE(expected_.reports[print].figures.empty()) << report_names[print] << " prints";
    }

    // A print's text, and the first failure it reported or else answered.
    Reading::Read printed_by(const std::function<Result()>& print)
    {
        FileSpec earlier = folder.spec("stampa.txt");
        (void)FADeleteFile(&earlier);
        static Result first_reported;
        first_reported = 0;
        set_error_reporter([](Result code, Tag, std::string_view, int) -> Result {
            if (succeeded(first_reported))
                first_reported = code;
            return 0;
        });
        Result answered = print();
        set_error_reporter(nullptr);
        return {failed(first_reported) ? first_reported : failed(answered) ? answered : Result{0}, printed()};
    }

    void read_reports(Reading& read)
    {
        Reading::Read* out = read.reports;
        out[trial_balance].figures = trial_balance_from_rows(out[trial_balance].error);
        out[verification].figures = balance_differences(out[verification].error);
        out[reconciliation].figures = reconciliation_differences(out[reconciliation].error);
        prompts().ask_text = [](std::string_view, Tag) { return 0; }; // every warning is accepted
        out[trial_balance_print] = printed_by([] { return print_trial_balance({}); });
        out[general_journal] = printed_by([] { return print_general_journal({}); });
        out[vat_register] = printed_by(
            [] { return print_vat_register({.register_number = 1, .from = day(1, 1), .to = day(31, 3)}); });
        out[vat_settlement] = printed_by([] { return run_vat_settlement({.to = day(31, 3)}); });
        out[deferred_vat] = printed_by([] { return print_deferred_vat_situation({.from = day(1, 1)}); });
        AnnualSettlementResult annual;
        out[annual_settlement].error = work_out_annual_settlement(annual, true);
        for (const RegisterVat& reg : annual.registers)
            out[annual_settlement].figures +=
                reg.record.code.str() + ' ' + reg.taxable.text() + ' ' + reg.vat.text() + ';';
    }

    // The archive's bytes put in place, opened and read in a child process,
    // killed after `allowed`.
    Reading read_in_child(const std::string& bytes,
                          std::chrono::milliseconds allowed = std::chrono::seconds(20))
    {
        for (const char* end : {"-wal", "-shm"})
            std::filesystem::remove(archive_path + end);
        write_file(archive_path, bytes);
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        pid_t child = fork();
        if (child == 0) {
            close(ends[0]);
            Reading read;
            read.opened = open();
            if (succeeded(read.opened))
                read_reports(read);
            read.damaged_archive = db::damaged_archive().value;
            std::string text = read.text();
            bool written = write(ends[1], text.data(), text.size()) == ssize_t(text.size());
            std::_Exit(written ? 0 : 4);
        }
        close(ends[1]);
        auto deadline = std::chrono::steady_clock::now() + allowed;
        int status = 0;
        bool ended = false;
        while (!(ended = waitpid(child, &status, WNOHANG) == child) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (!ended) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        std::string text;
        char buffer[4096];
        for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, size_t(got));
        close(ends[0]);
        Reading out = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Reading::of(text) : Reading{};
        out.ended = ended;
        if (ended && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            out.opened = -1; // crashed
        return out;
    }

    // What must hold of every damaged copy; `what` names it in a failure.
    void expect_sound_or_refused(const Reading& read, const std::string& what)
    {
        SCOPED_TRACE(what);
        ASSERT_TRUE(read.ended) << "every scan ends";
        ASSERT_TRUE(succeeded(read.opened) || refused_clearly(read.opened)) << "opened: " << read.opened;
        if (failed(read.opened))
            return;
        for (int report = 0; report < report_count; ++report) {
            const Reading::Read& got = read.reports[report];
            if (failed(got.error))
                EXPECT_TRUE(refused_clearly(got.error))
                    << report_names[report] << " refused with " << got.error;
            else
                EXPECT_EQ(got.figures, expected_.reports[report].figures)
                    << report_names[report] << " agrees with the sound archive";
        }
    }

    // The index rebuild drops the damaged block and lists every archive again:
    // the reports read as in the sound archive.
    void expect_mended_by_the_rebuild()
    {
        ASSERT_EQ(open(), 0);
        ASSERT_EQ(VDXRebuildIndexes(), 0);
        (void)unload_archive();
        db::Server::instance().unload();
        Reading mended = read_in_child(contents(archive_path));
        EXPECT_EQ(mended.text(), expected_.text()) << "after the rebuild";
    }

    // The block row holding `key` or the last one below it.
    static std::optional<std::pair<int64_t, std::string>> block_at(RawArchive& raw, std::string_view key)
    {
        return raw.row("SELECT rowid, data FROM entries WHERE k<=CAST(?1 AS TEXT) ORDER BY k DESC LIMIT 1",
                       key);
    }

    std::string sound_;
    Reading expected_;
};

// The last journal row's entry in key 1 flipped below the one before it: the
// walk of the rows that the verification makes went back to the list's start
// at its end, for ever.
TEST_F(DamagedArchive, AnEntryFlippedBelowTheOneBeforeStopsTheVerificationInsteadOfLoopingForEver)
{
    db::EntryList list(db::stored_archive_desc(JournalRow::archive), 1, 1);
    {
        RawArchive raw(archive_path);
        auto block = block_at(raw, list.end());
        ASSERT_TRUE(block);
        std::vector<PackedEntry> entries = entries_of(block->second);
        std::string begin = list.begin(), end = list.end();
        auto last = std::find_if(entries.rbegin(), entries.rend(), [&](const PackedEntry& entry) {
            return entry.key >= begin && entry.key < end;
        });
        ASSERT_TRUE(last != entries.rend() && std::next(last) != entries.rend()) << "both in one block";
        const std::string &key = last->key, &before = std::next(last)->key;
        // A bit both keys share, after the list's prefix, cleared in the last.
        size_t byte = 5;
        while (byte < key.size() && (key[byte] != before[byte] || key[byte] == 0))
            ++byte;
        ASSERT_LT(byte, key.size());
        std::string bytes = block->second;
        size_t at = last->at + 1 + byte; // past the key's length
        bytes[at] = char(bytes[at] & (bytes[at] - 1));
        raw.put("entries", block->first, bytes);
    }
    Reading read = read_in_child(contents(archive_path), std::chrono::seconds(20));
    ASSERT_TRUE(read.ended) << "the verification ends";
    EXPECT_EQ(read.opened, 0);
    EXPECT_EQ(read.error(verification), db::damaged_index);
    EXPECT_EQ(Tag(read.damaged_archive), JournalRow::tag) << "the refusal names the archive of rows";
    expect_sound_or_refused(read, "the last row's entry flipped");
    expect_mended_by_the_rebuild();
}

// An entry of the rows by date with one bit of its id flipped names the row
// beside it: the trial balance read that row twice and the other never, and
// came out with Dare unequal to Avere while both checks found nothing.
TEST_F(DamagedArchive, AnEntryNamingAnotherRowRefusesTheTrialBalanceInsteadOfPrintingItWrong)
{
    ASSERT_EQ(open(), 0);
    db::EntryList list(db::stored_archive_desc(JournalRow::archive), 1,
                       JournalRow::by_registration_date.number);
    auto different_sides = [](int32_t id) {
        auto one = db::find_by_id<JournalRow>(id), other = db::find_by_id<JournalRow>(id ^ 1);
        return one && other &&
               one->debit_amount - other->debit_amount != one->credit_amount - other->credit_amount;
    };
    std::optional<std::pair<int64_t, std::string>> block;
    size_t flipped = 0;
    {
        RawArchive raw(archive_path);
        block = block_at(raw, list.begin() + std::string(1, '\x01'));
        ASSERT_TRUE(block);
        for (const PackedEntry& entry : entries_of(block->second))
            if (entry.key.starts_with(list.begin()) && different_sides(db::stored_entry_id(entry.key))) {
                flipped = entry.at + 1 + entry.key.size() - 1; // the id's last byte
                break;
            }
    }
    ASSERT_GT(flipped, 0u) << "a row whose neighbour moves Dare and Avere apart";
    (void)unload_archive();
    db::Server::instance().unload();
    {
        RawArchive raw(archive_path);
        block->second[flipped] ^= 0x01;
        raw.put("entries", block->first, block->second);
    }
    Reading read = read_in_child(contents(archive_path));
    EXPECT_EQ(read.error(trial_balance), db::damaged_index);
    expect_sound_or_refused(read, "an entry's id flipped");
    expect_mended_by_the_rebuild();
}

// One bit of the key of an account's figures flipped where the row lies in
// the file, as a disk would: the account then read with blank figures, and
// the verification reported the damage as a difference to correct.
TEST_F(DamagedArchive, FiguresHiddenByAFlippedKeyRefuseTheVerificationInsteadOfADifference)
{
    auto [first, last] = db::rows_of_archive(LedgerAccount::tag);
    std::optional<std::pair<int64_t, std::string>> figures;
    {
        RawArchive raw(archive_path);
        // The fullest figures: zeros pack away.
        figures = raw.row("SELECT rid, data FROM stock WHERE warehouse = -1 AND rid BETWEEN " +
                          std::to_string(first) + " AND " + std::to_string(last) +
                          " ORDER BY length(data) DESC LIMIT 1");
    }
    ASSERT_TRUE(figures);
    std::string key(8, '\0'); // the row key as the file holds it, and the slot
    for (int byte = 0; byte < 8; ++byte)
        key[size_t(byte)] = char(uint64_t(figures->first) >> (56 - 8 * byte));
    key += '\xFF';
    std::string bytes = sound_;
    size_t at = bytes.find(key);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find(key, at + 1), std::string::npos) << "one place only";
    bytes[at + 4] ^= char(0x80); // a high bit of the record's id: no record has it
    Reading read = read_in_child(bytes);
    EXPECT_EQ(read.opened, 0);
    EXPECT_EQ(read.error(verification), db::damaged_record);
    expect_sound_or_refused(read, "a figures key flipped");
}

// A bit of an entry's row key flipped in its table's leaf, where SQLite's
// check does not look: the entry is no longer found by its id, and the
// verification counted its rows' VAT for no entry and printed the parties as
// differing. What the rules keep aside beside the entry still names it.
TEST_F(DamagedArchive, AnEntryMovedInItsTableRefusesTheVerificationInsteadOfADifference)
{
    ASSERT_EQ(open(), 0);
    int32_t entry = 0;
    auto rows = db::scan<JournalRow>(1);
    for (const JournalRow& row : rows.records())
        if (business::counts_in_party_vat(row)) {
            entry = row.master_id;
            break;
        }
    ASSERT_GT(entry, 0) << "an entry whose rows count in a customer's VAT";
    (void)unload_archive();
    db::Server::instance().unload();
    std::optional<std::pair<int64_t, std::string>> record;
    {
        RawArchive raw(archive_path);
        auto [first, last] = db::row_keys_of_all_companies(JournalEntry::tag, entry);
        record = raw.row("SELECT rid, data FROM records_" + JournalEntry::tag.text() + " WHERE rid BETWEEN " +
                         std::to_string(first) + " AND " + std::to_string(last));
    }
    ASSERT_TRUE(record);
    // The row key as the leaf cell holds it, a varint of nine bytes.
    auto rid = static_cast<uint64_t>(record->first);
    ASSERT_GE(rid, uint64_t{1} << 56);
    std::string key(9, '\0');
    key[8] = char(rid & 0xFF);
    for (int byte = 7; byte >= 0; --byte)
        key[size_t(byte)] = char(0x80 | ((rid >> (8 + 7 * (7 - byte))) & 0x7F));
    size_t page_size = size_t(uint8_t(sound_[16])) << 8 | uint8_t(sound_[17]);
    std::string bytes = sound_;
    size_t at = std::string::npos;
    for (size_t found = bytes.find(key); found != std::string::npos; found = bytes.find(key, found + 1))
        if (bytes[found / page_size * page_size + (found < page_size ? 100 : 0)] == 0x0D) // a table's leaf
            at = found;
    ASSERT_NE(at, std::string::npos);
    bytes[at + 5] ^= 0x01; // an id far above the year's entries
    Reading read = read_in_child(bytes);
    ASSERT_EQ(read.opened, 0);
    EXPECT_EQ(read.error(verification), db::damaged_record);
    expect_sound_or_refused(read, "an entry's row key flipped");
}

// An entry's record gone from its table with what the rules keep beside it,
// while its rows stay, as a damaged page leaves them: the verification took
// its rows for rows of no entry, counted no VAT for them and printed the
// customer as differing.
TEST_F(DamagedArchive, AnEntryGoneFromUnderItsRowsRefusesTheVerificationInsteadOfADifference)
{
    ASSERT_EQ(open(), 0);
    int32_t entry = 0;
    auto rows = db::scan<JournalRow>(1);
    for (const JournalRow& row : rows.records())
        if (business::counts_in_party_vat(row)) {
            entry = row.master_id;
            break;
        }
    ASSERT_GT(entry, 0) << "an entry whose rows count in a customer's VAT";
    (void)unload_archive();
    db::Server::instance().unload();
    {
        RawArchive raw(archive_path);
        auto [first, last] = db::row_keys_of_all_companies(JournalEntry::tag, entry);
        std::string table = "records_" + JournalEntry::tag.text();
        auto record = raw.row("SELECT rid, data FROM " + table + " WHERE rid BETWEEN " +
                              std::to_string(first) + " AND " + std::to_string(last));
        ASSERT_TRUE(record);
        raw.remove(table, record->first);
        raw.remove_where("stock", "rid=" + std::to_string(record->first));
    }
    Reading read = read_in_child(contents(archive_path));
    ASSERT_EQ(read.opened, 0);
    EXPECT_EQ(read.error(verification), db::damaged_record);
    expect_sound_or_refused(read, "an entry's record gone");
}

// The list of the VAT registers damaged where its first entry lies: every
// report that walks the registers, by a loop or the checks before a print,
// refuses with the damage, where it once ended the walk there and printed
// what it had as if sound.
TEST_F(DamagedArchive, EveryReportOverADamagedListOfRegistersRefusesInsteadOfPrinting)
{
    db::EntryList list(db::stored_archive_desc(VatRegister::archive), 1, VatRegister::by_code.number);
    {
        RawArchive raw(archive_path);
        auto block = block_at(raw, list.begin() + std::string(1, '\x01'));
        ASSERT_TRUE(block);
        std::vector<PackedEntry> entries = entries_of(block->second);
        auto first = std::find_if(entries.begin(), entries.end(), [&](const PackedEntry& entry) {
            return entry.key.starts_with(list.begin());
        });
        ASSERT_NE(first, entries.end()) << "the list's first entry";
        block->second[first->at + first->key.size()] ^= 0x01; // the last byte of its record's id
        raw.put("entries", block->first, block->second);
    }
    Reading read = read_in_child(contents(archive_path));
    ASSERT_EQ(read.opened, 0);
    for (Report report : {vat_register, vat_settlement, annual_settlement, general_journal})
        EXPECT_TRUE(db::is_damage(read.error(report))) << report_names[report] << ": " << read.error(report);
    expect_sound_or_refused(read, "the registers' first entry");
    expect_mended_by_the_rebuild();
}

// A journal row's record gone while its keys still list it, as a damaged leaf page leaves it: the
// row read by its entry and number was taken for the end of the entry's rows, and the general journal
// printed the entry short, balanced and without a word.
TEST_F(DamagedArchive, ARowGoneFromUnderItsKeysRefusesTheJournalInsteadOfPrintingTheEntryShort)
{
    {
        RawArchive raw(archive_path);
        auto row =
            raw.row("SELECT rowid, data FROM records_" + JournalRow::tag.text() + " LIMIT 1 OFFSET 20");
        ASSERT_TRUE(row);
        raw.remove("records_" + JournalRow::tag.text(), row->first);
    }
    Reading read = read_in_child(contents(archive_path));
    ASSERT_EQ(read.opened, 0);
    EXPECT_TRUE(db::is_damage(read.error(general_journal))) << read.error(general_journal);
    expect_sound_or_refused(read, "a journal row's record gone");
}

// The root page of each table overwritten, as a failing disk leaves a page:
// SQLite itself finds it damaged. The opening refuses such a file, or each
// report that meets the page refuses with damage that names the archive it
// was reading, never with a failure to read or write.
TEST_F(DamagedArchive, APageTheEngineFindsDamagedIsRefusedAsDamage)
{
    std::vector<std::pair<std::string, int64_t>> roots;
    {
        RawArchive raw(archive_path);
        std::vector<std::string> tables = raw.record_tables();
        tables.insert(tables.end(), {"entries", "stock"});
        for (const std::string& table : tables)
            if (auto root = raw.row("SELECT rootpage, '' FROM sqlite_schema WHERE name = ?1", table))
                roots.emplace_back(table, root->first);
    }
    ASSERT_GT(roots.size(), 3u);
    size_t page_size = size_t(uint8_t(sound_[16])) << 8 | uint8_t(sound_[17]);
    ASSERT_GE(page_size, 512u);
    int pages_met = 0;
    for (const auto& [table, root] : roots) {
        std::string bytes = sound_;
        size_t at = size_t(root - 1) * page_size;
        ASSERT_LE(at + page_size, bytes.size()) << table;
        for (size_t n = 0; n < page_size; ++n)
            bytes[at + n] = char(0xA5 ^ n);
        Reading read = read_in_child(bytes);
        expect_sound_or_refused(read, "the root page of " + table);
        bool met = std::any_of(std::begin(read.reports), std::end(read.reports),
                               [](const Reading::Read& r) { return r.error == db::damaged_page; });
        EXPECT_TRUE(!met || read.damaged_archive != 0) << table << ": the refusal names the archive";
        pages_met += met;
    }
    EXPECT_GT(pages_met, 3) << "reports met the damaged pages";
}

unsigned fuzz_seed()
{
    constexpr unsigned usual_seed = 473889445;
    const char* set = std::getenv("VELTO_FUZZ_SEED");
    if (!set)
        return usual_seed;
    return std::string_view(set) == "random" ? unsigned(std::random_device{}())
                                             : unsigned(std::strtoul(set, nullptr, 10));
}

// With VELTO_FUZZ_COPY, that copy of the seed's run alone.
int replayed_copy()
{
    const char* set = std::getenv("VELTO_FUZZ_COPY");
    return set ? std::max(0, std::atoi(set)) : 0;
}

std::chrono::milliseconds fuzz_time()
{
    const char* set = std::getenv("VELTO_FUZZ_SECONDS");
    return std::chrono::milliseconds(set ? std::max(1, std::atoi(set)) * 1000 : 3000);
}

// A copy with one byte of the file changed, as a disk would leave it; or one
// bit of a stored key block or record, which SQLite's own checks do not see.
std::string damaged_copy(const std::string& sound, const std::string& path, std::mt19937& random,
                         std::string& what)
{
    std::string bytes = sound;
    if (random() % 2 == 0) {
        size_t at = random() % bytes.size();
        auto mask = char(1 + random() % 255);
        bytes[at] ^= mask;
        what = "byte " + std::to_string(at) + " XOR " + std::to_string(uint8_t(mask));
        return bytes;
    }
    write_file(path, bytes);
    {
        RawArchive raw(path);
        std::vector<std::string> tables = raw.record_tables();
        tables.push_back("entries");
        tables.push_back("entries"); // a third of the rows flipped are blocks
        const std::string& table = tables[random() % tables.size()];
        int64_t rows = raw.count(table);
        if (rows == 0) {
            what = "nothing";
            return bytes;
        }
        auto row = raw.row("SELECT rowid, data FROM " + table + " LIMIT 1 OFFSET " +
                           std::to_string(random() % rows));
        if (!row || row->second.empty()) {
            what = "nothing";
            return bytes;
        }
        size_t bit = random() % (row->second.size() * 8);
        row->second[bit / 8] ^= char(1 << bit % 8);
        raw.put(table, row->first, row->second);
        what = table + " row " + std::to_string(row->first) + " bit " + std::to_string(bit);
    }
    return contents(path);
}

TEST_F(DamagedArchive, EveryDamagedCopyOpensOrIsRefusedAndEveryReportAgreesOrIsRefused)
{
    unsigned seed = fuzz_seed();
    std::mt19937 random(seed);
    std::string scratch = archive_path + ".copy";
    auto until = std::chrono::steady_clock::now() + fuzz_time();
    int copies = 0, refused_opening = 0, refused_report = 0;
    int replayed = replayed_copy();
    while (replayed > 0 || std::chrono::steady_clock::now() < until) {
        std::string what;
        std::string bytes = damaged_copy(sound_, scratch, random, what);
        if (++copies < replayed)
            continue;
        Reading read = read_in_child(bytes, std::chrono::seconds(10));
        expect_sound_or_refused(read, "seed " + std::to_string(seed) + ", copy " + std::to_string(copies) +
                                          ": " + what);
        refused_opening += failed(read.opened);
        refused_report += succeeded(read.opened) && read.any_refused();
        if (HasFailure() || copies == replayed)
            break;
    }
    std::printf("damage fuzz: seed %u, %d copies, %d refused at opening, %d with a report refused\n", seed,
                copies, refused_opening, refused_report);
}

} // namespace
} // namespace velto
