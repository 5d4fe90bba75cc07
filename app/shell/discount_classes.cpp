/*
 * Finds which discount class applies to a customer and an article, reads and changes the prices in
 * its rows, and describes a row for display. A class belongs either to one party or to a group:
 * the party's own is looked up first and the group's serves as the fallback. The lookups keep "not
 * found" apart from "could not be read", so a failed read is passed up and does not look like a
 * customer without a discount. The choice among a class's rows is left to
 * business::choose_class_condition.
 */
#include "app/shell/discount_classes.h"

#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "records/article.h"
#include "records/customer_supplier.h"
#include "records/discount_class_row.h"
#include "records/discount_code.h"
#include "records/product_category.h"

#include <vector>

namespace velto {
namespace {

constexpr size_t half_width = 18;

// Cuts or pads to exactly `width` characters: "Rossi" at width 8 gets three spaces, and a text of
// 20 at width 18 loses its last two.
std::string fitted(std::string_view text, size_t width)
{
    std::string out(text.substr(0, std::min(text.size(), width)));
    out.resize(width, ' ');
    return out;
}

bool is_blank(std::string_view code)
{
    // An empty code counts as blank too, since the search finds no other character in it.
    return code.find_first_not_of(' ') == std::string_view::npos;
}

Result class_rows(int32_t class_number, std::vector<DiscountClassRow>& rows)
{
    DiscountClassRow first{};
    // The key holds just the class number, so the walk starts at the first row of that class. Rows
    // come in key order, and the first one of another class ends it.
    first.master_id = class_number;
    return db::each<DiscountClassRow>(1, key_prefix(DiscountClassRow::by_master_id_row_number, first, 1),
                                      [&](const DiscountClassRow& row) {
                                          if (int32_t{row.master_id} != class_number)
                                              return false;
                                          rows.push_back(row);
                                          return true;
                                      });
}

// Classes are found by the party's six characters alone.
db::Found<DiscountClass> class_of_party(std::string_view customer_code)
{
    // A blank code must not be searched for, or it could match a class that has no party of its
    // own. The empty answer means "none" and carries no error.
    if (is_blank(customer_code))
        return {};
    return find_by_code(DiscountClass::by_party_code, customer_code);
}

Result condition_in(const DiscountClass& discount_class, const Article& article, business::ClassAnswer& out)
{
    std::vector<DiscountClassRow> rows;
    TRY(class_rows(int32_t{discount_class.header.id}, rows));
    std::vector<business::ClassRow> candidates;
    // Candidates keep the order of the rows, that is, by row number.
    for (const DiscountClassRow& row : rows)
        candidates.push_back({row.category_code.stored(), row.article_code.stored(), row.discount.stored(),
                              row.producer_code.stored(), row.net_price});
    out = business::choose_class_condition(
        candidates, {article.code.stored(), article.category_code.stored(), article.producer_code.stored()});
    return 0;
}

std::string party_name(std::string_view code)
{
    std::optional<CustomerSupplier> party = shown_record(CustomerSupplier::by_code, code);
    return party ? party->name.str() : std::string();
}

std::string category_description(std::string_view code)
{
    std::optional<ProductCategory> category = shown_record(ProductCategory::by_code, code);
    return category ? category->description.str() : std::string();
}

std::string article_description(std::string_view code)
{
    std::optional<Article> article = shown_record(Article::by_code, code);
    return article ? article->description.str() : std::string();
}

std::string given_or(std::optional<std::string_view> given, std::string (*read)(std::string_view),
                     std::string_view code)
{
    // A given name is used even when it is empty; the record is read by its code only when no name
    // was given.
    return given ? std::string(*given) : read(code);
}

} // namespace

business::DiscountTable discount_table(Reads& reads)
{
    // The returned function refers to `reads`, so that object must outlive it. An unknown code and
    // a failed read both give nullopt; the difference is kept in `reads`.
    return [&reads](std::string_view code) -> std::optional<std::string> {
        db::Found<DiscountCode> entry = find_by_code(DiscountCode::by_code, code);
        reads.keep_failure(entry.error);
        if (!entry)
            return std::nullopt;
        return std::string(entry->discount_formula.stored());
    };
}

business::ParsedFormula parse_discount_formula(std::string_view formula)
{
    Reads reads;
    business::ParsedFormula parsed =
        business::parse_discount_formula(company_settings(), formula, discount_table(reads));
    // A read failure would otherwise look like an unknown discount code, so it replaces the
    // parser's own result.
    if (failed(reads.error()))
        parsed.result = reads.error();
    return parsed;
}

db::Found<DiscountClass> get_dbcs_record(std::string_view group_code)
{
    // A customer without a group has a blank code here and so gets no class, without a search.
    if (is_blank(group_code))
        return {};
    return find_by_code(DiscountClass::by_group_code, group_code);
}

Result find_discount_class_price(std::string_view article_code, std::string_view customer_code,
                                 business::ClassAnswer& out)
{
    // The answer for "no condition": 12 spaces in place of a text. An unknown article, customer or
    // group gives this with result 0, while only failed reads give an error.
    const business::ClassAnswer none{business::ClassCondition::none, std::string(12, ' '), {}};
    db::Found<Article> article = find_by_code(Article::by_code, article_code);
    TRY(article.error);
    if (!article) {
        out = none;
        return 0;
    }
    db::Found<DiscountClass> own = class_of_party(customer_code);
    TRY(own.error);
    if (own) {
        business::ClassAnswer answer;
        TRY(condition_in(*own, *article, answer));
        // An own class without a fitting row does not end the search; the group's class is still
        // asked. discount_class_of differs, as it stops at the own class whatever its rows say.
        if (answer.found != business::ClassCondition::none) {
            out = answer;
            return 0;
        }
    }
    db::Found<CustomerSupplier> customer = find_by_code(CustomerSupplier::by_code, customer_code);
    TRY(customer.error);
    db::Found<DiscountClass> group =
        customer ? get_dbcs_record(customer->group_code.stored()) : db::Found<DiscountClass>{};
    TRY(group.error);
    if (!group) {
        out = none;
        return 0;
    }
    return condition_in(*group, *article, out);
}

namespace {

CustomerClass class_found(const db::Found<DiscountClass>& found)
{
    // -1 stands for no class; the error beside it tells whether the read failed or there was
    // simply nothing to find.
    return {found ? int32_t{found->header.id} : -1, found.error};
}

} // namespace

CustomerClass discount_class_of(const CustomerSupplier& party)
{
    db::Found<DiscountClass> own = class_of_party(party.code.view());
    // A failed read ends here as well, because falling back to the group could name the wrong
    // class.
    if (own || failed(own.error))
        return class_found(own);
    return class_found(get_dbcs_record(party.group_code.stored()));
}

CustomerClass customer_discount_class(std::string_view customer_code)
{
    if (is_blank(customer_code))
        return {};
    db::Found<DiscountClass> own = class_of_party(customer_code);
    if (own || failed(own.error))
        return class_found(own);
    db::Found<CustomerSupplier> customer = find_by_code(CustomerSupplier::by_code, customer_code);
    // An unknown customer gives -1 without an error, a failed read gives -1 with one.
    if (!customer)
        return {-1, customer.error};
    return class_found(get_dbcs_record(customer->group_code.stored()));
}

Result update_discount_class_price(std::string_view article_code, const AmountPair& price,
                                   std::string_view customer_code)
{
    // Only the party's own class is changed; a group's prices are shared with other customers and
    // are left alone.
    db::Found<DiscountClass> own = class_of_party(customer_code);
    if (!own)
        return own.error_or(-1);
    // The code is brought to the key's full length so that it compares equal to the stored form in
    // the rows.
    std::string code = key_text(article_code, Article::by_code.length());
    std::vector<DiscountClassRow> rows;
    TRY(class_rows(int32_t{own->header.id}, rows));
    for (DiscountClassRow row : rows) {
        // A row that carries a discount formula is passed over; the first row for the article
        // without one takes the price, and later rows stay as they are.
        if (row.article_code.stored() != code || !row.discount.empty())
            continue;
        row.net_price = price;
        // Class number and row number together identify the row, and the record id needed for
        // writing is looked up from them. No id gives -1 and nothing is written.
        std::vector<unsigned char> key = key_prefix(DiscountClassRow::by_master_id_row_number, row, 2);
        int32_t id = VDXKey2RecID(DiscountClassRow::tag, 1, key.data(), static_cast<int32_t>(key.size()));
        return id > 0 ? db::put(row, id) : Result{-1};
    }
    return -1;
}

std::string describe_discount_row(const DiscountRowParts& row, size_t width)
{
    bool producer = !is_blank(row.producer_code), category = !is_blank(row.category_code),
         article = !is_blank(row.article_code);
    // The flags add up as 0 or 1, so this holds when exactly one of the three codes is filled in.
    if (producer + category + article == 1) {
        if (producer)
            return fitted(given_or(row.producer_name, party_name, row.producer_code), width);
        if (category)
            return fitted(given_or(row.category_description, category_description, row.category_code), width);
        return fitted(given_or(row.article_description, article_description, row.article_code), width);
    }
    // Producer and category share the line as 18 characters, "--" and 18 more, 38 in all, which is
    // then cut or padded; at width 30 the category keeps 10. Other combinations, and a row without
    // codes, give blanks.
    if (producer && category && !article)
        return fitted(fitted(given_or(row.producer_name, party_name, row.producer_code), half_width) + "--" +
                          fitted(given_or(row.category_description, category_description, row.category_code),
                                 half_width),
                      width);
    return std::string(width, ' ');
}

} // namespace velto
