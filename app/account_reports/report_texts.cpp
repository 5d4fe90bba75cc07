/*
 * Gives the accounting prints their texts: dictionary entries with or without one argument,
 * formatted dates and the description of a causal. A dictionary miss gives an empty string, so the
 * form with an argument then formats from an empty pattern.
 */
#include "app/account_reports/report_texts.h"

#include "app/account_reports/read_once.h"
#include "app/shell/dictionary.h"
#include "app/shell/lookups.h"
#include "platform/dates/dates.h"
#include "platform/text/format.h"

namespace velto {

std::string report_text(TextKey key)
{
    return dictionary_text(key).value_or("");
}

std::string report_text(TextKey key, std::string_view argument)
{
    std::string pattern = report_text(key);
    std::string text(argument);
    char line[120] = {};
    (void)UTFormat(line, sizeof line - 1, pattern.c_str(), text.c_str());
    return line;
}

std::string format_report_date(DayNumber day)
{
    char text[date_text_room]{};
    int length = DTFormatDate(day, text, date_with_separators | date_four_digit_year);
    // A negative length from the formatter becomes an empty string instead of a huge size.
    return std::string(text, static_cast<size_t>(std::max(length, 0)));
}

std::string read_causal_description(std::string_view code, Result& failure)
{
    db::Found<AccountingCausal> causal = find_by_code(AccountingCausal::by_code, code);
    failure = causal.error;
    return causal ? std::string(causal->description.view()) : "";
}

} // namespace velto
