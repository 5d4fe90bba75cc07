#pragma once
// Find: an archive searched by one of its keys, the typed text taken as the
// whole key or as its beginning. One record found is shown at once; several
// become the list's selection until it is dropped.

#include "app/shell/archive_desc.h"
#include "database/vdx.h"
#include "ui/forms/form.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

enum FindMode : int32_t
{
    find_partial = 1, // the key begins with the text
    find_full_key = 2,
    find_partial_anywhere = 4, // the second partial mode
};

// One key of an archive as the find dialog offers it.
struct FindKey
{
    int32_t check_kind = 0; // the search field's check
    uint32_t modes = find_partial | find_full_key | find_partial_anywhere;
    FieldDesc field;
    bool always_partial = false;
    std::string name;
};

// What a key's text says: "!" then the modes digit, the check letter and the
// flags digit before the name; any other text is the name alone.
FindKey parse_key_text(std::string_view text);
// The archive's keys, from 1: each named by the dictionary's key table when it
// has one, else by its first field's caption.
std::vector<FindKey> build_key_table(const ArchiveDesc& desc);

// The modes in the order the mode popups list them; a mode's entry (from 1),
// and the entries a key offers, a bit each from the first.
inline constexpr int32_t find_modes_by_entry[] = {find_partial, find_full_key, find_partial_anywhere};
int32_t find_mode_entry(int32_t mode);
uint32_t find_mode_entries(const FindKey& key);

// The mode a key starts with: the first it offers, or with the second-mode
// preference the second partial mode first.
int32_t initial_find_mode(const FindKey& key, bool prefer_second_partial);

// What a window that searches by key shows of its keys: their list, and the
// popup of the modes the chosen key offers.
struct FindKeyChoice
{
    std::vector<FindKey> keys;
    int32_t key = 1; // from 1
    int32_t mode = find_partial;

    // The list's text of the key on row `row` (from 1).
    int32_t key_row_text(int32_t row, Param argument) const;
    // Chooses the key `number`, with the mode it starts with, among the modes it offers in `modes`.
    void select_key(WindowId window, FormRecord* form, Tag modes, int32_t number);
    // The list of keys `list` or the popup of modes `modes` answered with `value`; false for another item.
    bool answer(WindowId window, FormRecord* form, Tag list, Tag modes, Tag item, int32_t value);
};

// The records found, each with its position in the key's order.
struct FindResult
{
    std::vector<ListEntry> entries;
    Result error = 0; // logged; counts as nothing found
};
FindResult find_records(Tag archive, int32_t key_number, const FindKey& key, int32_t mode,
                        std::string_view text);

// What a find leaves for the list: one record to show, or a new selection.
struct PendingRecord
{
    ArchiveDesc* desc = nullptr;
    int32_t key = 0;
    ListEntry entry;
};
std::optional<PendingRecord>& pending_record();
// False when nothing was found (the dialog beeps and stays).
bool apply_find_result(ArchiveDesc& desc, int32_t key_number, const FindResult& found);

// The dialog on an archive's list.
[[nodiscard]] Result open_find_dialog(ArchiveDesc& desc);
int32_t find_dialog_proc(WindowId window, FormRecord* form, FormItem* item, Tag tag, int32_t event, Param p1,
                         Param p2);

} // namespace velto
