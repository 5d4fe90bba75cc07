#pragma once
// Backup copies of an archive: a header that says what the copy is, then the
// archive's bytes as one raw deflate stream. A copy is taken from a snapshot
// of the committed state, so the archive stays in use meanwhile; a restore
// checks the copy whole before it puts anything in place.

#include "platform/core/error.h"

#include <cstdint>
#include <string>

namespace velto::db {

#pragma pack(push, 1)
struct BackupHeader
{
    static constexpr char expected_mark[4] = {'V', 'T', 'B', 'K'};
    static constexpr int32_t current_format = 1;

    char mark[4] = {'V', 'T', 'B', 'K'};
    int32_t format = current_format;
    int32_t archive_version = 0;
    uint16_t day = 0;
    uint32_t time = 0;  // milliseconds of the day
    int64_t length = 0; // of the archive
    uint32_t crc = 0;   // CRC-32 of the archive's bytes
    int64_t stream_length = 0;
    char name[64]{};         // the archive's file name, zero-terminated
    uint32_t header_crc = 0; // of the bytes above
    unsigned char spare[18]{};
};
#pragma pack(pop)
static_assert(sizeof(BackupHeader) == 124);

// Writes a copy of the archive file at `archive` (open or not) to `target`,
// which must not exist: first under a temporary name, renamed when complete.
[[nodiscard]] Result write_backup(const std::string& archive, const std::string& target);

// Checks a copy whole (header, version, length, CRC-32) and puts the archive
// it holds at `target`. An existing target is replaced only with `replace`,
// and then atomically: until the copy has proved sound it stays as it was.
[[nodiscard]] Result restore_backup_file(const std::string& backup, const std::string& target, bool replace);

// Puts an archive that a restore made at `staged` (beside `target`) in place of
// `target` in one rename, with no journal of the old file left beside it.
[[nodiscard]] Result put_restored_archive(const std::string& staged, const std::string& target);
// Removes a restored archive that is not to be put in place after all.
void discard_restored_archive(const std::string& staged);

// Reads a copy's header; not_an_archive when it is not one of ours, older_archive
// when it holds a layout this version no longer reads.
[[nodiscard]] Result read_backup_header(const std::string& backup, BackupHeader& out);

// The header and the whole stream: a copy that passes restores, as far as its
// bytes go (the archive it holds is checked as it is restored).
[[nodiscard]] Result check_backup_file(const std::string& backup, BackupHeader& out);

// "NAME_Backup/NAME_YYYYMMDD.bkp" beside the archive.
std::string backup_path_for(const std::string& archive, int year, int month, int day);

// Keeps the newest `keep` copies of the folder's daily copies of the archive.
void prune_backups(const std::string& archive, size_t keep);

} // namespace velto::db
