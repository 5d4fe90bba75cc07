#pragma once
// What a card does to its window beyond its pages' values: the fields it
// locks, the rights on single fields, and the window's own controls.

#include "app/shell/archive_desc.h"
#include "platform/core/tag.h"

#include <cstdint>
#include <optional>
#include <span>

namespace velto {

struct FieldGrid;

// The caret skips a locked field, which is greyed; a card without a window ignores it.
void lock_card_field(ArchiveDesc& desc, Tag field, bool locked, int page = 1);
// A field of page `page` the user may not see: skipped and its value shaded.
void hide_card_field(ArchiveDesc& desc, int page, Tag field, bool hidden);
void redisplay_card_page(ArchiveDesc& desc);
// The card's window comes to the front: where the user goes on after a dialog
// or a message of its own has closed. None when the card has no window.
void activate_card_window(const ArchiveDesc* card);

// A user's restriction of one of the archive's fields, put on a field of the
// page that shows it under another tag (the balances the record keeps in lines).
struct RightOnField
{
    Tag restricted;
    Tag shown;
};
void apply_rights_to_fields(ArchiveDesc& desc, std::span<const RightOnField> fields);

// The card window's controls beside its pages, while the window is open.
void send_card_control(const ArchiveDesc& desc, Tag control, int32_t message, Param p1 = 0, Param p2 = 0);
// A popup's entry from 1; 0 without a window.
uint32_t card_control_value(const ArchiveDesc& desc, Tag control);
// The same, none without a window: a card asked for the kind its popup shows keeps its own then.
std::optional<uint32_t> card_popup_choice(const ArchiveDesc& desc, Tag popup);
void set_card_control_value(const ArchiveDesc& desc, Tag control, uint32_t value);
FieldGrid* card_page_grid(const ArchiveDesc& desc);
// The syntax check the page runs on a field when it is left (0: none).
void set_card_field_syntax(const ArchiveDesc& desc, Tag field, uint8_t syntax_kind);

// AltGr (or Alt) with the up arrow: the key that opens protected figures for typing.
bool is_unlock_key(int32_t modifiers, int32_t character);

} // namespace velto
