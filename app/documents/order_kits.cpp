/*
 * Turns a kit code into order rows and tells whether they fit. order_kit_rows explodes the kit,
 * prices each component through the callbacks of the order's pricing, and appends the result to
 * the caller's rows. The counting functions do not build rows: they work out how many the kit
 * needs, under the same component limit and company options, and compare that with the free rows.
 * A change to which rows are made must therefore be made in the count too.
 */
#include "app/documents/order_kits.h"

#include "app/documents/document_kits.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/discount_classes.h"
#include "business/amounts.h"
#include "database/db.h"
#include "database/kit_rows.h"
#include "resources/documents/documents.h"

namespace velto {

namespace {

constexpr size_t most_components = 100;

bool writes_header_rows()
{
    return company_state().status.kit_header_rows != 0;
}
bool writes_extended_descriptions()
{
    return company_state().status.extra_description_options.has(
        SystemStatus::ExtraDescriptionOptions::extra_description);
}
// The components keep the kit's prices: no price list, no discount class.
bool fixed_prices()
{
    return company_state().status.kit_fixed_prices == 1;
}

// The kit's own price of the part: none for 0 and for -1, which marks a row without one.
bool kit_prices_part(const business::CompanySettings& company, const KitComponent& component)
{
    const AmountPair& price = component.unit_price;
    // Zero is tested in the current year's currency alone; the other half of the pair is ignored.
    bool zero =
        company.current_year == business::Currency::euro ? price.euro.is_zero() : price.lire.is_zero();
    return db::kit_part_has_price(company, component) && !zero;
}

// Each source of a price overwrites the one before: a kit price of 10 and a list price of 12 give
// 12, and a class net price of 9 then gives 9. With fixed prices, neither the list nor the class
// is asked and the kit's discount stays.
template <class Row>
Result price_from_kit(const db::KitPart& part, const OrderKitPricing<Row>& pricing, Row& row)
{
    row.unit_price = part.component.unit_price;
    bool fixed = fixed_prices();
    if (!fixed && pricing.list_price) {
        Reads reads;
        std::optional<AmountPair> listed = pricing.list_price(*part.article, reads);
        TRY(reads.error());
        if (listed)
            row.unit_price = *listed;
    }
    if (!pricing.party_has_class || fixed) {
        row.discount = part.component.discount;
        return 0;
    }
    business::ClassAnswer answer;
    TRY(find_discount_class_price(part.article->code.stored(), pricing.party_code.stored(), answer));
    if (answer.found == business::ClassCondition::net_price) {
        row.unit_price = answer.net_price;
        if (pricing.net_price_with_zero_discount)
            row.discount.assign_cut("0");
    } else
        row.discount.assign_cut(answer.formula);
    return 0;
}

template <class Row>
Result component_row(const business::CompanySettings& company, const db::KitPart& part,
                     const OrderKitPricing<Row>& pricing, Row& row)
{
    row = cleared_record<Row>();
    if (pricing.fill_row)
        TRY(pricing.fill_row(*part.article, row));
    // Set after fill_row, so that the exploded quantity replaces whatever the callback left there.
    row.quantity = part.quantity;
    if (kit_prices_part(company, part.component))
        TRY(price_from_kit(part, pricing, row));
    if (pricing.complete_row)
        pricing.complete_row(*part.article, row);
    return 0;
}

std::string_view extended_description(const Article& article)
{
    return article.extended_description.view();
}

} // namespace

template <class Row>
Result order_kit_rows(const FixedText<16>& kit_code, const Quantity& kits,
                      const OrderKitPricing<Row>& pricing, std::vector<Row>& rows)
{
    business::CompanySettings company = company_settings();
    db::ExplodedKit kit;
    TRY(db::explode_kit(company, kit_code, kits, kit));
    // The rows are gathered apart and appended at the end, so an error on the way leaves the
    // caller's rows untouched.
    std::vector<Row> made;
    if (writes_header_rows())
        for (const Row& row : kit_header_rows_of<Row>(kit.kit.description.view()))
            made.push_back(row);
    size_t components = 0;
    for (const db::KitPart& part : kit.parts) {
        // Components are counted here, not rows: header rows and text lines do not use up the
        // limit, and the 101st component ends the kit.
        if (++components > most_components)
            break;
        if (!part.article) {
            made.push_back(cleared_record<Row>());
            continue;
        }
        // A class that could not be read gives the order no row of the kit.
        TRY(component_row(company, part, pricing, made.emplace_back()));
        if (writes_extended_descriptions())
            for (const Row& line : text_rows_of<Row>(extended_description(*part.article)))
                made.push_back(line);
    }
    rows.insert(rows.end(), made.begin(), made.end());
    return 0;
}

// The template's body is in this file, so each row type an order uses must be instantiated here,
// or its callers do not link.
template Result order_kit_rows(const FixedText<16>&, const Quantity&,
                               const OrderKitPricing<SupplierOrderRow>&, std::vector<SupplierOrderRow>&);
template Result order_kit_rows(const FixedText<16>&, const Quantity&,
                               const OrderKitPricing<CustomerOrderRow>&, std::vector<CustomerOrderRow>&);

size_t count_order_kit_rows(const FixedText<16>& kit_code)
{
    db::ExplodedKit kit;
    // A kit that cannot be exploded counts as 0 rows, which fit anywhere; the error itself comes
    // from order_kit_rows.
    if (failed(db::explode_kit(company_settings(), kit_code, Quantity(1, 0), kit)))
        return 0;
    size_t components = std::min(kit.parts.size(), most_components);
    size_t needed = components;
    if (writes_extended_descriptions())
        for (size_t n = 0; n < components; ++n) {
            const db::KitPart& part = kit.parts[n];
            if (!part.article)
                return needed; // the count ends at a component that cannot be read
            std::string_view text = extended_description(*part.article);
            // For a blank text the search gives npos, and adding 1 wraps it to a length of 0.
            needed += count_text_lines(text.find_last_not_of(' ') + 1);
        }
    return needed + (writes_header_rows() ? 2 : 0);
}

// With a page of 100 and 5 rows needed from 40, the answer is 5 when rows 40 to 44 are unused. If
// row 42 is used and row 60 is the last one used, it is the free tail, 100 - 61 = 39. From 97 it
// is the 3 rows left, used or not; that test also keeps the range below inside the page.
size_t count_free_page_rows(std::span<const bool> used, size_t current, size_t needed)
{
    size_t page = std::min(used.size(), static_cast<size_t>(rows_per_page));
    if (current >= page)
        return 0;
    if (current + needed > page)
        return page - current;
    auto from = used.begin() + static_cast<ptrdiff_t>(current);
    if (std::none_of(from, from + static_cast<ptrdiff_t>(needed), [](bool u) { return u; }))
        return needed;
    size_t last = page;
    while (last > current && !used[last - 1])
        --last;
    return page - last;
}

Result check_order_kit_room(const FixedText<16>& kit_code, std::span<const bool> used, size_t current)
{
    size_t needed = count_order_kit_rows(kit_code);
    return count_free_page_rows(used, current, needed) < needed ? msg::rows_do_not_fit : Result{0};
}

// Looks at the rows after the current one, which is not counted as free itself. With 200 rows, 5
// needed from 10 and row 12 the last used, the free rows are 200 - 13 = 187 and after_last_used is
// 13. When no row after the current one is used, after_last_used is the current position.
FreeRows count_free_rows(std::span<const bool> used, size_t current, size_t needed)
{
    size_t allocated = used.size();
    size_t last = allocated;
    while (last > current + 1 && !used[last - 1])
        --last;
    FreeRows rows{0, last > current + 1 ? last : current};
    // Keeps the range below within the rows: with 100 rows, 5 needed after 95 leave 4. The inner
    // test stops the unsigned subtraction from wrapping.
    if (current + needed >= allocated) {
        rows.free = allocated > current ? allocated - current - 1 : 0;
        return rows;
    }
    auto after = used.begin() + static_cast<ptrdiff_t>(current) + 1;
    if (std::none_of(after, after + static_cast<ptrdiff_t>(needed), [](bool u) { return u; }))
        rows.free = needed;
    else
        rows.free = allocated - last;
    return rows;
}

} // namespace velto
