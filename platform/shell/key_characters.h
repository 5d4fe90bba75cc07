#pragma once
// The characters windows receive for keys that type no letter: the control
// characters, and the moving keys as translate_key gives them.

#include <cstdint>

namespace velto {

enum KeyCharacter : uint8_t
{
    char_enter = 3,
    char_backspace = 8,
    char_tab = 9,
    char_page_up = 11,
    char_page_down = 12,
    char_return = 13,
    char_escape = 27,
    char_left = 28,
    char_right = 29,
    char_up = 30,
    char_down = 31,
};

} // namespace velto
