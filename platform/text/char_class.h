#pragma once
// Character classes and case mapping of single Windows-1252 bytes, from the
// framework's own tables rather than the host's locale, so that accented
// letters behave the same everywhere. Also the mapping between the Windows and
// the Macintosh character sets that character printers and old files use.

#include <cstddef>
#include <cstdint>

namespace velto {

// The class bits of the table.
inline constexpr uint16_t char_control = 0x01;
inline constexpr uint16_t char_space_like = 0x02; // bytes 9 to 13
inline constexpr uint16_t char_blank = 0x04;
inline constexpr uint16_t char_punctuation = 0x08;
inline constexpr uint16_t char_digit = 0x10;
inline constexpr uint16_t char_hex_digit = 0x20;
inline constexpr uint16_t char_lower = 0x40;
inline constexpr uint16_t char_upper = 0x80;

// The class bits of a byte (the low 8 bits of c).
uint16_t char_classes(int c);

// Each answers the byte's class bits under its mask: non-zero is true.
int UTIsAlnum(int c);
int UTIsAlpha(int c);
int UTIsControl(int c);
int UTIsDigit(int c);
int UTIsGraphic(int c);
int UTIsLower(int c);
int UTIsPrintable(int c);
int UTIsPunct(int c);
int UTIsSpace(int c);
int UTIsUpper(int c);
int UTIsHexDigit(int c);

// Negative values come back unchanged.
int UTToLower(int c);
int UTToUpper(int c);

// Bytes from 0x80 through the tables; a byte the other set lacks becomes 0xFE.
int UTWinToMacChar(int c);
int UTMacToWinChar(int c);
void UTTranslateWinToMacText(char* text, size_t length);
void UTMacToWinText(char* text, size_t length);

} // namespace velto
