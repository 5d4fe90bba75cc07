/*
 * Prints lists of accounting cards chosen in one options window, from the chart of accounts to
 * address labels. print_lists_from_window turns the controls into ArchiveListOptions, and
 * print_archive_list finds the kind in list_kinds, which gives the archive, the layout and the
 * printing function. Those functions supply keys, a filter and a line builder; the walk over the
 * cards is shared in each_card. Results travel back through TRY, so a stopped print or a failed
 * read reaches finish_telling. The window code keeps the visible range, the group field and the
 * extra selection in step with the archive chosen.
 */
#include "app/account_reports/archive_lists.h"

#include "app/account_reports/print_options.h"
#include "app/account_reports/report_texts.h"
#include "app/accounts/bank_codes.h"
#include "app/print/extra_selections.h"
#include "app/print/print_run.h"
#include "app/shell/commands.h"
#include "app/shell/counters.h"
#include "app/shell/form_controls.h"
#include "app/shell/grid_fields.h"
#include "app/shell/lookups.h"
#include "database/db.h"
#include "records/agent.h"
#include "records/bank.h"
#include "records/company_bank.h"
#include "records/customer_supplier.h"
#include "records/ledger_account.h"
#include "records/record_support.h"
#include "resources/account_reports/archive_lists.h"
#include "resources/account_reports/trial_balance.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace velto {

namespace {

constexpr Tag lists_report("ARCO");
using Kind = ArchiveListKind;

// ---- Reading the cards

// The window's range and group, cut to the archive's own lengths.
struct CardRange
{
    // An empty string sets no limit: no code sorts below an empty `from`, past() tests for an
    // empty `to`, and an empty `group` lets all groups through, whether group_only is off or its
    // code was left blank.
    std::string from, to, group;
    bool by_code;

