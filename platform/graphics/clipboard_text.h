#pragma once
// Text crosses the clipboard as Unicode with bare line feeds; inside, it is
// Windows-1252 with carriage return and line feed.

#include <string>
#include <string_view>

namespace velto {

// Windows-1252 with CR LF (or lone CR) line ends to UTF-8 with LF.
std::string clipboard_text_out(std::string_view text);
// UTF-8 with any line ends to Windows-1252 with CR LF; what the code page lacks becomes '?'.
std::string clipboard_text_in(std::string_view utf8);

} // namespace velto
