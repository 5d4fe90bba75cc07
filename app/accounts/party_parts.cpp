// What the customers card moves between its page and the stored record, the
// payee made from a supplier, and the mail a party's address is written to.
#include "app/accounts/party_card.h"
#include "app/cards/card_state.h"
#include "app/payments/payee_particulars.h"
#include "app/shell/lookups.h"
#include "app/shell/messages.h"
#include "database/db.h"
#include "platform/net/internet.h"
#include "records/payee.h"
#include "resources/accounts/account_messages.h"
#include "storage/layout/record.h"

#include <algorithm>
#include <array>
#include <utility>

namespace velto {

namespace {

// Holds the pieces of the card that need no card object: code and country conversions, the copying
// of VAT totals and balance lines, the making of a payee, and the mail. One table per VAT block
// pairs page fields with record members and serves both directions, so what is shown and what is
// collected cannot drift apart. The payee is built from the page, checked and then added, in that
// order.
inline constexpr int other_country_index = 30;

} // namespace

int eu_index_of_country(int country)
{
    // Pairs of country code and index. The pair 112 and 9 must agree with the home-country
    // constants of the card, which recognise a domestic party by the 9.
    static constexpr std::pair<int, int> members[] = {
        {23, 1},   {82, 2},   {64, 3},   {89, 4},   {208, 5},  {78, 6},   {179, 7},
        {109, 8},  {112, 9},  {127, 10}, {164, 11}, {175, 12}, {17, 13},  {77, 14},
        {215, 15}, {195, 16}, {50, 17},  {71, 18},  {121, 19}, {126, 20}, {135, 21},
        {174, 22}, {204, 23}, {205, 24}, {44, 25},  {235, 26}, {36, 27},  {181, 28}};
    for (auto [code, index] : members)
        if (code == country)
            return index;
    return other_country_index;
}

std::string make_auto_cf_code(int32_t number)
{
    // A negative number counts as 0, and the remainder keeps at most five digits, so the count of
    // zeros below cannot go under 0. 42 gives C00042, 123456 gives C23456 and -1 gives C00000.
    // Beyond 99999 the codes therefore start over.
    std::string digits = std::to_string(std::max(number, 0) % 100000);
    return "C" + std::string(5 - digits.size(), '0') + digits;
}

namespace {

// One VAT block of the page: its fields beside the members of the totals they show.
template <class T>
struct VatMember
{
    // Pointers to members, so an entry names a field and not a value, and one constant table
    // serves any page and any totals. Both sides share the type T, so an amount cannot be paired
    // with a count.
    T CustomerPageBuffer::*page;
    T VatTotals::*totals;
};

// The sizes are fixed: a new field needs its size raised and its entry added to both blocks. A
// place left without an entry would hold null member pointers, which the copy loops would follow.
struct VatBlock
{
    std::array<VatMember<Amount>, 8> amounts;
    std::array<VatMember<int16_t>, 2> counts;
};

constexpr VatBlock first_vat_block{
    {{{&CustomerPageBuffer::first_taxable_other_year, &VatTotals::taxable_other_year},
      {&CustomerPageBuffer::first_taxable, &VatTotals::taxable},
      {&CustomerPageBuffer::first_exempt_other_year, &VatTotals::exempt_other_year},
      {&CustomerPageBuffer::first_exempt, &VatTotals::exempt},
      {&CustomerPageBuffer::first_non_taxable_other_year, &VatTotals::non_taxable_other_year},
      {&CustomerPageBuffer::first_non_taxable, &VatTotals::non_taxable},
      {&CustomerPageBuffer::first_vat_other_year, &VatTotals::vat_other_year},
      {&CustomerPageBuffer::first_vat, &VatTotals::vat}}},
    {{{&CustomerPageBuffer::first_count_other_year, &VatTotals::document_count_other_year},
      {&CustomerPageBuffer::first_count, &VatTotals::document_count}}}};

// The same members of VatTotals as in the first block, beside the page's second set of fields.
// Which stored block they stand for is the caller's choice.
constexpr VatBlock second_vat_block{
    {{{&CustomerPageBuffer::second_taxable_other_year, &VatTotals::taxable_other_year},
      {&CustomerPageBuffer::second_taxable, &VatTotals::taxable},
      {&CustomerPageBuffer::second_exempt_other_year, &VatTotals::exempt_other_year},
      {&CustomerPageBuffer::second_exempt, &VatTotals::exempt},
      {&CustomerPageBuffer::second_non_taxable_other_year, &VatTotals::non_taxable_other_year},
      {&CustomerPageBuffer::second_non_taxable, &VatTotals::non_taxable},
      {&CustomerPageBuffer::second_vat_other_year, &VatTotals::vat_other_year},
      {&CustomerPageBuffer::second_vat, &VatTotals::vat}}},
    {{{&CustomerPageBuffer::second_count_other_year, &VatTotals::document_count_other_year},
      {&CustomerPageBuffer::second_count, &VatTotals::document_count}}}};

template <class T, size_t N>
void show_members(CustomerPageBuffer& page, const std::array<VatMember<T>, N>& members,
                  const VatTotals& totals)
{
    for (const VatMember<T>& member : members)
        (page.*member.page) = (totals.*member.totals);
}

template <class T, size_t N>
void collect_members(const CustomerPageBuffer& page, const std::array<VatMember<T>, N>& members,
                     VatTotals& totals)
{
    // The mirror of show_members: the same pairs, copied the other way. Members of the totals that
    // no pair names keep their value.
    for (const VatMember<T>& member : members)
        (totals.*member.totals) = (page.*member.page);
}

void show_vat_block(CustomerPageBuffer& page, const VatBlock& block, const VatTotals& totals)
{
    show_members(page, block.amounts, totals);
    show_members(page, block.counts, totals);
}

void collect_vat_block(const CustomerPageBuffer& page, const VatBlock& block, VatTotals& totals)
{
    collect_members(page, block.amounts, totals);
    collect_members(page, block.counts, totals);
}

} // namespace

void show_vat_totals(CustomerPageBuffer& page, const VatTotals& first, const VatTotals& second)
{
    show_vat_block(page, first_vat_block, first);
    show_vat_block(page, second_vat_block, second);
}

void collect_vat_totals(const CustomerPageBuffer& page, VatTotals& first, VatTotals& second)
{
    collect_vat_block(page, first_vat_block, first);
    collect_vat_block(page, second_vat_block, second);
}

void collect_balance_line(BalanceLine& line, const Amount& debit, const Amount& credit, DayNumber date)
{
    line.debit = debit;
    line.credit = credit;
    line.last_date = date;
    // Worked out anew and not taken from the caller, so a stored line always agrees with its own
    // debit and credit.
    line.balance = debit - credit;
}

Result create_payee_from_cf(const CustomerPageBuffer& page)
{
    db::CardOf<Payee> card;
    Payee& payee = card.master;
    // Cleared before the defaults are applied, since clearing afterwards would wipe them.
    RLClearRecord(record_image(payee));
    payee.apply_defaults();
    payee.code.assign_cut("P" + std::string(page.code.view().substr(1)));
    // Asked before the particulars are taken and before the server's check, so a code in use is
    // answered with its own message.
    TRY(refuse_taken_code(Payee::by_code, payee.code.view(), msg::payee_exists));
    take_payee_particulars(payee, page);
    // The link back to the supplier. The supplier's link to the payee is set by the caller, once
    // this function has returned 0.
    payee.supplier_code = page.code;
    // Only an error stops here; a warning from the check lets the payee be added.
    if (Result checked = db::check_card(card, db::CheckFor::new_card); is_error_code(checked))
        return checked;
    Result added = db::add_card(card);
    // An answer that is not a failure becomes 0, because the caller takes anything else as a payee
    // not made.
    return failed(added) ? added : Result{0};
}

void write_mail(std::string_view address)
{
    if (!is_internet_enabled())
        return;
    // Trailing blanks would end up in the mailto address, so they are cut; an address of blanks
    // alone becomes empty.
    std::string_view to = address.substr(0, address.find_last_not_of(' ') + 1);
    LinkSession session;
    // A session that did not open is not closed. Once open, it is closed whether or not the
    // address could be opened, and the user gets no message in either case.
    if (failed(INOpenBrowserSession(&session)))
        return;
    (void)INOpenUrl(&session, "mailto:" + std::string(to));
    INCloseBrowserSession(&session);
}

} // namespace velto
