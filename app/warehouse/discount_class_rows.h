#pragma once
// The rows of a discount class as its card keeps them: each row names an
// article, or a producer and a category (either or both), and gives either a
// discount formula or, for an article, a net price.

#include "platform/core/error.h"
#include "records/discount_class_row.h"
#include "resources/warehouse/discount_classes.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace velto {

DiscountClassLine blank_class_line();
// A stored row as the card shows it, with its description.
DiscountClassLine class_line_of(const DiscountClassRow& row);
// The rows that name a code, numbered from 1 in their order; the others are dropped.
std::vector<DiscountClassRow> stored_class_rows(std::span<const DiscountClassLine> lines,
                                                int32_t class_number);

// The description a row's codes give; `article_description` when the article is known already.
void describe_class_line(DiscountClassLine& line, std::optional<std::string_view> article_description = {});

// The checks of a row's fields once typed; the article's own is the card's,
// since it may open the choice among alternative codes.
[[nodiscard]] Result producer_typed(DiscountClassLine& line);
[[nodiscard]] Result category_typed(DiscountClassLine& line);
[[nodiscard]] Result discount_typed(DiscountClassLine& line);
[[nodiscard]] Result net_price_typed(const DiscountClassLine& line);

// True when two rows name the same producer, category or article.
bool has_repeated_codes(std::span<const DiscountClassLine> lines);
// The first row whose article code begins with the code's letters; none for a blank code.
std::optional<size_t> find_article_row(std::span<const DiscountClassRow> rows, std::string_view code);

} // namespace velto
