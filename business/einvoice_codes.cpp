/*
 * Maps a document's own numbers to the codes of the electronic invoice, builds the file name, and
 * picks references out of free text. The code lookups return views of string literals, with a
 * default or none for a kind they do not list. The text readers work on views of the caller's text
 * and copy what they find into strings, so their results outlive that text. An absent or empty
 * reference gives none rather than an empty string.
 */
#include "business/einvoice_codes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace velto::business {

namespace {

std::string_view trim_end(std::string_view text)
{
    // Blanks alone are dropped, not tabs or line ends; the result still points into the caller's
    // text.
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// Where the pattern first stands in the text, letters compared without case.
size_t find_nocase(std::string_view text, std::string_view pattern)
{
    auto same = [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    };
    // Adding on the left, rather than subtracting the pattern's size from the text's, keeps the
    // unsigned arithmetic from wrapping when the text is shorter than the pattern.
    for (size_t at = 0; at + pattern.size() <= text.size(); ++at)
        if (std::equal(pattern.begin(), pattern.end(), text.begin() + static_cast<ptrdiff_t>(at), same))
            return at;
    return std::string_view::npos;
}

bool all_digits(std::string_view text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::string_view einvoice_document_type(int document_kind)
{
    switch (document_kind) {
    case 3:
        return "TD04";
    case 6:
        return "TD05";
    default:
        return "TD01";
    }
}

std::optional<std::string_view> einvoice_vat_nature(int vat_list_kind, bool reverse_charge)
{
    // Tested before the kind, so that reverse charge wins over a kind with a nature of its own.
    if (reverse_charge)
        return "N6";
    switch (vat_list_kind) {
    case 1:
        return "N2";
    case 3:
        return "N4";
    case 4:
        return "N3";
    case 7:
        return "N1";
    default:
        return std::nullopt;
    }
}

std::string_view einvoice_payment_method(int payment_kind)
{
    // The position is the payment kind less one, so the order must not change: kind 3 gives
    // "MP06", and kinds 4 and 5 share "MP02".
    static constexpr std::array<std::string_view, 20> methods = {
        "MP01", "MP12", "MP06", "MP02", "MP02", "MP05", "MP01", "MP09", "MP08", "MP13",
        "MP17", "MP18", "MP19", "MP20", "MP21", "MP03", "MP07", "MP10", "MP11", "MP16"};
    if (payment_kind < 1 || payment_kind > static_cast<int>(methods.size()))
        return bank_transfer_method;
    return methods[static_cast<size_t>(payment_kind - 1)];
}

std::string einvoice_tax_regime(int number)
{
    char text[8];
    std::snprintf(text, sizeof text, "RF%02d", number < 1 || number > 18 ? 1 : number);
    return text;
}

std::string einvoice_file_name(std::string_view country, std::string_view vat_number, int32_t progressive)
{
    char sequence[16];
    // 55 plus 10 is the character code of "A", so 123456 gives 55 + 12, "C", then the remainder
    // 3456: "C3456". The name keeps five characters where plain digits would need six.
    if (progressive <= 99999)
        std::snprintf(sequence, sizeof sequence, "%05d", progressive);
    else
        std::snprintf(sequence, sizeof sequence, "%c%04d", static_cast<char>(55 + progressive / 10000),
                      progressive % 10000);
    return std::string(country) + std::string(trim_end(vat_number)) + "_" + sequence + ".xml";
}

ContractCodes find_contract_codes(std::string_view reference)
{
    reference = trim_end(reference);
    size_t cup = find_nocase(reference, "CUP:");
    size_t cig = find_nocase(reference, "CIG:");
    // From after its marker to the other marker when that comes later, else to the end.
    auto code_at = [&](size_t marker, size_t other) -> std::optional<std::string> {
        // Both markers are four characters long, hence the 4 here and below. A marker that ends
        // the text has no code.
        if (marker == std::string_view::npos || marker + 4 >= reference.size())
            return std::nullopt;
        // In "CUP:ABC CIG:123" the markers stand at 0 and 8: the CUP takes the four characters
        // from 4, "ABC" once trimmed, and the CIG, with no marker after it, runs to the end.
        size_t end = other != std::string_view::npos && other > marker ? other : reference.size();
        std::string_view code =
            trim_end(reference.substr(marker + 4, std::min<size_t>(end - marker - 4, 15)));
        if (code.empty())
            return std::nullopt;
        return std::string(code);
    };
    return {code_at(cup, cig), code_at(cig, cup)};
}

std::optional<DeliveryNoteReference> delivery_note_reference(std::string_view description)
{
    constexpr std::string_view lead = "DdT nr. ";
    if (!description.starts_with(lead))
        return std::nullopt;
    std::string_view rest = description.substr(lead.size());
    // Looking at eleven characters lets the number have one to ten; a longer one, or a blank right
    // after the lead, makes the row no reference.
    size_t blank = rest.substr(0, 11).find(' ');
    if (blank == std::string_view::npos || blank == 0)
        return std::nullopt;
    std::string_view number = rest.substr(0, blank);
    // " del " comes between the number and the date dd/mm/yy.
    std::string_view date = rest.substr(std::min(rest.size(), blank + 5), 8);
    // The size comes first because the tests after it index into the date.
    if (date.size() != 8 || date[2] != '/' || date[5] != '/' || !all_digits(date.substr(0, 2)) ||
        !all_digits(date.substr(3, 2)) || !all_digits(date.substr(6, 2)))
        return std::nullopt;
    std::string iso = "20" + std::string(date.substr(6, 2)) + "-" + std::string(date.substr(3, 2)) + "-" +
                      std::string(date.substr(0, 2));
    return DeliveryNoteReference{std::string(number), iso};
}

std::optional<std::string> marked_text(std::string_view reference, std::string_view marker, size_t width)
{
    std::string lower(marker);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The marker matches as given or wholly in lower case; a mix of the two does not.
    if (!reference.starts_with(marker) && !reference.starts_with(lower))
        return std::nullopt;
    // The outer trim removes blanks the cut leaves at the end: width 5 on "AB   CD" gives "AB".
    std::string_view text = trim_end(trim_end(reference.substr(marker.size())).substr(0, width));
    if (text.empty())
        return std::nullopt;
    return std::string(text);
}

} // namespace velto::business
