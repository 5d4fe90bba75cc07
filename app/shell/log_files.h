#pragma once
// The program's dated logs: text files in the logs folder, named by a prefix
// and the moment they are made, one dated line an event.

#include "platform/core/error.h"
#include "platform/files/file_spec.h"

#include <string_view>

namespace velto {

// Makes "<prefix><time><date>.txt" afresh in the logs folder (an older file of
// that name is replaced) and answers where it is in `spec`.
[[nodiscard]] Result create_dated_log(std::string_view prefix, FileSpec& spec);
// Appends the date, the time and the text as one line.
[[nodiscard]] Result append_dated_line(const FileSpec& spec, std::string_view text);

} // namespace velto
