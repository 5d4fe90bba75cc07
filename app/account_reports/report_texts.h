#pragma once
// The dictionary's texts and the dates as the accounting prints show them.

#include "platform/dates/day_number.h"
#include "records/texts.h"

#include <string>

namespace velto {

// The text, empty when the dictionary lacks it.
std::string report_text(TextKey key);
// The text as a format with one argument: "Fatt. %s".
std::string report_text(TextKey key, std::string_view argument);
// DD/MM/YYYY with the date separator of the settings.
std::string format_report_date(DayNumber day);

} // namespace velto
