// Opening, closing and changing keyed files, under the package lock.
#include "storage/keyed/data_file.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace velto {

namespace {

struct KeyedPackage
{
    std::recursive_mutex lock;
    std::vector<FIKeyedFile*> open_files;
};

std::unique_ptr<KeyedPackage> package;

void join_open_list(FIKeyedFile& file)
{
    package->open_files.push_back(&file);
}

void leave_open_list(FIKeyedFile& file)
{
    std::erase(package->open_files, &file);
}

int data_open_flags(int access, int options)
{
    return access | ((options & keyed_open_extra) ? data_file_extra_flag : 0);
}

// The entry with its descriptors, and the data file's spec.
Result load_file_entry(FIKeyedFile& file, FIDictionary& dictionary, int32_t number, const FileSpec& name)
{
    TRY(FILoadDictEntry(dictionary, number, file.entry, load_descriptors));
    if (file.entry.record_size <= 0)
        return GEN_ERR_DAMAGED;
    file.location = dictionary.location;
    return data_file_spec(file.entry, name, file.data_spec);
}

Result open_data_file(FIKeyedFile& file, int flags)
{
    file.data = FIOpenFile(file.location, &file.data_spec, flags);
    if (!file.data)
        return FILastError(nullptr, 0);
    file.flags |= keyed_data_open;
    return file.entry.has_slots() ? read_data_header(file) : Result{0};
}

Result open_for_new_header(FIKeyedFile& file)
{
    file.data = FIOpenFile(file.location, &file.data_spec, fa_read | fa_write);
    return file.data ? Result{0} : FILastError(nullptr, 0);
}

Result close_data_file(FIKeyedFile& file)
{
    if (!file.data)
        return 0;
    Result closed = FICloseFile(file.data);
    file.data = nullptr;
    file.flags &= ~keyed_data_open;
    return closed;
}

Result open_data_only(FIKeyedFile& file, FIDictionary& dictionary, int32_t number, const FileSpec& name,
                      int flags)
{
    file = {};
    TRY(load_file_entry(file, dictionary, number, name));
    if (Result opened = open_data_file(file, flags); failed(opened)) {
        static_cast<void>(close_data_file(file));
        return opened;
    }
    return 0;
}

Result create_data_file(FIKeyedFile& file, FIDictionary& dictionary, int32_t number, const FileSpec& name,
                        Tag creator, Tag type, bool replace)
{
    TRY(load_file_entry(file, dictionary, number, name));
    if (replace)
        TRY(FIDeleteFileIn(file.location, &file.data_spec));
    TRY(FICreateFileIn(file.location, &file.data_spec, creator, type));
    if (!file.entry.has_slots())
        return 0;
    TRY(open_for_new_header(file));
    Result written = write_new_data_header(file);
    Result closed = close_data_file(file);
    return failed(written) ? written : closed;
}

// The old record of an update, or nothing for a new or appended one.
Result read_old_record(FIKeyedFile& file, int32_t number, std::vector<std::byte>& old)
{
    Result count = FICountRecords(file);
    if (failed(count) || number == 0 || number == count + 1)
        return failed(count) ? count : Result{0};
    old.resize(static_cast<size_t>(file.record_size()));
    Result read = FIReadFixedRecord(file, number, old);
    return failed(read) ? read : Result{0};
}

Result write_record(FIKeyedFile& file, int32_t number, std::span<const std::byte> record)
{
    std::vector<std::byte> old;
    TRY(read_old_record(file, number, old));
    RecordChange change = number == 0 ? change_new : change_update;
    Result written = FIWriteFixedRecord(file, number, record);
    if (failed(written))
        return written;
    TRY(update_record_keys(file, written, record, old));
    return journal_record_change(file, change, written, record, old);
}

Result delete_record(FIKeyedFile& file, int32_t number)
{
    std::vector<std::byte> old(static_cast<size_t>(file.record_size()));
    TRY(FIReadFixedRecord(file, number, old));
    remove_record_keys(file, number, old);
    TRY(FIFreeRecordSlot(file, number, 0));
    return journal_record_change(file, change_delete, number, {}, old);
}

} // namespace

KeyedLock::KeyedLock() : held_(package != nullptr)
{
    if (held_)
        package->lock.lock();
}

KeyedLock::~KeyedLock()
{
    if (held_)
        package->lock.unlock();
}

