/*
 * Moves the rows of a discount class between their stored form and the lines the card shows, and
 * checks a line's fields as they are typed. Loading goes through class_line_of, which starts from
 * a blank line and builds the description; saving goes through stored_class_rows, which drops the
 * lines without a code and numbers the rest. The typed checks work on one line at a time and share
 * no state: they return 0 or a message. Repeats across lines are found separately by
 * has_repeated_codes.
 */
#include "app/warehouse/discount_class_rows.h"

#include "app/shell/discount_classes.h"
#include "app/shell/lookups.h"
#include "business/amounts.h"
#include "records/customer_supplier.h"
#include "records/product_category.h"
#include "resources/shell/messages.h"
#include "storage/layout/record.h"

#include <set>
#include <string>

namespace velto {

namespace {

// One code of the three is enough; a line with only a discount or a net price does not count as a
// row.
bool names_code(const DiscountClassLine& line)
{
    return !line.producer_code.empty() || !line.category_code.empty() || !line.article_code.empty();
}

// A producer or a category stands only in a row without an article, and
// then the row takes a discount, not a net price.
Result part_of_row(DiscountClassLine& line, Result missing_or_found)
{
    // The caller's lookup has already run as the argument, yet a filled article is told first,
    // even when the code was not found either.
    if (!line.article_code.empty())
        return msg::discount_row_has_article;
    TRY(missing_or_found);
    // The description is renewed before the price is tested, so it matches the codes even when the
    // net price is refused.
    describe_class_line(line);
    return business::is_amount_pair_nonzero(line.net_price) ? msg::net_price_only_for_article : Result{0};
}

} // namespace

DiscountClassLine blank_class_line()
{
    DiscountClassLine line{};
    RLClearRecord(record_image(line));
    return line;
}

DiscountClassLine class_line_of(const DiscountClassRow& row)
{
    DiscountClassLine line = blank_class_line();
    line.producer_code = row.producer_code;
    line.category_code = row.category_code;
    line.article_code = row.article_code;
    line.discount = row.discount;
    line.net_price = row.net_price;
    describe_class_line(line);
    return line;
}

std::vector<DiscountClassRow> stored_class_rows(std::span<const DiscountClassLine> lines,
                                                int32_t class_number)
{
    std::vector<DiscountClassRow> rows;
    for (const DiscountClassLine& line : lines) {
        if (!names_code(line))
            continue;
        DiscountClassRow row{};
        row.master_id = class_number;
        // Numbered by the rows kept so far, so a dropped line leaves no gap: with codes on the
        // first and third lines only, they become rows 1 and 2.
        row.row_number = static_cast<int16_t>(rows.size() + 1);
        row.producer_code = line.producer_code;
        row.category_code = line.category_code;
        row.article_code = line.article_code;
        row.discount = line.discount;
        row.net_price = line.net_price;
        rows.push_back(row);
    }
    return rows;
}

void describe_class_line(DiscountClassLine& line, std::optional<std::string_view> article_description)
{
    DiscountRowParts parts{
        line.producer_code.view(), line.category_code.view(), line.article_code.view(), {}, {},
        article_description};
    // The field's size goes to the builder as its limit, and assign_cut keeps the result within
    // the field.
    line.description.assign_cut(describe_discount_row(parts, sizeof line.description));
}

Result producer_typed(DiscountClassLine& line)
{
    // Clearing the producer needs no lookup, but the category or article may still be there, so
    // the description is built again from what is left.
    if (line.producer_code.empty()) {
        describe_class_line(line);
        return 0;
    }
    return part_of_row(
        line, refuse_missing_code(CustomerSupplier::by_code, line.producer_code.view(), msg::code_not_found));
}

Result category_typed(DiscountClassLine& line)
{
    if (line.category_code.empty()) {
        describe_class_line(line);
        return 0;
    }
    return part_of_row(
        line, refuse_missing_code(ProductCategory::by_code, line.category_code.view(), msg::code_not_found));
}

// A formula naming an entry of the discount table takes that entry's formula.
Result discount_typed(DiscountClassLine& line)
{
    // Runs first because it may replace the formula; the test against the net price then sees the
    // formula that will be kept.
    TRY(discount_formula_typed(line.discount));
    bool priced = business::is_amount_pair_nonzero(line.net_price);
    return !line.discount.empty() && priced ? msg::discount_with_net_price : Result{0};
}

Result net_price_typed(const DiscountClassLine& line)
{
    // A zero price is no price, so it passes beside a discount, a producer or a category.
    if (!business::is_amount_pair_nonzero(line.net_price))
        return 0;
    if (!line.discount.empty())
        return msg::net_price_with_discount;
    bool part = !line.category_code.empty() || !line.producer_code.empty();
    return part ? msg::net_price_only_for_article : Result{0};
}

// Blank codes repeat in every row and are no repetition.
bool has_repeated_codes(std::span<const DiscountClassLine> lines)
{
    // One set for each kind of code: a producer and a category spelled alike do not clash, while
    // the same producer in two rows does, even with different categories.
    std::set<std::string> producers, categories, articles;
    auto repeated = [](std::set<std::string>& seen, std::string_view code) {
        return code.find_first_not_of(' ') != std::string_view::npos && !seen.emplace(code).second;
    };
    for (const DiscountClassLine& line : lines)
        if (repeated(producers, line.producer_code.view()) ||
            repeated(categories, line.category_code.view()) || repeated(articles, line.article_code.view()))
            return true;
    return false;
}

std::optional<size_t> find_article_row(std::span<const DiscountClassRow> rows, std::string_view code)
{
    // Trailing blanks are cut before the comparison, so "AB  " looks for "AB" and also finds
    // "ABC". The earliest row wins, even if a later one matches exactly.
    size_t length = code.find_last_not_of(' ');
    if (length == std::string_view::npos)
        return std::nullopt;
    std::string_view wanted = code.substr(0, length + 1);
    for (size_t n = 0; n < rows.size(); ++n)
        if (rows[n].article_code.view().substr(0, wanted.size()) == wanted)
            return n;
    return std::nullopt;
}

} // namespace velto
