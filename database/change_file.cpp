/*
 * Records writes in two places: the article change log, which is an archive of its own, and a text
 * file of changed cards. Each write is judged by its archive, its company's flags and the client's
 * setting, and a line for the file goes first into the change_queue table. The queue is later
 * appended to the file, and its lines are deleted only once that has succeeded. Shared state says
 * whether lines may be waiting, whether the file is held and which flags each company has.
 */
#include "database/archive_file.h"
#include "database/server_detail.h"
#include "records/agent.h"
#include "records/article.h"
#include "records/article_change.h"
#include "records/customer_supplier.h"
#include "records/ledger_account.h"
#include "records/system_status.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace velto::db {

namespace {

constexpr const char* change_file_name = "100_auto_export.txt";

// Archives whose changes the change file never carries.
constexpr Tag unrecorded[] = {Tag("CMMN"), Tag("SYST"), Tag("TBXF"), Tag("TBUT"), Tag("TBPU"),
                              Tag("TBPI"), Tag("TBIC"), Tag("TBLQ"), Tag("TBDP"), Tag("DBLP"),
                              Tag("LGLG"), Tag("IERR"), Tag("LGAT")};

struct Span
{
    size_t from, to; // [from, to)
};

// The figures the server keeps: a change of these alone is not a change of the card.
std::vector<Span> figures_of(Tag tag, size_t size)
{
    // Each range runs from its first field up to, but not including, the second one named, so a
    // field added between them is ignored as well.
    if (tag == LedgerAccount::tag)
        return {{offsetof(LedgerAccount, balances), offsetof(LedgerAccount, allocation_rule_code)}};
    if (tag == CustomerSupplier::tag)
        return {
            {offsetof(CustomerSupplier, balances), offsetof(CustomerSupplier, credit_limit)},
            {offsetof(CustomerSupplier, open_items_exposure), offsetof(CustomerSupplier, points_earned)},
            {offsetof(CustomerSupplier, turnover_1_year_ago), offsetof(CustomerSupplier, turnover_target)},
            {offsetof(CustomerSupplier, list_taxable), offsetof(CustomerSupplier, allocation_rule_code)}};
    if (tag == Agent::tag)
        return {{offsetof(Agent, net_sales), offsetof(Agent, spare_430)}};
    // From the stock field on, everything to the end of the article's record counts as figures.
    if (tag == Article::tag)
        return {{offsetof(Article, ordered_by_customers), offsetof(Article, spare_1006)},
                {offsetof(Article, stock), size}};
    return {};
}

// Whether anything but the header and the figures differs.
bool card_changed(Tag tag, const Bytes& before, const Bytes& after, bool has_header)
{
    // Equal sizes are also what lets the loop below index both records with one counter.
    if (before.size() != after.size())
        return true;
    std::vector<bool> ignored(after.size(), false);
    std::fill_n(ignored.begin(), std::min<size_t>(has_header ? header_size : 0, after.size()), true);
    // Both bounds are cut to the record's size: in a record of 500 bytes a range of 480 to 700
    // covers 480 to 499, and one of 600 to 700 covers nothing.
    for (Span span : figures_of(tag, after.size()))
        std::fill(ignored.begin() + static_cast<ptrdiff_t>(std::min(span.from, after.size())),
                  ignored.begin() + static_cast<ptrdiff_t>(std::min(span.to, after.size())), true);
    for (size_t i = 0; i < after.size(); ++i)
        if (!ignored[i] && before[i] != after[i])
            return true;
    return false;
}

// The bit that must be set in a company's flags for changes of this archive to reach the file.
uint16_t archive_bit(Tag tag)
{
    if (tag == Article::tag)
        return 0x4;
    if (tag == CustomerSupplier::tag)
        return 0x8;
    if (tag == LedgerAccount::tag)
        return 0x10;
    return 0x400; // the other archives without rows
}

// The file needs this bit and the archive's own, while the article log needs only its own bit.
// Flags of 0x5 queue article changes (0x1 and 0x4), but no customers (0x8) and no log entries
// (0x2).
constexpr uint16_t recording_on = 0x1;
constexpr uint16_t article_log_on = 0x2;

// Takes after_write's 1, 2 or 3 as the index; the empty text only fills place 0.
const char* verb_of(int change)
{
    static constexpr const char* verbs[] = {"", "#ADD", "#MOD", "#DEL"};
    return verbs[change];
}

} // namespace

