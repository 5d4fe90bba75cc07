/*
 * Prints the lists of allocation rules, of aggregations and of cost-centre movements. A window's
 * handler turns its page into options; the print function then opens a PrintRun, prints the
 * heading and scans the archive in the chosen order from the lower bound. Each record is judged as
 * wanted, skipped or past the end, and a wanted one is printed with its detail rows. Rules and
 * aggregations share one template, while the movements go through an object that also carries the
 * final total. A stop or a failed read travels back as the Result given to finish_telling.
 */
#include "app/costs/centre_lists.h"

#include "app/account_reports/print_options.h"
#include "app/print/print_run.h"
#include "app/shell/counters.h"
#include "app/shell/form_controls.h"
#include "app/shell/lookups.h"
#include "database/db.h"
#include "records/allocation_rule.h"
#include "records/allocation_rule_row.h"
#include "records/cost_centre.h"
#include "records/cost_centre_aggregation.h"
#include "records/cost_centre_aggregation_row.h"
#include "records/cost_centre_movement.h"
#include "records/cost_centre_movement_row.h"
#include "records/customer_supplier.h"
#include "records/ledger_account.h"
#include "records/record_support.h"
#include "resources/costs/cost_centre_lists.h"

namespace velto {

namespace {

constexpr Tag allocation_report("PRRI"), movement_report("MVCC");

// A centre that did not read stays in `reads`, and its line is not printed.
std::string centre_description(std::string_view code, Reads& reads)
{
    std::optional<CostCentre> found = reads.named(CostCentre::by_code, code);
    return found ? found->description.str() : "";
}

// ---- The allocation rules and the aggregations: one print, two archives.

struct AllocationRules
{
    using Master = AllocationRule;
    using Row = AllocationRuleRow;
    using Layout = AllocationList;
    // The layouts name this section differently, so each archive offers it under one name that
    // print_masters can use.
    static constexpr Tag master_section = Layout::sections::rule;

    static AllocationListRow line_of(const Row& row, Reads& reads)
    {
        AllocationListRow line{};
        line.cost_centre = row.cost_centre_code;
        line.description.assign_cut(centre_description(row.cost_centre_code.view(), reads));
        line.share = row.share_percent;
        return line;
    }
};

// A row here names either a centre or another aggregation. A nested aggregation takes one line
// with its code and description; it is not opened into its centres, and no share is set for it.
struct Aggregations
{
    using Master = CostCentreAggregation;
    using Row = CostCentreAggregationRow;
    using Layout = AggregationList;
    static constexpr Tag master_section = Layout::sections::aggregation;

