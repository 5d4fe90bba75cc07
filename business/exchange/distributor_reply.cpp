#include "business/exchange/distributor_reply.h"

#include <cstdio>

namespace velto::business {

namespace {

// Short decimal texts; a longer field is cut.
constexpr size_t field_room = 24;

// A reply ends right after its second quantity, but a line end or blanks
// there would read as digits.
std::string without_blanks(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    size_t last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, std::min(last + 1 - first, field_room)));
}

// What a path may hold as it is; the rest would end it, start a query or
// fragment, or is no ASCII.
bool kept_in_path(unsigned char c)
{
    constexpr std::string_view marks = "-._~!$&'()*+,;=:@/";
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           marks.find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

DistributorReply split_distributor_reply(std::string_view body)
{
    std::string_view fields[3];
    size_t field = 0, begun = 0;
    for (size_t at = 0; at <= body.size() && field < 3; ++at)
        if (at == body.size() || body[at] == '\t') {
            fields[field++] = body.substr(begun, at - begun);
            begun = at + 1;
        }
    return {.available = without_blanks(fields[1]), .second = without_blanks(fields[2])};
}

std::string distributor_query_code(std::string_view code)
{
    size_t end = code.find_last_not_of(' ');
    code = end == std::string_view::npos ? std::string_view() : code.substr(0, end + 1);
    std::string out;
    for (unsigned char c : code) {
        if (kept_in_path(c)) {
            out += static_cast<char>(c);
            continue;
        }
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", c);
        out += escaped;
    }
    return out;
}

} // namespace velto::business
