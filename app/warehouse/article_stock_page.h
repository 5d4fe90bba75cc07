#pragma once
// What the standard article's page shows of its stock: the year's
// progressives in the warehouse worked in, its averages, the stock of each
// deposit title with its minimum, and the sums by class of title.

#include "app/warehouse/stock_movement_rows.h"
#include "business/company_settings.h"
#include "records/article.h"
#include "resources/warehouse/articles.h"

#include <array>

namespace velto {

// The deposit titles by slot: their names and their classes.
struct DepotTable
{
    std::array<FixedText<20>, 40> names{};
    DepotSlotClasses classes{};
};
DepotTable read_depot_table();

// The block of the year worked in: the current year's, or the previous one's.
int worked_year_block();

// The page takes the year's figures of `article` and the titles' names;
// the minimum by title is the article's own.
void show_article_stock(const business::CompanySettings& company, StandardArticlePageBuffer& page,
                        const Article& article, const DepotTable& depots);
// The names alone, for a new article.
void show_depot_names(StandardArticlePageBuffer& page, const DepotTable& depots);
// The sums by class of title, and the free and expected stock that follow them.
// The average cost and sale price of the page's progressives, and the real
// mark-up between them in the currency the card shows.
void update_average_prices(const business::CompanySettings& company, StandardArticlePageBuffer& page);
void update_depot_totals(const business::CompanySettings& company, StandardArticlePageBuffer& page,
                         const DepotSlotClasses& classes);

// The worked year's rotation and FIFO figures, and what follows from them;
// stored back into the same year's entries.
void show_article_take_up(const business::CompanySettings& company, StandardArticlePageBuffer& page,
                          const Article& article);
void store_article_take_up(const StandardArticlePageBuffer& page, Article& article);
// The analysis period over the rotation index, and the FIFO value of a unit; zero over zero.
void update_take_up_figures(const business::CompanySettings& company, StandardArticlePageBuffer& page);

} // namespace velto
