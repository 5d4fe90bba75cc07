#pragma once
// Questions whose words are a text of the dictionary's own tables, found by
// their key rather than among the general texts.

#include "platform/core/tag.h"
#include "records/texts.h"

#include <cstdint>

namespace velto {

// The question a text of any of the dictionary's tables asks; one it lacks shows its tag.
int32_t ask_user(TextKey text, Tag buttons);

} // namespace velto
