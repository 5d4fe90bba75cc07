#pragma once
// The procedures' own texts, filled in with the framework's directives.

#include "app/shell/dictionary.h"
#include "platform/text/format.h"
#include "resources/procedures/procedures.h"

#include <string>

namespace velto {

template <class... Args>
std::string procedure_text(TextKey key, const Args&... args)
{
    std::string pattern = dictionary_text(key).value_or("");
    char line[160] = {};
    (void)UTFormat(line, sizeof line - 1, pattern.c_str(), args...);
    return line;
}

} // namespace velto