    // Cutting to the archive's lengths keeps the comparisons meaningful: with a group length of 2,
    // "0123" becomes "01", since a longer text could never equal a two-character group. A group
    // length of 0 always leaves the group empty.
    CardRange(const ArchiveListOptions& options, size_t code_length, size_t group_length)
        : from(options.from_code.substr(0, std::min(options.from_code.size(), code_length))),
          to(options.to_code.substr(0, std::min(options.to_code.size(), code_length))),
          group(options.group_only
                    ? options.group_code.substr(0, std::min(options.group_code.size(), group_length))
                    : std::string()),
          by_code(!options.by_description)
    {}
    // The end is inclusive and compared as text: with `to` at "C0100", the card "C0100" is inside
    // and "C0101" is past. A longer code that begins with `to`, such as "C01001", counts as past
    // too.
    bool past(std::string_view code) const { return !to.empty() && std::string_view(to) < code; }
    bool outside(std::string_view code) const { return code < std::string_view(from) || past(code); }
};

// What a filter tells each_card about a card. `skip` moves on to the next one; `end` leaves the
// scan for good, so a filter may give it only where the key order rules out a later match.
enum class Verdict
{
    print,
    skip,
    end,
};

// The cards of an archive in the order chosen: in code order a range ends
// the scan, in another order it only skips the cards outside it.
template <class Record, class Filter, class Print>
Result each_card(PrintRun& run, const ArchiveListOptions& options, const CardRange& range,
                 const RecordKey<Record>& by_code, const RecordKey<Record>& by_description,
                 std::string_view start, Filter filter, Print print)
{
    int32_t position = 0;
    // In code order `start` places the scan at the first card wanted, so the loop tests only the
    // upper end. Description order says nothing about codes, so that scan has to go through the
    // whole archive and test both ends on each card.
    auto cards = range.by_code ? db::scan<Record>(by_code.number, db::key_bytes(start))
                               : db::scan<Record>(by_description.number);
    for (const Record& card : cards.records()) {
        if (!run.next_row(position))
            return print_stopped;
        std::string_view code = card.code.view();
        if (range.by_code && range.past(code))
            break;
        if (!range.by_code && range.outside(code))
            continue;
        // The filter comes before the extra selection, so an `end` verdict stops the scan even on
        // a card that the extra selection would have refused.
        Verdict verdict = filter(card);
        if (verdict == Verdict::end)
            break;
        if (verdict == Verdict::skip || !business::passes_selections(card, options.extra))
            continue;
        TRY(print(card));
    }
    // Reached after a break as well as after the last card, so an error held by the scan is
    // reported and a shortened list does not pass for a complete one.
    return cards.error();
}

// The card's group is the one asked for, not merely one beginning with it.
bool in_group(const CardRange& range, std::string_view group)
{
    // Stored groups may be padded with blanks, which are dropped before comparing: "01  " equals a
    // requested "01", while a requested "0" does not match it. A group of blanks alone finds no
    // such position and compares as empty.
    size_t end = group.find_last_not_of(' ');
    return range.group.empty() || group.substr(0, end == std::string_view::npos ? 0 : end + 1) == range.group;
}

// Turns the run's yes or no into a Result, so that callers can use TRY and a refused print unwinds
// through each_card as print_stopped.
template <class Line>
Result print_line(PrintRun& run, Tag section, const Line& line)
{
    return run.print(section, line) ? Result{0} : print_stopped;
}

// Who a card names and where: the code, name, address, VAT number and tax code that every list line of a
// party or an agent begins with.
template <class Line, class Card>
void copy_identity(Line& line, const Card& card)
{
    line.code.assign_cut(card.code.view());
    line.name.assign_cut(card.name.view());
    line.address.assign_cut(card.address.view());
    line.postcode.assign_cut(card.postcode.view());
    line.town.assign_cut(card.town.view());
    line.province.assign_cut(card.province.view());
    line.vat_number.assign_cut(card.vat_number.view());
    line.tax_code.assign_cut(card.tax_code.view());
}

// ---- The chart of accounts

std::string level_text(LedgerAccount::Level level)
{
    // The level comes from a stored card, so a value outside the three named ones is possible and
    // gives a blank text.
    switch (level) {
    case LedgerAccount::Level::master:
        return report_text(text::level_master);
    case LedgerAccount::Level::account:
        return report_text(text::level_account);
    case LedgerAccount::Level::sub_account:
        return report_text(text::level_sub);
    }
    return "";
}

std::string nature_text(LedgerAccount::MasterType type)
{
    using Type = LedgerAccount::MasterType;
    switch (type) {
    case Type::assets:
        return report_text(text::nature_assets);
    case Type::liabilities:
        return report_text(text::nature_liabilities);
    case Type::costs:
        return report_text(text::nature_costs);
    case Type::revenues:
        return report_text(text::nature_revenues);
    case Type::outside_results:
        return report_text(text::nature_outside);
    case Type::must_balance:
        return report_text(text::nature_balance);
    }
    return "";
}

AccountListLine account_line(const LedgerAccount& account)
{
    AccountListLine line{};
    line.code.assign_cut(account.code.view());
    line.description.assign_cut(account.description.view());
    line.level.assign_cut(level_text(account.level));
    // Only master accounts show a nature; on the other levels the column keeps the blank value
    // that `line{}` gave it.
    if (account.level == LedgerAccount::Level::master)
        line.nature.assign_cut(nature_text(account.master_type));
    line.group_code.assign_cut(account.group_code.stored());
    line.eu_item.assign_cut(account.eu_item_code.stored());
    return line;
}

Tag account_section(const LedgerAccount& account, bool by_description)
{
    using Sections = AccountList::sections;
    // In description order the levels come mixed, so one section serves them all. In code order
    // the level picks the section, and an unnamed level is printed as a sub-account.
    if (by_description)
        return Sections::by_description;
    switch (account.level) {
    case LedgerAccount::Level::master:
        return Sections::master;
    case LedgerAccount::Level::account:
        return Sections::account;
    default:
        return Sections::sub_account;
    }
}

Result print_accounts(PrintRun& run, const ArchiveListOptions& options)
{
    // The last argument is the length a requested group is cut to: 2 for accounts, 4 for parties
    // and banks.
    CardRange range(options, sizeof(LedgerAccount::code), 2);
    return each_card<LedgerAccount>(
        run, options, range, LedgerAccount::by_code, LedgerAccount::by_description, range.from,
        [&](const LedgerAccount& account) {
            return in_group(range, account.group_code.stored()) ? Verdict::print : Verdict::skip;
        },
        [&](const LedgerAccount& account) {
            return print_line(run, account_section(account, options.by_description), account_line(account));
        });
}

// ---- Customers and suppliers

bool is_supplier_list(const ArchiveListOptions& options)
{
    return options.kind == Kind::suppliers;
}

// Customers' codes begin with C and come first; suppliers' begin with F.
char initial_of(const ArchiveListOptions& options)
{
    return is_supplier_list(options) ? 'F' : 'C';
}

// These two kinds take customers and suppliers together, so party_verdict does not test the code's
// initial for them.
bool lists_both(const ArchiveListOptions& options)
{
    return options.kind == Kind::tax_id_check || options.kind == Kind::labels;
}

// The IBAN of a party's bank: the bank's country, ABI and CAB, the party's check digits, CIN and account.
std::string party_iban(const CustomerSupplier& party, Reads& reads)
{
    // Having no bank code is an ordinary case and gives a blank IBAN. Returning here keeps the
    // empty code from being looked up through `reads`, whose error would make print_party give up
    // the list.
    if (party.bank_code.empty())
        return "";
    std::optional<Bank> bank = reads.named(Bank::by_code, party.bank_code.view());
    if (!bank)
        return "";
    return company_bank_iban(bank->iban_country.view(), party.iban_check_digits.view(), party.cin.view(),
                             bank->abi.view(), bank->cab.view(), party.bank_account.view());
}

// The party's line; a bank that did not read stays in `reads`, and the line is not to be printed.
PartyListLine party_line(const CustomerSupplier& party, Reads& reads)
{
    PartyListLine line{};
    copy_identity(line, party);
    line.phone.assign_cut(party.phone.view());
    line.group_code.assign_cut(party.group_code.stored());
    line.iban.assign_cut(party_iban(party, reads));
    bool natural = party.natural_person == YesNo::yes;
    line.natural.assign_cut(report_text(natural ? text::natural_yes : text::natural_no));
    return line;
}

// A tax code is 16 characters (a person) or 11 (a firm); a VAT number 11, unless the party is a person.
bool tax_ids_wrong(const CustomerSupplier& party)
{
    // A firm with an 11-character tax code and a 10-character VAT number is wrong; a natural
    // person with a 16-character tax code and no VAT number is not. A missing tax code has size 0
    // and is wrong for both. Only lengths are tested, not check characters.
    size_t tax_code = party.tax_code.view().size();
    bool tax_code_wrong = tax_code != 16 && tax_code != 11;
    return tax_code_wrong || (party.natural_person != YesNo::yes && party.vat_number.view().size() < 11);
}

// Debit and credit are tested apart and not netted: a balance line with 100 on each side still
// counts as movement, although its difference is zero.
bool moved(const CustomerSupplier& party)
{
    return std::any_of(std::begin(party.balances), std::end(party.balances), [](const BalanceLine& line) {
        return !line.debit.is_zero() || !line.credit.is_zero();
    });
}

PartyLabel label_of(const CustomerSupplier& party)
{
    PartyLabel label{};
    label.name.assign_cut(party.name.view());
    label.name_2.assign_cut(party.name_2.view());
    label.address.assign_cut(party.address.view());
    label.postcode.assign_cut(party.postcode.view());
    label.town.assign_cut(party.town.view());
    label.province.assign_cut(party.province.view());
    return label;
}

// Below a full row of labels, the separator when it fits; else the next row finds its own page.
Result separate_labels(PrintRun& run)
{
    const int32_t separator[] = {static_cast<int32_t>(PartyLabels::sections::separator.value)};
    // Nothing is printed while the current row of labels still has room, since the separator
    // belongs under a whole row. When the row is full but the separator does not fit, that is no
    // error and the list goes on.
    if (!RPRowEnded(run.job()) || RPCountSectionFits(run.job(), separator) <= 0)
        return 0;
    return run.print(PartyLabels::sections::separator) ? Result{0} : print_stopped;
}

Result print_party(PrintRun& run, const ArchiveListOptions& options, const CustomerSupplier& party)
{
    // Labels leave before party_line is built, because they show no IBAN and need no bank lookup.
    if (options.kind == Kind::labels) {
        TRY(print_line(run, PartyLabels::sections::label, label_of(party)));
        return separate_labels(run);
    }
    Reads reads;
    PartyListLine line = party_line(party, reads);
    // Must stay between building the line and printing it: party_line returns a line even when the
    // bank lookup failed, with its IBAN blank, and only `reads` tells that case from a party
    // without a bank.
    TRY(reads.error());
    if (options.kind == Kind::tax_id_check)
        return print_line(run, TaxIdCheck::sections::party, line);
    if (options.summary)
        return print_line(run, PartySummary::sections::party, line);
    // The full list sets a gap section under each party. The summary and the check of tax ids have
    // returned by now with their single line.
    TRY(print_line(run, PartyList::sections::party, line));
    return run.print(PartyList::sections::gap) ? Result{0} : print_stopped;
}

// The initial is tested first because it alone can end the scan; the group and the tax ids can
// only skip a card. For customers in code order "F0001" gives `end`, while in name order it gives
// `skip`, as more customers may follow.
Verdict party_verdict(const ArchiveListOptions& options, const CardRange& range,
                      const CustomerSupplier& party)
{
    if (!lists_both(options) && party.code.stored().front() != initial_of(options))
        // Customers come first: in code order the first supplier ends them.
        return range.by_code && !is_supplier_list(options) ? Verdict::end : Verdict::skip;
    if (!in_group(range, party.group_code.stored()))
        return Verdict::skip;
    // The check lists the faulty cards, so a party whose ids have the right lengths is skipped.
    // With moved_only, a faulty card without any debit or credit is skipped too; the other kinds
    // ignore that option.
    if (options.kind == Kind::tax_id_check &&
        (!tax_ids_wrong(party) || (options.moved_only && !moved(party))))
        return Verdict::skip;
    return Verdict::print;
}

Result print_parties(PrintRun& run, const ArchiveListOptions& options)
{
    CardRange range(options, sizeof(CustomerSupplier::code), 4);
    // Suppliers in code order start at their letter.
    std::string start = range.from.empty() && is_supplier_list(options) ? "F" : range.from;
    // `start` matters only in code order. In name order, or when a typed `from` lies before the
    // suppliers, party_verdict skips the customers one by one instead.
    return each_card<CustomerSupplier>(
        run, options, range, CustomerSupplier::by_code, CustomerSupplier::by_name, start,
        [&](const CustomerSupplier& party) { return party_verdict(options, range, party); },
        [&](const CustomerSupplier& party) { return print_party(run, options, party); });
}

// ---- Banks

Result print_banks(PrintRun& run, const ArchiveListOptions& options)
{
    CardRange range(options, sizeof(Bank::code), 4);
    return each_card<Bank>(
        run, options, range, Bank::by_code, Bank::by_description, range.from,
        [&](const Bank& bank) {
            return in_group(range, bank.group_code.view()) ? Verdict::print : Verdict::skip;
        },
        [&](const Bank& bank) {
            BankListLine line{};
            line.code.assign_cut(bank.code.view());
            line.description.assign_cut(bank.description.view());
            line.address.assign_cut(bank.address.view());
            line.town.assign_cut(bank.town.view());
            line.province.assign_cut(bank.province.view());
            line.abi.assign_cut(bank.abi.view());
            line.cab.assign_cut(bank.cab.view());
            line.swift.assign_cut(bank.swift.view());
            return print_line(run, BankList::sections::bank, line);
        });
}

// The IBAN joins data from two cards: the bank gives country, ABI and CAB, the company's own card
// gives check digits, CIN and account. Without a bank it stays blank, and the caller must check
// `reads` before printing.
CompanyBankListLine company_bank_line(const CompanyBank& own, Reads& reads)
{
    CompanyBankListLine line{};
    line.code.assign_cut(own.code.view());
    line.description.assign_cut(own.description.view());
    line.bank_code.assign_cut(own.bank_code.view());
    line.account_code.assign_cut(own.account_code.view());
    if (std::optional<Bank> bank = reads.named(Bank::by_code, own.bank_code.view()))
        line.iban.assign_cut(company_bank_iban(bank->iban_country.view(), own.iban_check_digits.view(),
                                               own.cin.view(), bank->abi.view(), bank->cab.view(),
                                               own.bank_account.view()));
    return line;
}

Result print_company_banks(PrintRun& run, const ArchiveListOptions& options)
{
    // These cards are not filtered by group, so the group length is 0 and the filter accepts every
    // card. The code range and the extra selection still apply in each_card.
    CardRange range(options, sizeof(CompanyBank::code), 0);
    return each_card<CompanyBank>(
        run, options, range, CompanyBank::by_code, CompanyBank::by_description, range.from,
        [](const CompanyBank&) { return Verdict::print; },
        [&](const CompanyBank& own) {
            Reads reads;
            CompanyBankListLine line = company_bank_line(own, reads);
            // A failed bank lookup ends the list here, before a line with a blank IBAN can be
            // printed as if it were complete.
            TRY(reads.error());
            return print_line(run, CompanyBankList::sections::bank, line);
        });
}

// ---- Agents

AgentListLine agent_line(const Agent& agent)
{
    AgentListLine line{};
    copy_identity(line, agent);
    line.commission = agent.commission_percent;
    line.category.assign_cut(agent.commission_category_code.view());
    // An agent of neither kind gets a blank text, not a wrong label.
    if (agent.kind == Agent::Kind::single_principal || agent.kind == Agent::Kind::several_principals)
        line.kind.assign_cut(report_text(agent.kind == Agent::Kind::single_principal ? text::agent_single
                                                                                     : text::agent_several));
    return line;
}

Result print_agents(PrintRun& run, const ArchiveListOptions& options)
{
    CardRange range(options, sizeof(Agent::code), 0);
    // Must agree with the layout chosen from list_kinds: both follow options.summary, and a
    // section of one layout does not belong to the other.
    Tag section = options.summary ? AgentSummary::sections::agent : AgentList::sections::agent;
    return each_card<Agent>(
        run, options, range, Agent::by_code, Agent::by_name, range.from,
        [](const Agent&) { return Verdict::print; },
        [&](const Agent& agent) { return print_line(run, section, agent_line(agent)); });
}

// ---- The kinds

using ListPrinter = Result (*)(PrintRun&, const ArchiveListOptions&);

// Ties a kind of list to all that print_archive_list needs to run it, so that a new list takes a
// row in the table and no new branch there.
struct ListKind
{
    Kind kind;
    Tag archive;
    int32_t layout;
    int32_t summary_layout; // with "Stampa Riassuntiva"
    ListPrinter print;
};

// kind_of takes the table's size as the highest control value, so the kinds must stay numbered
// from 1 without gaps, each with its row. Where both layouts are the same, the summary option
// changes nothing.
constexpr std::array<ListKind, 8> list_kinds{{
    {Kind::accounts, LedgerAccount::tag, AccountList::id, AccountList::id, print_accounts},
    {Kind::customers, CustomerSupplier::tag, PartyList::id, PartySummary::id, print_parties},
    {Kind::suppliers, CustomerSupplier::tag, PartyList::id, PartySummary::id, print_parties},
    {Kind::banks, Bank::tag, BankList::id, BankList::id, print_banks},
    {Kind::agents, Agent::tag, AgentList::id, AgentSummary::id, print_agents},
    {Kind::tax_id_check, CustomerSupplier::tag, TaxIdCheck::id, TaxIdCheck::id, print_parties},
    {Kind::labels, CustomerSupplier::tag, PartyLabels::id, PartyLabels::id, print_parties},
    {Kind::company_banks, CompanyBank::tag, CompanyBankList::id, CompanyBankList::id, print_company_banks},
}};

// Null means that the kind has no row; the caller must test for it before using the entry.
const ListKind* list_kind(Kind kind)
{
    for (const ListKind& entry : list_kinds)
        if (entry.kind == kind)
            return &entry;
    return nullptr;
}

// Customers and suppliers share their layouts, so the heading has to be given the title that tells
// them apart. The other lists need only the common heading. The title is set after run.heading and
// before the first card is printed.
void fill_heading(PrintRun& run, const ArchiveListOptions& options, int32_t layout)
{
    if (layout == PartyLabels::id)
        return; // labels print no heading
    if (layout != PartyList::id && layout != PartySummary::id) {
        (void)run.heading(-2);
        return;
    }
    (void)run.heading(-2);
    std::string title =
        report_text(is_supplier_list(options) ? text::suppliers_title : text::customers_title);
    if (layout == PartyList::id)
        run.edit<PartyListHeading>(PartyList::sections::heading,
                                   [&](PartyListHeading& heading) { heading.title.assign_cut(title); });
    else
        run.edit<PartySummaryHeading>(PartySummary::sections::heading,
                                      [&](PartySummaryHeading& heading) { heading.title.assign_cut(title); });
}

// ---- The window

namespace aitem = item::archive_lists;

Kind kind_of(FormRecord* form)
{
    uint32_t kind = control_value(form, aitem::arch);
    // Values outside the table fall back to accounts: with eight rows, 0 and 9 both give
    // Kind::accounts. This keeps the cast within the enumerators.
    return kind >= 1 && kind <= list_kinds.size() ? static_cast<Kind>(kind) : Kind::accounts;
}

// Each archive has its range at its own code and group lengths.
Tag range_grid(Kind kind)
{
    switch (kind) {
    case Kind::accounts:
        return aitem::fm01;
    case Kind::banks:
    case Kind::company_banks:
        return aitem::fm03;
    case Kind::agents:
        return aitem::fm04;
    // Customers, suppliers, the check of tax ids and labels all read the same archive, so they
    // share one grid.
    default:
        return aitem::fm02;
    }
}

Tag range_grid_of(FormRecord* form)
{
    return range_grid(kind_of(form));
}

// Derives the state of the controls from the current values alone, so it can be run again after
// any change. It has to run after the archive and group controls are set, since it reads both.
void enable_controls(WindowId window, FormRecord* form)
{
    Kind kind = kind_of(form);
    bool labels = kind == Kind::labels;
    show_item(window, form, aitem::tx03, labels);
    show_item(window, form, aitem::nrco, labels);
    for (Tag grid : {aitem::fm01, aitem::fm02, aitem::fm03, aitem::fm04})
        show_item(window, form, grid, grid == range_grid(kind));
    // Only the lists that have a summary, or a choice of moved cards, offer it.
    show_item(window, form, aitem::riac,
              kind == Kind::customers || kind == Kind::suppliers || kind == Kind::agents);
    show_item(window, form, aitem::slmv, kind == Kind::tax_id_check);
    // Agents and the company's banks have no group.
    bool grouped = kind != Kind::company_banks && kind != Kind::agents;
    enable_item(window, form, aitem::tusg, grouped);
    // The group code can be typed only when the second choice, printing one group, is set. Agents
    // and company banks are left out, as their lists have no group to open or close.
    if (grouped)
        set_grid_field_available(window, form, PartyListRange::group_code,
                                 control_value(form, aitem::tusg) == 2);
}

// Opens on accounts, in code order, for all groups and with three label columns. The controls are
// enabled last, so that they follow these values.
void lists_shown(WindowId window, FormRecord* form)
{
    set_control_value(window, form, aitem::arch, 1);
    set_control_value(window, form, aitem::sort, 1);
    set_control_value(window, form, aitem::tusg, 1);
    set_control_value(window, form, aitem::nrco, 3);
    enable_controls(window, form);
}

void lists_changed(WindowId window, FormRecord* form, Tag control)
{
    if (control == aitem::arch) {
        set_control_value(window, form, aitem::sort, 1);
        set_control_value(window, form, aitem::tusg, 1);
        // The summary box is hidden for some archives but is still read when printing, so a tick
        // left from the archive before must not carry over.
        set_control_value(window, form, aitem::riac, 0);
        // Codes and groups of one archive mean nothing in another.
        write_grid_buffer(form, aitem::fm01, AccountListRangeBuffer{});
        write_grid_buffer(form, aitem::fm02, PartyListRangeBuffer{});
        write_grid_buffer(form, aitem::fm03, PartyListRangeBuffer{});
        write_grid_buffer(form, aitem::fm04, AgentListRangeBuffer{});
        // Each archive has its own extra selection.
        (void)drop_extra_selection(lists_report);
        (void)add_extra_selection(lists_report, static_cast<uint32_t>(kind_of(form)));
    }
    // Comes after the resets above, so that a new archive shows the group field closed, in line
    // with the choice just set back to 1.
    if (control == aitem::arch || control == aitem::tusg)
        enable_controls(window, form);
}

// The range the window shows for the archive chosen.
void read_range(FormRecord* form, Kind kind, ArchiveListOptions& options)
{
    // One lambda serves all three page types. The agents' page has no group_code, so the
    // `requires` test drops that assignment when compiling and the option keeps its empty default.
    auto take = [&](const auto& page) {
        options.from_code = page.from_code.str();
        options.to_code = page.to_code.str();
        if constexpr (requires { page.group_code; })
            options.group_code = page.group_code.str();
    };
    // The page type has to match the grid that is read, so the branches follow the pairs used when
    // lists_changed clears the grids. Both grids of the last branch use PartyListRangeBuffer.
    Tag grid = range_grid(kind);
    if (grid == aitem::fm01) {
        AccountListRangeBuffer page;
        (void)read_grid(form, grid, page);
        take(page);
    } else if (grid == aitem::fm04) {
        AgentListRangeBuffer page;
        (void)read_grid(form, grid, page);
        take(page);
    } else {
        PartyListRangeBuffer page;
        (void)read_grid(form, grid, page);
        take(page);
    }
}

void print_lists_from_window(FormRecord* form, const business::SelectionFilter* extra)
{
    ArchiveListOptions options;
    options.kind = kind_of(form);
    options.by_description = control_value(form, aitem::sort) == 2;
    options.group_only = control_value(form, aitem::tusg) == 2;
    // Keeps the columns within 1 to 6: an entry of 0 becomes 1 and 9 becomes 6. print_archive_list
    // passes the number on as it gets it, so another caller must keep it in range.
    options.label_columns =
        static_cast<int32_t>(std::clamp<uint32_t>(control_value(form, aitem::nrco), 1, 6));
    options.summary = control_value(form, aitem::riac) != 0;
    options.moved_only = control_value(form, aitem::slmv) != 0;
    // Needs options.kind already set, since the kind decides which grid is read.
    read_range(form, options.kind, options);
    options.extra = extra;
    (void)print_archive_list(options);
}

} // namespace

