/*
 * Fills in and checks the values an order card takes from stored records, settings and typed text,
 * and keeps no state of its own between calls. Options and quantity decimals are read from the
 * program configuration and company state at the time of each call. Typed codes are looked up in
 * the database and their records copied into fields the caller owns; the Result returned tells the
 * card whether to accept the entry. Some helpers build on others: `asks_area` decides whether
 * `area_outcome` is wanted, and the general discount goes through the row discount's check.
 */
#include "app/orders/order_card_parts.h"

#include "app/shell/articles.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/discount_classes.h"
#include "app/shell/lookups.h"
#include "app/shell/settings.h"
#include "app/warehouse/stock_movement_rows.h"
#include "business/discount_formula.h"
#include "database/db.h"
#include "platform/dates/dates.h"
#include "platform/graphics/cursors.h"
#include "platform/host/desktop.h"
#include "records/carrier.h"
#include "records/discount_class.h"
#include "records/fiscal_document.h"
#include "resources/documents/documents.h"
#include "resources/shell/messages.h"

#include <cstdio>

namespace velto {

std::string stored_text(std::string_view text)
{
    // When there is no zero, `find` gives npos and the whole text is kept. Cutting comes before
    // trimming, so blanks in front of the zero go too: "AB", a blank, a zero and "X" give "AB".
    text = text.substr(0, text.find('\0'));
    size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string short_date(DayNumber day)
{
    if (day.is_null())
        return {};
    CalendarDate date = day.date();
    char text[12];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", date.day, date.month, date.year % 100);
    return text;
}

bool ctrl_held()
{
    // Without a desktop the key counts as not held.
    return host::desktop() && (host::desktop()->modifier_word() & modifier_ctrl) != 0;
}

OrderCardOptions order_card_options()
{
    const ProgramConfig& config = program_config();
    using Flag = ProgramConfig::Flags;
    return {
        .edition = config.flags.has(Flag::customer_edition),
        .rows_never_locked = config.flags.has(Flag::automatic_rows_editable),
        .area_quantity = config.flags.has(Flag::quantity_from_area),
        .reference_cost_key = config.flags.has(Flag::automatic_client_disconnect),
        .alternative_codes = (config.offer_alternative_codes & 0x1) != 0,
    };
}

namespace {
Quantity in_units(int32_t count)
{
    // A negative decimals setting counts as 0. With two decimals a count of 1 becomes 1.00.
    return Quantity(count, 0).with_scale(std::max<int>(company_state().status.quantity_decimals, 0),
                                         Rounding::half_up);
}
} // namespace

Quantity one_unit()
{
    return in_units(1);
}

bool asks_area(const Article& article)
{
    return order_card_options().area_quantity && article.packed == YesNo::yes;
}

AreaOutcome area_outcome(const Article& article, const DialogValues& measures)
{
    AreaOutcome outcome{.text = measures.base.text() + " x " + measures.height.text()};
    // The comparison is strict: with a pack quantity of 2, an area of 2.5 becomes the row's
    // quantity, while exactly 2 goes to the substitute. With no main article to go to, only the
    // measures' text is filled and the quantity stays at its default.
    if (in_units(article.pack_quantity) < measures.answer)
        outcome.quantity = measures.answer;
    else if (!is_blank(article.main_article_code)) {
        outcome.substitute.assign_cut(article.main_article_code.view());
        outcome.quantity = one_unit();
    }
    return outcome;
}

FixedText<10> edition_revenue_account(const FixedText<10>& account, std::string_view party_account)
{
    // The edition option is not read here. Only the group is replaced, so "40.02.0017" with party
    // account "12.05.003" gives "12.05.0017"; a blank party account or another group returns the
    // account unchanged.
    constexpr std::string_view group = "40.02";
    party_account = party_account.substr(0, party_account.find('\0'));
    if (party_account.find_first_not_of(' ') == std::string_view::npos || !account.view().starts_with(group))
        return account;
    std::string lead(party_account.substr(0, group.size()));
    // A shorter party account is padded with blanks, so the characters after the group keep their
    // positions.
    lead.resize(group.size(), ' ');
    std::string moved(account.view());
    moved.replace(0, group.size(), lead);
    FixedText<10> out;
    out.assign_cut(moved);
    return out;
}

FixedText<4> agreement_markers(std::span<const std::string> codes,
                               const std::function<bool(const std::string&)>& another_customers)
{
    FixedText<4> out;
    if (codes.empty())
        return out;
    // Positions 2 and 3 stay blank until a code sets them. Codes A and B, with B another
    // customer's, give "SB!#"; A named twice by its own customer gives plain "SB".
    std::string marks = "SB  ";
    for (const std::string& code : codes) {
        // Comparing with the first code is enough: if none differs from it, all are the same.
        if (code != codes.front())
            marks[3] = '#';
        if (another_customers(code))
            marks[2] = '!';
    }
    out.assign_cut(marks);
    return out;
}

void PartyFields::take(const CustomerSupplier& party) const
{
    copy_text(name, party.name);
    copy_text(name_2, party.name_2);
    copy_text(address, party.address);
    copy_text(town, party.town);
    copy_text(postcode, party.postcode);
    copy_text(province, party.province);
}

void PartyFields::clear() const
{
    // The members are references, so a const method can still empty the page's own fields.
    name = {}, name_2 = {}, address = {}, town = {}, postcode = {}, province = {};
}

// A blank code succeeds but leaves `taken` untouched, so the caller must not read it as a party
// found. On a failed lookup neither the fields nor `taken` change.
Result PartyFields::take_code(std::string_view code, CustomerSupplier* taken) const
{
    // A cleared page holds its codes as zeros, a typed one as blanks.
    if (code.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos) {
        clear();
        return 0;
    }
    db::Found<CustomerSupplier> party = find_by_code(CustomerSupplier::by_code, code);
    // A read failure keeps its own error; only a lookup that ended without one is reported as an
    // unknown code.
    if (!party)
        return party.error ? party.error : msg::code_not_found;
    take(*party);
    if (taken)
        *taken = *party;
    return 0;
}

bool carrier_by_code(FixedText<50>& field, FixedText<2>* code)
{
    std::string_view text = field.view();
    if (!text.starts_with("="))
        return false;
    // The two characters after "=" are the code and anything behind them is ignored. If no carrier
    // is found, the field stays as typed.
    std::optional<Carrier> carrier = shown_record(Carrier::by_code, text.substr(1, 2));
    if (!carrier)
        return false;
    field.assign_cut(carrier->description.view());
    if (code)
        *code = carrier->code;
    return true;
}

Result transport_clash(bool by_sender, bool by_recipient, bool by_carrier, bool filled)
{
    int parties = int{by_sender} + int{by_recipient} + int{by_carrier};
    // A blank field never clashes, so the user can leave it while another party is set.
    return filled && parties > 1 ? msg::carrier_kind_taken : Result{0};
}

Result find_article_stood_for(business::ArticleCode& code, Article& article)
{
    TRY(find_article_named(code, article, msg::code_not_found));
    return reach_group_head(code, article, msg::substitute_not_found);
}

std::optional<DocumentType> first_type_of_kind(DocumentType::Kind kind)
{
    std::optional<DocumentType> found;
    Result walked = db::each<DocumentType>(DocumentType::by_code.number, [&](const DocumentType& type) {
        if (type.kind == kind)
            found = type;
        // Returning false ends the walk at the first match, in the order of the code index.
        return !found;
    });
    return failed(walked) ? std::nullopt : found;
}

Result take_general_discount(FixedText<12>& discount)
{
    std::string formula(business::formula_text(discount.view()));
    // Tested before the shared check, so a net price is refused with its own message and the field
    // stays as typed.
    if (!formula.empty() && formula.front() == '=')
        return msg::net_price_not_a_discount;
    return take_row_discount(discount);
}

Result take_row_discount(FixedText<12>& discount)
{
    std::string formula(business::formula_text(discount.view()));
    if (formula.empty())
        return 0;
    business::ParsedFormula parsed = parse_discount_formula(formula);
    if (failed(parsed.result))
        return parsed.result;
    // Only a table entry rewrites the field, with the formula it stands for; other accepted
    // formulas keep the user's wording.
    if (parsed.kind() == business::FormulaKind::table_entry)
        discount.assign_cut(parsed.entry_formula);
    return 0;
}

std::string notes_date(DayNumber date)
{
    if (date.is_null())
        return {};
    CalendarDate day = date.date();
    // Six digits and the closing zero fit; day 5 of month 3 in 2026 gives "050326".
    char ddmmyy[8] = "";
    std::snprintf(ddmmyy, sizeof ddmmyy, "%02d%02d%02d", day.day, day.month, day.year % 100);
    return ddmmyy;
}

std::vector<std::string> article_text_lines(const Article& article)
{
    const SystemStatus& status = company_state().status;
    std::string text;
    if (status.extra_description_options.has(SystemStatus::ExtraDescriptionOptions::article_notes)) {
        std::string notes;
        // Notes that cannot be read are left out without an error, and the extended description
        // can still follow.
        if (succeeded(read_article_notes(notes, 1024, article.code.view(), true)))
            text += notes;
    }
    if (status.extra_description_options.has(SystemStatus::ExtraDescriptionOptions::extra_description))
        text += std::string(article.extended_description.view());
    std::vector<std::string> lines;
    // Notes and description are cut as one run of text, with no separator put between them. The
    // last piece may be shorter, and a blank piece is skipped without ending the loop.
    for (size_t at = 0; at < text.size(); at += description_width) {
        std::string line = text.substr(at, description_width);
        // A record written past the cards may pad its texts with zeros.
        if (line.find_first_not_of(std::string_view(" \0", 2)) != std::string::npos)
            lines.push_back(line.substr(0, line.find('\0')));
    }
    return lines;
}

Result take_advance_invoice(AdvanceInvoice& advance)
{
    if (advance.document_id == 0)
        return 0;
    db::Found<FiscalDocument> document = db::find_by_id<FiscalDocument>(advance.document_id);
    if (!document)
        return document.error ? document.error : msg::code_not_found;
    // The fields are written only once the document is found, so a failed lookup leaves the
    // advance as it was.
    advance.number = document->number;
    advance.suffix = document->suffix;
    advance.date = document->date;
    advance.taxable_amount = document->first_line_taxable_amount;
    advance.vat_code = document->first_line_vat_code;
    advance.vat_amount = document->first_line_vat_amount;
    return 0;
}

} // namespace velto
