/*
 * Prints the commissions in one of two ways, chosen by print_commission_list from the options the
 * window collects. The agents' list walks the commissions in agent, date and document order and
 * closes each line and agent when the next row differs, keeping running totals in CommissionRun.
 * The margin list first gathers and sorts the rows by customer, then reads each one again to print
 * it. Only a final agents' list changes records: once printed to the end and confirmed, it adds
 * the totals to the agents and moves the date of the last final list.
 */
#include "app/documents/commission_list.h"

#include "app/account_reports/print_options.h"
#include "app/print/print_run.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/counters.h"
#include "app/shell/dictionary.h"
#include "app/shell/form_controls.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "app/shell/prompts.h"
#include "business/amounts.h"
#include "business/prices.h"
#include "database/db.h"
#include "database/vdx.h"
#include "platform/text/strings.h"
#include "records/agent.h"
#include "records/article.h"
#include "records/commission.h"
#include "records/customer_supplier.h"
#include "records/record_support.h"
#include "resources/documents/commission_list.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace velto {

namespace {

constexpr Tag list_report("LIPR"), list_busy("LPRO");
constexpr int32_t commission_list_member = 92;

std::string_view code_of(std::string_view stored)
{
    return trimmed_field(stored);
}

// Both limits are included and an empty one does not limit. Codes compare as text, so with a last
// code of "D" the code "D" is in and "D1" is out.
bool outside(std::string_view code, const std::string& first, const std::string& last)
{
    return (!first.empty() && code < std::string_view(first)) ||
           (!last.empty() && code > std::string_view(last));
}

// Both ends of the period are included, and a null end date leaves it open.
bool in_period(DayNumber date, const CommissionListOptions& options)
{
    return date >= options.from && (options.to.is_null() || date <= options.to);
}

// The working currency's half of a pair, as the list prints and rates it.
Amount working(const AmountPair& pair)
{
    return business::working_half(company_settings(), pair);
}

// The net is worked out afresh from price, quantity and both discounts, while the commissions
// beside it are taken as stored in the row.
AmountPair row_net(const Commission& c)
{
    return business::compute_discounted_amount(company_settings(), c.unit_price, c.quantity,
                                               c.discount.view(), c.global_discount.view());
}

// The commission as a percentage of the net, 0 on a zero net.
Percent compute_commission_percent(const Amount& commission, const Amount& net)
{
    return business::compute_share_percent(net, commission);
}

AmountPair add(const AmountPair& total, const AmountPair& amount)
{
    return business::add_amount_pair_to(company_settings(), total, amount);
}

// An agent's totals for the final run's update of its card.
struct AgentTotals
{
    std::string agent_code;
    AmountPair net, fixed, variable;
};

// The totals are added to what the agent's record already holds, so applying the same totals twice
// counts them twice.
Result add_agent_progressives(const AgentTotals& totals)
{
    db::Found<Agent> agent = find_by_code(Agent::by_code, totals.agent_code);
    if (!agent)
        return agent.error; // an agent no longer on file is skipped
    Agent updated = *agent;
    updated.net_sales = add(updated.net_sales, totals.net);
    updated.fixed_commissions = add(updated.fixed_commissions, totals.fixed);
    updated.variable_commissions = add(updated.variable_commissions, totals.variable);
    Result written = db::put(updated, updated.header.id);
    return failed(written) ? written : Result{0};
}

// ---- The list, agent by agent

template <class Layout>
class CommissionRun
{
public:
    // The run and the options are kept by reference and must outlive this object.
    CommissionRun(PrintRun& run, const CommissionListOptions& options) : run_(run), options_(options) {}

    // Call rows() and then, if it succeeded, close(). The last agent enters agents() only in
    // close(), so the totals are complete only after it.
    Result rows();
    Result close();
    bool printed_any() const { return printed_any_; }
    const std::vector<AgentTotals>& agents() const { return agents_; }
    DayNumber latest_date() const { return latest_; }

private:
    using Sections = typename Layout::sections;
    bool selected(const Commission& c) const;
    Result take(const Commission& c);
    Result end_line();
    Result end_agent();

