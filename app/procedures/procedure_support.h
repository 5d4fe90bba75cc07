#pragma once
// What the procedures share: their texts, filled in with the framework's
// directives, and the records an archive holds now, for their progress.

#include "app/shell/dictionary.h"
#include "database/vdx.h"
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

inline int32_t archive_records(Tag tag)
{
    DBStatus status;
    return succeeded(VDXGetDBStatus(tag, 0, &status)) ? status.records : 0;
}

} // namespace velto
