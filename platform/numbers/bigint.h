#pragma once
// Long integers: n-byte little-endian two's-complement byte strings, n from 1
// to 24 (12 for integer field text, 24 for decimal intermediates, 8 for the
// evaluator's cells). Every operation takes n and wraps modulo 2^(8n); none
// reports an error or allocates. Operands of one call share the same n.

#include <cstdint>
#include <string_view>

namespace velto {

inline constexpr int max_big_bytes = 24;

void DNIntToBig(int n, int32_t value, uint8_t* out);
// The low 32 bits of x, sign-extended when n is below 4.
int32_t DNBigToInt(int n, const uint8_t* x);
void DNCopyBig(int n, const uint8_t* src, uint8_t* dst);
void DNClearBig(int n, uint8_t* x);
void DNSwapBig(int n, uint8_t* a, uint8_t* b);

// -1, 0 or 1.
int DNSignBig(int n, const uint8_t* x);
int DNIsNegativeBig(int n, const uint8_t* x);
// The fewest bytes that hold x in two's complement: 0 for 0 and for -1.
int DNSignificantBytes(int n, const uint8_t* x);
// The sign of a - b: -1, 0 or 1.
int DNCompareBig(int n, const uint8_t* a, const uint8_t* b);
// Makes x its absolute value; returns the sign it had.
int DNAbsBig(int n, uint8_t* x);
void DNNegateBig(int n, uint8_t* x);

void DNNotBig(int n, uint8_t* x);
void DNOrBig(int n, const uint8_t* src, uint8_t* dst);
void DNAndBig(int n, const uint8_t* src, uint8_t* dst);
void DNXorBig(int n, const uint8_t* src, uint8_t* dst);

// dst += src; non-zero when a carry leaves the top byte.
int DNAddBig(int n, const uint8_t* src, uint8_t* dst);
// dst -= src; -1 on a borrow out of the top byte, else 0.
int DNSubBig(int n, const uint8_t* src, uint8_t* dst);
// The 2n-byte unsigned product of a and b: the low half replaces b, the high
// half goes to `high` when given. The low half is also the signed product when it fits.
void DNMultiplyBig(int n, const uint8_t* a, uint8_t* b, uint8_t* high = nullptr);
// dividend /= divisor, truncated towards zero; `remainder` (when given) receives the
// remainder of the magnitudes, never negative. Returns its low 32 bits. A zero
// divisor gives a quotient of all one bits (negated for a negative dividend).
int32_t DNDivideBig(int n, const uint8_t* divisor, uint8_t* dividend, uint8_t* remainder = nullptr);
// x = the remainder of the magnitudes of x and divisor; returns its low 32 bits.
int32_t DNRemainderBig(int n, const uint8_t* divisor, uint8_t* x, uint8_t* remainder = nullptr);
// x /= 10 truncated towards zero; returns the remainder with the sign of x (-9 to 9).
int DNDivide10Big(int n, uint8_t* x);
// x = x * 10 + digit.
void DNMulAdd10Big(int n, uint8_t* x, int digit);

// Logical shift right by one bit; returns the bit shifted out.
int DNShiftRight1Big(int n, uint8_t* x);
// Shift left by four bits with `nibble` entering at the bottom; returns the four bits shifted out.
int DNShiftLeft4Big(int n, uint8_t* x, int nibble);
// Shift left by one byte with `byte` entering at the bottom; returns the byte shifted out.
int DNShiftLeft8Big(int n, uint8_t* x, int byte);

// Shifts of a big-endian byte string (byte 0 most significant) by `bits`, the
// vacated bits taken from `fill`. Returns the last byte shifted out; a shift of
// exactly n + 1 whole bytes clears x and returns the fill byte, a longer one
// clears x and returns 0.
int DNShiftLeftBitsBE(int n, uint8_t* x, int bits, uint8_t fill);
int DNShiftRightBitsBE(int n, uint8_t* x, int bits, uint8_t fill);

// Decimal text of x, with "-" for a negative value and no separators, NUL-terminated
// in `out` of `size` bytes. Returns the text's length, or the length it needed when
// it did not fit (the room is then filled with "*"); -1 for a size below 1.
int DNBigToText(int n, const uint8_t* x, char* out, int size);
// Reads decimal text: a leading "-", then every character taken as a digit by its
// low four bits (the caller checks the syntax). Values beyond n bytes wrap.
void DNTextToBig(int n, std::string_view text, uint8_t* out);

} // namespace velto