    static AggregationListRow line_of(const Row& row, Reads& reads)
    {
        AggregationListRow line{};
        bool nested = row.kind == Row::Kind::aggregation;
        line.kind.assign_cut(nested ? "Aggregazione" : "Centro");
        if (nested) {
            line.code.assign_cut(row.aggregation_code.view());
            if (std::optional<CostCentreAggregation> found =
                    reads.named(CostCentreAggregation::by_code, row.aggregation_code.view()))
                line.description = found->description;
        } else {
            line.code = row.cost_centre_code;
            line.description.assign_cut(centre_description(row.cost_centre_code.view(), reads));
            line.share = row.share_percent;
        }
        return line;
    }
};

// Where a record lies against the window's ranges, the bound of its order ending the scan.
enum class InRange
{
    yes,
    // Outside the ranges, though a later record may still be inside them.
    skip,
    // Beyond the upper bound of the scan's own order, so no later record can be wanted.
    past,
};

// A zero to_number or an empty to_code leaves that range open above. In number order with
// to_number 10, rule 11 ends the scan; in code order the same rule is only skipped, because a
// later code may belong to rule 7.
InRange allocation_in_range(const AllocationListOptions& options, int32_t number, std::string_view code)
{
    bool number_past = options.to_number != 0 && number > options.to_number;
    // Codes compare as plain text, so an upper bound of "B" leaves out "B1", which sorts after it.
    bool code_past = !options.to_code.empty() && std::string_view(options.to_code) < code;
    if (options.by_code ? code_past : number_past)
        return InRange::past;
    bool number_out = number < options.from_number || number_past;
    bool code_out = code < std::string_view(options.from_code) || code_past;
    // Only the range that the scan does not follow is tested here. The lower bound of the scan's
    // own order is kept by the start key in print_masters, so the two must agree.
    return (options.by_code ? number_out : code_out) ? InRange::skip : InRange::yes;
}

// Prints the wanted masters with their rows. It sets printed_any as soon as one master is out,
// which tells the caller whether the "empty" section is needed.
template <class Archive>
Result print_masters(PrintRun& run, const AllocationListOptions& options, bool& printed_any)
{
    using Master = typename Archive::Master;
    Master probe{};
    probe.header.id = options.from_number;
    probe.code.assign_cut(options.from_code);
    // Only the first field of the key is filled from the probe, as the scan needs no more than its
    // lower bound. The key number chosen below must be that of the same key.
    std::vector<unsigned char> start =
        options.by_code ? key_prefix(Master::by_code, probe, 1) : key_prefix(Master::by_id, probe, 1);
    int32_t key = options.by_code ? Master::by_code.number : Master::by_id.number;
    int32_t position = 0;
    auto masters = db::scan<Master>(key, start);
    for (const Master& master : masters.records()) {
        // Asked before the range test, so that the position also moves over skipped records and
        // the print can be stopped during a long stretch of them.
        if (!run.next_row(position))
            return print_stopped;
        InRange range = allocation_in_range(options, master.header.id, master.code.view());
        if (range == InRange::past)
            break;
        if (range == InRange::skip)
            continue;
        // The gap goes before each master but the first, which leaves none after the last.
        if (printed_any && !run.print(Archive::Layout::sections::gap))
            return print_stopped;
        CostListHeader head{};
        head.number = master.header.id;
        head.code = master.code;
        head.description = master.description;
        if (!run.print(Archive::master_section, head))
            return print_stopped;
        printed_any = true;
        TRY(db::for_each_detail<typename Archive::Row>(master.header.id, [&](const auto& row) -> Result {
            // A fresh Reads for each row: its error is checked before the row is printed, so a
            // line with a name that failed to read never reaches the page.
            Reads reads;
            auto line = Archive::line_of(row, reads);
            TRY(reads.error());
            return run.print(Archive::Layout::sections::row, line) ? Result{0} : print_stopped;
        }));
    }
    // The loop itself cannot report a failed read, so the scan is asked once it has ended.
    return masters.error();
}

template <class Archive>
Result run_allocation_list(const AllocationListOptions& options)
{
    // The count is that of the whole archive, not of the chosen range.
    PrintRun run({.busy = allocation_report,
                  .report = allocation_report,
                  .layout = Archive::Layout::id,
                  .count = get_record_count(Archive::Master::tag)});
    if (!run)
        return run.result();
    (void)run.heading(Archive::Layout::sections::heading);
    bool printed_any = false;
    Result printed = print_masters<Archive>(run, options, printed_any);
    // A failed or stopped print must not claim that the list is empty, so this section needs both
    // success and nothing printed.
    if (succeeded(printed) && !printed_any)
        (void)run.print(Archive::Layout::sections::empty);
    return run.finish_telling(printed);
}

// ---- The movements

using MovementSections = CentreMovementList::sections;

// Serves a single print: printed_any_ and total_ are never reset. It keeps references to the run
// and the options, which must outlive it.
class MovementListPrint
{
public:
    MovementListPrint(PrintRun& run, const CentreMovementListOptions& options) : run_(run), options_(options)
    {}

    Result movements();
    bool printed_any() const { return printed_any_; }

private:
    InRange in_range(const CostCentreMovement& movement) const;
    Result movement(const CostCentreMovement& movement);
    MovementListLine line_of(const CostCentreMovement& movement) const;
    MovementListRow line_of(const CostCentreMovementRow& row) const;

