/*
 * Gathers the open items into groups of instalments, prints the maturity lists from them, and runs
 * the window where the user chooses a print. The window's controls become an OpenItemOptions, and
 * print_open_items sends it to the function for its kind. For the lists here, shape_of turns the
 * kind into rules for scanning and grouping, MaturityGathering applies them, and the printing
 * functions walk the finished groups. They rely on what the gathering leaves: no group without
 * records, records sorted within each group, and `entry` pointing to the item in the same group.
 * The limit date, which divides overdue from falling due, is worked out once for each print and
 * passed to both stages.
 */
#include "app/account_reports/open_items_print.h"

#include "app/account_reports/maturity_prints.h"
#include "app/account_reports/open_items_common.h"
#include "app/account_reports/print_options.h"
#include "app/account_reports/report_texts.h"
#include "app/account_reports/statements.h"
#include "app/payments/maturities.h"
#include "app/payments/open_items.h"
#include "app/print/print_run.h"
#include "app/shell/commands.h"
#include "app/shell/common_pool.h"
#include "app/shell/company_settings.h"
#include "app/shell/counters.h"
#include "app/shell/form_controls.h"
#include "app/shell/grid_fields.h"
#include "app/shell/lookups.h"
#include "app/shell/messages.h"
#include "business/amounts.h"
#include "database/db.h"
#include "platform/dates/dates.h"
#include "records/agent.h"
#include "records/bank.h"
#include "records/customer_supplier.h"
#include "records/open_item_row.h"
#include "resources/shell/messages.h"
#include "ui/forms/item_dispatch.h"

#include <algorithm>
#include <optional>

namespace velto {

namespace {

namespace oitem = item::open_items;
using namespace open_items;

// Passed as the busy tag when one party's maturities are printed directly; prints from the window
// use open_items_report.
constexpr Tag party_maturities_busy("SCFF");
constexpr size_t top_fifty = 50;

// How each kind of maturity list reads and groups the open items.
enum class Order
{
    by_account, // key 2
    by_number,  // key 1: the list by date collects them all
    by_agent,   // key 5
};

// The rules one kind of print sets for MaturityGathering: which index to scan, which parties to
// take, how to break groups and which instalments to keep. The defaults give the customers' list
// by account.
struct ListShape
{
    char letter = 'C'; // 0: customers and suppliers
    Order order = Order::by_account;
    bool per_agent = false; // one group for each account and agent
    bool single_group = false;
    bool all_dates = false; // the summaries take every instalment
    bool by_bank = false;   // each instalment carries its supplier's company bank
};

ListShape shape_of(const OpenItemOptions& options)
{
    // suppliers_by_bank is not among these because its case below sets the letter itself.
    const bool suppliers = options.kind == OpenItemPrint::supplier_maturities ||
                           options.kind == OpenItemPrint::suppliers_by_date ||
                           options.kind == OpenItemPrint::supplier_summary;
    ListShape shape{.letter = suppliers ? 'F' : 'C'};
    switch (options.kind) {
    case OpenItemPrint::customers_by_date:
    case OpenItemPrint::suppliers_by_date:
        // Scan order hardly matters here: all items go into one group, whose records are sorted
        // afterwards.
        shape.order = Order::by_number;
        shape.single_group = true;
        break;
    case OpenItemPrint::customers_by_agent:
    case OpenItemPrint::reminders_by_agent:
        shape.order = Order::by_agent;
        shape.per_agent = true;
        break;
    case OpenItemPrint::payment_reminders:
        // With a first agent and no first party, the agent index lets the scan begin at that
        // agent. Groups still break on the party alone, since per_agent stays false.
        if (!options.range.from_agent.empty() && options.range.from_party.empty())
            shape.order = Order::by_agent;
        break;
    case OpenItemPrint::suppliers_by_bank:
        shape.letter = 'F';
        shape.single_group = true;
        shape.by_bank = true;
        break;
    case OpenItemPrint::both_summary:
        // Letter 0 lets both customers and suppliers through; the rest is shared with the two
        // single summaries.
        shape.letter = 0;
        [[fallthrough]];
    case OpenItemPrint::customer_summary:
    case OpenItemPrint::supplier_summary:
        shape.single_group = true;
        shape.all_dates = true;
        break;
    default:
        break;
    }
    return shape;
}

// Makes one pass over the open items and collects those wanted. The groups are moved out at the
// end, so an object serves a single run, and the options it refers to must outlive it.
class MaturityGathering
{
public:
    MaturityGathering(const OpenItemOptions& options, DayNumber limit)
        : options_(options), range_(options.range), shape_(shape_of(options)), limit_(limit)
    {}

