#pragma once
// The plain decimal text shared by long integers and decimals: an optional
// "-", the digits, and a separator before the last `scale` digits.

#include "platform/numbers/wide.h"

namespace velto::digits {

// Writes the text and a NUL into `out` of `size` bytes and returns its length.
// When it does not fit, the room after the sign is filled with "*" and the
// length the text needed is returned; a negative value in one byte is a lone
// "*" (returning 1), and a size below 1 returns -1.
int write_signed(wide::Wide magnitude, bool negative, int scale, char separator, char* out, int size);

} // namespace velto::digits
