#pragma once
// Mac OS Roman, the character set of the files that some partners' programs
// read: our Windows-1252 text converted byte by byte. A character the other
// set lacks becomes '?'.

#include <string>
#include <string_view>

namespace velto {

unsigned char mac_roman_of(unsigned char cp1252);
std::string mac_roman_from_cp1252(std::string_view text);

} // namespace velto
