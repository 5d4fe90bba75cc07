#pragma once
// A list window reads its archive by position: the n-th record in the order
// of the list key, or of the selection when there is one. Rows are drawn one
// after the other, so the reads keep a cache and the last position read.

#include "app/shell/archive_desc.h"

namespace velto {

// The record handed out by the reads below: slot 0 of the read cache.
unsigned char* list_record(ArchiveDesc& desc);
const unsigned char* list_record(const ArchiveDesc& desc);

// The master record of `record_id` into slot 0 of the read cache; the card's
// own record and `record_id` stay as they are. The status of the read.
[[nodiscard]] Result read_master_to_cache(ArchiveDesc& desc, int32_t record_id);

// The record at a list position (from 1) into slot 0; -1 below 1 or when the
// selection has no record there.
[[nodiscard]] Result read_list_record(ArchiveDesc& desc, int32_t position);

// The record id at a list position; 0 when there is none.
int32_t get_list_record_id(ArchiveDesc& desc, int32_t position);
// The id of a selection entry (from 1), in sorted order while the list is
// sorted; 0 outside the selection.
int32_t get_selection_record_id(const ArchiveDesc& desc, int32_t index);
int32_t current_list_record_id(ArchiveDesc& desc);

// An entry of the sorted copy: the record id, then the master of variant 0.
size_t sorted_entry_size(const ArchiveDesc& desc);

// The entries of the list key; a failure is reported and counts 0.
int32_t count_archive_records(const ArchiveDesc& desc);

// Forgets what the reads remember, after the order or the contents changed.
void reset_list_reads(ArchiveDesc& desc);

// The change word of the archive as the company's list last saw it.
uint32_t archive_change_word(const ArchiveDesc& desc);

} // namespace velto