    PrintRun& run_;
    const CentreMovementListOptions& options_;
    bool printed_any_ = false;
    Amount total_;
    mutable Reads reads_; // the names a line takes: one that did not read stops the list
};

// The causal is compared over what was typed, without its trailing blanks.
bool causal_matches(const CostCentreMovement& movement, std::string_view causal)
{
    // An empty causal lets every movement through; otherwise "VE" accepts both "VE" and "VE1".
    return causal.empty() || movement.causal_code.stored().starts_with(causal);
}

// Follows the same scheme as allocation_in_range, with the date in place of the code. By date, a
// movement numbered above to_number is skipped rather than ending the scan, since a later date may
// carry a lower number.
InRange MovementListPrint::in_range(const CostCentreMovement& movement) const
{
    int32_t number = movement.header.id;
    DayNumber date = movement.registration_date;
    bool number_past = options_.to_number != 0 && number > options_.to_number;
    bool date_past = !options_.to.is_null() && options_.to < date;
    if (options_.by_date ? date_past : number_past)
        return InRange::past;
    bool number_out = number < options_.from_number || number_past;
    bool date_out = date < options_.from || date_past;
    if (options_.by_date ? number_out : date_out)
        return InRange::skip;
    // Neither the causal nor the filter follows the key order, so a mismatch can only skip the
    // movement. They come last, after the cheaper range tests.
    if (!causal_matches(movement, options_.causal) || !business::passes_selections(movement, options_.extra))
        return InRange::skip;
    return InRange::yes;
}

MovementListLine MovementListPrint::line_of(const CostCentreMovement& movement) const
{
    MovementListLine line{};
    line.number = movement.header.id;
    line.registration_date = movement.registration_date;
    line.causal_code = movement.causal_code;
    line.document_number = movement.document_number;
    line.document_date = movement.document_date;
    line.party_code = movement.party_code;
    // A movement without a party needs no lookup, and a party that is not found leaves the name
    // blank.
    if (!movement.party_code.empty())
        if (std::optional<CustomerSupplier> party =
                reads_.named(CustomerSupplier::by_code, movement.party_code.view()))
            line.party_name.assign_cut(party->name.view());
    line.journal_entry = movement.journal_entry_number;
    return line;
}

MovementListRow MovementListPrint::line_of(const CostCentreMovementRow& row) const
{
    MovementListRow line{};
    line.cost_centre = row.cost_centre_code;
    line.account_code = row.account_code;
    if (std::optional<LedgerAccount> account = reads_.named(LedgerAccount::by_code, row.account_code.view()))
        line.account_name = account->description;
    line.description = row.description;
    line.amount = row.amount;
    return line;
}

// Prints one movement: heading, rows and its total. A movement without rows still gets its heading
// and total.
Result MovementListPrint::movement(const CostCentreMovement& movement)
{
    if (printed_any_ && !run_.print(MovementSections::gap))
        return print_stopped;
    MovementListLine heading = line_of(movement);
    // Checked before printing, because line_of can only leave a failed lookup in reads_ and has no
    // result of its own to return.
    TRY(reads_.error());
    if (!run_.print(MovementSections::movement, heading))
        return print_stopped;
    printed_any_ = true;
    Amount total;
    TRY(db::for_each_detail<CostCentreMovementRow>(movement.header.id, [&](const CostCentreMovementRow& row) {
        // Amounts are added with their sign: rows of 100.00 and -30.00 give a movement total of
        // 70.00.
        total += row.amount;
        MovementListRow line = line_of(row);
        TRY(reads_.error());
        return run_.print(MovementSections::row, line) ? Result{0} : print_stopped;
    }));
    // Reached only when all the rows were printed, so total_ holds the sum of complete movements.
    total_ += total;
    return run_.print(MovementSections::movement_total, MovementListTotal{total}) ? Result{0} : print_stopped;
}

Result MovementListPrint::movements()
{
    CostCentreMovement probe{};
    probe.header.id = options_.from_number;
    probe.registration_date = options_.from;
    // The probe's number or date becomes the start key. in_range does not test the lower bound of
    // the scan's own order and relies on this start.
    std::vector<unsigned char> start = options_.by_date
                                           ? key_prefix(CostCentreMovement::by_registration_date, probe, 1)
                                           : key_prefix(CostCentreMovement::by_id, probe, 1);
    int32_t key =
        options_.by_date ? CostCentreMovement::by_registration_date.number : CostCentreMovement::by_id.number;
    int32_t position = 0;
    auto movements = db::scan<CostCentreMovement>(key, start);
    for (const CostCentreMovement& movement : movements.records()) {
        if (!run_.next_row(position))
            return print_stopped;
        InRange range = in_range(movement);
        if (range == InRange::past)
            break;
        if (range == InRange::yes)
            TRY(this->movement(movement));
    }
    // A scan that broke off returns here, before a final total could be printed over part of the
    // movements.
    TRY(movements.error());
    // With nothing printed there is no total to give; print_centre_movement_list prints the
    // "empty" section instead.
    if (!printed_any_)
        return 0;
    return run_.print(MovementSections::final_total, MovementListTotal{total_}) ? Result{0} : print_stopped;
}

// ---- The windows

namespace aitem = item::allocation_list;
namespace mitem = item::centre_movement_list;

void allocation_list_shown(WindowId window, FormRecord* form)
{
    set_control_value(window, form, aitem::tipo, aitem::ripa_bit);
    // Sort value 1 is the order by number: the handler below takes only 2 as the order by code.
    set_control_value(window, form, aitem::sort, 1);
}

void print_allocation_list_from_window(FormRecord* form, const business::SelectionFilter*)
{
    AllocationListPageBuffer page;
    (void)read_grid(form, aitem::fm01, page);
    AllocationListOptions options;
    // Any choice other than ripa_bit selects the aggregations.
    options.aggregations = control_value(form, aitem::tipo) != aitem::ripa_bit;
    options.by_code = control_value(form, aitem::sort) == 2;
    options.from_number = page.from_number;
    options.to_number = page.to_number;
    options.from_code = page.from_code.str();
    options.to_code = page.to_code.str();
    (void)print_allocation_list(options);
}

void movement_list_shown(WindowId window, FormRecord* form)
{
    set_control_value(window, form, mitem::sort, mitem::nume_bit);
}

// Cuts the blanks after the typed text, since causal_matches compares every character it is given:
// "VE  " becomes "VE" and can match "VE1". Text that is all blanks becomes empty, which means no
// limit on the causal.
std::string typed_causal(std::string_view typed)
{
    size_t end = typed.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view() : typed.substr(0, end + 1));
}

void print_movement_list_from_window(FormRecord* form, const business::SelectionFilter* extra)
{
    MovementListPageBuffer page;
    (void)read_grid(form, mitem::fm01, page);
    CentreMovementListOptions options;
    options.by_date = control_value(form, mitem::sort) == mitem::data_bit;
    options.from_number = page.from_number;
    options.to_number = page.to_number;
    options.from = page.from_date;
    options.to = page.to_date;
    options.causal = typed_causal(page.causal.stored());
    // Only the pointer is passed on, so the filter must stay alive until the print returns.
    options.extra = extra;
    (void)print_centre_movement_list(options);
}

} // namespace

