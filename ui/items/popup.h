#pragma once
// Popup fields: a label and a framed box showing the chosen entry of a list
// whose entries are a menu resource's items. A click drops the list as a menu
// over the box; the choice comes back to the window as a menu command (a
// control notice without a control) and is routed to the field that opened it.

#include "platform/graphics/fonts.h"
#include "platform/graphics/geometry.h"
#include "platform/host/window.h"
#include "ui/forms/form.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace velto {

enum PopupFlags : uint16_t
{
    popup_data_bound = 0x8000,
    popup_enabled_in_record = 0x4000,
    popup_multiple = 0x1000,
    popup_control_list = 0x0800,
    popup_label_numbered = 0x0001,
};

enum PopupStyle : uint16_t
{
    popup_check_chosen = 0x0004,
    popup_arrow = 0x0010,
    popup_no_text = 0x0020, // and the menu drops below the box
    popup_align_right = 0x0040,
    popup_small_arrow = 0x0080,
    popup_report_again = 0x0100,
    popup_shown = 0x0400,
};

enum PopupState : int32_t
{
    popup_idle = 0,
    popup_tracking = 2,
    popup_disabled = -1,
};

struct PopupEntry
{
    uint16_t command = 0;
    std::string label;
    bool enabled = true;
    bool checked = false;
};

inline constexpr int32_t popup_valid = 5555;

struct PopupList
{
    WindowId window = no_window;
    Rect box;
    uint16_t style = 0;
    FontSpec font{keep_face, keep_style, keep_size};
    bool shown = false;
    int32_t state = popup_idle;
    int32_t menu_number = 0;
    std::vector<PopupEntry> entries;
    int32_t chosen = 0; // from 1
    bool colour = true;
    int32_t validity = popup_valid;
    int32_t widest = 0; // the widest entry's text width plus 4
    int32_t command_id = 0;
    Rect label_rect{-1, 0, -1, 0};
    int32_t column_label = 0; // the widest label of the popups it stands in a column with
    Rect draw_box;
    std::string label; // at most 63 characters
    // Cleared when the list goes, which may happen while its menu is up.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// Shows the entries as a menu at a point of the owner window and answers the
// command chosen, 0 for none. Without one of its own, the desktop's popup menu.
using PopupMenuTracker = uint16_t (*)(WindowId owner, const std::vector<PopupEntry>& entries, Point at,
                                      int32_t chosen);
PopupMenuTracker set_popup_menu_tracker(PopupMenuTracker tracker);
// The tracker of the real desktop: the entries dropped as its menu.
uint16_t track_popup_on_desktop(WindowId owner, const std::vector<PopupEntry>& entries, Point at,
                                int32_t chosen);

struct PopupCreation
{
    WindowId window = no_window;
    Rect box;
    uint16_t style = 0;
    FontSpec font{keep_face, keep_style, keep_size};
};

std::unique_ptr<PopupList> FMCreatePopupList(const PopupCreation& creation, std::string_view label,
                                             int32_t menu_number, int32_t chosen, int32_t command_id);
void FMDisposePopupList(std::unique_ptr<PopupList>& list);
void FMDrawPopupList(PopupList* list);
void FMTrackPopupList(PopupList* list, Point where);
// Tracks the list and answers the entry chosen (from 1), 0 for none, sending nothing to the window.
int32_t FMTrackPopupChoice(PopupList* list, Point where);
// The entry whose command id the notice carries becomes the chosen one; answers it, 0 when nothing changed.
int32_t FMPopupCommand(PopupList* list, Param wparam);
void FMSetPopupChoice(PopupList* list, int32_t entry);
void FMEnablePopupEntry(PopupList* list, int32_t entry, bool on, bool redraw);
inline constexpr int32_t popup_read_shown = 23131;
int32_t FMShowPopupList(PopupList* list, int32_t shown);

enum MovePopupFlags : int32_t
{
    move_popup_invalidate_old = 0x1,
    move_popup_draw_now = 0x2,
};
void FMMovePopupList(PopupList* list, const Rect& box, int32_t flags);

// Where the popup item's type data keeps what it reads when it opens.
namespace popup_item_data {
inline constexpr size_t menu_number = 62;
} // namespace popup_item_data

struct PopupItemState;
using PopupAction = void (*)(PopupItemState* popup, int32_t entry);

struct PopupItemState final : ItemState
{
    uint16_t flags = 0;
    int32_t data_offset = 0;
    int16_t id_offset = 0;
    uint16_t style = 0;
    int16_t chosen = 0;
    int32_t event_value = 0; // p1 of the action event
    uint32_t enabled_mask = 0;
    uint32_t chosen_mask = 0;
    int32_t action = 0;
    PopupAction function = nullptr;
    FontSpec font{keep_face, keep_style, keep_size};
    Rect box; // relative to the item's
    int32_t menu_number = 0;
    int16_t initial = 0;
    int16_t label = 0;
    std::unique_ptr<PopupList> list;
};

int32_t PopUp(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1, Param p2);
void FMPopupSetEnabledMask(PopupItemState* popup, uint32_t mask);
void FMPopupSetChosenMask(PopupItemState* popup, uint32_t mask);
bool set_popup_action(FormRecord* form, ItemRef item, PopupAction action);
// Entries that only the program knows, such as an archive's keys: numbered from 1, `chosen` chosen.
bool set_popup_labels(FormRecord* form, ItemRef item, std::span<const std::string> labels, int32_t chosen);

} // namespace velto