    PrintRun& run_;
    const CommissionListOptions& options_;
    // The trimmed codes of the last row taken, against which the next row is compared to find a
    // change.
    std::string agent_, document_;
    bool line_open_ = false, printed_any_ = false;
    CommissionListLine line_{};
    // Amounts move up one level at a time: rows add to the line's totals, end_line adds these to
    // the agent's, and end_agent prints and clears them.
    AmountPair line_net_{}, line_commission_{}, agent_net_{}, agent_commission_{};
    // The amounts here are added up in a final run only, with fixed and variable commissions kept
    // apart because the agent's record holds them apart.
    AgentTotals totals_;
    std::vector<AgentTotals> agents_;
    DayNumber latest_;
};

template <class Layout>
bool CommissionRun<Layout>::selected(const Commission& c) const
{
    if (!in_period(c.document_date, options_))
        return false;
    // A final run keeps to the period but ignores the limits on agent and category and the extra
    // selection, so the totals it adds to the agents cover every commission of the period.
    if (options_.final_run)
        return true;
    return !outside(code_of(c.agent_code.view()), options_.from_agent, options_.to_agent) &&
           !outside(code_of(c.category_code.view()), options_.from_category, options_.to_category) &&
           business::passes_selections(c, options_.extra);
}

template <class Layout>
Result CommissionRun<Layout>::end_line()
{
    line_.net = working(line_net_);
    line_.commission = working(line_commission_);
    // The rate comes from the line's totals, not from an average of its rows: nets of 100 and 300
    // with commissions of 8 and 12 give 20 on 400, a rate of 5, though the rows alone stand at 8
    // and 4. The detailed layout is given no rate.
    if constexpr (!std::is_same_v<Layout, CommissionDetailList>)
        line_.rate = compute_commission_percent(line_.commission, line_.net);
    run_.put(Sections::line, line_);
    agent_net_ = add(agent_net_, line_net_);
    agent_commission_ = add(agent_commission_, line_commission_);
    // The totals go back to zero once the agent's have them; otherwise the next line would count
    // these rows again.
    line_net_ = line_commission_ = AmountPair{};
    line_open_ = false;
    return run_.print(Sections::line) ? Result{0} : print_stopped;
}

template <class Layout>
Result CommissionRun<Layout>::end_agent()
{
    CommissionListTotal total = cleared_record<CommissionListTotal>();
    total.net = working(agent_net_);
    total.commission = working(agent_commission_);
    total.rate = compute_commission_percent(total.commission, total.net);
    run_.put(Sections::total, total);
    agent_net_ = agent_commission_ = AmountPair{};
    // The exchange hands over the finished totals and leaves blank ones for the next agent, whose
    // code take() sets afterwards.
    if (options_.final_run)
        agents_.push_back(std::exchange(totals_, AgentTotals{}));
    return run_.print(Sections::total) ? Result{0} : print_stopped;
}

template <class Layout>
Result CommissionRun<Layout>::take(const Commission& c)
{
    std::string agent(code_of(c.agent_code.view()));
    std::string document(code_of(c.document_number.view()));
    // The first row always opens an agent. Without the second test a first row with a blank agent
    // code would equal the initial empty agent_ and print no heading.
    bool agent_changed = agent != agent_ || !printed_any_;
    // In the detailed list each row is a line of its own; in the summary, consecutive rows of one
    // agent with the same document number share a line.
    bool line_changed =
        agent_changed || document != document_ || std::is_same_v<Layout, CommissionDetailList>;
    // The previous line is closed before anything of the new row is stored, as it still needs
    // line_ and its totals. It also comes before end_agent, whose total would otherwise lack that
    // last line.
    if (line_changed && line_open_) {
        TRY(end_line());
        if (agent_changed)
            TRY(end_agent());
    }
    if (agent_changed) {
        CommissionListAgent heading = cleared_record<CommissionListAgent>();
        heading.agent_code = c.agent_code;
        db::Found<Agent> named = record_named(Agent::by_code, c.agent_code.view());
        TRY(named.error);
        // An agent not on file leaves the name blank and the list goes on; a read error ends it.
        if (named)
            heading.agent_name.assign_cut(named->name.view());
        if (!run_.print(Sections::agent, heading))
            return print_stopped;
        // Set after end_agent, which has just cleared totals_ for the agent before.
        totals_.agent_code = agent;
    }
    agent_ = agent;
    document_ = document;
    // The line shows the last row's fields beside its document's totals.
    line_ = cleared_record<CommissionListLine>();
    line_.document_number = c.document_number;
    line_.document_date = c.document_date;
    line_.customer_code.assign_cut(c.customer_code.view());
    line_.article_code.assign_cut(c.article_code.view());
    line_.description = c.description;
    line_.quantity = c.quantity;
    line_.unit_price = working(c.unit_price);
    line_.discount = c.discount;
    AmountPair net = row_net(c);
    line_net_ = add(line_net_, net);
    line_commission_ = add(add(line_commission_, c.fixed_commission), c.variable_commission);
    if (options_.final_run) {
        totals_.net = add(totals_.net, net);
        totals_.fixed = add(totals_.fixed, c.fixed_commission);
        totals_.variable = add(totals_.variable, c.variable_commission);
    }
    line_open_ = printed_any_ = true;
    // Dates rise only within one agent, so the last row read need not be the latest: an agent
    // ending in March may follow one ending in June.
    latest_ = std::max(latest_, c.document_date);
    return 0;
}

template <class Layout>
Result CommissionRun<Layout>::rows()
{
    // The final run lists every agent.
    Commission::keys::by_agent_code_document_date_document_number start{};
    // The start key only skips the head of the index, and its date counts for the first agent
    // alone. Later agents still bring rows from before the period and nothing ends the walk at the
    // last agent, so selected() has to test each row.
    start.agent_code.assign_cut(options_.final_run ? std::string() : options_.from_agent);
    start.document_date = options_.from;
    int32_t position = 0;
    return db::each<Commission>(Commission::by_agent_code_document_date_document_number.number, start.bytes(),
                                [&](const Commission& c) {
                                    // Asked for each row read, selected or not, to match the count
                                    // given to the print, which is that of the whole archive.
                                    if (!run_.next_row(position))
                                        return print_stopped;
                                    return selected(c) ? take(c) : Result{0};
                                });
}

template <class Layout>
Result CommissionRun<Layout>::close()
{
    // No later row comes to close the last line and agent, so it is done here. With no line open
    // no row was taken, and there is no total to print.
    if (!line_open_)
        return 0;
    TRY(end_line());
    return end_agent();
}

// Once the print has ended whole and the user agrees: the agents' totals, and the date of the last final
// list.
void update_after_final(const std::vector<AgentTotals>& agents, DayNumber latest)
{
    std::string question = dictionary_text(text::commission_list_update).value_or("");
    // With no agents the question is not asked; otherwise only the answer 0 goes on to the update.
    if (agents.empty() || ask_text(question, buttons::no_yes) != 0)
        return;
    // A failure on one agent is reported and the others are still updated.
    for (const AgentTotals& totals : agents)
        if (Result added = add_agent_progressives(totals); failed(added))
            report_generic_error(added);
    refresh_local_status();
    SystemStatus& status = company_state().status;
    // The date only moves forward: a final list ending in March, printed after one ending in June,
    // leaves June. The commissions' card refuses document dates up to and including this one.
    if (status.commissions_printed_date < latest) {
        status.commissions_printed_date = latest;
        if (Result written = VDXWrite_Systatus(&status, sizeof status); failed(written))
            report_generic_error(written);
    }
}

template <class Layout>
Result print_commissions(const CommissionListOptions& options)
{
    PrintRun run({.busy = list_busy,
                  .report = list_report,
                  .layout = Layout::id,
                  .count = get_record_count(Commission::tag)});
    if (!run)
        return run.result();
    (void)run.heading(Layout::sections::heading);
    run.template edit<typename Layout::Heading>(Layout::sections::heading, [&](auto& heading) {
        heading.from_date = options.from;
        heading.to_date = options.to;
    });
    CommissionRun<Layout> list(run, options);
    Result printed = list.rows();
    if (succeeded(printed))
        printed = list.close();
    if (succeeded(printed) && !list.printed_any())
        (void)run.print(Layout::sections::empty);
    if (failed(printed)) {
        // A print the user stopped is returned to the caller like a failure but shows no message.
        if (printed != print_stopped)
            report_print_failure(printed);
        return printed;
    }
    Result finished = run.finish();
    // The update waits for finish() to succeed, so a stopped or failed print leaves agents and
    // date as they were.
    if (succeeded(finished) && options.final_run)
        update_after_final(list.agents(), list.latest_date());
    return finished;
}

// ---- The customers' margins

struct MarginEntry
{
    // Only the number and the sort keys are kept; print_margin_rows reads the rest of the
    // commission by this number.
    int32_t id;
    DayNumber date;
    std::string customer;
};

// By customer, then date, then the commission's number.
bool compare_margin_entries(const MarginEntry& a, const MarginEntry& b)
{
    return std::tie(a.customer, a.date, a.id) < std::tie(b.customer, b.date, b.id);
}

// The purchase price of the article's active supplier.
AmountPair purchase_price(const Article& article)
{
    // Suppliers are numbered from 1 in the article and from 0 in the array: 2 gives index 1. A
    // number outside 1 to 3, such as 0, falls back to the first supplier.
    int active =
        article.active_supplier >= 1 && article.active_supplier <= 3 ? article.active_supplier - 1 : 0;
    return article.suppliers[static_cast<size_t>(active)].purchase_price;
}

// The margin of each row listed, customer by customer: what it sold for less what it costs now.
Result print_margin_rows(PrintRun& run, const std::vector<MarginEntry>& entries)
{
    using Sections = CustomerMarginList::sections;
    business::CompanySettings company = company_settings();
    // Starts without a value, which differs from any code, so even a first customer with a blank
    // code gets a heading.
    std::optional<std::string> customer;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (run.stop_asked())
            return print_stopped;
        run.step(static_cast<int32_t>(i + 1));
        db::Found<Commission> c = db::find_by_id<Commission>(entries[i].id);
        // A commission deleted since the entries were gathered is passed over; a read error ends
        // the print.
        if (!c) {
            if (c.error)
                return c.error;
            continue;
        }
        // One heading per customer relies on the entries being sorted by customer.
        if (customer != entries[i].customer) {
            customer = entries[i].customer;
            MarginCustomer heading = cleared_record<MarginCustomer>();
            heading.customer_code.assign_cut(c->customer_code.view());
            db::Found<CustomerSupplier> named =
                record_named(CustomerSupplier::by_code, c->customer_code.view());
            TRY(named.error);
            if (named)
                heading.customer_name.assign_cut(named->name.view());
            if (!run.print(Sections::customer, heading))
                return print_stopped;
        }
        MarginLine line = cleared_record<MarginLine>();
        line.document_number = c->document_number;
        line.document_date = c->document_date;
        line.article_code.assign_cut(c->article_code.view());
        line.description = c->description;
        line.quantity = c->quantity;
        // The sale uses the net unit value stored in the row, the cost the article's purchase
        // price of today. With a net unit value of 12, a quantity of 10 and a purchase price of 9,
        // sale is 120, cost 90 and margin 30; without the article the margin is the whole 120.
        AmountPair sale = business::multiply_amount_pair_by_quantity(company, c->net_unit_value, c->quantity);
        AmountPair cost{};
        // An article no longer on file costs nothing.
        db::Found<Article> article = record_named(Article::by_code, c->article_code.view());
        TRY(article.error);
        if (article)
            cost = business::multiply_amount_pair_by_quantity(company, purchase_price(*article), c->quantity);
        line.sale_value = working(sale);
        line.cost_value = working(cost);
        line.margin = working(business::subtract_amount_pair_from(company, sale, cost));
        if (!run.print(Sections::line, line))
            return print_stopped;
    }
    if (entries.empty())
        (void)run.print(Sections::empty);
    return 0;
}

