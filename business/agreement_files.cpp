/*
 * Turns the text of an agreement file into rows and fields held as strings. agreement_file_lines
 * does not test the mark itself, so is_agreement_file belongs before it; each line then goes to
 * split_agreement_line, and the figures to agreement_number_text, which prepares them for Decimal.
 * No errors are reported: a short line leaves its last fields empty and overlong text is cut.
 */
#include "business/agreement_files.h"

#include <algorithm>
#include <array>

namespace velto::business {

namespace {

constexpr size_t first_line_most = 10;
constexpr size_t line_most = 255;

bool is_line_end(char c)
{
    return c == '\r' || c == '\n';
}

// Past the line end at `at`: CR LF is one end, as is a CR or an LF alone.
size_t past_line_end(std::string_view content, size_t at)
{
    if (at < content.size() && content[at] == '\r' && at + 1 < content.size() && content[at + 1] == '\n')
        return at + 2;
    return at + 1;
}

std::string without_trailing_blanks(std::string_view text)
{
    size_t end = text.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

} // namespace

bool is_agreement_file(std::string_view content)
{
    return content.starts_with(agreement_file_mark);
}

std::vector<AgreementFileLine> agreement_file_lines(std::string_view content)
{
    // Stops after ten characters even without a line end, and what remains of that line then
    // counts as the first row. With "ACQD\r\nA1" it stops at 4 and the rows start at 6.
    size_t at = 0;
    while (at < content.size() && at < first_line_most && !is_line_end(content[at]))
        ++at;
    if (at < content.size() && is_line_end(content[at]))
        at = past_line_end(content, at);

    std::vector<AgreementFileLine> lines;
    while (at < content.size()) {
        size_t end = at;
        while (end < content.size() && !is_line_end(content[end]))
            ++end;
        // The cut limits only the text kept: `end` has already run to the real line end, so the
        // excess is dropped and not read as another row. An empty line still gives an entry.
        std::string_view text = content.substr(at, std::min(end - at, line_most));
        at = end < content.size() ? past_line_end(content, end) : end;
        lines.push_back({std::string(text), at});
    }
    return lines;
}

AgreementLineFields split_agreement_line(std::string_view line, bool with_agreement_code)
{
    AgreementLineFields fields;
    std::array<std::pair<std::string*, size_t>, 5> all = {{{&fields.agreement_code, 16},
                                                           {&fields.article_code, 16},
                                                           {&fields.quantity, 10},
                                                           {&fields.purchase_price, 16},
                                                           {&fields.sale_price, 16}}};
    // Without an agreement code the first field goes to article_code and agreement_code stays
    // empty.
    size_t first = with_agreement_code ? 0 : 1;
    for (size_t n = first; n < all.size(); ++n) {
        size_t tab = line.find('\t');
        std::string_view field = line.substr(0, tab);
        *all[n].first = without_trailing_blanks(field.substr(0, all[n].second));
        // After the last tab the line becomes empty, and so do the fields still to come.
        line = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
    }
    return fields;
}

std::string agreement_number_text(std::string_view text)
{
    std::string out;
    size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    if (at < text.size() && text[at] == '-')
        out += text[at++];
    bool separated = false;
    for (; at < text.size(); ++at) {
        char c = text[at];
        if (c >= '0' && c <= '9') {
            out += c;
        } else if ((c == ',' || c == '.') && !separated) {
            // A second comma or point ends the number, so "12,50,3" gives "12.50".
            separated = true;
            out += '.';
        } else {
            break;
        }
    }
    return out;
}

} // namespace velto::business