void Server::open_change_queue()
{
    changes_waiting_ = true; // lines a failed write left behind go with the next commit
    (void)connection_->run(change_queue_table);
    // A description of the log's archive that is already there is left as it is.
    archives_.try_emplace(ArticleChange::tag, archive_desc_of<ArticleChange>());
}

// An empty writer stops lines from being queued. With an empty folder they are still queued, but
// move_changes leaves them in the table.
void Server::set_change_writer(ChangeLineWriter writer, const std::string& folder)
{
    std::lock_guard guard(mutex_);
    change_writer_ = std::move(writer);
    change_folder_ = folder;
}

// Applies to the current client's lines for the file; the article change log is written whatever
// is set here. A write with no current client is recorded.
Result Server::set_change_recording(bool on)
{
    ReadCall call(*this);
    Client* client = current_client();
    if (!client)
        return bad_argument;
    client->records_changes = on;
    return 0;
}

// Letting go moves the waiting lines at once, but not inside a transaction, whose lines could
// still be rolled back.
void Server::hold_changes(bool held)
{
    std::lock_guard guard(mutex_);
    changes_held_ = held;
    if (!held && files_ && depth_ == 0)
        (void)move_changes();
}

// The company's status record says what is recorded; kept until the record changes.
uint16_t Server::change_flags(int32_t company)
{
    auto cached = change_flags_.find(company);
    if (cached != change_flags_.end())
        return cached->second;
    auto status = archives_.find(status_tag);
    Bytes record;
    uint16_t flags = 0;
    if (status != archives_.end()) {
        Context context{&status->second, 0, company, 0, 0};
        if (succeeded(load_record(context, company, record)))
            flags = load_field<uint16_t>(record, offsetof(SystemStatus, change_export_flags));
    }
    // A status record that is missing or can't be read is kept as 0, so nothing is recorded for
    // that company until the entry is dropped.
    change_flags_[company] = flags;
    return flags;
}

// Every write ends here: the article change log and the change file's queue.
Result Server::after_write(const Context& context, int32_t id, const Bytes* before, const Bytes* after)
{
    const ArchiveDesc& desc = *context.desc;
    // A status record's id is its company's number, which is also the key of the cached flags.
    if (desc.tag == status_tag)
        change_flags_.erase(id);
    TRY(watch_write(context, before, after));
    if (std::find(std::begin(unrecorded), std::end(unrecorded), desc.tag) != std::end(unrecorded) ||
        desc.is_rows)
        return 0;
    // Articles go on without a writer, because the change log doesn't need one.
    if (desc.tag != Article::tag && !change_writer_) // nothing else records the write
        return 0;
    uint16_t flags = change_flags(context.company_number);
    // No record before means an add (1), none after a delete (3), both a change (2). At least one
    // must be given, as the code below reads whichever exists.
    int change = !before ? 1 : !after ? 3 : 2;
    // Logged before the tests for the file, so neither the client's setting nor deriving_ holds
    // the log entry back.
    if (desc.tag == Article::tag && flags & article_log_on)
        TRY(log_article_change(context, change, before, after));
    if (!(flags & recording_on) || !(flags & archive_bit(desc.tag)) || desc.rows || deriving_ > 0)
        return 0;
    Client* client = current_client();
    if ((client && !client->records_changes) || !change_writer_)
        return 0;
    if (change == 2 && !card_changed(desc.tag, *before, *after, desc.has_header))
        return 0;
    // A delete is queued with the record as it last was.
    return queue_change(context, change, after ? *after : *before);
}

Result Server::queue_change(const Context& context, int change, const Bytes& record)
{
    Tag tag = context.desc->tag;
    // A change of an article in company number 3 gives "#MOD", the tag and 2, parted by tabs, then
    // a second line of "1", a tab and the writer's text. Both lines share one queue row, so they
    // reach the file together.
    std::string line = std::string(verb_of(change)) + "\t" + tag.text() + "\t" +
                       std::to_string(context.company_number - 1) + "\r\n";
    if (tag == Article::tag)
        line += "1\t";
    line += change_writer_(tag, bytes_of(record)) + "\r\n";
    TRY(guard_call());
    sql::Statement add(connection_->handle(), "INSERT INTO change_queue(line) VALUES(?1)");
    add.bind(1, line).step();
    // Set even if the insert failed; move_changes clears it again when it finds the queue empty.
    changes_waiting_ = true;
    return sql::result_of(add.error());
}

