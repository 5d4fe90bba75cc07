#pragma once
// What the card window does, as steps over the descriptor and the window's
// view: opening, showing a stored record, starting a new one, saving,
// duplicating, changing the kind or the currency, leaving and closing. Each
// tells the archive's handler through the card events, in a fixed order.

#include "app/cards/card_locks.h"
#include "app/shell/archive_desc.h"
#include "resources/archive_windows.h"
#include "resources/shell/messages.h"

namespace velto {

class CardView;

// The buttons of the card's button bar, by the position a press reports; their bits are
// `card_bar::save_bit` and the others'.
enum CardButton : int32_t
{
    card_button_save = card_bar::save_button,
    card_button_cancel = card_bar::esca_button,
    card_button_previous = card_bar::prev_button,
    card_button_next = card_bar::next_button,
    card_button_edit = card_bar::edit_button,
    card_button_list = card_bar::list_button,
    card_button_new = card_bar::newr_button,
};

// The window was created: currency, paged rows, handler, pages, title, template.
void open_card(ArchiveDesc& desc, CardView& view);
// The window is going: handler, paged rows, template.
void close_card(ArchiveDesc& desc, CardView& view);
// 1 keeps the window: the user chose to stay on a changed record.
int32_t card_close_query(ArchiveDesc& desc, CardView& view);

// One of the record messages; nothing happens while the record cannot be left.
void card_message(ArchiveDesc& desc, CardView& view, int32_t message, int32_t record_id = 0);
void show_stored_record(ArchiveDesc& desc, CardView& view, int32_t id);
void start_new_record(ArchiveDesc& desc, CardView& view);
// Read the record with its rows, switch kind when needed, show it; a read failure is reported.
[[nodiscard]] Result load_card_record(ArchiveDesc& desc, CardView& view, int32_t id);

// The buttons of the bar; the template button alone for a new-record position.
void press_card_button(ArchiveDesc& desc, CardView& view, CardButton button);
void save_card(ArchiveDesc& desc, CardView& view);
// Saves a changed card, a new record staying in the window once saved, as a
// command that works on the stored record needs. False when the record
// shown is not stored as shown: the save told why, `not_stored` tells that
// a saved record got no id, and a new card left untouched says nothing.
bool save_shown_card(ArchiveDesc& desc, CardView& view, Result not_stored);
void duplicate_card(ArchiveDesc& desc, CardView& view);
void change_card_kind(ArchiveDesc& desc, CardView& view);
void toggle_card_currency(ArchiveDesc& desc, CardView& view);
void update_card_buttons(ArchiveDesc& desc, CardView& view);

// True when the current record may be left (asking `question` when it changed).
bool leave_card_record(ArchiveDesc& desc, CardView& view, Tag question);
bool is_card_changed(const ArchiveDesc& desc, const CardView& view);
void start_card_editing(ArchiveDesc& desc, CardView& view);
// False when a page refused its field: editing goes on.
bool end_card_editing(ArchiveDesc& desc, CardView& view, bool abandon);
void rebuild_card_pages(ArchiveDesc& desc, CardView& view);
void apply_field_options(ArchiveDesc& desc, CardView& view);
// The list's counts again after a change of the archive, shown by its open window.
void recount_card_list(ArchiveDesc& desc);

// What the card last loaded, for handlers that need it after the fact.
struct LoadedCard
{
    int32_t record_id = 0;
    int32_t row_count = 0;
    int32_t header_last_word = 0;
    Tag archive;
};
const LoadedCard& last_loaded_card();

} // namespace velto
