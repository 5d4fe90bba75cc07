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

std::string fitted(std::string_view text, size_t width)
{
    std::string out(text.substr(0, std::min(text.size(), width)));
    out.resize(width, ' ');
    return out;
}

bool is_blank(std::string_view code)
{
    return code.find_first_not_of(' ') == std::string_view::npos;
}

Result class_rows(int32_t class_number, std::vector<DiscountClassRow>& rows)
{
    DiscountClassRow first{};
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
    if (is_blank(customer_code))
        return {};
    return find_by_code(DiscountClass::by_party_code, customer_code);
}

// A class whose rows do not read is shown, and gives no condition.
business::ClassAnswer condition_in(const DiscountClass& discount_class, const Article& article)
{
    std::vector<DiscountClassRow> rows;
    if (Result read = class_rows(int32_t{discount_class.header.id}, rows); failed(read)) {
        report_read_failure(read, DiscountClassRow::tag);
        return {business::ClassCondition::none, std::string(12, ' '), {}};
    }
    std::vector<business::ClassRow> candidates;
    for (const DiscountClassRow& row : rows)
        candidates.push_back({row.category_code.stored(), row.article_code.stored(), row.discount.stored(),
                              row.producer_code.stored(), row.net_price});
    return business::choose_class_condition(
        candidates, {article.code.stored(), article.category_code.stored(), article.producer_code.stored()});
}

std::string party_name(std::string_view code)
{
    db::Found<CustomerSupplier> party = find_by_code(CustomerSupplier::by_code, code);
    return party ? party->name.str() : std::string();
}

std::string category_description(std::string_view code)
{
    db::Found<ProductCategory> category = find_by_code(ProductCategory::by_code, code);
    return category ? category->description.str() : std::string();
}

std::string article_description(std::string_view code)
{
    db::Found<Article> article = find_by_code(Article::by_code, code);
    return article ? article->description.str() : std::string();
}

std::string given_or(std::optional<std::string_view> given, std::string (*read)(std::string_view),
                     std::string_view code)
{
    return given ? std::string(*given) : read(code);
}

} // namespace

business::DiscountTable discount_table()
{
    return [](std::string_view code) -> std::optional<std::string> {
        db::Found<DiscountCode> entry = find_by_code(DiscountCode::by_code, code);
        if (!entry)
            return std::nullopt;
        return std::string(entry->discount_formula.stored());
    };
}

business::ParsedFormula parse_discount_formula(std::string_view formula)
{
    return business::parse_discount_formula(company_settings(), formula, discount_table());
}

db::Found<DiscountClass> get_dbcs_record(std::string_view group_code)
{
    if (is_blank(group_code))
        return {};
    return find_by_code(DiscountClass::by_group_code, group_code);
}

business::ClassAnswer find_discount_class_price(std::string_view article_code, std::string_view customer_code)
{
    business::ClassAnswer none{business::ClassCondition::none, std::string(12, ' '), {}};
    db::Found<Article> article = find_by_code(Article::by_code, article_code);
    if (!article)
        return none;
    if (db::Found<DiscountClass> own = class_of_party(customer_code); own)
        if (business::ClassAnswer answer = condition_in(*own, *article);
            answer.found != business::ClassCondition::none)
            return answer;
    db::Found<CustomerSupplier> customer = find_by_code(CustomerSupplier::by_code, customer_code);
    if (!customer)
        return none;
    db::Found<DiscountClass> group = get_dbcs_record(customer->group_code.stored());
    return group ? condition_in(*group, *article) : none;
}

Result update_discount_class_price(std::string_view article_code, const AmountPair& price,
                                   std::string_view customer_code)
{
    db::Found<DiscountClass> own = class_of_party(customer_code);
    if (!own)
        return -1;
    std::string code = key_text(article_code, Article::by_code.length());
    std::vector<DiscountClassRow> rows;
    TRY(class_rows(int32_t{own->header.id}, rows));
    for (DiscountClassRow row : rows) {
        if (row.article_code.stored() != code || !row.discount.empty())
            continue;
        row.net_price = price;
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
    if (producer + category + article == 1) {
        if (producer)
            return fitted(given_or(row.producer_name, party_name, row.producer_code), width);
        if (category)
            return fitted(given_or(row.category_description, category_description, row.category_code), width);
        return fitted(given_or(row.article_description, article_description, row.article_code), width);
    }
    if (producer && category && !article)
        return fitted(fitted(given_or(row.producer_name, party_name, row.producer_code), half_width) + "--" +
                          fitted(given_or(row.category_description, category_description, row.category_code),
                                 half_width),
                      width);
    return std::string(width, ' ');
}

} // namespace velto