    // `error` may be null and `progress` empty. A stop or a failed read gives an empty vector, so
    // a caller that must tell this from an empty list has to look at `error`.
    std::vector<AccountMaturities> run(Result* error, const MaturityProgress& progress);

private:
    db::Scan<OpenItem> open_scan() const;
    // False once the scan has passed the last item asked for.
    bool before_end(const OpenItem& item) const;
    bool wanted(const OpenItem& item);
    void add(const OpenItem& item);
    AccountMaturities& group_for(const OpenItem& item);

    const OpenItemOptions& options_;
    const OpenItemRangePageBuffer& range_;
    ListShape shape_;
    DayNumber limit_;
    // Used for the selection and again for the supplier's bank, normally without a second read
    // because both ask for the same item's party.
    PartyCache parties_;
    Reads terms_; // of the items' payment terms
    std::vector<AccountMaturities> groups_;
};

// Chooses the index and the key to start from; the upper end is left to before_end. Scans by agent
// or by account start at the first code asked for, if there is one.
db::Scan<OpenItem> MaturityGathering::open_scan() const
{
    static constexpr char supplier_letter[] = "F";
    switch (shape_.order) {
    case Order::by_number:
        return db::scan<OpenItem>(OpenItem::by_id.number);
    case Order::by_agent:
        return db::scan<OpenItem>(OpenItem::by_agent_code_party_code_document_year_document_number.number,
                                  range_.from_agent.empty() ? std::span<const unsigned char>()
                                                            : db::key_bytes(range_.from_agent.stored()));
    case Order::by_account:
        break;
    }
    if (!range_.from_party.empty())
        return db::scan<OpenItem>(OpenItem::by_party_code_document_year_document_number.number,
                                  db::key_bytes(range_.from_party.stored()));
    // Customer codes begin with C and sort before F, so a supplier list without a first party can
    // skip them by starting at F.
    if (shape_.letter == 'F')
        return db::scan<OpenItem>(OpenItem::by_party_code_document_year_document_number.number,
                                  db::key_bytes(supplier_letter));
    return db::scan<OpenItem>(OpenItem::by_party_code_document_year_document_number.number);
}

// Can end the scan early only because items come in the order of the code tested. By number there
// is no such order, so the scan runs to the end and wanted alone applies the range.
bool MaturityGathering::before_end(const OpenItem& item) const
{
    if (shape_.order == Order::by_agent)
        return !past(item.agent_code, range_.to_agent);
    if (shape_.order == Order::by_account)
        return !past(item.party_code, range_.to_party);
    return true;
}

bool MaturityGathering::wanted(const OpenItem& item)
{
    // The summaries of customers and suppliers take codes of both letters.
    const char letter = item.party_code.stored()[0];
    // A letter in the shape must match the code's first character; with letter 0, either C or F
    // will do.
    if (shape_.letter != 0 ? letter != shape_.letter : letter != 'C' && letter != 'F')
        return false;
    // Settled items drop out by their balance in the working currency, whatever currency is
    // printed. This comes before in_selection, which may read the party.
    if (working(item.balance).is_zero())
        return false;
    // The summaries keep to the range too: the window offers it for them.
    return in_selection(item, range_, options_.extra, parties_);
}

// Compares the item with the last group only, so the scan must bring the items of an account
// together. Two neighbouring items of one customer with different agents share a group normally,
// and get one each when per_agent is set.
AccountMaturities& MaturityGathering::group_for(const OpenItem& item)
{
    const bool same =
        !groups_.empty() &&
        (shape_.single_group || (groups_.back().party == item.party_code.view() &&
                                 (!shape_.per_agent || groups_.back().agent == item.agent_code.view())));
    if (!same) {
        // A new group takes party and agent from its first item. In a single group these describe
        // that item and not the whole list.
        AccountMaturities& group = groups_.emplace_back();
        group.party = item.party_code.str();
        group.agent = item.agent_code.str();
    }
    // The reference holds until another group is added, which can move the vector; add uses it for
    // one item and lets it go.
    return groups_.back();
}

void MaturityGathering::add(const OpenItem& item)
{
    AccountMaturities& group = group_for(item);
    // The item is stored before its instalments are known, because records refer to it by
    // position. If none is kept, the item stays in the group with no record pointing to it.
    group.items.push_back(item);
    std::string_view bank;
    // `bank` looks into the party held by parties_, so it must be used before another find
    // replaces that party. Without by_bank, or without a party, it stays empty.
    if (const CustomerSupplier* party = shape_.by_bank ? parties_.find(item.party_code) : nullptr)
        bank = party->company_bank_code.view();
    for (business::MaturityRecord& record : open_item_maturities(item, terms_, bank)) {
        // The range was not applied to document dates in wanted: here it selects instalments by
        // due date, so one item can have some kept and others left out.
        if (!shape_.all_dates && !within_dates(record.due_date, range_))
            continue;
        // The item just added is the last one: for the third item of a group the size is 3 and the
        // entry 2.
        record.entry = static_cast<int>(group.items.size()) - 1;
        // Only kept instalments count towards the totals. One due on the limit day itself is
        // overdue.
        group.total = plus(group.total, record.open);
        if (record.due_date <= limit_)
            group.overdue = plus(group.overdue, record.open);
        group.records.push_back(std::move(record));
    }
}

// Scans, groups, sorts, and then settles the errors. The party cache and the payment terms keep
// their errors during the scan, so a failure there shows only at the end.
std::vector<AccountMaturities> MaturityGathering::run(Result* error, const MaturityProgress& progress)
{
    auto items = open_scan();
    int32_t position = 0;
    for (const OpenItem& item : items.records()) {
        // Positions passed to `progress` start at 1 and count each item scanned, wanted or not.
        // When it answers false, whatever was gathered is dropped.
        if (progress && !progress(++position)) {
            if (error)
                *error = print_stopped;
            return {};
        }
        if (!before_end(item))
            break;
        if (wanted(item))
            add(item);
    }
    // Takes out groups whose items had no instalment in the range. The printing functions depend
    // on this, as print_by_bank takes the last record of its group without a test.
    std::erase_if(groups_, [](const AccountMaturities& group) { return group.records.empty(); });
    // Only the records move, so their `entry` indices stay right; sorting the items as well would
    // break them. Records that compare equal keep the order of the scan.
    for (AccountMaturities& group : groups_)
        std::stable_sort(group.records.begin(), group.records.end(),
                         shape_.by_bank ? business::bank_maturity_before : business::maturity_before);
    // The first failure counts: the scan, then the parties, then the payment terms.
    Result failure = failed(items.error())      ? items.error()
                     : failed(parties_.error()) ? parties_.error()
                                                : terms_.error();
    if (error)
        *error = failure;
    // After a failure no groups are handed out, so a list with accounts missing cannot pass for a
    // complete one.
    return succeeded(failure) ? std::move(groups_) : std::vector<AccountMaturities>{};
}

// ---- Printing

FixedText<20> title_of(const OpenItemOptions& options, char letter)
{
    std::string title = text_of(letter == 'F' ? text::suppliers_word : text::customers_word);
    if (options.kind == OpenItemPrint::customers_by_agent)
        title += " " + text_of(text::by_agent_word);
    FixedText<20> out;
    // A title longer than the 20 characters of the field is cut.
    out.assign_cut(title);
    return out;
}

MaturityLine maturity_line(const AccountMaturities& group, const business::MaturityRecord& record,
                           DayNumber limit)
{
    const OpenItem& item = group.items[static_cast<size_t>(record.entry)];
    MaturityLine line{};
    line.due_date = record.due_date;
    fill_instalment_amounts(line, item, record);
    line.causal_code = item.causal_code;
    line.payment_terms = item.payment_terms_code;
    // The same test as the gathering uses for the group's overdue total, so the marked lines add
    // up to the overdue figure of the subtotal.
    line.overdue_mark.assign_cut(record.due_date <= limit ? "*" : "");
    return line;
}

// A template because each layout has its own heading type; all of them must have title, period and
// limit.
template <class Heading>
void fill_heading(PrintRun& run, Tag section, const OpenItemOptions& options, char letter, DayNumber limit)
{
    (void)run.heading(section);
    run.edit<Heading>(section, [&](Heading& heading) {
        heading.title = title_of(options, letter);
        heading.period = period_of(options.range);
        heading.limit = limit_of(limit);
    });
}

// The lists by account and by agent, each instalment on its line.
Result print_standard_list(PrintRun& run, const OpenItemOptions& options,
                           const std::vector<AccountMaturities>& groups, DayNumber limit)
{
    using Layout = MaturityList;
    const bool per_agent = options.kind == OpenItemPrint::customers_by_agent;
    OverdueTotals grand, agent;
    auto agent_subtotal = [&](const std::string& code) {
        // The line is filled before the agent's totals are cleared for the next one.
        run.put(Layout::sections::agent,
                totals_line(text_of(text::agent_total) + " " + code, agent.overdue, agent.total));
        agent = {};
        return run.print(Layout::sections::agent);
    };
    for (size_t g = 0; g < groups.size(); ++g) {
        const AccountMaturities& group = groups[g];
        // A change of agent between neighbouring groups closes the previous agent and starts a
        // page. This depends on the groups coming from the agent index.
        if (per_agent && g > 0 && groups[g - 1].agent != group.agent) {
            if (!agent_subtotal(groups[g - 1].agent))
                return print_stopped;
            TRY(run.new_page());
        }
        // A fresh Reads for each account, tested between filling the section and printing it, so
        // an account whose data failed to read is not printed.
        Reads reads;
        run.put(Layout::sections::account, account_line(group, reads));
        TRY(reads.error());
        if (!run.print(Layout::sections::account))
            return print_stopped;
        for (const business::MaturityRecord& record : group.records) {
            if (!run.print(Layout::sections::rows, maturity_line(group, record, limit)))
                return print_stopped;
        }
        if (!run.print(Layout::sections::subtotal,
                       totals_line(text_of(text::account_total), group.overdue, group.total)))
            return print_stopped;
        grand.add(group.overdue, group.total);
        agent.add(group.overdue, group.total);
    }
    // Must come before the last agent's subtotal, which takes the last group.
    if (groups.empty())
        return run.print(Layout::sections::empty) ? Result{0} : print_stopped;
    // No following group closes the last agent, so its subtotal is printed here, ahead of the
    // grand total.
    if (per_agent && !agent_subtotal(groups.back().agent))
        return print_stopped;
    return run.print(Layout::sections::totals, totals_line("", grand.overdue, grand.total)) ? Result{0}
                                                                                            : print_stopped;
}

// Compares in the working currency. Two zero bounds mean no limit; otherwise both ends are
// included, so a range of 100 to 500 takes 100 and 500 but not 99.
bool overdue_within(const OpenItemRangePageBuffer& range, const AmountPair& overdue)
{
    const Amount& from = working(range.from_overdue);
    const Amount& to = working(range.to_overdue);
    if (from.is_zero() && to.is_zero())
        return true;
    return !(working(overdue) < from) && !(to < working(overdue));
}

// A party that is not found leaves the name blank; an error stays in `reads` for the caller to
// test before printing.
MaturityAccountTotals account_totals(const AccountMaturities& group, Reads& reads)
{
    MaturityAccountTotals line{};
    line.code.assign_cut(group.party);
    if (std::optional<CustomerSupplier> party = reads.named(CustomerSupplier::by_code, line.code.view()))
        line.name = party->name;
    line.overdue = shown(group.overdue);
    line.total = shown(group.total);
    line.falling_due = shown(minus(group.total, group.overdue));
    return line;
}

// The fifty accounts with most overdue, the largest first; a tie keeps the earlier account first.
std::vector<const AccountMaturities*> largest_overdue(const std::vector<AccountMaturities>& groups)
{
    // The result points into `groups`, which must stay unchanged while it is in use.
    std::vector<const AccountMaturities*> top;
    for (const AccountMaturities& group : groups) {
        // Finds the first entry strictly smaller and inserts before it. With 300, 200 and 100 in
        // the list, another 200 goes between the earlier 200 and the 100.
        auto at = std::find_if(top.begin(), top.end(), [&](const AccountMaturities* entry) {
            return working(entry->overdue) < working(group.overdue);
        });
        top.insert(at, &group);
        // Dropping the last entry as soon as there are 51 keeps the list short while all the
        // groups are compared.
        if (top.size() > top_fifty)
            top.pop_back();
    }
    // Accounts with nothing overdue can get in while there is room, so they are removed here and
    // the list may have fewer than fifty.
    std::erase_if(top, [](const AccountMaturities* entry) { return working(entry->overdue).is_zero(); });
    return top;
}

// One line an account: its overdue, what falls due later, and its total.
Result print_totals_list(PrintRun& run, const OpenItemOptions& options,
                         const std::vector<AccountMaturities>& groups)
{
    using Layout = MaturityTotalsList;
    // This name hides the function `shown` within this body; amounts are formatted inside
    // account_totals and totals_line.
    std::vector<const AccountMaturities*> shown;
    // The top fifty are chosen among all the accounts; the overdue range applies only to the other
    // style.
    if (options.style == MaturityStyle::top_fifty)
        shown = largest_overdue(groups);
    else
        for (const AccountMaturities& group : groups)
            if (overdue_within(options.range, group.overdue))
                shown.push_back(&group);
    // Adds up the accounts listed, not all those gathered.
    OverdueTotals grand;
    for (size_t n = 0; n < shown.size(); ++n) {
        Reads reads;
        run.put(Layout::sections::accounts, account_totals(*shown[n], reads));
        TRY(reads.error());
        if (!run.print(Layout::sections::accounts))
            return print_stopped;
        grand.add(shown[n]->overdue, shown[n]->total);
    }
    // Possible even when there are groups, if the overdue range or the top fifty left none of
    // them.
    if (shown.empty())
        return run.print(Layout::sections::empty) ? Result{0} : print_stopped;
    return run.print(Layout::sections::totals, totals_line("", grand.overdue, grand.total)) ? Result{0}
                                                                                            : print_stopped;
}

// Every instalment in date order; a day with more than one has its subtotal.
Result print_by_date(PrintRun& run, const std::vector<AccountMaturities>& groups, DayNumber limit)
{
    using Layout = MaturitiesByDate;
    if (groups.empty())
        return run.print(Layout::sections::empty) ? Result{0} : print_stopped;
    // The lists by date gather into a single group, so the first one holds all the instalments.
    const AccountMaturities& all = groups.front();
    PartyCache parties;
    AmountPair day_total{};
    int day_rows = 0;
    auto close_day = [&] {
        // Two instalments of 100 and 50 on a day give a subtotal of 150; a single one needs none.
        // Either way the separator follows.
        if (day_rows > 1) {
            if (!run.print(Layout::sections::subtotal, totals_line("", {}, day_total)))
                return false;
        }
        return day_rows == 0 || run.print(Layout::sections::separator);
    };
    for (size_t n = 0; n < all.records.size(); ++n) {
        const business::MaturityRecord& record = all.records[n];
        // Days break where neighbouring due dates differ, so each date must stand in one unbroken
        // run of records.
        if (n > 0 && all.records[n - 1].due_date != record.due_date) {
            if (!close_day())
                return print_stopped;
            day_total = {};
            day_rows = 0;
        }
        const OpenItem& item = all.items[static_cast<size_t>(record.entry)];
        MaturitiesByDateRows line{};
        // The date appears only on the first line of its day.
        if (day_rows == 0)
            line.due_date = record.due_date;
        fill_instalment(line, item, record, parties);
        TRY(parties.error());
        if (!run.print(Layout::sections::rows, line))
            return print_stopped;
        day_total = plus(day_total, record.open);
        ++day_rows;
    }
    // Closes the last day, which no change of date has closed.
    if (!close_day())
        return print_stopped;
    (void)limit;
    return run.print(Layout::sections::totals, totals_line("", all.overdue, all.total)) ? Result{0}
                                                                                        : print_stopped;
}

Result print_maturity_list(const OpenItemOptions& asked, Tag busy,
                           std::optional<PrintDestination> without_dialog)
{
    OpenItemOptions options = asked;
    const bool by_date =
        options.kind == OpenItemPrint::customers_by_date || options.kind == OpenItemPrint::suppliers_by_date;
    // The list by agent exists only in the standard form, so a style left over in the window is
    // overridden, in the copy of the options.
    if (options.kind == OpenItemPrint::customers_by_agent)
        options.style = MaturityStyle::standard;
    const bool standard = options.style == MaturityStyle::standard;
    const char letter = shape_of(options).letter;
    const DayNumber limit = maturity_date_limit(options.range);
    // by_date comes before the style here and in the body below. The two must choose alike, or the
    // sections printed would not belong to the layout opened.
    const int32_t layout = by_date    ? MaturitiesByDate::id
                           : standard ? MaturityList::id
                                      : MaturityTotalsList::id;
    PrintRequest request = maturities_request(layout);
    request.busy = busy;
    request.without_dialog = without_dialog;
    // Without a dialog nobody chooses the currency, so the request names the customer and supplier
    // record to take it from.
    request.currency_of = without_dialog ? CustomerSupplier::tag : Tag();
    return print_gathered(
        request, options, limit, [&](PrintRun& run, const std::vector<AccountMaturities>& groups) {
            if (by_date) {
                fill_heading<MaturitiesByDateHeading>(run, MaturitiesByDate::sections::heading, options,
                                                      letter, limit);
                return print_by_date(run, groups, limit);
            }
            if (standard) {
                fill_heading<MaturityListHeading>(run, MaturityList::sections::heading, options, letter,
                                                  limit);
                return print_standard_list(run, options, groups, limit);
            }
            fill_heading<MaturityTotalsListHeading>(run, MaturityTotalsList::sections::heading, options,
                                                    letter, limit);
            run.edit<MaturityTotalsListHeading>(
                MaturityTotalsList::sections::heading, [&](MaturityTotalsListHeading& heading) {
                    // For the other styles the note is set to empty text.
                    heading.note.assign_cut(options.style == MaturityStyle::top_fifty
                                                ? text_of(text::top_fifty_note)
                                                : std::string());
                });
            return print_totals_list(run, options, groups);
        });
}

// ---- The window

OpenItemOptions options_of(FormRecord* form, const business::SelectionFilter* extra)
{
    OpenItemOptions options;
    // Kind and style are the control values cast as they are, so the window's choices must be
    // numbered like the enums.
    options.kind = static_cast<OpenItemPrint>(control_value(form, oitem::tipo));
    options.style = static_cast<MaturityStyle>(control_value(form, oitem::stan));
    options.elements = control_value(form, oitem::elem);
    (void)read_grid(form, oitem::fm01, options.range);
    // Only the pointer is kept, so the filter must last until the print is over.
    options.extra = extra;
    return options;
}

bool offers_styles(OpenItemPrint kind)
{
    return kind == OpenItemPrint::customer_maturities || kind == OpenItemPrint::supplier_maturities ||
           kind == OpenItemPrint::suppliers_by_bank;
}

// The boxes of "Elementi" that each kind of print reads.
uint32_t elements_of(OpenItemPrint kind)
{
    // Returns a mask of the boxes to enable; 0 leaves the whole group disabled.
    switch (kind) {
    case OpenItemPrint::archive:
        return oitem::ctrl_bit;
    case OpenItemPrint::customer_statements:
    case OpenItemPrint::supplier_statements:
    case OpenItemPrint::supplier_payments:
    case OpenItemPrint::supplier_invoices:
        return oitem::salt_bit | oitem::riep_bit;
    case OpenItemPrint::payment_reminders:
        return oitem::inte_bit;
    case OpenItemPrint::customers_by_agent:
        return oitem::salt_bit;
    default:
        return 0;
    }
}

void enable_choices(WindowId window, FormRecord* form)
{
    const auto kind = static_cast<OpenItemPrint>(control_value(form, oitem::tipo));
    // The list by bank has no top fifty: it goes back to the standard list.
    if (kind == OpenItemPrint::suppliers_by_bank &&
        static_cast<MaturityStyle>(control_value(form, oitem::stan)) == MaturityStyle::top_fifty)
        set_control_value(window, form, oitem::stan, static_cast<uint32_t>(MaturityStyle::standard));
    // Read after the correction above, which may just have changed it.
    const auto style = static_cast<MaturityStyle>(control_value(form, oitem::stan));
    enable_item(window, form, oitem::stan, offers_styles(kind));
    enable_buttons(window, form, oitem::elem, elements_of(kind));
    // The kinds by agent take agent bounds and all the others take party bounds, so just one of
    // the two pairs is open at a time.
    const bool by_agent =
        kind == OpenItemPrint::customers_by_agent || kind == OpenItemPrint::reminders_by_agent;
    for (auto field : {OpenItemRangePage::from_party, OpenItemRangePage::to_party})
        set_grid_field_available(window, form, field, !by_agent);
    for (auto field : {OpenItemRangePage::from_agent, OpenItemRangePage::to_agent})
        set_grid_field_available(window, form, field, by_agent);
    // The overdue range can be typed only for the totals-only style of a kind that offers styles.
    const bool ranges = offers_styles(kind) && style == MaturityStyle::totals_only;
    for (auto field : {OpenItemRangePage::from_overdue, OpenItemRangePage::to_overdue})
        set_grid_field_available(window, form, field, ranges);
    // Shown only with the range it is the currency of.
    (void)FMSendItemMessage(window, form, oitem::valu, ranges ? WShow : WHide, 0, 0);
}

// The overdue range is typed in the currency the window shows, lire or euro.
void show_range_currency(FormRecord* form)
{
    set_shown_currency_euro((control_value(form, oitem::valu) & oitem::lire_bit) == 0);
}

// The currency control is set before show_range_currency reads it. enable_choices comes last, as
// it works from the values of the controls.
void open_items_shown(WindowId window, FormRecord* form)
{
    const bool lire = company_settings().get_working_currency() == business::Currency::lire;
    set_control_value(window, form, oitem::valu, lire ? oitem::lire_bit : 0);
    set_control_value(window, form, oitem::elem, oitem::inte_bit | oitem::salt_bit);
    show_range_currency(form);
    enable_choices(window, form);
}

void open_items_changed(WindowId window, FormRecord* form, Tag control)
{
    if (control == oitem::tipo || control == oitem::stan)
        enable_choices(window, form);
    if (control == oitem::valu) {
        show_range_currency(form);
        // The amounts in the grid have to be drawn again in the currency just chosen.
        if (FieldGrid* grid = form_grid(window, form, oitem::fm01))
            GRRefreshFields(grid);
    }
}

// The shown currency is not private to this window: it is set when the window becomes active and
// goes back to the working currency when it is left, so that the choice made here does not carry
// over elsewhere.
void open_items_activated(WindowId, FormRecord* form, bool active)
{
    if (active)
        show_range_currency(form);
    else
        follow_working_currency();
}

// The first code of a range typed is taken as its last too, until another is typed.
Result check_range(FieldGrid* grid, uint8_t* record, Tag field, int32_t operation, Param, int32_t)
{
    RecordImage image = cell_page(grid, record);
    std::optional<OpenItemRangePageBuffer> read = read_page<OpenItemRangePageBuffer>(image);
    // A record too short for the range page is refused before any field of it is used.
    if (!read)
        return short_page_refused;
    OpenItemRangePageBuffer& range = *read;
    if (operation >= 1) {
        if (field == OpenItemRangePage::tags::from_party)
            range.to_party = range.from_party;
        else if (field == OpenItemRangePage::tags::from_agent)
            range.to_agent = range.from_agent;
        else
            return 0;
        (void)write_page(image, range);
        // Redraws the grid so that the copied last code is seen.
        GRRefreshFields(grid);
        return 0;
    }
    if (operation != cell_leaving && operation != cell_final_check)
        return 0;
    // An open last date passes, and so do two equal dates; from 1 June to 31 May is refused.
    if (!range.to_date.is_null() && range.to_date < range.from_date)
        return msg::date_range_invalid;
    return 0;
}

void print_open_items_from_window(FormRecord* form, const business::SelectionFilter* extra)
{
    (void)print_open_items(options_of(form, extra));
}

} // namespace

namespace open_items {

// Runs the gathering with the print's progress and stop. A real error is reported here, and
// callers receive it in `result`.
std::vector<AccountMaturities> gather_for(PrintRun& run, const OpenItemOptions& options, DayNumber limit,
                                          Result& result)
{
    // The progress moves with each item, but a stop is asked about only at positions 64, 128 and
    // so on, so it can take up to 64 more items to act.
    constexpr int32_t stop_check_every = 64;
    std::vector<AccountMaturities> groups = gather_maturities(options, limit, &result, [&](int32_t position) {
        run.step(position);
        return position % stop_check_every != 0 || !run.stop_asked();
    });
    if (failed(result) && result != print_stopped)
        report_generic_error(result);
    return groups;
}

FixedText<30> limit_of(DayNumber limit)
{
    FixedText<30> out;
    out.assign_cut(text_of(text::limit_word) + " " + format_report_date(limit));
    return out;
}

// Fills what it can find and leaves the rest blank. Read errors stay in `reads`, which the caller
// must test before printing.
OpenItemAccount account_line(const AccountMaturities& group, Reads& reads)
{
    OpenItemAccount line{};
    line.code.assign_cut(group.party);
    if (std::optional<CustomerSupplier> party = reads.named(CustomerSupplier::by_code, line.code.view())) {
        line.name = party->name;
        line.town = party->town;
        // The bank is looked up only when the party was found, since its code comes from there.
        if (std::optional<Bank> bank = reads.named(Bank::by_code, party->bank_code.view()))
            line.bank = bank->description;
    }
    FixedText<4> agent_code;
    // The agent is the group's, taken from its first item, and not one from the party's record.
    agent_code.assign_cut(group.agent);
    std::optional<Agent> agent = reads.named(Agent::by_code, agent_code.view());
    // An agent that is not found is replaced by the text for no agent.
    line.agent.assign_cut(agent ? agent->name.view() : std::string_view(text_of(text::no_agent)));
    return line;
}

MaturityTotals totals_line(std::string_view label, const AmountPair& overdue, const AmountPair& total)
{
    MaturityTotals line{};
    line.label.assign_cut(label);
    line.overdue = shown(overdue);
    line.total = shown(total);
    // Overdue is taken from the total as a lire and euro pair, and only the result is put into the
    // printed currency: 150 less 100 shows 50.
    line.falling_due = shown(minus(total, overdue));
    return line;
}

int32_t open_item_count()
{
    return get_record_count(OpenItem::tag);
}

PrintRequest maturities_request(int32_t layout)
{
    // The count covers all the open items, whatever range is asked for, so a scan that starts late
    // or ends early stops short of it.
    return {
        .busy = open_items_report, .report = open_items_report, .layout = layout, .count = open_item_count()};
}

} // namespace open_items

// The earlier of the last date and today. On 15 April, a last date of 31 March gives 31 March,
// while 30 April or no last date gives 15 April.
DayNumber maturity_date_limit(const OpenItemRangePageBuffer& range)
{
    const DayNumber today = DTGetToday();
    return !range.to_date.is_null() && range.to_date < today ? range.to_date : today;
}

std::vector<AccountMaturities> gather_maturities(const OpenItemOptions& options, DayNumber limit,
                                                 Result* error, const MaturityProgress& progress)
{
    return MaturityGathering(options, limit).run(error, progress);
}

Result print_open_items(const OpenItemOptions& options)
{
    // There is no default case: a value from the window that matches no kind leaves the switch and
    // is answered as a command not available.
    switch (options.kind) {
    case OpenItemPrint::archive:
        return print_archive_listing(options);
    case OpenItemPrint::customer_maturities:
    case OpenItemPrint::supplier_maturities:
    case OpenItemPrint::customers_by_date:
    case OpenItemPrint::suppliers_by_date:
    case OpenItemPrint::customers_by_agent:
        return print_maturity_list(options, open_items_report, std::nullopt);
    case OpenItemPrint::payment_reminders:
    case OpenItemPrint::reminders_by_agent:
        return print_payment_reminders(options);
    case OpenItemPrint::customer_summary:
    case OpenItemPrint::supplier_summary:
    case OpenItemPrint::both_summary:
        return print_ageing_summary(options);
    case OpenItemPrint::suppliers_by_bank:
        return print_maturities_by_bank(options);
    case OpenItemPrint::customer_statements:
    case OpenItemPrint::supplier_statements:
        return print_account_statements(options);
    case OpenItemPrint::supplier_payments:
    case OpenItemPrint::supplier_invoices:
        return print_supplier_list(options);
    }
    return command_not_available();
}

Result print_party_maturities(std::string_view code)
{
    OpenItemOptions options;
    // Any code that does not begin with F is treated as a customer's.
    options.kind =
        code.starts_with('F') ? OpenItemPrint::supplier_maturities : OpenItemPrint::customer_maturities;
    // Equal bounds limit the list to this one party; the dates stay open, so all its unpaid
    // instalments are taken.
    options.range.from_party.assign_cut(code);
    options.range.to_party.assign_cut(code);
    return print_maturity_list(options, party_maturities_busy, PrintDestination::screen);
}

void register_open_items_window()
{
    // Ties the window to the functions above: check_range for the grid, the shown, changed and
    // activated handlers for the controls, and the last one to start the print.
    register_accounting_print_window({.tag = open_items_report,
                                      .member = open_items_member,
                                      .window = window::open_items,
                                      .extra = true,
                                      .grid_check = check_range,
                                      .shown = open_items_shown,
                                      .changed = open_items_changed,
                                      .activated = open_items_activated,
                                      .run = print_open_items_from_window});
}

} // namespace velto
