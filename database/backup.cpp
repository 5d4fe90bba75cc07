#include "database/backup.h"

#include "database/archive_file.h"
#include "database/results.h"
#include "database/server.h"
#include "database/sql.h"
#include "platform/dates/dates.h"
#include "platform/files/file_access.h"
#include "platform/files/file_spec.h"
#include "platform/text/checksum.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sqlite3.h>
#include <vector>
#include <zlib.h>

namespace velto::db {

namespace fs = std::filesystem;

namespace {

constexpr size_t chunk = 64 * 1024;

uint32_t header_crc_of(const BackupHeader& header)
{
    return UTCrc32(0, &header, offsetof(BackupHeader, header_crc));
}

// The archive's bytes: the same CRC-32 as the header's, by zlib's faster routine.
uint32_t bytes_crc(uint32_t crc, const char* data, size_t size)
{
    return static_cast<uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

void remove_quietly(const fs::path& path)
{
    std::error_code ignored;
    fs::remove(path, ignored);
}

// On the disk before it is renamed into place: the file layer syncs a file it
// wrote to, so its first byte is written again as it is.
Result make_durable(const std::string& path)
{
    FileSpec spec;
    if (failed(FAPathToFileSpec(&spec, path, true)))
        return storage_failure;
    FAFileHandle* file = FAOpenFile(&spec, fa_read | fa_write);
    if (!file)
        return storage_failure;
    char first = 0;
    Result result = FAReadExact(file, &first, 1, fa_from_start, 0);
    if (succeeded(result))
        result = FAWriteExact(file, &first, 1, fa_from_start, 0);
    if (succeeded(result))
        result = FAFlushFile(file);
    Result closed = FACloseFile(file);
    return failed(result) || failed(closed) ? storage_failure : Result{0};
}

// The committed state of the archive, page by page, into a new file. The
// source is a connection of its own, so writers go on meanwhile.
Result snapshot(const std::string& archive, const std::string& image)
{
    TRY(create_owner_only_file(image));
    sql::Connection source, target;
    int code = source.open(archive, false, true);
    if (code == SQLITE_OK)
        code = target.open(image, true);
    if (code != SQLITE_OK)
        return sql::result_of(code);
    sqlite3_backup* copy = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
    if (!copy)
        return sql::result_of(sqlite3_errcode(target.handle()));
    code = sqlite3_backup_step(copy, -1);
    int finished = sqlite3_backup_finish(copy);
    return sql::result_of(code == SQLITE_DONE ? finished : code);
}

// The layout the copy holds: a closed archive may be of an earlier one. It is
// read from the file's first page, which the copy wrote whole: a connection
// would leave a log and an index of the copy's beside it.
Result image_version(const std::string& image, int32_t& version)
{
    std::array<unsigned char, 64> head{};
    std::ifstream in(image, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size()))
        return not_an_archive;
    version = static_cast<int32_t>(uint32_t{head[60]} << 24 | uint32_t{head[61]} << 16 |
                                   uint32_t{head[62]} << 8 | uint32_t{head[63]});
    return 0;
}

// Compresses `image` after a header of its own, which is written last.
Result compress(const std::string& image, const std::string& part, BackupHeader& header)
{
    TRY(create_owner_only_file(part));
    std::ifstream in(image, std::ios::binary);
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!in || !out.write(reinterpret_cast<const char*>(&header), sizeof header))
        return storage_failure;
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return no_memory;
    std::vector<char> input(chunk), output(chunk);
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        in.read(input.data(), static_cast<std::streamsize>(input.size()));
        auto got = static_cast<size_t>(in.gcount());
        header.length += static_cast<int64_t>(got);
        header.crc = bytes_crc(header.crc, input.data(), got);
        z.next_in = reinterpret_cast<Bytef*>(input.data());
        z.avail_in = static_cast<uInt>(got);
        int flush = in.eof() ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(output.data());
            z.avail_out = static_cast<uInt>(output.size());
            status = deflate(&z, flush);
            size_t made = output.size() - z.avail_out;
            out.write(output.data(), static_cast<std::streamsize>(made));
            header.stream_length += static_cast<int64_t>(made);
        } while (z.avail_out == 0);
        if (status == Z_STREAM_ERROR || (!in.eof() && in.fail()))
            break;
    }
    deflateEnd(&z);
    if (status != Z_STREAM_END)
        return storage_failure;
    header.header_crc = header_crc_of(header);
    out.seekp(0);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.close();
    return out ? Result{0} : disk_full;
}

