/*
 * Fetches a list's records and ids by position and leaves the record in slot 0 of the descriptor's
 * cache buffer, where the next read overwrites it. With a selection, a position is first turned
 * into a record id and the master read by that id; otherwise the list key gives the order, through
 * a block of cached rows or row by row. The reads by key share key_pos and the last position read,
 * so a following row can be read as the next one. Both the cache and that position must be
 * forgotten when the key changes, or rows of the old order would be handed out.
 */
#include "app/cards/list_reads.h"

#include "app/shell/company.h"
#include "database/vdx.h"
#include "platform/core/report.h"

#include <algorithm>
#include <cstring>

namespace velto {

namespace {

// A negative maximum length counts as 0, so the cast cannot turn it into a huge size.
size_t slot_size(const ArchiveDesc& desc)
{
    return static_cast<size_t>(std::max(desc.max_master_len, 0));
}

// Slots 1 to cache_capacity hold the cached rows, so a list with a cache needs cache_capacity + 1
// slots in the buffer. With records of 100 bytes, slot 3 starts at byte 300.
unsigned char* cache_slot(ArchiveDesc& desc, int32_t slot)
{
    return desc.cache_buf.data() + slot_size(desc) * static_cast<size_t>(slot);
}

bool cache_holds(const ArchiveDesc& desc, int32_t position)
{
    return desc.cache_count > 0 && position >= desc.cache_first &&
           position < desc.cache_first + desc.cache_count;
}

// The next-record modes go on from key_pos, so the last read must have succeeded and ended just
// before this position: after row 7, row 8 is read as next but row 9 by its rank.
bool reads_next(const ArchiveDesc& desc, int32_t position)
{
    return desc.last_read_valid && position == desc.last_read_pos + 1;
}

void note_read(ArchiveDesc& desc, Result read, int32_t last)
{
    desc.last_read_valid = succeeded(read);
    if (desc.last_read_valid)
        desc.last_read_pos = last;
}

// Moving backwards fills the cache so that the rows above come from it too.
int32_t cache_start(const ArchiveDesc& desc, int32_t position)
{
    int32_t half = desc.cache_capacity / 2;
    bool backwards = desc.cache_count > 0 && desc.cache_first == position + 1;
    // With 20 rows of capacity and a cache that begins at 50, row 49 starts the new block at 39. A
    // position not above half the capacity starts at itself, which keeps the start from falling
    // below 1.
    return backwards && half < position ? position - half : position;
}

Result read_cached(ArchiveDesc& desc, int32_t position)
{
    if (cache_holds(desc, position)) {
        // The row cache_first lies in slot 1: when that is 21, position 25 comes from slot 5. A
        // hit leaves the last position read alone, since key_pos has not moved.
        std::memcpy(cache_slot(desc, 0), cache_slot(desc, position - desc.cache_first + 1), slot_size(desc));
        return 0;
    }
    int32_t start = cache_start(desc, position);
    // Taken before the fetch, so that a change arriving during it still differs from the word kept
    // here.
    desc.change_seen = archive_change_word(desc);
    Result read = VDXGetCache(desc.tag, desc.key_no, start, &desc.key_pos, cache_slot(desc, 1),
                              desc.max_master_len, desc.cache_capacity);
    desc.cache_count = std::max<int32_t>(read, 0);
    if (read > 0) {
        desc.cache_first = start;
        std::memcpy(cache_slot(desc, 0), cache_slot(desc, position - start + 1), slot_size(desc));
        read = 0;
    } else if (read == 0) {
        read = db::no_record;
    }
    // The block's last row is noted, not the one asked for: 20 rows from 21 on give position 40.
    note_read(desc, read, start + desc.cache_count - 1);
    return read;
}

Result read_uncached(ArchiveDesc& desc, int32_t position)
{
    auto mode = reads_next(desc, position) ? db::GetMode::data_next : db::GetMode::data_at_rank;
    Result read = VDXGetData(desc.tag, desc.key_no, static_cast<int32_t>(mode), position, &desc.key_pos,
                             cache_slot(desc, 0), desc.max_master_len);
    note_read(desc, read, position);
    return read;
}

uint16_t master_request(const ArchiveDesc& desc)
{
    return static_cast<uint16_t>(desc.has(ADF_READ_FULL) ? db::RequestCode::read_card
                                                         : db::RequestCode::read_master);
}

} // namespace

unsigned char* list_record(ArchiveDesc& desc)
{
    return cache_slot(desc, 0);
}

const unsigned char* list_record(const ArchiveDesc& desc)
{
    return desc.cache_buf.data();
}

size_t sorted_entry_size(const ArchiveDesc& desc)
{
    return sizeof(int32_t) + static_cast<size_t>(std::max(desc.master_len[0], 0));
}

uint32_t archive_change_word(const ArchiveDesc& desc)
{
    for (const ArchiveInfo& info : company_state().archives)
        if (info.tag == desc.archive_info)
            return info.change_word;
    return 0;
}

// Reads by id through a request, so key_pos and the last position read are untouched. A failed
// request leaves slot 0 as it was.
Result read_master_to_cache(ArchiveDesc& desc, int32_t record_id)
{
    if (desc.cache_buf.size() < slot_size(desc))
        return db::no_memory;
    SimpleHeader header;
    VDXFillSimpleHeader(&header, desc.tag, master_request(desc), record_id);
    VDXRequest* request = VDXInitNewReq(&header);
    if (!request)
        return db::no_memory;
    Result status = VDXProcessReq(request);
    if (succeeded(status)) {
        size_t answered = static_cast<size_t>(std::max(request->header.master_length(), 0));
        const void* master = VDXGetMasterPtr(request);
        // Cleared first so that no tail of the previous record remains behind a shorter answer; a
        // longer one is cut to the slot.
        std::memset(cache_slot(desc, 0), 0, slot_size(desc));
        if (master)
            std::memcpy(cache_slot(desc, 0), master, std::min(answered, slot_size(desc)));
    }
    (void)VDXDestroyReq(request);
    return status;
}

Result read_list_record(ArchiveDesc& desc, int32_t position)
{
    if (position < 1 || desc.cache_buf.size() < slot_size(desc))
        return -1;
    if (desc.sel_count >= 0) {
        int32_t id = get_selection_record_id(desc, position);
        return id > 0 ? read_master_to_cache(desc, id) : Result{-1};
    }
    return desc.cache_capacity > 0 ? read_cached(desc, position) : read_uncached(desc, position);
}

int32_t get_selection_record_id(const ArchiveDesc& desc, int32_t index)
{
    if (index < 1 || index > desc.sel_count)
        return 0;
    size_t at = static_cast<size_t>(index - 1);
    if (!desc.sorted) {
        return at < desc.selection.size() ? desc.selection[at].record_id : 0;
    }
    // With a master of 60 bytes an entry takes 64, so index 3 has its id at byte 128.
    size_t entry = sorted_entry_size(desc);
    if ((at + 1) * entry > desc.sorted_rows.size())
        return 0;
    int32_t id = 0;
    std::memcpy(&id, desc.sorted_rows.data() + at * entry, sizeof id);
    return id;
}

int32_t get_list_record_id(ArchiveDesc& desc, int32_t position)
{
    if (desc.sel_count >= 0)
        return get_selection_record_id(desc, position);
    if (position < 1)
        return 0;
    auto mode = reads_next(desc, position) ? db::GetMode::after_position : db::GetMode::at_rank;
    Result read = VDXGetKey(desc.tag, desc.key_no, static_cast<int32_t>(mode), position, &desc.key_pos);
    int32_t id = succeeded(read) ? desc.key_pos.id : 0;
    // A successful read that gives no id counts as failed here, so the next read goes by rank.
    note_read(desc, id != 0 ? 0 : -1, position);
    return id;
}

int32_t current_list_record_id(ArchiveDesc& desc)
{
    return get_list_record_id(desc, desc.list_pos);
}

int32_t count_archive_records(const ArchiveDesc& desc)
{
    SimpleHeader header;
    VDXFillSimpleHeader(&header, desc.tag, static_cast<uint16_t>(db::RequestCode::archive_info), 0);
    header.set_key_number(desc.key_no);
    VDXRequest* request = VDXInitNewReq(&header);
    Result status = request ? VDXProcessReq(request) : db::no_memory;
    int32_t count = 0;
    if (succeeded(status)) {
        const void* raw = VDXGetRAWDataPtr(request);
        db::ArchiveInfoAnswer answer;
        // An answer too short for the structure counts as 0 without a report.
        if (raw && request->answer_raw.size() >= sizeof answer) {
            std::memcpy(&answer, raw, sizeof answer);
            count = answer.entries;
        }
    }
    if (request)
        (void)VDXDestroyReq(request);
    if (failed(status))
        (void)report_error(status, Tag("FINF"), "", 0);
    return count;
}

void reset_list_reads(ArchiveDesc& desc)
{
    // With a count of 0 cache_holds refuses any position, so the rows themselves need no clearing.
    desc.cache_count = 0;
    desc.last_read_valid = false;
}

} // namespace velto
