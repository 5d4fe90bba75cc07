/*
 * Spells whole numbers and euro amounts in Italian words by appending to one string from left to
 * right. write_amount_in_words splits the value into millions, thousands and a rest, and
 * write_group passes groups above one to write_hundreds_in_words. The cents version drops the
 * sign, spells the whole euros in the same way and fits the text into a field of fixed width.
 */
#include "business/amount_words.h"

#include "business/exact.h"

#include <cstdint>
#include <cstdio>

namespace velto::business {

namespace {

// The empty entry for 0 lets a round ten or hundred append nothing.
constexpr const char* units[] = {"",       "uno", "due",   "tre",  "quattro",
                                 "cinque", "sei", "sette", "otto", "nove"};
constexpr const char* teens[] = {"dieci",    "undici", "dodici",      "tredici",  "quattordici",
                                 "quindici", "sedici", "diciassette", "diciotto", "diciannove"};
constexpr const char* tens[] = {"",          "",         "venti",    "trenta",  "quaranta",
                                "cinquanta", "sessanta", "settanta", "ottanta", "novanta"};

// Words for a group above one: "due" + "mila", or the singular form alone.
void write_group(int64_t group, const char* plural, const char* single, std::string& text)
{
    if (group == 0)
        return;
    // One has its own form, so 1000 is "mille" and not "unomila".
    if (group == 1) {
        text += single;
        return;
    }
    write_hundreds_in_words(static_cast<int>(group), text);
    text += plural;
}

} // namespace

void write_hundreds_in_words(int n, std::string& text)
{
    if (n < 1 || n > 999)
        return;
    int h = n / 100, t = n % 100 / 10, u = n % 10;
    if (h != 0) {
        if (h > 1)
            text += units[h];
        text += "cento";
    }
    if (t == 1) {
        text += teens[u];
        return;
    }
    // For 121 the text grows to "centoventi", loses its last letter and ends as "centoventuno".
    // The test on `t` keeps 101 from losing the last letter of "cento".
    text += tens[t];
    // "ventuno", "trentotto": the tens lose their vowel before a vowel.
    if (t != 0 && (u == 1 || u == 8))
        text.pop_back();
    text += units[u];
}

std::string write_amount_in_words(int64_t value, bool full)
{
    // A sum in words carries no sign: a negative one is written as its magnitude.
    if (value < 0)
        value = value == INT64_MIN ? INT64_MAX : -value;
    // Only the millions are capped; the thousands and the rest still come from the full value.
    // Zero gives an empty text.
    int64_t millions = std::min<int64_t>(value / 1000000, 999);
    int64_t thousands = value % 1000000 / 1000;
    int rest = static_cast<int>(value % 1000);
    std::string text;
    write_group(millions, "milioni", "unmilione", text);
    write_group(thousands, "mila", "mille", text);
    if (rest != 0) {
        if (full)
            write_hundreds_in_words(rest, text);
        else
            text += "/" + std::to_string(rest);
    }
    return text;
}

WordsInText write_amount_in_words_cents(const CompanySettings& company, int length, const Amount& amount)
{
    Amount euro = magnitude(amount);
    // Cut and not rounded, so 1234.50 is spelled as 1234 and its 50 is left to the cents.
    Amount whole = euro.with_scale(0, Rounding::toward_zero);
    Amount cents = times(euro, Amount(100, 0), company.decimals.euro_amounts, Rounding::half_up)
                       .with_scale(0, Rounding::toward_zero);
    std::string words = write_amount_in_words(std::stoll(whole.text()), true);
    // `length` must not be negative, because it becomes an unsigned size here and below.
    if (static_cast<int>(words.size()) > length)
        words.resize(length);
    if (length - static_cast<int>(words.size()) > 4) {
        char figures[8];
        std::snprintf(figures, sizeof figures, "/%02d", static_cast<int>(std::stoll(cents.text()) % 100));
        words += figures;
    }
    // `written` counts the words and cents without the blanks that fill the field.
    WordsInText out{std::string(length, ' '), static_cast<int>(words.size())};
    out.text.replace(0, words.size(), words);
    return out;
}

} // namespace velto::business
