#pragma once
// The messages that drive a form's items, the bits of an item handler's
// answer, and the events a form procedure hears.

#include <cstdint>

namespace velto {

enum ItemMessage : int32_t
{
    WUpdate = 0,
    WClick = 1,
    WKey = 2,
    WAutoKey = 3,
    WActivate = 4,
    WIdle = 6,
    WResize = 12,
    WMoved = 14,
    WWheel = 17,
    WEditKey = 18, // Home, End, Left, Right, Delete: p2 the virtual key, bit 16 Shift
    WLayout = 33,
    WDispose = 34,
    WOpen = 35,
    WClose = 36,
    WEnableParts = 38,
    WSelect = 39,
    WSet = 40,
    WGet = 41,
    WHide = 42,
    WShow = 43,
    WPreset = 44,
    WAccept = 45,
    WEndaccept = 46,
    WSelectedit = 47,
    WEnable = 48,
    ExtraSet = 49,
    WRedraw = 57,
    WWinCommand = 59,
    WSetRect = 62,
    WClearModified = 63,
    WSetMin = 64,
    WSetMax = 65,
    WSetValue = 66,
    WSetScrollArea = 67,
    WSetVScrollSteps = 68,
    WSetHScrollSteps = 69,
    WScrollTo = 73,
    WTextGetSelLen = 88,
    WUndo = 100,
    WCut = 101,
    WCopy = 102,
    WPaste = 103,
    WClear = 104,
    WDuplicate = 105,
    WFirstKindMessage = 1024, // from here on each kind numbers its own
};

// Asks a data-bound item to take its value from the form's record buffer.
inline constexpr int32_t WFlagUpdate = 0x8000;

constexpr int32_t message_number(int32_t word)
{
    return word & 0xFFF;
}

// The top bits of an item handler's answer steer the engine; the low bits are the message's own.
enum ItemAnswer : uint32_t
{
    answer_consumed = 0x80000000,
    answer_focus_on = 0x40000000,
    answer_focus_on_too = 0x20000000,
    answer_take_focus = 0x10000000,
};

// Escape and Ctrl+Return make some kinds answer -1, which would carry every
// steering bit: the engine reads it as "not used".
constexpr uint32_t steering_bits(int32_t answer)
{
    return answer == -1 ? 0 : static_cast<uint32_t>(answer);
}

enum FormEvent : int32_t
{
    form_event_key = 2,
    form_event_auto_key = 3,
    form_event_activate = 4,
    form_event_close = 5,
    form_event_idle = 6,
    form_event_preferred_rect = 10,
    form_event_moved = 14,
    form_event_timer = 15,
    form_event_layout = 33,
    form_event_disposed = 34,
    form_event_opening = 35,
    form_event_closed = 36,
    form_event_opened = 40,
    form_event_data_collected = 41,
    form_event_changed = 60,
    form_event_member_closing = 70,
    form_event_track_start = 71,
    form_event_track_end = 72,
    form_event_focus_gained = 80,
    form_event_focus_lost = 81,
    form_event_input_started = 82,
    form_event_field_emptied = 84,
    form_event_field_filled = 85,
    form_event_field_changed = 86,
    form_event_selection_changed = 87,
    form_event_action = 201,
};

} // namespace velto
