#include "records/activity_log.h"

#include "database/server_detail.h"
#include "platform/dates/dates.h"
#include "records/common_data.h"

namespace velto::db {

namespace {

template <typename Record>
Bytes stored_form(const Record& record)
{
    return Bytes(reinterpret_cast<const char*>(&record), sizeof record);
}

std::string tag_text(Tag tag)
{
    return tag ? tag.text() : std::string();
}

// Day, time, company and user of whoever writes the line.
template <typename Record>
void stamp(Record& record, const ClientStamp& client)
{
    record.day = DTGetToday();
    record.time = TimeOfDay(DTGetTimeOfDay());
    record.company = client.company;
    record.user = client.user;
}

} // namespace

void Server::describe_own_archives()
{
    archives_.insert_or_assign(ActivityEntry::tag, archive_desc_of<ActivityEntry>());
    archives_.insert_or_assign(InternalError::tag, archive_desc_of<InternalError>());
    archives_.try_emplace(CommonData::tag, archive_desc_of<CommonData>());
}

ClientStamp Server::client_view()
{
    Client* client = current_client();
    return client ? ClientStamp{client->company, client->user} : ClientStamp{};
}

Result Server::add_journal_entry(Tag context, int32_t flags, int32_t first, int32_t second, int32_t result,
                                 std::string_view text)
{
    Call call(*this);
    TRY(call.ready());
    ActivityEntry entry;
    stamp(entry, client_view());
    entry.context.assign_cut(tag_text(context));
    entry.flags.set_bits(static_cast<uint32_t>(flags));
    entry.first_value = first;
    entry.second_value = second;
    entry.result = result;
    entry.text.assign_cut(text);
    return write_log(ActivityEntry::tag, stored_form(entry));
}

Result Server::add_internal_error(Tag context, int32_t code, int32_t second_code, std::string_view text)
{
    Call call(*this);
    TRY(call.ready());
    return log_error(context, code, second_code, text);
}

Result Server::log_error(Tag context, int32_t code, int32_t second_code, std::string_view text)
{
    InternalError error;
    stamp(error, client_view());
    error.context.assign_cut(tag_text(context));
    error.code = code;
    error.second_code = second_code;
    error.text.assign_cut(text);
    return write_log(InternalError::tag, stored_form(error));
}

void Server::set_journal_mode(bool on)
{
    std::lock_guard guard(mutex_);
    journal_cards_ = on;
}

Result Server::flush_logs()
{
    Call call(*this);
    if (!files_)
        return not_loaded;
    return depth_ == 0 ? write_pending_logs() : Result{0};
}

// Inside a transaction a line waits for its end, so that a rollback cannot take it.
Result Server::write_log(Tag tag, Bytes record)
{
    if (depth_ > 0) {
        pending_logs_.push_back({tag, std::move(record)});
        return 0;
    }
    Result stored = store_log(tag, record);
    return failed(stored) ? stored : Result{0};
}

// The lines a transaction kept go out in one durable step, so that they cost
// one commit and not one each; should that step fail, line by line.
Result Server::write_pending_logs()
{
    std::vector<PendingLog> pending;
    pending.swap(pending_logs_);
    if (pending.empty())
        return 0;
    Result together = own_step([&]() -> Result {
        for (PendingLog& log : pending) {
            auto desc = archives_.find(log.tag);
            if (desc == archives_.end())
                return no_archive;
            Context context{&desc->second, 0, 1, 0, 0};
            Bytes record = log.record;
            TRY(add_record(context, record));
        }
        return 0;
    });
    if (succeeded(together))
        return 0;
    Result result = 0;
    for (PendingLog& log : pending)
        if (Result stored = store_log(log.tag, log.record); failed(stored))
            result = stored;
    return result;
}

// Work of the server's own, as one step: all of it or nothing.
Result Server::own_step(const std::function<Result()>& work)
{
    if (!files_)
        return not_loaded;
    TRY(lost_transaction());
    auto& statements = *writer_statements_;
    statements_ = &statements;
    // A call around the step could not take it back from its list.
    TRY(guard_call());
    sql::Use begin(statements.savepoint);
    begin->step();
    if (begin->error())
        return sql::result_of(begin->error());
    set_kept_savepoint();
    // Outside every transaction and call the step is one, durable when it ends.
    bool alone = depth_ == 0 && kept_.savepoints() == 1;
    Result result = work();
    if (succeeded(result) && alone)
        result = write_kept();
    if (failed(result)) {
        sql::Use undo(statements.rollback_to);
        undo->step();
        undo_kept_savepoint();
        forget_derived_state();
        note_lost_transaction(result);
    } else {
        release_kept_savepoint();
    }
    sql::Use release(statements.release);
    release->step();
    Result released = sql::result_of(release->error());
    if (alone)
        end_own_transaction(released);
    return failed(result) ? result : released;
}

// A log line in a step of its own, outside any transaction.
Result Server::store_log(Tag tag, Bytes& record)
{
    auto desc = archives_.find(tag);
    if (desc == archives_.end())
        return no_archive;
    Context context{&desc->second, 0, 1, 0, 0};
    return own_step([&] { return add_record(context, record); });
}

void Server::log_storage_failure(std::string_view cause)
{
    (void)log_error(Tag("VDXS"), storage_failure, 0, cause.empty() ? "causa non indicata" : cause);
}

// The server journals each card it adds, updates or deletes, in the same step.
Result Server::record_card_change(const Context& context, CardChange change, const Card& card)
{
    if (!journal_cards_)
        return 0;
    auto desc = archives_.find(ActivityEntry::tag);
    if (desc == archives_.end())
        return 0;
    ActivityEntry entry;
    stamp(entry, client_view());
    entry.context.assign_cut(tag_text(card.tag));
    entry.flags.set(ActivityEntry::Flags::information);
    entry.first_value = static_cast<int32_t>(change);
    entry.card_archive.assign_cut(tag_text(card.tag));
    entry.record_id = card.id;
    Bytes record = stored_form(entry);
    Context journal{&desc->second, 0, context.company_number, 0, context.client};
    Result id = add_record(journal, record);
    return failed(id) ? id : Result{0};
}

} // namespace velto::db
