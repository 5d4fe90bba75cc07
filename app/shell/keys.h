#pragma once
// Key combinations that windows share, read off a key word: the character in
// the low byte, Shift and the right Alt key (AltGr) as modifier bits.

#include "platform/core/memory.h"

#include <cstdint>

namespace velto {

enum KeyWordBits : uint32_t
{
    key_word_shift = 0x10000,
    key_word_altgr = 0x20000,
};

// Esc, or AltGr+W: what closes a window from the keyboard.
bool is_close_key(uint32_t key);
// -1 when AltGr is held and the character, upper-cased, is `letter`; else 0.
int is_altgr_letter(uint32_t key, char letter);
// The up (30) or down (31) arrow with AltGr, or with Shift; else 0.
int get_altgr_arrow(uint32_t key);
int get_shift_arrow(uint32_t key);
// AltGr with a digit from 1 to 6 switches a card to that page; else 0.
int get_page_from_altgr_digit(uint32_t key);

// The 1-based number of the lowest bit set among bits 0 to 14; 16 when none is.
int get_lowest_bit_number(uint32_t mask);

// A movable handle, or no handle with the failure reported.
MemHandle alloc_handle_or_report(size_t size);
[[nodiscard]] Result resize_handle_or_report(MemHandle handle, size_t size);

} // namespace velto
