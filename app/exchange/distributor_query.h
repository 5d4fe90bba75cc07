#pragma once
// The distributor's online availability of one article, asked over HTTP with
// the link's settings in "xopl.cnf".

#include "platform/core/error.h"
#include "platform/numbers/decimal_value.h"

#include <string_view>

namespace velto {

// 0 with both quantities fresh; msg::distributor_settings_missing when the
// query's path or the server is not set (nothing is sent); -1 without memory
// for the reply; else the transfer's failure. The quantities change only on success.
[[nodiscard]] Result query_revivudu_article(std::string_view article_code, Quantity& available,
                                            Quantity& second);

// D.OL asks its rows through this query.
void install_distributor_query();

} // namespace velto
