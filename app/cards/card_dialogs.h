#pragma once
// The small modal dialogs a card opens: its notes, and from document and
// warehouse rows the descriptive lines, a kit's quantity, a quantity of base
// times height and an invoice from a receipt. Each works on the card that
// opened it (`notes_card`, `dialog_card`) and on the values below, and tells
// the card's handler how it ended.

#include "app/cards/card_notes.h"
#include "app/shell/archive_desc.h"
#include "app/shell/grid_fields.h"
#include "platform/core/error.h"
#include "platform/dates/day_number.h"
#include "platform/numbers/decimal_value.h"
#include "platform/text/fixed_text.h"
#include "ui/forms/form.h"

#include <array>

namespace velto {

inline constexpr int32_t notes_dialog_window = 1099;
inline constexpr int32_t description_lines_window = 4569;
inline constexpr int32_t description_text_window = 4669;
inline constexpr int32_t kit_window = 4568;
inline constexpr int32_t area_window = 4566;
inline constexpr int32_t receipt_invoice_window = 4567;
inline constexpr int32_t code_search_window = 14591;

// What the opening handler hands in and takes out.
struct DialogValues
{
    DescriptionBlock description{};
    std::array<uint32_t, description_lines> description_flags{};
    Quantity answer;
    Quantity base, height, product;
    FixedText<16> search_code;  // the first letters of a code to look for
    bool search_missed = false; // the card found no row: the search stays open
    int16_t receipt_number = 0; // the receipt a document is made from
    DayNumber receipt_date;
    int16_t receipt_register = 0;
};
DialogValues& dialog_values();

// Opens the dialog's window over the card.
void open_card_dialog(int32_t window_id);

// How a grid dialog answers its form's events: once open it shows its pages
// (`opened`); its button group's `cancel` ends it unconfirmed under `outcome`,
// `accept` takes what it shows, and any other button goes to `pressed`.
struct GridDialogEvents
{
    Tag outcome;
    Tag buttons;
    uint32_t cancel = 0, accept = 0;
    void (*opened)(WindowId window, FormRecord* form) = nullptr;
    void (*accepted)(WindowId window, FormRecord* form) = nullptr;
    void (*pressed)(Param button) = nullptr;
};

// A dialog of grid pages over a card: the card it answers, and its window and form while open.
struct CardGridDialog
{
    ArchiveDesc* card = nullptr;
    WindowId window = no_window;
    FormRecord* form = nullptr;

    template <class Buffer>
    Buffer read(Tag page) const
    {
        return read_grid_buffer<Buffer>(form, page);
    }
    template <class Buffer>
    void write(Tag page, const Buffer& buffer) const
    {
        write_grid_buffer(form, page, buffer);
    }
    // The form closes; the card hears, under the dialog's tag, whether it was confirmed.
    void end(FormRecord* closing, Tag dialog, bool confirmed);
    // Once the dialog has closed, the card's window comes back to the front.
    void back_to_card() const;
    // Opens the dialog's window over `over`, which hears how it ends.
    void open_over(ArchiveDesc& over, int32_t window_id);
    // The dialog's form procedure; the card is where the user goes on once it
    // closes, even after a message inside the dialog.
    int32_t answer(const GridDialogEvents& events, WindowId window, FormRecord* form, Tag tag, int32_t event,
                   Param p2);
};
// Puts the dialogs' procedures into the program's table.
void register_card_dialogs();

int32_t notes_dialog_proc(WindowId window, FormRecord* form, FormItem* item, Tag tag, int32_t event, Param p1,
                          Param p2);
int32_t desc_rows_dialog_proc(WindowId window, FormRecord* form, FormItem* item, Tag tag, int32_t event,
                              Param p1, Param p2);
int32_t desc_text_dialog_proc(WindowId window, FormRecord* form, FormItem* item, Tag tag, int32_t event,
                              Param p1, Param p2);
int32_t kit_dialog_proc(WindowId window, FormRecord* form, FormItem* item, Tag tag, int32_t event, Param p1,
                        Param p2);
int32_t area_dialog_proc(WindowId window, FormRecord* form, FormItem* item, Tag tag, int32_t event, Param p1,
                         Param p2);
int32_t code_search_dialog_proc(WindowId window, FormRecord* form, FormItem* item, Tag tag, int32_t event,
                                Param p1, Param p2);
int32_t receipt_invoice_dialog_proc(WindowId window, FormRecord* form, FormItem* item, Tag tag, int32_t event,
                                    Param p1, Param p2);

// The search of a code among the card's rows: it ends with `RICE`.
inline constexpr Tag code_search_dialog{"RICE"};

// A print flag toggled in a line's word.
uint32_t toggle_print_flag(uint32_t flags, DescriptionFlag flag);
// The flags a supplier order's lines may carry.
bool print_flag_allowed(Tag archive, DescriptionFlag flag);

} // namespace velto