// The rows are gathered in number order and need sorting before the print opens, which also gives
// it the exact count. The agent limits are not applied, since the first agent's field holds the
// code that asks for this list, and a final run updates nothing here.
Result print_margins(const CommissionListOptions& options)
{
    std::vector<MarginEntry> entries;
    Result gathered = db::each<Commission>(Commission::by_id.number, [&](const Commission& c) {
        if (in_period(c.document_date, options) &&
            !outside(code_of(c.category_code.view()), options.from_category, options.to_category) &&
            business::passes_selections(c, options.extra))
            entries.push_back({c.header.id, c.document_date, std::string(c.customer_code.view())});
    });
    if (failed(gathered)) {
        report_print_failure(gathered);
        return gathered;
    }
    std::stable_sort(entries.begin(), entries.end(), compare_margin_entries);
    PrintRun run({.busy = list_busy,
                  .report = list_report,
                  .layout = CustomerMarginList::id,
                  .count = static_cast<int32_t>(entries.size())});
    if (!run)
        return run.result();
    (void)run.heading(CustomerMarginList::sections::heading);
    run.edit<CustomerMarginList::Heading>(CustomerMarginList::sections::heading, [&](auto& heading) {
        heading.from_date = options.from;
        heading.to_date = options.to;
    });
    Result printed = print_margin_rows(run, entries);
    if (failed(printed)) {
        if (printed != print_stopped)
            report_print_failure(printed);
        return printed;
    }
    return run.finish();
}

