#pragma once
// The distributor's answer to a query for one article: fields separated by
// TAB, the first its echo of the article, the second the quantity available,
// the third a second quantity; what follows a third TAB is ignored.

#include <string>
#include <string_view>

namespace velto::business {

struct DistributorReply
{
    std::string available; // "" when the reply has no such field
    std::string second;
};

DistributorReply split_distributor_reply(std::string_view body);

// The article code as it goes at the end of the query's path: without its
// trailing blanks, and with every character that could change the request
// (a blank, "?", "#", "%", a control character, a letter beyond ASCII) written as %XX.
std::string distributor_query_code(std::string_view code);

} // namespace velto::business
