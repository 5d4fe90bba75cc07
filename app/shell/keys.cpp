/*
 * Decodes key words into small answers for window code, and wraps handle allocation with error
 * reporting. The key functions keep no state: each masks out the character and tests a modifier
 * bit. They answer 0 or false when the combination does not match.
 */
#include "app/shell/keys.h"

#include "platform/core/report.h"
#include "platform/shell/key_characters.h"

namespace velto {

namespace {

uint8_t character_of(uint32_t key)
{
    return static_cast<uint8_t>(key);
}

char upper(uint8_t c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
}

int arrow_with(uint32_t key, uint32_t modifier)
{
    uint8_t c = character_of(key);
    return (key & modifier) && (c == char_up || c == char_down) ? c : 0;
}

} // namespace

bool is_close_key(uint32_t key)
{
    return character_of(key) == char_escape || is_altgr_letter(key, 'W') != 0;
}

int is_altgr_letter(uint32_t key, char letter)
{
    // Only the key's character is upper-cased, so `letter` must be passed as a capital or it never
    // matches.
    return (key & key_word_altgr) && upper(character_of(key)) == letter ? -1 : 0;
}

int get_altgr_arrow(uint32_t key)
{
    return arrow_with(key, key_word_altgr);
}

int get_shift_arrow(uint32_t key)
{
    return arrow_with(key, key_word_shift);
}

int get_page_from_altgr_digit(uint32_t key)
{
    uint8_t c = character_of(key);
    return (key & key_word_altgr) && c >= '1' && c <= '6' ? c - '0' : 0;
}

int get_lowest_bit_number(uint32_t mask)
{
    // The lowest bit wins: 0x0C gives 3.
    for (int bit = 0; bit < 15; ++bit)
        if (mask & (1u << bit))
            return bit + 1;
    return 16;
}

MemHandle alloc_handle_or_report(size_t size)
{
    MemHandle handle = MHAllocHandle(size);
    // The failure is only reported, so callers still have to test for a null handle.
    if (is_null(handle))
        (void)report_error(-1, Tag("NEWH"), {}, 0);
    return handle;
}

Result resize_handle_or_report(MemHandle handle, size_t size)
{
    Result resized = MHResizeHandle(handle, size);
    if (failed(resized))
        (void)report_error(resized, Tag("SHSI"), {}, 0);
    return resized;
}

} // namespace velto
