#include "app/account_reports/report_texts.h"

#include "app/account_reports/read_once.h"
#include "app/shell/dictionary.h"
#include "app/shell/lookups.h"
#include "platform/dates/dates.h"

namespace velto {

std::string report_text(TextKey key)
{
    return dictionary_text(key).value_or("");
}

std::string format_report_date(DayNumber day)
{
    char text[date_text_room]{};
    int length = DTFormatDate(day, text, date_with_separators | date_four_digit_year);
    return std::string(text, static_cast<size_t>(std::max(length, 0)));
}

std::string read_causal_description(std::string_view code)
{
    AccountingCausal causal{};
    return get_tbcc_kind(code, &causal) != 0 ? std::string(causal.description.view()) : "";
}

} // namespace velto
