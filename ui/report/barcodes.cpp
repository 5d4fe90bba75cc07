/*
 * Turns text into bar positions for EAN-13 and Code 39 symbols. Each encoder first builds a string
 * of modules, '1' for dark and '0' for light, and bars_of then merges runs of '1' into bars with a
 * start, a width and a guard flag. EAN-13 has a fixed length and flags its guards; Code 39 grows
 * with its text and relies on wrap_code39 having added the start and stop asterisks beforehand.
 */
#include "ui/report/barcodes.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace velto {

namespace {

// EAN-13 digit patterns of the left half, odd (L) parity; R is L inverted
// and G is R reversed.
constexpr std::array<const char*, 10> l_patterns = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                                    "0110001", "0101111", "0111011", "0110111", "0001011"};
// Which of digits 2..7 take G parity, by the first digit.
constexpr std::array<const char*, 10> parities = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                                  "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};

// Missing or non-digit characters count as 0, which pads a short code on the right and keeps the
// table index within 0 to 9.
int digit_at(std::string_view code, size_t i)
{
    char c = i < code.size() ? code[i] : '0';
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

std::string digit_modules(int digit, char parity)
{
    std::string modules = l_patterns[digit];
    if (parity == 'L')
        return modules;
    // R and G both pass here: digit 0 turns from 0001101 into 1110010 for R, which is then
    // reversed to 0100111 for G.
    for (char& m : modules)
        m = m == '1' ? '0' : '1'; // R
    if (parity == 'G')
        std::reverse(modules.begin(), modules.end());
    return modules;
}

// Runs of '1' become bars; guards are flagged by the positions they cover.
BarcodeBars bars_of(const std::string& modules, const std::vector<std::pair<int, int>>& guards)
{
    BarcodeBars out;
    out.modules = static_cast<int32_t>(modules.size());
    for (size_t i = 0; i < modules.size();) {
        if (modules[i] != '1') {
            ++i;
            continue;
        }
        size_t end = modules.find('0', i);
        end = end == std::string::npos ? modules.size() : end;
        // Only the start of the run is tested: in the middle guard, 45 to 49, the bars start at 46
        // and 48.
        bool guard = std::any_of(guards.begin(), guards.end(),
                                 [&](auto range) { return int(i) >= range.first && int(i) <= range.second; });
        out.bars.push_back({static_cast<int32_t>(i), static_cast<int32_t>(end - i), guard});
        i = end;
    }
    return out;
}

struct Code39Character
{
    char c;
    const char* elements; // bar, space, bar... nine of them: 'w' wide, 'n' narrow
};

constexpr Code39Character code39_table[] = {
    {'0', "nnnwwnwnn"}, {'1', "wnnwnnnnw"}, {'2', "nnwwnnnnw"}, {'3', "wnwwnnnnn"}, {'4', "nnnwwnnnw"},
    {'5', "wnnwwnnnn"}, {'6', "nnwwwnnnn"}, {'7', "nnnwnnwnw"}, {'8', "wnnwnnwnn"}, {'9', "nnwwnnwnn"},
    {'A', "wnnnnwnnw"}, {'B', "nnwnnwnnw"}, {'C', "wnwnnwnnn"}, {'D', "nnnnwwnnw"}, {'E', "wnnnwwnnn"},
    {'F', "nnwnwwnnn"}, {'G', "nnnnnwwnw"}, {'H', "wnnnnwwnn"}, {'I', "nnwnnwwnn"}, {'J', "nnnnwwwnn"},
    {'K', "wnnnnnnww"}, {'L', "nnwnnnnww"}, {'M', "wnwnnnnwn"}, {'N', "nnnnwnnww"}, {'O', "wnnnwnnwn"},
    {'P', "nnwnwnnwn"}, {'Q', "nnnnnnwww"}, {'R', "wnnnnnwwn"}, {'S', "nnwnnnwwn"}, {'T', "nnnnwnwwn"},
    {'U', "wwnnnnnnw"}, {'V', "nwwnnnnnw"}, {'W', "wwwnnnnnn"}, {'X', "nwnnwnnnw"}, {'Y', "wwnnwnnnn"},
    {'Z', "nwwnwnnnn"}, {'-', "nwnnnnwnw"}, {'.', "wwnnnnwnn"}, {' ', "nwwnnnwnn"}, {'*', "nwnnwnwnn"},
    {'$', "nwnwnwnnn"}, {'/', "nwnwnnnwn"}, {'+', "nwnnnwnwn"}, {'%', "nnnwnwnwn"},
};

const char* code39_elements(char c)
{
    // Lower case is folded first, as the table holds capitals only.
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    for (const Code39Character& entry : code39_table)
        if (entry.c == c)
            return entry.elements;
    return nullptr;
}

} // namespace

// The first digit is not drawn; it picks the parity of the next six, so 5 gives LGGLLG. The total
// is 3 + 42 + 5 + 42 + 3 = 95 modules, which fixes the guard ranges below. The last digit is drawn
// as given, without being checked against the others.
BarcodeBars ean13_bars(std::string_view code)
{
    const char* parity = parities[digit_at(code, 0)];
    std::string modules = "101";
    for (size_t i = 1; i <= 6; ++i)
        modules += digit_modules(digit_at(code, i), parity[i - 1]);
    modules += "01010";
    for (size_t i = 7; i <= 12; ++i)
        modules += digit_modules(digit_at(code, i), 'R');
    modules += "101";
    return bars_of(modules, {{0, 2}, {45, 49}, {92, 94}});
}

BarcodeBars code39_bars(std::string_view text)
{
    std::string modules;
    for (char c : text) {
        const char* elements = code39_elements(c);
        // Characters outside the table are dropped and leave no gap.
        if (!elements)
            continue;
        if (!modules.empty())
            modules += '0'; // the narrow gap between characters
        // Even elements are bars, odd ones spaces: 'A' has wide bars at 0 and 8 and a wide space
        // at 5.
        for (int e = 0; e < 9; ++e)
            modules.append(elements[e] == 'w' ? code39_wide : 1, e % 2 == 0 ? '1' : '0');
    }
    return bars_of(modules, {});
}

// Trailing blanks are dropped and leading ones kept; an empty or blank text gives just the two
// asterisks.
std::string wrap_code39(std::string_view code)
{
    size_t end = code.find_last_not_of(' ');
    return "*" + std::string(code.substr(0, end == std::string_view::npos ? 0 : end + 1)) + "*";
}

// Works in place: the wrapped text is built apart, then copied back without a terminator. It is
// cut at capacity, so the closing asterisk survives only if the trimmed text plus two characters
// fits.
int32_t wrap_code39(char* text, int32_t length, int32_t capacity)
{
    std::string wrapped = wrap_code39(std::string_view(text, static_cast<size_t>(std::max(length, 0))));
    int32_t kept = std::min(static_cast<int32_t>(wrapped.size()), capacity);
    std::memcpy(text, wrapped.data(), static_cast<size_t>(std::max(kept, 0)));
    return kept;
}

} // namespace velto
