#pragma once
// The choice among the articles a typed code names, when it names more than one.

#include "platform/core/error.h"
#include "records/article.h"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace velto {

// Opens "Codici Alternativi" over `candidates` (two or more); `take` gets the
// chosen article's own code, and nothing happens on "Annulla".
[[nodiscard]] Result open_alternative_codes(std::vector<Article> candidates,
                                            std::function<void(std::string_view code)> take);

// Where the program offers the choice and other articles share `article`'s
// codes, opens it over them and answers 1; `take` gets the chosen one's code.
// 0 when there is nothing to choose; a read that failed is the answer.
[[nodiscard]] Result offer_articles_sharing_codes(const Article& article,
                                                  std::function<void(std::string_view code)> take);

// The same for the code typed on a card's row, unless it was just chosen in
// the window: none while the row goes on with the code, else what the row
// answers (0 once the window is open).
[[nodiscard]] std::optional<Result> ask_which_article(const Article& article, bool just_chosen,
                                                      std::function<void(std::string_view code)> take);

void register_alternative_codes_window();

} // namespace velto