// An add, a delete, and a write that changes anything of the first 696 bytes but the header.
Result Server::log_article_change(const Context& context, int change, const Bytes* before, const Bytes* after)
{
    constexpr size_t image = sizeof(ArticleChange::article_image);
    // Unlike card_changed this leaves out no figures: a changed figure within the image is logged
    // too.
    if (change == 2 &&
        before->compare(header_size, image - header_size, *after, header_size, image - header_size) == 0)
        return 0;
    auto desc = archives_.find(ArticleChange::tag);
    if (desc == archives_.end())
        return 0;
    ArticleChange entry;
    entry.operation = static_cast<ArticleChange::Operation>(change);
    const Bytes& source = after ? *after : *before;
    // Copies no more than the shorter of the two holds; the rest of the image keeps its initial
    // value.
    std::memcpy(entry.article_image.data(), source.data(), std::min(image, source.size()));
    Context log{&desc->second, company_of(desc->second, context.company_number), context.company_number, 0,
                context.client};
    Bytes record(reinterpret_cast<const char*>(&entry), sizeof entry);
    Result added = add_record(log, record);
    return failed(added) ? added : Result{0};
}

// Empties the article change log; its ids start again from 1.
Result Server::clear_article_changes()
{
    // Once the call is open, each way out goes through finish, which gets the failure or 0.
    WriteCall call(*this);
    TRY(call.open());
    Context context;
    if (Result found = this->context(ArticleChange::tag, 0, context); failed(found))
        return call.finish(found);
    Result written = write_kept_records();
    if (succeeded(written))
        written = guard_call();
    if (failed(written))
        return call.finish(written);
    auto [first, last] = rows_of_archive(ArticleChange::tag);
    sql::Use erase(statements_->records.erase_range(first));
    erase->bind(1, first).bind(2, last).step();
    int erased = erase->error();
    auto [entries_from, entries_end] = archive_entries(ArticleChange::tag);
    Result entries = statements_->entries.remove_range(entries_from, entries_end);
    // The archive's tallies and stored ids go along with its records and entries, so that no count
    // or last id outlives them.
    sql::Statement tallies(connection_->handle(), "DELETE FROM tallies WHERE archive=?1");
    tallies.bind(1, ArticleChange::tag.value).step();
    stored_ids_.erase(ArticleChange::tag);
    if (failed(entries))
        return call.finish(entries);
    for (int error : {erased, tallies.error()})
        if (error)
            return call.finish(sql::result_of(error));
    changed(ArticleChange::tag);
    ranks_.clear();
    return call.finish(0);
}

// After a commit the queued lines go to the file, unless it is held for sending.
Result Server::move_changes()
{
    // Returning here leaves changes_waiting_ as it was, so held lines are still found later.
    if (!changes_waiting_ || changes_held_ || change_folder_.empty())
        return 0;
    sql::Statement read(connection_->handle(), "SELECT seq, line FROM change_queue ORDER BY seq");
    std::string lines;
    int64_t last = 0;
    while (read.step()) {
        last = read.integer(0);
        lines += read.bytes(1);
    }
    // 0 means that no line was read. The queue then counts as empty, unless the read itself
    // failed, in which case the next call tries again.
    if (last == 0) {
        changes_waiting_ = read.error() != 0;
        return sql::result_of(read.error());
    }
    // The error is not looked at here: without the folder, creating or writing the file fails
    // below and the lines stay queued.
    std::error_code error;
    std::filesystem::create_directories(change_folder_, error);
    std::filesystem::path file = std::filesystem::path(change_folder_) / change_file_name;
    // The changes carry the records themselves: the file is its owner's alone.
    if (!std::filesystem::exists(file, error))
        TRY(create_owner_only_file(file.string()));
    // Binary mode keeps the "\r\n" of the lines as it is, and appending keeps the lines already in
    // the file.
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << lines;
    // Closing flushes the buffer, so the test below also sees an error that appears only then.
    out.close();
    if (!out)
        return storage_failure; // the lines stay queued for the next commit
    // Deleting comes after the file is written, so a failure between the two repeats lines instead
    // of losing them. The limit on seq spares lines that were not part of this read.
    Result moved = own_step([&] {
        sql::Statement done(connection_->handle(), "DELETE FROM change_queue WHERE seq<=?1");
        done.bind(1, last).step();
        return sql::result_of(done.error());
    });
    changes_waiting_ = failed(moved);
    return moved;
}

} // namespace velto::db
