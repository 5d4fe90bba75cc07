#pragma once
// What the cards of every kind of order do alike over their headers and rows:
// an order's stored texts and date as its references write them, a party's
// name and address, who carries the goods, the first type of the
// kind, the general discount, the discount class, the descriptive rows typed
// in their window, the rows a kit makes room for and what the measures of an
// article sold by area make of its row. The cards differ by the pages and
// rows they hand in; the fiscal document card takes some of these too.

#include "app/cards/card_dialogs.h"
#include "business/article_codes.h"
#include "platform/core/error.h"
#include "platform/dates/day_number.h"
#include "platform/text/fixed_text.h"
#include "records/article.h"
#include "records/customer_supplier.h"
#include "records/document_parts.h"
#include "records/document_type.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

// A stored text, without the zeros a record written past the cards may hold.
template <size_t N, size_t M>
void copy_text(FixedText<N>& to, const FixedText<M>& from)
{
    std::string_view text = from.stored();
    to.assign_cut(text.substr(0, text.find('\0')));
}

// A stored text up to its first zero, without its trailing blanks.
std::string stored_text(std::string_view text);
// A day as an order is referred to by: "31/12/26"; blank for none.
std::string short_date(DayNumber day);

bool ctrl_held();

// The program's options that change how the order cards work, read in one place.
struct OrderCardOptions
{
    bool edition = false;            // the customer edition and what comes with it
    bool rows_never_locked = false;  // fulfilled rows keep their code and quantity open to change
    bool area_quantity = false;      // an article sold by area asks its base and height after its code
    bool reference_cost_key = false; // AltGr with "/" opens the row's reference cost
    bool alternative_codes = false;  // a code several articles answer to asks which
};
OrderCardOptions order_card_options();

// Where the program asks it, an article sold by area asks its base and height
// after its code. Base by height above the article's threshold is the row's
// quantity; a smaller area sends the row to the substitute article the record
// names, one of it. Either way the measures follow as a descriptive row.
bool asks_area(const Article& article);
struct AreaOutcome
{
    Quantity quantity;        // the row's quantity; zero leaves it as typed
    FixedText<16> substitute; // the article the row goes to, blank for none
    std::string text;         // the measures' descriptive row
};
AreaOutcome area_outcome(const Article& article, const DialogValues& measures);
// One whole unit, at the company's quantity decimals: what the substitute comes in with.
Quantity one_unit();

// In the customer edition, a revenue sub-account of group 40.02 goes to the
// customer's own group: the first five characters of its counter account.
FixedText<10> edition_revenue_account(const FixedText<10>& account, std::string_view party_account);

// The customer edition's marks of the framework agreements an order's rows
// name, in order: "SB" when one does, "#" behind it when they name different
// ones, "!" between when one of them is another customer's; blank for none.
FixedText<4> agreement_markers(std::span<const std::string> codes,
                               const std::function<bool(const std::string&)>& another_customers);

// The party's name in two lines and its address, into the page's fields.
struct PartyFields
{
    FixedText<40>& name;
    FixedText<40>& name_2;
    FixedText<40>& address;
    FixedText<40>& town;
    FixedText<6>& postcode;
    FixedText<2>& province;
    void take(const CustomerSupplier& party) const;
    void clear() const;
    // The party a code names fills the fields, kept in `taken` when asked; a
    // blank code clears them; a code that names none is refused.
    Result take_code(std::string_view code, CustomerSupplier* taken = nullptr) const;
};

// A carrier typed as "=" and its code takes the carrier's name; the code, when asked for, too.
bool carrier_by_code(FixedText<50>& field, FixedText<2>* code = nullptr);

// Who carries: the sender, the recipient or a carrier, one at a time. The
// field just left names a party while another is set: refused.
[[nodiscard]] Result transport_clash(bool by_sender, bool by_recipient, bool by_carrier, bool filled);

// The article a code names, or the one a replaced article stands for (which
// may itself be replaced), its code put in `code`.
[[nodiscard]] Result find_article_stood_for(business::ArticleCode& code, Article& article);

// The first document type of `kind`; none when no type is of it, or the types
// cannot be read: the user types one then.
std::optional<DocumentType> first_type_of_kind(DocumentType::Kind kind);
// A blank type code takes the first type of `kind`, as a new card proposes it.
template <class Code>
void propose_first_type(Code& code, DocumentType::Kind kind)
{
    if (is_blank(code))
        if (std::optional<DocumentType> type = first_type_of_kind(kind))
            code = type->code;
}

// A general discount as typed: a formula, or a class's formula in its place;
// a net price is refused.
[[nodiscard]] Result take_general_discount(FixedText<12>& discount);

// A row's discount as typed: a formula, or a class's formula in its place.
[[nodiscard]] Result take_row_discount(FixedText<12>& discount);

// An advance invoice named by its document's internal number takes that
// document's number, date and first VAT line; none named leaves it as it is.
[[nodiscard]] Result take_advance_invoice(AdvanceInvoice& advance);

// The date of an order's notes as DDMMYY; blank for none.
std::string notes_date(DayNumber date);

// The article's notes and extended description, as far as the company writes
// them as descriptive rows under a typed article's row: lines of a row's
// description, the blank ones left out.
std::vector<std::string> article_text_lines(const Article& article);

// The kit's rows from `at` on, within the page [first, page_end); the rows
// after it move down into the page's free rows at its end, which the room
// check has counted.
template <class Row, class HasCode>
void place_in_page(std::vector<Row>& all, size_t first, size_t page_end, size_t at,
                   const std::vector<Row>& placed, const Row& cleared, HasCode has_code)
{
    std::vector<Row> page(all.begin() + static_cast<ptrdiff_t>(first),
                          all.begin() + static_cast<ptrdiff_t>(page_end));
    size_t current = at - first;
    auto from = page.begin() + static_cast<ptrdiff_t>(current);
    auto to = page.begin() + static_cast<ptrdiff_t>(std::min(page.size(), current + placed.size()));
    if (std::none_of(from, to, has_code)) {
        for (size_t n = 0; n < placed.size() && current + n < page.size(); ++n)
            if (has_code(placed[n]) || !has_code(page[current + n]))
                page[current + n] = placed[n];
    } else {
        page.erase(page.begin() + static_cast<ptrdiff_t>(current));
        page.insert(page.begin() + static_cast<ptrdiff_t>(current), placed.begin(), placed.end());
        page.resize(page_end - first, cleared);
    }
    std::copy(page.begin(), page.end(), all.begin() + static_cast<ptrdiff_t>(first));
}

} // namespace velto