// Inflates the stream that follows the header, handing each piece to `take`,
// and stops the moment it would give more than the header's length: a damaged
// stream cannot fill the disk. The whole stream must be the header's, to its
// length and CRC-32.
Result inflate_copy(const std::string& backup, const BackupHeader& header,
                    const std::function<bool(const char*, size_t)>& take)
{
    std::ifstream in(backup, std::ios::binary);
    if (!in.seekg(sizeof header))
        return not_an_archive;
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return no_memory;
    std::vector<char> input(chunk), output(chunk);
    int64_t length = 0, consumed = 0;
    uint32_t crc = 0;
    int status = Z_OK;
    bool too_long = false, taken = true;
    while (status == Z_OK && !too_long && taken) {
        in.read(input.data(), static_cast<std::streamsize>(input.size()));
        auto got = static_cast<size_t>(in.gcount());
        if (got == 0)
            break;
        z.next_in = reinterpret_cast<Bytef*>(input.data());
        z.avail_in = static_cast<uInt>(got);
        do {
            z.next_out = reinterpret_cast<Bytef*>(output.data());
            z.avail_out = static_cast<uInt>(output.size());
            status = inflate(&z, Z_NO_FLUSH);
            size_t made = output.size() - z.avail_out;
            too_long = length + static_cast<int64_t>(made) > header.length;
            if (too_long)
                break;
            length += static_cast<int64_t>(made);
            crc = bytes_crc(crc, output.data(), made);
            taken = take(output.data(), made);
        } while (taken && status == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
        consumed += static_cast<int64_t>(got - z.avail_in);
    }
    inflateEnd(&z);
    if (!taken)
        return disk_full;
    bool sound = !too_long && status == Z_STREAM_END && length == header.length && crc == header.crc &&
                 consumed == header.stream_length;
    return sound ? Result{0} : not_an_archive;
}

// The stream whole against its header: length, expanded length and CRC-32.
Result check_stream(const std::string& backup, const BackupHeader& header)
{
    std::error_code error;
    auto size = static_cast<int64_t>(fs::file_size(backup, error));
    if (error || header.stream_length < 0 ||
        size != static_cast<int64_t>(sizeof header) + header.stream_length)
        return not_an_archive;
    return inflate_copy(backup, header, [](const char*, size_t) { return true; });
}

// Expanded into `image` in one pass, checked as it goes: the image is never
// longer than the header says, and the caller removes it when the check fails.
Result expand(const std::string& backup, const std::string& image, const BackupHeader& header)
{
    std::error_code error;
    auto size = static_cast<int64_t>(fs::file_size(backup, error));
    if (error || header.stream_length < 0 ||
        size != static_cast<int64_t>(sizeof header) + header.stream_length)
        return not_an_archive;
    TRY(create_owner_only_file(image));
    std::ofstream out(image, std::ios::binary | std::ios::trunc);
    if (!out)
        return storage_failure;
    Result expanded = inflate_copy(backup, header, [&](const char* data, size_t size) {
        return static_cast<bool>(out.write(data, static_cast<std::streamsize>(size)));
    });
    out.close();
    if (succeeded(expanded) && !out)
        return disk_full;
    return expanded;
}

// The expanded copy must open as an archive and pass SQLite's own check.
Result check_image(const std::string& image)
{
    sql::Connection connection;
    int code = connection.open(image, false);
    if (code != SQLITE_OK)
        return not_an_archive;
    sql::Statement id(connection.handle(), "PRAGMA application_id");
    if (!id.step() || id.integer(0) != archive_application_id)
        return not_an_archive;
    sql::Statement check(connection.handle(), "PRAGMA quick_check");
    return check.step() && check.bytes(0) == "ok" ? Result{0} : not_an_archive;
}

bool is_daily_copy(const std::string& name, const std::string& stem)
{
    std::string head = stem + "_";
    if (name.size() != head.size() + 12 || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - 4, 4, ".bkp") != 0)
        return false;
    return std::all_of(name.begin() + static_cast<ptrdiff_t>(head.size()), name.end() - 4,
                       [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

Result write_backup(const std::string& archive, const std::string& target)
{
    std::error_code error;
    if (fs::exists(target, error))
        return bad_argument;
    fs::create_directories(fs::path(target).parent_path(), error);
    std::string image = target + ".image", part = target + ".part";
    remove_quietly(image);
    BackupHeader header;
    std::string name = fs::path(archive).filename().string();
    std::memcpy(header.name, name.data(), std::min(name.size(), sizeof header.name - 1));
    header.day = DTGetToday().count();
    header.time = DTGetTimeOfDay();
    Result result = snapshot(archive, image);
    if (succeeded(result))
        result = image_version(image, header.archive_version);
    if (succeeded(result))
        result = compress(image, part, header);
    remove_quietly(image);
    if (succeeded(result))
        result = make_durable(part);
    if (succeeded(result)) {
        fs::rename(part, target, error);
        result = error ? storage_failure : Result{0};
    }
    if (failed(result))
        remove_quietly(part);
    return result;
}

Result read_backup_header(const std::string& backup, BackupHeader& out)
{
    std::ifstream in(backup, std::ios::binary);
    if (!in)
        return no_archive;
    if (!in.read(reinterpret_cast<char*>(&out), sizeof out))
        return not_an_archive;
    bool ours = std::memcmp(out.mark, BackupHeader::expected_mark, sizeof out.mark) == 0 &&
                out.format == BackupHeader::current_format && out.header_crc == header_crc_of(out);
    if (!ours || out.length < 0)
        return not_an_archive;
    // A copy of an earlier layout would put in place an archive that cannot be
    // opened; the layouts that an opening converts are taken.
    if (opens_as(out.archive_version, schema_version))
        return 0;
    return out.archive_version >= 1 && out.archive_version < schema_version ? older_archive : not_an_archive;
}

Result check_backup_file(const std::string& backup, BackupHeader& out)
{
    TRY(read_backup_header(backup, out));
    return check_stream(backup, out);
}

Result restore_backup_file(const std::string& backup, const std::string& target, bool replace)
{
    BackupHeader header;
    TRY(read_backup_header(backup, header));
    std::error_code error;
    if (fs::exists(target, error) && !replace)
        return bad_argument;
    std::string image = target + ".restoring";
    Result result = expand(backup, image, header);
    if (succeeded(result))
        result = check_image(image);
    if (succeeded(result))
        result = make_durable(image);
    if (failed(result)) {
        remove_quietly(image);
        return result;
    }
    return put_restored_archive(image, target);
}

Result put_restored_archive(const std::string& staged, const std::string& target)
{
    // A journal left beside the old file would be laid over the restored one.
    remove_quietly(target + "-wal");
    remove_quietly(target + "-shm");
    std::error_code error;
    fs::rename(staged, target, error);
    if (error) {
        remove_quietly(staged);
        return storage_failure;
    }
    return 0;
}

void discard_restored_archive(const std::string& staged)
{
    remove_quietly(staged);
}

std::string backup_path_for(const std::string& archive, int year, int month, int day)
{
    fs::path path(archive);
    std::string stem = path.stem().string();
    char date[16];
    std::snprintf(date, sizeof date, "%04d%02d%02d", year, month, day);
    return (path.parent_path() / (stem + "_Backup") / (stem + "_" + date + ".bkp")).string();
}

void prune_backups(const std::string& archive, size_t keep)
{
    fs::path path(archive);
    std::string stem = path.stem().string();
    fs::path folder = path.parent_path() / (stem + "_Backup");
    std::error_code error;
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file() && is_daily_copy(entry.path().filename().string(), stem))
            copies.push_back(entry.path());
    std::sort(copies.begin(), copies.end());
    for (size_t i = 0; i + keep < copies.size(); ++i)
        remove_quietly(copies[i]);
}

} // namespace velto::db
