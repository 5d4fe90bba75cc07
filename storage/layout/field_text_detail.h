#pragma once
// Shared by the two directions of the field text formats.

#include "platform/numbers/decimal.h"
#include "storage/layout/field_text.h"

#include <string>

namespace velto::field_text {

// The decimals a format selects, from its precision class bits or its own nibble.
int selected_scale(const FieldFormat& format);
Rounding rounding_of(const FieldFormat& format);
const CodedFieldTranslations& coded_translations();

// Fits `text` into the width with the format's alignment and the fill character,
// which is then set back to blank.
void fit(std::string_view text, char* out, const FieldFormat& format, bool right);

} // namespace velto::field_text
