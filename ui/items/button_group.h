#pragma once
// Button groups: one to seven native buttons of one kind (push buttons, check
// boxes, radio buttons or picture buttons) laid out in the item's rectangle,
// with shortcuts, a value mask, an enabled mask and an action. A button never
// changes its own state: the group sets every check.

#include "platform/graphics/fonts.h"
#include "platform/graphics/geometry.h"
#include "platform/host/controls.h"
#include "ui/forms/form.h"

#include <cstdint>
#include <vector>

namespace velto {

enum ButtonKind : uint16_t
{
    buttons_push = 0,
    buttons_check = 1,
    buttons_radio = 2,
};

enum ButtonGroupFlags : uint16_t
{
    buttons_data_bound = 0x8000,
    buttons_enabled_in_record = 0x4000,
    buttons_control_list = 0x0800,
    buttons_default_frame = 0x0400,
    buttons_spread_vertically = 0x0200,
    buttons_spread_horizontally = 0x0100,
    buttons_enter_is_return = 0x0080,
    buttons_equal_gaps = 0x0040,
    buttons_texts_numbered = 0x0001,
};

enum ButtonGroupMessage : int32_t
{
    buttons_enable = 1024,
    buttons_disable = 1025,
    buttons_set_text = 1026,
};

struct ButtonGroupState;
struct GroupButton;
// An action of the application's own, in place of the stored action word.
using ButtonAction = void (*)(ButtonGroupState* group, GroupButton* button, int32_t number);

// Draws picture button `current` of first..last; style from the group's drawing word.
using PictureButtonDrawProc = void (*)(WindowId button, const host::DrawItem& draw, int32_t style,
                                       int32_t current, int32_t first, int32_t last);
PictureButtonDrawProc set_button_draw_proc(int32_t variant, PictureButtonDrawProc proc);

struct GroupButton
{
    Rect rect; // relative to the item's
    WindowId window = no_window;
    int16_t picture = 0;
    int16_t first_picture = 0;
    int16_t last_picture = 0;
    uint16_t shortcut = 0;
    int16_t text = 0;
    bool initially_checked = false;
};

struct ButtonGroupState final : ItemState
{
    uint16_t drawing = 0;
    uint16_t kind = buttons_push;
    uint16_t flags = 0;
    int32_t data_offset = 0;
    int16_t id_offset = 0;
    int16_t last_pressed = 0;
    uint32_t value_mask = 0;
    uint32_t enabled_mask = ~0u;
    bool deactivated = false; // the window is not active: every button off, the mask kept
    int32_t action = 0;
    ButtonAction function = nullptr;
    FontSpec font{keep_face, keep_style, keep_size};
    std::vector<GroupButton> buttons;

    int32_t variant() const { return drawing >> 4; }
};

inline constexpr size_t button_header_size = 56;
inline constexpr size_t button_record_size = 30;

int32_t FMButtonGroupHandler(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1,
                             Param p2);
void FMLayoutButtons(WindowId window, FormRecord* form, FormItem* item, ButtonGroupState* group,
                     int32_t message);
void FMEnableButtons(WindowId window, ButtonGroupState* group, uint32_t mask, bool temporary);
void FMSetButtonCheck(ButtonGroupState* group, int32_t button, bool checked);
bool set_button_action(FormRecord* form, ItemRef item, ButtonAction action);
// Whether an enabled button of the form on show has the key word as its shortcut.
bool FMFormTakesShortcut(FormRecord* form, Param key);

} // namespace velto
