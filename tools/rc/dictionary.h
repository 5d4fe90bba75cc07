#pragma once
// The data dictionary file "VeltoDic.tdic": the build's texts as the program reads them at start.

#include "model.h"
#include "platform/core/tag.h"

#include <filesystem>

namespace velto::rc {

// The resource id of code list N in the dictionary: "l" and three digits, "l002".
Tag code_list_dictionary_id(int32_t list);
// The table of the lists' texts for code 0, keyed by the list's resource id.
inline constexpr Tag code_list_none_texts_id("lnon");
// The resource id of an archive's record description: "VD" and the tag's last two characters.
Tag record_description_id(Tag archive);
// Rewrites the file only when its bytes change. False when it cannot be written;
// two archives whose descriptions would share an id are reported.
bool write_dictionary(const Build& build, const std::filesystem::path& path, Diagnostics& diagnostics);

} // namespace velto::rc
