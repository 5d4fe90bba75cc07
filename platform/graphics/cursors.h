#pragma once
// The cursor table: 64 slots, the framework's own cursors in fixed ones, and
// the animated busy cursor that shows a series of slots in turn.

#include "platform/core/error.h"
#include "platform/host/cursor.h"

#include <cstdint>
#include <vector>

namespace velto {

inline constexpr int32_t cursor_slot_count = 64;

enum CursorSlot : int32_t
{
    cursor_arrow = 0,
    cursor_ibeam = 1,
    cursor_cross = 2,
    cursor_wait = 3,
    cursor_grabber = 4,
    cursor_finger = 5,
    cursor_hdragger = 6,
    cursor_vdragger = 7,
    cursor_spinball = 16, // to 19
};

void clear_cursor_table();
void fill_fixed_cursors();
void release_cursor_table();

[[nodiscard]] Result OSDisposeCursor(int32_t slot);
// -1 shows the remembered cursor again.
[[nodiscard]] Result OSSetCursor(int32_t slot);
[[nodiscard]] Result OSShowCursorTransient(int32_t slot);
int32_t OSGetCursor();
[[nodiscard]] Result OSLoadCursor(int32_t resource_number);
[[nodiscard]] Result OSCreateCursorFromBits(const host::CursorBits& bits);

enum CursorAnimationFlags : int16_t
{
    animation_loaded = 0x1,    // the frames were loaded from resources
    animation_transient = 0x2, // show frames without remembering them
};

struct CursorAnimation
{
    int16_t flags = 0;
    int16_t frame = -1;       // -1 before the first
    uint32_t last_change = 0; // ticks
    int32_t interval = 0;     // tenths of a second
    int32_t saved_cursor = 0;
    std::vector<int16_t> frames; // slots
};

// Ticks of 1/60 second; the shell's clock is installed here, tests set their own.
using TickSource = uint32_t (*)();
void set_cursor_tick_source(TickSource source);

enum ModifierKeys : int32_t
{
    modifier_shift = 0x1,
    modifier_alt = 0x4,
    modifier_ctrl = 0x8,
    modifier_right_shift = 0x20,
    modifier_right_alt = 0x40,
    modifier_right_ctrl = 0x80,
};
// The keys held now; 0 without a desktop.
int32_t OSGetModifierKeys();

[[nodiscard]] Result OSInitCursorAnimation(CursorAnimation* animation, int32_t flags, int32_t first,
                                           int32_t count, int32_t interval);
int32_t OSSaveCursorForAnimation(CursorAnimation* animation);
Result OSAnimateCursor(CursorAnimation* animation);
int32_t OSEndCursorAnimation(CursorAnimation* animation);
Result OSDisposeCursorAnimation(CursorAnimation* animation);

} // namespace velto
