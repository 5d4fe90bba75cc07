#pragma once
// Each archive of the open company that has a card handler gets a descriptor
// when the archive opens; the card and list windows keep their state in it.
// Handlers register by archive tag before any archive opens.

#include "database/server.h"
#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "records/header.h"
#include "storage/exchange/exchange_map.h"
#include "storage/layout/field_desc.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velto {

struct ArchiveDesc;

// What the shell tells an archive's card handler, and when. A handler answers
// 0 to what it does not handle; only describe, get_kind and find_by_key
// answers are read.
enum CardEvent : int32_t
{
    CARD_EV_DESCRIBE = 1,       // at archive open; negative refuses the archive
    CARD_EV_CREATE = 2,         // b: the form's data
    CARD_EV_SET_KIND = 3,       // a: the new kind
    CARD_EV_GET_KIND = 4,       // a 1: of the record read; a 0: chosen in the form (b: its data)
    CARD_EV_NEW_RECORD = 5,     // b: the form's data, for the defaults
    CARD_EV_RECORD_SHOWN = 6,   // a read record is in the master page
    CARD_EV_FORM_COLLECTED = 7, // the master page is in the master record, nothing checked yet
    CARD_EV_KEY = 9,            // a: modifiers, b: the character
    CARD_EV_PAGES_READY = 10,   // the pages are about to open with `page_form_ids`
    CARD_EV_CLEAR = 11,         // before a record is loaded or started
    CARD_EV_COMMAND = 12,       // a: the control's value, b: its tag
    CARD_EV_CLOSE_WINDOW = 13,  // the card window is going
    CARD_EV_CLOSE_ARCHIVE = 14, // the company is closing
    CARD_EV_NOTES_TITLE = 15,   // b: a NotesTitle to fill
    CARD_EV_DUPLICATED = 16,    // the record was copied into a new one
    CARD_EV_LOCKED = 17,        // this user holds the record's lock
    CARD_EV_DIALOG_OK = 18,     // b: the sub-dialog's tag
    CARD_EV_BEFORE_SAVE = 19,   // the fields accepted their values
    CARD_EV_AFTER_SAVE = 20,    // a: 1 a new record, 0 an update
    CARD_EV_FIND_BY_KEY = 21,   // b: a record image; answers its stored id, 0 none, or the failed read
    CARD_EV_BEFORE_DELETE = 22, // b: the record id
    CARD_EV_AFTER_DELETE = 23,
    CARD_EV_DIALOG_CANCEL = 24, // b: the sub-dialog's tag
    CARD_EV_CURRENCY = 25,      // a: 1 the second currency
    CARD_EV_INIT_ROW = 26,      // b: the emptied paged row
    CARD_EV_ROWS_GROWN = 27,    // a: old capacity, b: new
    CARD_EV_MODIFIERS = 28,     // b: the modifier keys now held
    CARD_EV_PAGE_CHANGED = 29,  // a: the page (from 0), b: the page count
};

using ArchiveProc = Result (*)(ArchiveDesc& desc, CardEvent event, Param first, Param second);

enum ArchiveDescFlags : uint32_t
{
    ADF_FM02_SCROLLER = 0x2, // the rows page has the scroller VSFM
    ADF_PAGE1 = 0x4,         // the card has page FM01; PAGE2..PAGE4 follow
    ADF_PAGE2 = 0x8,
    ADF_PAGE3 = 0x10,
    ADF_PAGE4 = 0x20,
    ADF_READ_FULL = 0x80,       // a read of the master alone still reads the card
    ADF_ROWS = 0x100,           // records carry detail rows (`rows_tag`)
    ADF_FM03_SCROLLER = 0x200,  // page FM03 has the scroller VSF2
    ADF_TABLE = 0x400,          // a configuration table
    ADF_CHANGED = 0x800,        // a sub-dialog changed the record
    ADF_COPY = 0x1000,          // the new record is a copy
    ADF_NOTES_CHANGED = 0x2000, // the notes must be written
    ADF_SHOW_SAVED = 0x4000,    // a saved new record is shown again
    ADF_LIST_ZOOM = 0x8000,     // the list's next zoom makes it small
    ADF_SECOND_CURRENCY = 0x10000,
    ADF_PAGED = 0x20000,              // detail rows are paged 100 at a time
    ADF_EXCHANGE_MAP = 0x40000,       // `exchange_map` is loaded
    ADF_COMPANY_QUANTITIES = 0x80000, // the pages show every quantity at the company's decimals
};

inline constexpr uint32_t adf_page_flag(int page) // page 1..4
{
    return ADF_PAGE1 << (page - 1);
}

