/*
 * Makes the open archive's daily copy and serves backups and restores asked for by hand. The
 * settings block fills the switch and the time that idle() checks on its calls, along with the
 * open files, the transaction depth and the day last tried. That state is read under the mutex,
 * which is released before a copy is written, so a long copy does not hold it. A finished copy is
 * followed by pruning and by storing the day in the common record.
 */
#include "database/backup.h"
#include "database/server_detail.h"
#include "platform/dates/dates.h"
#include "records/common_data.h"

#include <filesystem>

namespace velto::db {

namespace {

constexpr size_t copies_kept = 7;
constexpr Tag backup_context = Tag("BKUP");

template <typename T>
T block_field(ConstBuffer block, size_t offset)
{
    // A field that would run past the block's end reads as zero; memcpy allows for an offset that
    // is not aligned for T.
    T value{};
    if (offset + sizeof value <= block.size())
        std::memcpy(&value, block.data() + offset, sizeof value);
    return value;
}

} // namespace

// Of the server's settings only the automatic backup's count here.
Result Server::configure(ConstBuffer block)
{
    // Byte offsets into the settings block, whose length must match exactly before a field is
    // read.
    constexpr size_t backup_switch = 12, backup_time = 88, block_size = 1202;
    if (block.size() != block_size)
        return bad_argument;
    std::lock_guard guard(mutex_);
    backup_enabled_ = block_field<int16_t>(block, backup_switch) != 0;
    backup_time_ = block_field<uint32_t>(block, backup_time);
    return 0;
}

void Server::start_service(int32_t port)
{
    std::lock_guard guard(mutex_);
    port_ = port;
}

int32_t Server::port() const
{
    std::lock_guard guard(mutex_);
    return port_;
}

std::string Server::archive_path() const
{
    std::lock_guard guard(mutex_);
    return files_ ? path_ : std::string();
}

Result Server::backup_to(const std::string& target)
{
    std::string archive = archive_path();
    if (archive.empty())
        return not_loaded;
    return write_backup(archive, target);
}

// Never over the open archive: its file stays as it is while it is in use.
Result Server::restore_over(const std::string& backup, const std::string& target)
{
    std::string archive = archive_path();
    std::error_code error;
    // Compares the files themselves, so another spelling of the path or a link to the archive is
    // caught too. A target that does not exist yet gives an error and false, and the restore goes
    // on.
    if (!archive.empty() && std::filesystem::equivalent(archive, target, error))
        return open_elsewhere;
    return restore_backup_file(backup, target, true);
}

// The day of the last backup, in the common record.
Result Server::set_last_backup_day(DayNumber day)
{
    Call call(*this);
    auto desc = archives_.find(CommonData::tag);
    if (desc == archives_.end())
        return no_archive;
    Context context{&desc->second, 0, 1, 0, 0};
    return own_step([&]() -> Result {
        Bytes old, record(sizeof(CommonData), '\0');
        // A missing common record is no failure: it starts from defaults and is added below, while
        // an existing one is stored with its other fields kept.
        Result loaded = load_record(context, 1, old);
        if (failed(loaded) && loaded != no_record)
            return loaded;
        CommonData common{};
        if (succeeded(loaded))
            std::memcpy(&common, old.data(), std::min(old.size(), sizeof common));
        common.last_backup_date = day;
        std::memcpy(record.data(), &common, sizeof common);
        if (failed(loaded))
            return add_record(context, record);
        return store_record(context, 1, &old, record);
    });
}

// The day's automatic copy, once the set time has passed, outside a
// transaction; a failure is logged, told to every client and not retried that day.
Result Server::idle()
{
    std::string archive, target;
    DayNumber today = DTGetToday();
    {
        std::lock_guard guard(mutex_);
        // An open transaction returns before the day is marked as tried, so a later call the same
        // day can still make the copy.
        if (!files_ || !backup_enabled_ || depth_ > 0 || backup_tried_ == today)
            return 0;
        // Both are milliseconds of the day: with 79200000 set, nothing happens before 22:00.
        if (DTGetTimeOfDay() < backup_time_)
            return 0;
        // Marked before the attempt, which is what keeps a failure from being repeated that day.
        backup_tried_ = today;
        CalendarDate date = today.date();
        archive = path_;
        target = backup_path_for(path_, date.year, date.month, date.day);
    }
    // write_backup refuses an existing target, which would be reported as a failed backup.
    if (std::filesystem::exists(target))
        return 0;
    Result result = write_backup(archive, target);
    if (succeeded(result)) {
        // Pruned once the new copy is in place, so a failed backup costs no older one; the new
        // copy counts among the seven.
        prune_backups(archive, copies_kept);
        result = set_last_backup_day(today);
    }
    if (failed(result))
        report_backup_failure(result, target);
    return result;
}

void Server::report_backup_failure(Result result, const std::string& target)
{
    std::string text = "Backup automatico non riuscito: " + target;
    // Takes the mutex itself, which idle() has let go by the time it calls here.
    std::lock_guard guard(mutex_);
    (void)log_error(backup_context, result, 0, text);
    for (auto& [id, client] : clients_)
        client.messages.push_back(text);
}

} // namespace velto::db
