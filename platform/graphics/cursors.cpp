#include "platform/graphics/cursors.h"

#include "platform/host/desktop.h"

#include <array>
#include <chrono>

namespace velto {

namespace {

using host::CursorHandle;
using host::StockCursor;

enum SlotKind : int16_t
{
    slot_fixed = 0,
    slot_owned = 0x1,
    slot_loaded = 0x3,
    slot_from_bits = 0x5,
};

struct Slot
{
    int16_t kind = slot_fixed;
    CursorHandle cursor = host::no_cursor;
};

struct CursorTable
{
    std::array<Slot, cursor_slot_count> slots{};
    int32_t shown = 0;
    int32_t remembered = 0;
};

CursorTable table;

uint32_t steady_ticks()
{
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now().time_since_epoch())
                  .count();
    return static_cast<uint32_t>(ms / 10 * 6 / 10);
}

TickSource tick_source = steady_ticks;

constexpr int32_t animation_frame_limit = 1024;

bool valid_slot(int32_t slot)
{
    return slot >= 0 && slot < cursor_slot_count;
}

void release_slot(Slot& slot)
{
    if (slot.kind & slot_owned)
        host::cursor_backend().destroy(slot.cursor);
    slot = Slot{};
}

Result take_free_slot(CursorHandle cursor, int16_t kind)
{
    if (cursor == host::no_cursor)
        return GEN_ERR_NO_FREE_SLOT;
    for (int32_t n = 1; n < cursor_slot_count; ++n)
        if (table.slots[n].cursor == host::no_cursor) {
            table.slots[n] = {kind, cursor};
            return n;
        }
    host::cursor_backend().destroy(cursor);
    return GEN_ERR_NO_FREE_SLOT;
}

void put_stock(int32_t slot, StockCursor kind)
{
    table.slots[slot] = {slot_fixed, host::cursor_backend().stock(kind)};
}

} // namespace

void clear_cursor_table()
{
    table = CursorTable{};
}

void fill_fixed_cursors()
{
    constexpr std::array<StockCursor, 8> first = {
        StockCursor::arrow,   StockCursor::ibeam,  StockCursor::cross,    StockCursor::wait,
        StockCursor::grabber, StockCursor::finger, StockCursor::hdragger, StockCursor::vdragger,
    };
    for (size_t i = 0; i < first.size(); ++i)
        put_stock(static_cast<int32_t>(i), first[i]);
    for (int32_t i = 0; i < 4; ++i)
        put_stock(cursor_spinball + i,
                  static_cast<StockCursor>(static_cast<int>(StockCursor::spinball1) + i));
    table.shown = 0;
    table.remembered = 0;
}

void release_cursor_table()
{
    for (Slot& slot : table.slots)
        release_slot(slot);
}

Result OSDisposeCursor(int32_t slot)
{
    if (!valid_slot(slot))
        return GEN_ERR_OUT_OF_RANGE;
    release_slot(table.slots[slot]);
    return 0;
}

Result OSShowCursorTransient(int32_t slot)
{
    if (!valid_slot(slot))
        return GEN_ERR_BAD_PARAM;
    if (slot == table.shown)
        return 0;
    if (table.slots[slot].cursor == host::no_cursor)
        return GEN_ERR_NOT_FOUND;
    host::cursor_backend().show(table.slots[slot].cursor);
    table.shown = slot;
    return 0;
}

Result OSSetCursor(int32_t slot)
{
    if (slot == -1)
        slot = table.remembered;
    Result result = OSShowCursorTransient(slot);
    if (result == 0)
        table.remembered = slot;
    return result;
}

int32_t OSGetCursor()
{
    return table.shown;
}

Result OSLoadCursor(int32_t resource_number)
{
    return take_free_slot(host::cursor_backend().load(resource_number), slot_loaded);
}

Result OSCreateCursorFromBits(const host::CursorBits& bits)
{
    return take_free_slot(host::cursor_backend().from_bits(bits), slot_from_bits);
}

void set_cursor_tick_source(TickSource source)
{
    tick_source = source ? source : steady_ticks;
}

Result OSInitCursorAnimation(CursorAnimation* animation, int32_t flags, int32_t first, int32_t count,
                             int32_t interval)
{
    if (count < 0 || count > animation_frame_limit || first < 0 || first + count >= animation_frame_limit)
        return GEN_ERR_OUT_OF_RANGE;
    *animation = CursorAnimation{};
    animation->flags = static_cast<int16_t>(flags & 0xFFF);
    animation->interval = interval;
    for (int32_t i = 0; i < count; ++i) {
        Result slot = flags & animation_loaded ? OSLoadCursor(first + i) : Result{first + i};
        animation->frames.push_back(static_cast<int16_t>(slot));
    }
    return 0;
}

int32_t OSSaveCursorForAnimation(CursorAnimation* animation)
{
    animation->saved_cursor = table.shown;
    return table.shown;
}

Result OSAnimateCursor(CursorAnimation* animation)
{
    if (animation->frames.empty())
        return 0;
    uint32_t now = tick_source();
    if (animation->frame < 0) {
        animation->frame = 0;
    } else {
        if (static_cast<int64_t>((now - animation->last_change) / 6) < animation->interval)
            return 0;
        animation->frame = static_cast<int16_t>((animation->frame + 1) % animation->frames.size());
    }
    int32_t slot = animation->frames[animation->frame];
    (void)(animation->flags & animation_transient ? OSShowCursorTransient(slot) : OSSetCursor(slot));
    animation->last_change = now;
    return 0;
}

int32_t OSEndCursorAnimation(CursorAnimation* animation)
{
    (void)OSSetCursor(animation->saved_cursor);
    return animation->frame < 0 ? -1 : animation->frames[animation->frame];
}

// The desktop does not tell the two Shift or Ctrl keys apart; AltGr is the right Alt.
int32_t OSGetModifierKeys()
{
    host::Desktop* desktop = host::desktop();
    uint16_t held = desktop ? desktop->modifier_word() : 0;
    int32_t keys = 0;
    if (held & host::mod_shift)
        keys |= modifier_shift;
    if (held & host::mod_ctrl)
        keys |= modifier_ctrl;
    if (held & host::mod_alt)
        keys |= modifier_alt;
    if (held & host::mod_alt_graph)
        keys |= modifier_right_alt;
    return keys;
}

Result OSDisposeCursorAnimation(CursorAnimation* animation)
{
    if (animation->flags & animation_loaded)
        for (int16_t slot : animation->frames)
            if (slot > 0)
                (void)OSDisposeCursor(slot);
    return 0;
}

} // namespace velto
