#pragma once
// Shared by the keyed-file sources; not for callers of the package.

#include "storage/keyed/keys.h"

namespace velto {

// Reads the 26-byte header; GEN_ERR_BAD_PARAM when its tag is not 'btag'.
[[nodiscard]] Result read_data_header(FIKeyedFile& file);
// A fresh header: no free slot.
[[nodiscard]] Result write_new_data_header(FIKeyedFile& file);

// The package lock, held for one scope; false before FIInitKeyedFiles.
class KeyedLock
{
public:
    KeyedLock();
    ~KeyedLock();
    KeyedLock(const KeyedLock&) = delete;
    KeyedLock& operator=(const KeyedLock&) = delete;
    explicit operator bool() const { return held_; }

private:
    bool held_;
};

// The key trees: in the index container beside a plain data file.
[[nodiscard]] Result create_key_trees(FIKeyedFile& file, Tag creator, Tag type);
[[nodiscard]] Result open_key_trees(FIKeyedFile& file, int options);
[[nodiscard]] Result close_key_trees(FIKeyedFile& file);
[[nodiscard]] Result flush_key_trees(FIKeyedFile& file);
// Keeps every tree in step with a record written over `old` (empty for a new record).
[[nodiscard]] Result update_record_keys(FIKeyedFile& file, int32_t number, std::span<const std::byte> record,
                                        std::span<const std::byte> old);
// The open tree of a key and the entry that names it; the key number.
[[nodiscard]] Result key_tree(FIKeyedFile& file, KeyName key, FITreeHandle** tree,
                              const KeyEntryDesc** entry);
// Deletes the trees and creates them again empty, open.
[[nodiscard]] Result rebuild_key_trees(FIKeyedFile& file, int options);
void remove_record_keys(FIKeyedFile& file, int32_t number, std::span<const std::byte> record);

// Journal entries of record changes; 0 when nothing is journaled.
enum RecordChange : int
{
    change_new = 64,
    change_update = 65,
    change_delete = 66,
};
[[nodiscard]] Result journal_record_change(FIKeyedFile& file, RecordChange kind, int32_t number,
                                           std::span<const std::byte> record, std::span<const std::byte> old);
bool journaling_on();
void set_keyed_journal(LogFile* journal);

} // namespace velto