Result print_allocation_list(const AllocationListOptions& options)
{
    return options.aggregations ? run_allocation_list<Aggregations>(options)
                                : run_allocation_list<AllocationRules>(options);
}

Result print_centre_movement_list(const CentreMovementListOptions& options)
{
    PrintRun run({.busy = movement_report,
                  .report = movement_report,
                  .layout = CentreMovementList::id,
                  .count = get_record_count(CostCentreMovement::tag)});
    if (!run)
        return run.result();
    (void)run.heading(MovementSections::heading);
    // Built after the heading and used for this run alone, so its totals start from nothing.
    MovementListPrint print(run, options);
    Result printed = print.movements();
    if (succeeded(printed) && !print.printed_any())
        (void)run.print(MovementSections::empty);
    return run.finish_telling(printed);
}

void register_centre_list_windows()
{
    register_accounting_print_window({.tag = allocation_report,
                                      .member = allocation_list_member,
                                      .window = window::allocation_list,
                                      .shown = allocation_list_shown,
                                      .run = print_allocation_list_from_window});
    // This window asks for the extra selections, which its handler passes to in_range; the
    // allocation handler ignores that argument.
    register_accounting_print_window({.tag = movement_report,
                                      .member = centre_movement_list_member,
                                      .window = window::centre_movement_list,
                                      .extra = true,
                                      .shown = movement_list_shown,
                                      .run = print_movement_list_from_window});
}

} // namespace velto
