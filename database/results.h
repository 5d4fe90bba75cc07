#pragma once
// What the archive calls answer. Success is exactly 0 unless a call says it
// gives a count, an id or a handle; the server never answers a warning.

#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "resources/shell/messages.h"

#include <string_view>

namespace velto::db {

inline constexpr Result no_record = static_cast<Result>(0xFDFFFFFF); // no such key, id or row
inline constexpr Result end_of_scan = static_cast<Result>(0xFDFFFFFE);
inline constexpr Result no_archive = -7001;
inline constexpr Result no_memory = -7003;
inline constexpr Result not_loaded = -7005;
// VDXAskDelete: the record is in use, and a delete only marks it.
inline constexpr Result in_use_answer = 3;
inline constexpr Result open_elsewhere = -7101;
inline constexpr Result not_an_archive = -7102;
// An archive, or a backup copy, of a layout this version no longer reads.
inline constexpr Result older_archive = -7108;
// A key block whose check fails, or a walk of the keys that steps back: the
// archive's indexes must be built again. A record whose check fails: its
// bytes are lost, and only a backup copy brings them back.
inline constexpr Result damaged_index = -7109;
inline constexpr Result damaged_record = -7110;
// A table's stored definition is not the one the program writes: its
// statements would fail, or read another table's rows.
inline constexpr Result damaged_schema = -7111;
// A page of the open archive's file that SQLite itself finds damaged: what it
// held is lost, and only a backup copy brings it back.
inline constexpr Result damaged_page = -7112;
inline constexpr Result bad_argument = -7103;
inline constexpr Result storage_failure = -7104;
inline constexpr Result read_only_file = -7105;
inline constexpr Result disk_full = -7106;
// Deleting an entry, movement, document or order reverses its postings, which
// the store cannot do by itself.
inline constexpr Result posting_not_available = -7107;
// Making a new archive.
inline constexpr Result archive_exists = -7121;
inline constexpr Result bad_archive_settings = -7122;
inline constexpr Result bad_starter_data = -7123;

// A read met damage: nothing it gave may be printed or posted.
inline bool is_damage(Result code)
{
    return code == damaged_index || code == damaged_record || code == damaged_schema ||
           code == damaged_page || code == not_an_archive;
}

// The archive whose indexes the last damaged_index, or whose records the last
// damaged_page, was met in; none before.
Tag damaged_archive();

// The message a user reads for one of the codes above; empty for any other.
std::string_view result_text(Result code);

} // namespace velto::db
