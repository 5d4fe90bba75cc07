/*
 * Turns a list position into a record id, from the selection while there is one and otherwise by a
 * key read, which goes on from the last position when the following one is asked for.
 */
#include "app/cards/list_position.h"

#include "database/vdx.h"

namespace velto {

namespace {

// Modes of the key reads: by position, and the one after the last read.
inline constexpr int32_t key_at_position = 14;
inline constexpr int32_t key_after_last = 17;

} // namespace

int32_t list_position_record_id(ArchiveDesc& desc, int32_t position)
{
    if (desc.sel_count != -1) {
        bool inside = position >= 1 && position <= static_cast<int32_t>(desc.selection.size());
        return inside ? desc.selection[static_cast<size_t>(position - 1)].record_id : 0;
    }
    if (position < 1)
        return 0;
    bool next = desc.last_read_valid && position == desc.last_read_pos + 1;
    Result read =
        VDXGetKey(desc.tag, desc.key_no, next ? key_after_last : key_at_position, position, &desc.key_pos);
    int32_t id = read >= 0 ? desc.key_pos.id : 0;
    // A read without an id ends the run, and the next call reads by position again.
    desc.last_read_valid = id != 0;
    if (id != 0)
        desc.last_read_pos = position;
    return id;
}

} // namespace velto
