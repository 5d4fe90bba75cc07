#pragma once
// What an archive's list window knows without a window: which archive a
// form belongs to, a row's text, the columns' geometry, the key of a column,
// the sorted copy of a selection, typing to find, and the recount.

#include "app/shell/archive_desc.h"
#include "platform/shell/clock.h"

#include <optional>
#include <span>
#include <string>

namespace velto {

// The archive of a list, card or copy window's form tag; none for any other.
Tag archive_of_form_tag(Tag form);

// A row's text stops before a column that would pass this.
inline constexpr size_t max_list_row = 253;

struct ListRowText
{
    std::string text;
    bool deleted = false; // the record is marked for deletion
};
// A blank, then each column's text, two blanks apart.
ListRowText format_list_row(std::span<const ListColumn> columns, std::span<const unsigned char> record);

// What one column shows of the record, without the blanks around it: the
// text that is copied or typed from a row.
std::string shown_column_text(const ListColumn& column, std::span<const unsigned char> record);

// Each column takes its width and two more of the widest character.
int32_t get_list_width(std::span<const ListColumn> columns, int32_t char_width);
// The column (from 1) under an x from the list's left edge; 0 past the last.
int32_t column_at_point(std::span<const ListColumn> columns, int32_t char_width, int32_t x);
// The column (from 1) that shows exactly this field; 0 when none.
int32_t find_column(const ArchiveDesc& desc, const FieldDesc& field);

// The master field (variant 0) that key `key` (from 1) starts with.
std::optional<FieldDesc> key_field(const ArchiveDesc& desc, int32_t key);
// The key (from 1) that starts with the field's tag; 0 when none.
int32_t key_for_field(const ArchiveDesc& desc, const FieldDesc& field);
void load_sort_field(ArchiveDesc& desc);
// A new list key: its field and column, and the reads start afresh.
void set_list_key(ArchiveDesc& desc, int32_t key);

// The selection's records in memory, so that any column can sort them.
[[nodiscard]] Result build_sorted_copy(ArchiveDesc& desc);
// Sorts the copy on the field, ascending; a field of a type that does not sort leaves it.
void sort_list_by_column(ArchiveDesc& desc, const FieldDesc& field);
void reset_list_sort(ArchiveDesc& desc);
// What a click in the header would do there.
enum class HeaderSort
{
    none,
    by_key,
    in_memory,
};
HeaderSort header_sort_kind(const ArchiveDesc& desc, int32_t column);
// Sorts by the column: the key that starts with its field, or in memory while
// a selection is shown. False when it cannot (the caller beeps).
bool sort_by_header(ArchiveDesc& desc, int32_t column);
// Takes the entry at `list_pos` out of the selection (or of its sorted copy).
[[nodiscard]] Result remove_selection_entry(ArchiveDesc& desc);
// The list shows the whole archive again.
void drop_list_selection(ArchiveDesc& desc);

// Typing in a list: one buffer for all lists, searched once the keys pause.
struct ListSearch
{
    static constexpr size_t capacity = 32;
    static constexpr Ticks pause = 31;
    std::string typed;
    Ticks last_key = 0;
};
ListSearch& list_search();
// Adds a typed character; false for a control character.
bool list_search_key(const ArchiveDesc& desc, char typed, Ticks now);
bool list_search_due(Ticks now);
// The position (from 1) of the first record whose key starts with what was
// typed, 0 when none; the buffer is emptied either way.
int32_t list_search_locate(ArchiveDesc& desc);

// Counts again after the archive changed: the read cache goes, and the
// counters take the new figures.
void recount_list(ArchiveDesc& desc);
// Whether the periodic recount is due for this list.
bool list_recount_due(const ArchiveDesc& desc, Ticks now, bool forced);
// The counters' text: thousands dots, right-aligned in `width`.
std::string list_count_text(int32_t count, size_t width);

} // namespace velto