// ---- The window

namespace litem = item::commission_list;

// The window opens on the detailed list and not on the final run, which has to be chosen.
void list_shown(WindowId window, FormRecord* form)
{
    set_control_value(window, form, litem::tist, litem::tist_dett);
    set_control_value(window, form, litem::prde, litem::prde_prov);
}

// A field left blank becomes an empty string, which outside() takes as no limit.
std::string typed_code(std::string_view code)
{
    return std::string(trimmed_field(code));
}

void print_from_window(FormRecord* form, const business::SelectionFilter* extra)
{
    CommissionListPageBuffer page;
    (void)read_grid(form, litem::fm01, page);
    CommissionListOptions options;
    options.detailed = control_value(form, litem::tist) == litem::tist_dett;
    options.final_run = control_value(form, litem::prde) == litem::prde_defi;
    options.from = page.from_date;
    options.to = page.to_date;
    options.from_agent = typed_code(page.from_agent.view());
    options.to_agent = typed_code(page.to_agent.view());
    options.from_category = typed_code(page.from_category.view());
    options.to_category = typed_code(page.to_category.view());
    options.extra = extra;
    (void)print_commission_list(options);
}

} // namespace

Result print_commission_list(const CommissionListOptions& options)
{
    // Tested before the other options, so neither the detailed choice nor the final run has an
    // effect on the margins.
    if (options.from_agent == margin_list_agent)
        return print_margins(options);
    return options.detailed ? print_commissions<CommissionDetailList>(options)
                            : print_commissions<CommissionSummaryList>(options);
}

void register_commission_list_window()
{
    register_accounting_print_window({.tag = list_report,
                                      .member = commission_list_member,
                                      .window = window::commission_list,
                                      .extra = true,
                                      .shown = list_shown,
                                      .run = print_from_window});
}

} // namespace velto
