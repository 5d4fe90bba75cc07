#pragma once
// Each archive is worked on in a list window and a card window. The openers
// bring an open one to the front, or open the list where the user left it
// (else in the next cascade place), open the card, and show a given record in
// both. Also the selector lists that forms build from archives.

#include "app/shell/archive_desc.h"
#include "database/vdx.h"
#include "platform/graphics/geometry.h"
#include "resources/archive_windows.h"
#include "ui/forms/form.h"

#include <functional>
#include <optional>
#include <span>
#include <string>

namespace velto {

// Every archive's windows, as the areas' card declarations state them.
std::span<const ArchiveWindows> archive_windows();
const ArchiveWindows* archive_windows_of(Tag archive);

// The member's saved place, when its corner lies well inside the client area.
std::optional<Rect> saved_window_rect(int32_t member, const Rect& client);
// Where windows open, given the client area of the desktop.
Rect list_window_rect(const Rect& described, const std::optional<Rect>& saved, const Rect& client,
                      int32_t cascade_slot);
Rect card_window_rect(const Rect& described, const std::optional<Rect>& saved, const Rect& client);

// -1 when an open card or list window came to the front; else the user's right
// when the list opened, 0 when it was refused or its window is missing.
int32_t open_archive_window(int32_t list_member, int32_t list_window, int32_t card_member);
// The archive's list window; 0 when it has none.
int32_t list_window_of(const ArchiveDesc& desc);
// The member's answer; 0 when the archive has no card window.
int32_t open_card_window(ArchiveDesc& desc);
// -1 when the record was found and shown in the list and the card, else 0.
int32_t open_archive_at_record(Tag archive, int32_t key_number, const void* key, int32_t length);
// The same for a key the user asked to follow: a beep when there is none
// (`wanted` false) or it shows nothing.
void open_archive_at_record_or_beep(Tag archive, int32_t key_number, const void* key, int32_t length,
                                    bool wanted = true);
int32_t show_list_record(ArchiveDesc& desc, int32_t key_number, const ListEntry& entry);
// A new list key, the sorted copy and the selection dropped, the list recounted.
void choose_list_key(ArchiveDesc& desc, int32_t key_number);

// What the openers ask of the list and card windows, which register here.
struct ArchiveWindowHooks
{
    // The list window shows `list_count` afresh; state 1 a selection, 2 all.
    std::function<void(ArchiveDesc& desc, int32_t state)> show_count;
    // The list selects the row of `list_pos`.
    std::function<void(ArchiveDesc& desc)> select_row;
    // The card window is told a record message (new, show position, show id, template).
    std::function<void(ArchiveDesc& desc, int32_t message, Param value)> tell_card;
};
ArchiveWindowHooks& archive_window_hooks();
void show_list_record_count(ArchiveDesc& desc, int32_t count, int32_t state);

// The record messages of a card window.
enum CardRecordMessage : int32_t
{
    card_msg_new_record = 1024,
    card_msg_show_position = 1025,
    card_msg_show_record = 1026,
    card_msg_edit_template = 1027,
};

// ---- Selector lists: numbered texts from archives, by position from 1.

[[nodiscard]] Result build_code_lists();
// The text at a position; empty past the list.
std::string get_code_list_code(Tag list, int32_t position);
// The position of the entry whose two-character code is this one in either case;
// 0 when none, negative when there is no such list.
int32_t get_code_list_index(Tag list, std::string_view code);
void clear_code_lists();

} // namespace velto
