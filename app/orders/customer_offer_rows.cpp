/*
 * Turns offer rows from their stored form into the card's work rows and back, prices them, and
 * works out an offer's next revision. A work row holds the visible line, the stored row and the
 * figures side by side; the line is what gets edited, and it is copied over the stored part when
 * the rows are collected. Both directions go through compute_of_row: on loading, the stored
 * amounts are put back after it, while on saving its new amounts are kept.
 */
#include "app/orders/customer_offer_rows.h"

#include "business/amounts.h"

#include <charconv>

namespace velto {

namespace {
// Keeps the low five bits: flags of 0x25 are stored as 0x05.
constexpr uint32_t option_bits = 0x1F; // all a row carries of its flags
}

OfferWorkRow cleared_offer_row()
{
    OfferWorkRow row{};
    row.line.article_code.assign_cut("");
    row.line.description.assign_cut("");
    row.line.unit.assign_cut("");
    row.line.discount.assign_cut("");
    row.line.vat_code.assign_cut("");
    CustomerOfferRow& kept = row.stored;
    kept.description.assign_cut("");
    kept.article_code.assign_cut("");
    kept.unit.assign_cut("");
    kept.discount.assign_cut("");
    kept.vat_code.assign_cut("");
    kept.agent_code.assign_cut("");
    kept.category_code.assign_cut("");
    kept.internal_reference.assign_cut("");
    kept.product_type_code.assign_cut("");
    kept.agreement_code.assign_cut("");
    return row;
}

void compute_of_row(const business::CompanySettings& company, OfferWorkRow& row)
{
    // The empty percentage stands where a general discount would go, so the net price here
    // reflects the row's own discount alone.
    price_order_row(company, business::RowKind::offer, row.figures, row.line.unit_price, row.line.quantity,
                    row.line.discount.view(), Percent{}, {});
    // The fiscal price and quantity simply follow the net price and the line's quantity, so each
    // call overwrites whatever they held.
    row.stored.net_unit_price = row.figures.net_unit_price;
    row.stored.fiscal_quantity = row.line.quantity;
    row.stored.fiscal_unit_price = row.figures.net_unit_price;
}

OfferWorkRow offer_work_row(const business::CompanySettings& company, const CustomerOfferRow& stored)
{
    OfferWorkRow row = cleared_offer_row();
    row.stored = stored;
    copy_text(row.line.article_code, stored.article_code);
    copy_text(row.line.description, stored.description);
    copy_text(row.line.unit, stored.unit);
    row.line.quantity = stored.quantity;
    row.line.unit_price = stored.unit_price;
    copy_text(row.line.discount, stored.discount);
    copy_text(row.line.vat_code, stored.vat_code);
    // Run for the figures. It also overwrites three stored amounts, which is why they are restored
    // after it and not before.
    compute_of_row(company, row);
    // What the row carried as read stays as it was, whatever the pricing gives now.
    row.stored.net_unit_price = stored.net_unit_price;
    row.stored.fiscal_quantity = stored.fiscal_quantity;
    row.stored.fiscal_unit_price = stored.fiscal_unit_price;
    row.figures.flags = OrderRowFigures::in_use;
    if (!is_blank(stored.vat_code))
        row.figures.flags |= OrderRowFigures::has_vat_code;
    return row;
}

std::vector<CustomerOfferRow> stored_offer_rows(const business::CompanySettings& company,
                                                std::span<const OfferWorkRow> rows)
{
    std::vector<CustomerOfferRow> stored;
    // Each row is taken by value, because pricing changes it and the caller's rows are read-only.
    for (OfferWorkRow row : rows) {
        if (!row_has_code(row))
            continue;
        compute_of_row(company, row);
        CustomerOfferRow kept = row.stored;
        copy_text(kept.article_code, row.line.article_code);
        // The stored description is the fuller one and wins; the line's text fills in when there
        // is none.
        if (is_blank(kept.description))
            copy_text(kept.description, row.line.description);
        copy_text(kept.unit, row.line.unit);
        kept.quantity = row.line.quantity;
        kept.unit_price = row.line.unit_price;
        copy_text(kept.discount, row.line.discount);
        copy_text(kept.vat_code, row.line.vat_code);
        // Surcharge and total both start from the net price that compute_of_row has just renewed,
        // so the pricing has to come first.
        kept.unit_price_with_surcharge = business::apply_percent_to_price_pair(
            company, kept.net_unit_price, kept.surcharge_percent, business::price_plus_percent);
        kept.row_total =
            business::multiply_amount_pair_by_quantity(company, kept.net_unit_price, kept.quantity);
        kept.flags = row.stored.flags & option_bits;
        stored.push_back(kept);
    }
    return stored;
}

std::string make_offer_revision(std::string_view current, bool sub_revision)
{
    constexpr size_t width = 16;
    const std::string no_room(width, '-');
    // Trailing blanks and zero characters are cut, then leading blanks, so a padded field counts
    // by its text alone.
    size_t end = current.find_last_not_of(std::string_view(" \0", 2));
    std::string_view text = end == std::string_view::npos ? std::string_view{} : current.substr(0, end + 1);
    size_t start = text.find_first_not_of(' ');
    text = start == std::string_view::npos ? std::string_view{} : text.substr(start);
    if (text.empty())
        return "01";
    // The suffix takes three characters: a text of 13 still fits, one of 14 gives the dashes.
    if (sub_revision)
        return text.size() + 3 <= width ? std::string(text) + ".01" : no_room;
    // The part up to and including the dot is kept as typed and the number after it is raised:
    // "123.09" splits into "123." and "09". Without a dot nothing is kept and the whole text is
    // the number.
    size_t dot = text.find('.');
    std::string_view kept = dot == std::string_view::npos ? std::string_view{} : text.substr(0, dot + 1);
    std::string_view digits = text.substr(kept.size());
    if (dot != std::string_view::npos && digits.empty())
        return std::string(text);
    if (kept.size() >= width)
        return no_room;
    long long number = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), number);
    std::string next = std::to_string(number + 1);
    // Pads to two digits: 7 becomes 8 and is written "08", while 9 becomes "10" and needs no zero.
    if (next.size() < 2)
        next.insert(0, 1, '0');
    std::string revised = std::string(kept) + next;
    // Raising a number can make it longer: sixteen nines become seventeen digits, which no longer
    // fit.
    return revised.size() <= width ? revised : no_room;
}

} // namespace velto
