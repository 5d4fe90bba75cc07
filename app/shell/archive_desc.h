#pragma once
// Each archive of the open company that has a card handler gets a descriptor
// when the archive opens; the card and list windows keep their state in it.
// Handlers register by archive tag before any archive opens.

#include "platform/core/error.h"
#include "platform/core/tag.h"

#include <cstdint>
#include <vector>

namespace velto {

struct ArchiveDesc;

// The card events a descriptor's handler hears from the shell.
enum class CardEvent : int32_t
{
    describe = 1,       // at archive open; a negative answer refuses the archive
    close_archive = 14, // the company is closing
};

using ArchiveProc = Result (*)(ArchiveDesc& desc, CardEvent event, Param first, Param second);

enum ArchiveDescFlags : uint32_t
{
    adf_rows = 0x100,           // records carry detail rows
    adf_exchange_map = 0x40000, // the dictionary holds the archive's exchange map
};

// A user's option for one field: 2 read only, 4 hidden. The entry
// {AZIE, FM01, AZIE, company} binds the user to one company.
enum FieldOptionValue : int32_t
{
    field_read_only = 0x2,
    field_hidden = 0x4,
    field_hidden_bound = 0x801, // what a hidden field's option becomes once bound to its archive
};

struct FieldOption
{
    Tag archive;
    Tag page;
    Tag field;
    int32_t value = 0;
};

// One entry of the company's list of archives, as the server answers it.
struct ArchiveInfo
{
    Tag tag;
    int32_t record_count = 0;
    uint32_t change_word = 0; // moves whenever the archive changes
};

struct ArchiveDesc
{
    Tag tag;
    ArchiveProc proc = nullptr;
    Tag archive_info; // the company list's entry, found again by tag
    int32_t key_no = 1;
    int32_t record_count = 0;
    int32_t list_count = 0;
    int32_t sel_count = -1; // no selection: the list shows the archive in key order
    uint32_t flags = 0;
    Tag rows_tag;
    int32_t master_len = 0;
    int32_t row_len = 0;
    int32_t rows_capacity = 100;
    int32_t cache_capacity = 0;
    int32_t cache_count = 0;
    int32_t edit_state = 0;
    int32_t lock_code = 0;
    int32_t field_option_offset = 0;
    int32_t field_option_count = 0;
    std::vector<unsigned char> master_buf;
    std::vector<unsigned char> rows_buf;
    std::vector<unsigned char> cache_buf;
};

// The descriptors of one company are at most this many.
inline constexpr size_t max_archive_descs = 96;

void register_archive_proc(Tag tag, ArchiveProc proc);
void unregister_archive_procs();
ArchiveProc find_archive_proc(Tag tag);
// In the order they registered.
std::vector<Tag> registered_archive_tags();

} // namespace velto
