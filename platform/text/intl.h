#pragma once
// The international settings: decimal point, separators, precision classes and
// the mask character of secret fields. One record for the whole program, set at
// start-up and read by number, date and field-text code at the moment of use.

#include "platform/core/error.h"
#include "platform/core/tag.h"

#include <cstdint>

namespace velto {

// Sets one setting ('decp', 'sepm', 'pcl1'..'pcl6', 'sepd', 'sept', 'secr');
// 'vers' can only be read.
[[nodiscard]] Result UTSetIntlSetting(Tag tag, int32_t value);
[[nodiscard]] Result UTGetIntlSetting(Tag tag, int32_t* value);
void UTResetIntlSettings();

char decimal_point();
char thousands_separator();
char date_separator();
char time_separator();
char secret_mask_char();
// The number of decimals of precision class 1 to 6; 0 for another class.
int precision_class(int number);

} // namespace velto
