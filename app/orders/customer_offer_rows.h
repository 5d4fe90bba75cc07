#pragma once
// The rows of an offer to a customer as its card works on them: the line the
// rows page shows, the rest of the stored row, and the figures worked out
// beside them. An offer prices its rows without its general discount and
// with no surcharge; it keeps no stock figures.

#include "app/orders/order_work_rows.h"
#include "records/customer_offer.h"
#include "records/customer_offer_row.h"
#include "resources/orders/customer_offers.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

#pragma pack(push, 1)
struct OfferWorkRow
{
    CustomerOfferRowLine line;
    CustomerOfferRow stored; // whole description, agent, reference, agreement, carried amounts
    OrderRowFigures figures;
};
#pragma pack(pop)
static_assert(std::is_trivially_copyable_v<OfferWorkRow>);

// An empty row: texts blank, figures zero, so that a row typed in stores
// blanks and zeros where the page shows nothing.
OfferWorkRow cleared_offer_row();

// The row's gross, discount, net and net unit price from its line.
void compute_of_row(const business::CompanySettings& company, OfferWorkRow& row);

// A stored row as the card works on it.
OfferWorkRow offer_work_row(const business::CompanySettings& company, const CustomerOfferRow& stored);

// The rows with a code, in order, as the archive keeps them.
std::vector<CustomerOfferRow> stored_offer_rows(const business::CompanySettings& company,
                                                std::span<const OfferWorkRow> rows);

// The revision after `current` (16 characters at most): "01" for none; a
// sub-revision adds ".01" ("7" gives "7.01"); otherwise the number after the
// dot, or the whole text without one, goes up by one with at least two
// digits ("7" gives "08", "123.09" gives "123.10"), and a text ending at its
// dot stays. What does not fit is sixteen dashes.
std::string make_offer_revision(std::string_view current, bool sub_revision);

} // namespace velto
