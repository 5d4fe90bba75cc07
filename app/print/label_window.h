#pragma once
// "Etichette": the labels of a range of articles, chosen by code, supplier
// and category, in the order the window asks, as many for each article as
// typed or as it has in stock.

#include "app/print/labels.h"
#include "business/record_filter.h"
#include "resources/print/labels.h"

#include <span>
#include <string>

namespace velto {

inline constexpr int32_t article_labels_member = 63;

enum class LabelOrder : int16_t
{
    code = 1,
    description = 2,
    category_code = 3,
    category_description = 4,
    alternative_code = 5,
    barcode = 6,
};

enum class LabelCount : int16_t
{
    typed = 1,
    stock = 2,
};

struct LabelRequest
{
    LabelRangePageBuffer range;
    LabelOrder order = LabelOrder::code;
    LabelCount count = LabelCount::typed;
    const business::SelectionFilter* filter = nullptr;
};

// 0 when printed, -9955 when stopped, else why nothing or not all printed.
Result print_article_labels(const LabelRequest& request);
// One label of an article for a fulfilled order row, with its quantity.
Result print_article_label(const CustomerOrder& order, const Article& article, const Quantity& quantity);

// A row of a movement as its labels see it: the article and how many units it moves.
struct MovementLabelRow
{
    std::string article_code;
    Quantity quantity;
};
// "Etichette" of a movement: for each row, in order, as many labels of its
// article as whole units it moves, while the labels stay below the whole
// units of the movement; an article that prints no labels counts all the
// same. 0 when printed, -9955 when stopped, else why not all printed.
Result print_movement_labels(const StockMovement& movement, std::span<const MovementLabelRow> rows);

void register_label_window();

} // namespace velto