enum CardEditState : int16_t
{
    CARD_IDLE = 0,
    CARD_EDITING = -1, // a stored record, not locked
    CARD_EDITING_NEW = -2,
    CARD_LOCKED = -3, // a stored record this user has locked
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

// Where a field of a card stands in the card descriptions: {1, field}, {2,
// field, element}, {3, group, repetition, field} or {4, group, repetition,
// field, element}; elements and repetitions count from 1.
struct CardDescPath
{
    int32_t length = 0;
    std::array<int32_t, 8> items{};
    friend bool operator==(const CardDescPath&, const CardDescPath&) = default;
};

#pragma pack(push, 1)
// A column of a list window, and a field the column chooser offers. Also the
// field entry the server completes.
struct ListColumn
{
    std::array<char, 32> caption{}; // zero-terminated
    FieldDesc field;                // offset of the element or repetition
    int32_t format = 0;             // low byte: width in characters
    CardDescPath path;
};
#pragma pack(pop)
static_assert(sizeof(ListColumn) == 84);

inline constexpr int32_t list_column_coded_option = 0x400; // of `ListColumn::format`

// An entry of the list's selection: the record and the find's second word.
struct SelectionEntry
{
    int32_t record_id = 0;
    int32_t found = 0;
};

inline constexpr int max_record_variants = 6;
inline constexpr int card_pages = 4;
inline constexpr int rows_per_page = 100;

// An archive of the open company with a card handler: its description, and
// the state of its card and list windows. Lives from the archive's open to
// the company's close.
struct ArchiveDesc
{
    Tag tag;
    ArchiveProc proc = nullptr;

    // The list.
    int32_t list_pos = 0; // from 1; list_count + 1 is a new record's
    int32_t last_read_pos = 0;
    bool last_read_valid = false; // the next position can be read as "next"
    int32_t key_no = 1;
    int32_t record_count = 0;
    int32_t list_count = 0; // record_count, or the selection's size
    std::vector<ListColumn> columns;
    std::vector<ListColumn> fields; // the chooser's, built when it first opens
    int32_t sel_count = -1;         // -1: no selection, the archive in key order
    std::vector<SelectionEntry> selection;
    int32_t list_slot = 0;
    int32_t sort_column = 0;                // from 1; 0 none
    bool sorted = false;                    // `sorted_rows` holds a sorted copy of the selection
    std::vector<unsigned char> sorted_rows; // {record id, master of variant 0} each
    db::KeyPosition key_pos;
    FieldDesc sort_field;     // of key `key_no`
    int32_t last_refresh = 0; // tick of the last recount
    uint32_t change_seen = 0; // `archive_info`'s change word when last counted

    // Windows and pages.
    int32_t list_member = 0;
    int32_t card_member = 0;
    int32_t card_window_id = 0;
    Tag copy_form_tag; // none: no copy window
    std::array<int32_t, card_pages> page_form_ids{};
    int32_t kind = 1;
    uint32_t flags = 0;
    int16_t edit_state = CARD_IDLE;
    int32_t lock_code = 0;       // the message the pages are locked with; 0 open
    int32_t page1_lock_code = 0; // FM01 stays locked with it while editing
    bool unread_record = false;  // the record shown could not be read: nothing may be written from it
    int32_t modifiers = 0;

    // The record in the card.
    Tag rows_tag;
    std::array<int32_t, max_record_variants> master_len{};
    std::array<int32_t, max_record_variants> row_len{};
    std::array<std::span<const FieldDesc>, max_record_variants> master_layout{};
    std::array<std::span<const FieldDesc>, max_record_variants> row_layout{};
    int32_t max_master_len = 0;
    int32_t max_row_len = 0;
    int32_t variant = 0;
    std::vector<unsigned char> master_buf; // starts with the record header
    int32_t rows_capacity = rows_per_page;
    int32_t row_count = 0;
    std::vector<unsigned char> rows_buf;
    int32_t record_id = 0; // 0: a new record
    RecordHeader header{};
    std::string notes;
    int32_t notes_code_len = 0; // 0: the record id keys the notes
    int32_t notes_code_offset = 0;

    // Rows paged 100 at a time.
    std::vector<unsigned char> paged_rows;
    int32_t paged_row_len = 0;    // of a row as the rows page holds it
    int32_t paged_row_stride = 0; // of a row in `paged_rows`
    int32_t paged_capacity = 0;   // a multiple of 100
    int32_t page_count = 0;
    int32_t page = 0; // from 0

    // The read cache: slot 0 is the record handed out.
    int32_t cache_capacity = 0;
    int32_t cache_first = 0;
    int32_t cache_count = 0;
    std::vector<unsigned char> cache_buf;

    Tag archive_info; // the company list's entry, found again by tag
    std::vector<unsigned char> key_info;
    int32_t field_option_count = 0;
    int32_t field_option_offset = 0;
    ExchangeMap exchange_map;

    // The archive's template.
    int32_t template_mode = 0; // -1 while the card edits the template
    std::vector<unsigned char> card_template;
    std::string saved_title;

    bool has(uint32_t flag) const { return (flags & flag) != 0; }
    // A new record being typed, or a stored one this user holds and may change.
    bool takes_changes() const
    {
        return (edit_state == CARD_EDITING_NEW || edit_state == CARD_LOCKED) && lock_code == 0;
    }
    void set(uint32_t flag, bool on = true) { flags = on ? flags | flag : flags & ~flag; }
};

// The descriptors of one company are at most this many.
inline constexpr size_t max_archive_descs = 96;

void register_archive_proc(Tag tag, ArchiveProc proc);
void unregister_archive_procs();
ArchiveProc find_archive_proc(Tag tag);
// In the order they registered.
std::vector<Tag> registered_archive_tags();

} // namespace velto