// Nothing is printed until the kind has been found and the run has opened; either failure returns
// its own Result. From then on the result of the list goes through finish_telling, whether it
// succeeded, was stopped or failed.
Result print_archive_list(const ArchiveListOptions& options)
{
    const ListKind* kind = list_kind(options.kind);
    if (!kind)
        return command_not_available();
    int32_t layout = options.summary ? kind->summary_layout : kind->layout;
    // The count is that of the whole archive, not of the list: for customers it takes in the
    // suppliers, and also the cards that the range or the group will leave out.
    PrintRun run({.busy = lists_report,
                  .report = lists_report,
                  .layout = layout,
                  .count = get_record_count(kind->archive)});
    if (!run)
        return run.result();
    // The columns belong to the page set-up, so they are fixed before the first label is printed.
    // The label section is the one named to run across.
    if (options.kind == Kind::labels) {
        RPSetPageColumns(run.job(), options.label_columns, 0);
        RPSetColumnsAcross(run.job(), static_cast<int32_t>(PartyLabels::sections::label.value));
    }
    fill_heading(run, options, layout);
    Result printed = kind->print(run, options);
    return run.finish_telling(printed);
}

void register_archive_lists_window()
{
    // The grid is given as a function because the range on show changes with the archive chosen.
    register_accounting_print_window({.tag = lists_report,
                                      .member = archive_lists_member,
                                      .window = window::archive_lists,
                                      .extra = true,
                                      .grid = range_grid_of,
                                      .shown = lists_shown,
                                      .changed = lists_changed,
                                      .run = print_lists_from_window});
}

} // namespace velto