Result FIInitKeyedFiles(LogFile* journal)
{
    if (!package)
        package = std::make_unique<KeyedPackage>();
    KeyedLock lock;
    package->open_files.clear();
    set_keyed_journal(journal);
    return 0;
}

Result FIExitKeyedFiles()
{
    set_keyed_journal(nullptr);
    package.reset();
    return 0;
}

Result FICreateDataFile(FIDictionary& dictionary, int32_t file_number, const FileSpec& name, Tag creator,
                        Tag type, bool replace)
{
    FIKeyedFile file;
    return create_data_file(file, dictionary, file_number, name, creator, type, replace);
}

Result FIDeleteDataFile(FIDictionary& dictionary, int32_t file_number, const FileSpec& name)
{
    FIKeyedFile file;
    TRY(load_file_entry(file, dictionary, file_number, name));
    return FIDeleteFileIn(file.location, &file.data_spec);
}

Result FICreateKeyedFile(FIDictionary& dictionary, int32_t file_number, const FileSpec& name, Tag creator,
                         Tag type, bool replace)
{
    KeyedLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    FIKeyedFile file;
    TRY(create_data_file(file, dictionary, file_number, name, creator, type, replace));
    return file.entry.tree_count > 0 ? create_key_trees(file, creator, type) : Result{0};
}

Result FIOpenKeyedFile(FIKeyedFile& file, FIDictionary& dictionary, int32_t file_number, const FileSpec& name,
                       int access, int options)
{
    KeyedLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    Result result = open_data_only(file, dictionary, file_number, name, data_open_flags(access, options));
    if (succeeded(result) && file.entry.tree_count > 0)
        result = open_key_trees(file, options);
    if (failed(result)) {
        static_cast<void>(close_data_file(file));
        return file.last_result = result;
    }
    if (journaling_on())
        file.flags |= keyed_journaled;
    join_open_list(file);
    return file.last_result = 0;
}

Result FICloseKeyedFile(FIKeyedFile& file, int flags)
{
    KeyedLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    Result result = close_key_trees(file);
    if (!(flags & keyed_keep_header) && file.data && file.entry.has_slots()) {
        Result header = FIWriteHeader(file);
        result = failed(result) ? result : header;
    }
    Result closed = close_data_file(file);
    leave_open_list(file);
    return failed(result) ? result : closed;
}

Result FIFlushKeyedFile(FIKeyedFile& file)
{
    KeyedLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    Result result = file.entry.has_slots() ? FIWriteHeader(file) : FIFlushDataFile(file);
    Result index = flush_key_trees(file);
    Result location = FIFlushLocationAndVolume(file.location, &file.data_spec);
    return failed(result) ? result : failed(index) ? index : location;
}

Result FIWriteRecord(FIKeyedFile& file, int32_t number, std::span<const std::byte> record)
{
    KeyedLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    Result result = write_record(file, number, record);
    return file.last_result = failed(result) ? result : Result{0};
}

Result FIDeleteRecord(FIKeyedFile& file, int32_t number)
{
    KeyedLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    return file.last_result = delete_record(file, number);
}

Result FISetKeyedFileOwner(FIKeyedFile& file, uint32_t first, uint32_t second)
{
    KeyedLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    file.owner = {first, second};
    return 0;
}

Result FIFindKeyedFileByOwner(uint32_t first, uint32_t second, FIKeyedFile** file)
{
    KeyedLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    auto& files = package->open_files;
    auto found = std::find_if(files.begin(), files.end(), [&](const FIKeyedFile* open) {
        return open->owner == std::array<uint32_t, 2>{first, second};
    });
    if (found == files.end())
        return GEN_ERR_NOT_FOUND;
    *file = *found;
    return 0;
}

Result FIOpenKeyedFileNoKeys(FIKeyedFile& file, FIDictionary& dictionary, int32_t file_number,
                             const FileSpec& name, int access)
{
    Result result = open_data_only(file, dictionary, file_number, name, access);
    if (succeeded(result) && package) {
        KeyedLock lock;
        join_open_list(file);
    }
    return file.last_result = result;
}

Result FICloseKeyedFileNoKeys(FIKeyedFile& file)
{
    Result closed = close_data_file(file);
    if (package) {
        KeyedLock lock;
        leave_open_list(file);
    }
    return closed;
}

} // namespace velto
