#pragma once
// What the prints of the open items share: amounts in the working currency,
// the ranges of the options window, and the accounts read once for a run of
// their items.

#include "app/account_reports/report_texts.h"
#include "app/print/print_state.h"
#include "app/shell/company_settings.h"
#include "business/amounts.h"
#include "business/record_filter.h"
#include "database/db.h"
#include "platform/dates/dates.h"
#include "records/customer_supplier.h"
#include "records/open_item.h"
#include "resources/account_reports/open_items.h"

#include <optional>
#include <string>

namespace velto::open_items {

inline const Amount& working(const AmountPair& pair)
{
    return business::working_half(company_settings(), pair);
}

// The currency a print shows: the one chosen in its dialog, or the one of
// the card it was asked from. Selections and limits keep the working one.
inline bool printed_in_euro()
{
    return print_engine().job.euro;
}

inline const Amount& printed(const AmountPair& pair)
{
    return printed_in_euro() ? pair.euro : pair.lire;
}

// As printed: a zero still shows its decimals.
inline Amount shown_amount(const Amount& amount)
{
    const auto currency = printed_in_euro() ? business::Currency::euro : business::Currency::lire;
    return amount.with_scale(company_settings().amount_decimals(currency), Rounding::half_up);
}

inline Amount shown(const AmountPair& pair)
{
    return shown_amount(printed(pair));
}

inline AmountPair plus(const AmountPair& total, const AmountPair& amount)
{
    return business::add_amount_pair_to(company_settings(), total, amount);
}

inline AmountPair minus(const AmountPair& total, const AmountPair& amount)
{
    return business::subtract_amount_pair_from(company_settings(), total, amount);
}

// A fixed-width code within its bounds, compared byte by byte; a blank bound is open.
template <size_t N>
bool within(const FixedText<N>& value, const FixedText<N>& from, const FixedText<N>& to)
{
    return (from.empty() || value.stored() >= from.stored()) && (to.empty() || value.stored() <= to.stored());
}

template <size_t N>
bool past(const FixedText<N>& value, const FixedText<N>& to)
{
    return !to.empty() && value.stored() > to.stored();
}

inline bool within_dates(DayNumber date, const OpenItemRangePageBuffer& range)
{
    return date >= range.from_date && (range.to_date.is_null() || date <= range.to_date);
}

inline std::string text_of(TextKey key)
{
    return report_text(key);
}

inline FixedText<40> period_of(const OpenItemRangePageBuffer& range)
{
    std::string text;
    if (!range.from_date.is_null())
        text = text_of(text::from_word) + " " + format_report_date(range.from_date);
    if (!range.to_date.is_null())
        text += (text.empty() ? "" : " ") + text_of(text::to_word) + " " + format_report_date(range.to_date);
    FixedText<40> out;
    out.assign_cut(text);
    return out;
}

// The period of the documents listed, whose open end is today.
inline FixedText<40> documents_period_of(OpenItemRangePageBuffer range)
{
    if (range.to_date.is_null())
        range.to_date = DTGetToday();
    return period_of(range);
}

// The customer or supplier of each item, read once for its run of items.
class PartyCache
{
public:
    const CustomerSupplier* find(const FixedText<6>& code)
    {
        if (!code_ || *code_ != code) {
            code_ = code;
            db::Found<CustomerSupplier> found =
                db::find<CustomerSupplier>(CustomerSupplier::by_code.number, db::key_bytes(code.stored()));
            if (failed(found.error))
                error_ = found.error;
            party_ = found ? std::optional(*found) : std::nullopt;
        }
        return party_ ? &*party_ : nullptr;
    }
    Result error() const { return error_; }

private:
    std::optional<FixedText<6>> code_;
    std::optional<CustomerSupplier> party_;
    Result error_ = 0;
};

// An item whose party, agent and payment terms lie in the window's range, and that passes the
// extra selection with its customer or supplier.
inline bool in_selection(const OpenItem& item, const OpenItemRangePageBuffer& range,
                         const business::SelectionFilter* extra, PartyCache& parties)
{
    if (!within(item.party_code, range.from_party, range.to_party) ||
        !within(item.agent_code, range.from_agent, range.to_agent))
        return false;
    if (!range.payment_terms.empty() && item.payment_terms_code != range.payment_terms)
        return false;
    if (!business::passes_selections(item, extra))
        return false;
    const CustomerSupplier* party = parties.find(item.party_code);
    return !party || business::passes_selections(*party, extra);
}

} // namespace velto::open_items
