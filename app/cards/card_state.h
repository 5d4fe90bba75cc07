#pragma once
// What every card shares beside its descriptor: the card events sent to the
// archive's handler, the state a field callback asks for, the window that
// shows a card, and the slots through which a sub-dialog finds its card.

#include "app/shell/archive_desc.h"

#include <array>
#include <string_view>

namespace velto {

class CardView;

// The messages with which lists and other code tell an open card what to show.
enum CardMessage : int32_t
{
    card_new_record = 1024,
    card_show_list_position = 1025,
    card_show_record = 1026, // p1: the record id, 0 a new record
    card_edit_template = 1027,
};

// What a card holds, for field callbacks that put defaults only into a new card.
enum CardState : int32_t
{
    card_state_none = -1, // the archive has no descriptor
    card_state_stored = 0,
    card_state_new = 1,
    card_state_copy = 2, // a new record made as a copy
};
CardState get_card_state(Tag tag);
CardState get_card_state(const ArchiveDesc& desc);

// The handler's answer; only describe, get-kind and find-by-key answers mean anything.
Result send_card_event(ArchiveDesc& desc, CardEvent event, Param a = 0, Param b = 0);

// The window that shows the archive's card, while one is open.
void attach_card_view(ArchiveDesc& desc, CardView* view);
void detach_card_view(const ArchiveDesc& desc);
// The view is going: no archive keeps it.
void forget_card_view(const CardView* view);
CardView* card_view_of(const ArchiveDesc& desc);
ArchiveDesc* card_of_member(int32_t member);

// What the notes dialog shows of the record, filled by the handler; zero-terminated.
struct NotesTitle
{
    std::array<char, 18> code{};
    std::array<char, 42> description{};
};
static_assert(sizeof(NotesTitle) == 60);
void set_notes_title(NotesTitle& title, std::string_view code, std::string_view description);

// The card whose notes the notes dialog edits, and the card that opened a sub-dialog.
ArchiveDesc*& notes_card();
ArchiveDesc*& dialog_card();
// A sub-dialog's end: `ADF_CHANGED` on confirmation when it changed the record.
void report_dialog_outcome(ArchiveDesc& desc, Tag dialog, bool confirmed, bool changed = true);

// Handlers test it before they offer web pages and mail.
constexpr bool is_internet_enabled()
{
    return true;
}

// A key as the card's windows receive it: the modifiers above the character.
// Tables whose records are made only by the program: no new record, no copy, no deletion from a list.
bool fixed_table(Tag tag);

struct CardKey
{
    uint8_t character = 0;
    uint16_t modifiers = 0;
    // Alt, or AltGr, with a letter in either case.
    bool alt_with(char letter) const;
    // Ctrl with the character, and neither Alt nor AltGr.
    bool ctrl_with(char wanted) const;
    // Esc, or Alt with W: what closes a card or list from the keyboard.
    bool closes() const;
};
CardKey card_key(Param word);

// The pages FM01 to FM04 by number, 0 for another tag.
int card_page_number(Tag page);
Tag card_page_tag(int page);

// The 16-bit word of the record header that carries the notes and deletion marks.
inline constexpr uint16_t header_has_notes = 0x8000;
inline constexpr uint16_t header_marked_for_deletion = 0x4000;
uint16_t header_marks(const ArchiveDesc& desc);
void set_header_marks(ArchiveDesc& desc, uint16_t marks);

} // namespace velto
