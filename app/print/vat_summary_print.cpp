/*
 * Lists the VAT summaries of one year with totals where the grouping keys change, then, if wanted,
 * those of the next year on a new page. The rows are read once into memory and filtered for each
 * year. Two nested levels of totals follow the rows: a row first closes the groups it does not
 * belong to, then is printed, then is added to both levels. Grouping only compares neighbouring
 * rows, so they must arrive in the order of the keys.
 */
#include "app/print/vat_summary_print.h"

#include "app/cards/list_reads.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/dictionary.h"
#include "app/shell/message_boxes.h"
#include "app/shell/prompts.h"
#include "business/amounts.h"
#include "platform/core/report.h"
#include "platform/graphics/cursors.h"
#include "records/vat_register_summary.h"
#include "resources/print/table_prints.h"
#include "resources/shell/texts.h"

#include <array>
#include <cstring>
#include <vector>

namespace velto {

namespace {

constexpr Tag read_context("PLRE");
constexpr int32_t answer_yes = 0;
constexpr size_t summed_pairs = 12;

using Sums = std::array<AmountPair, summed_pairs>;

// The twelve amounts of a row that totals add up, from the taxable amount on.
const AmountPair* pairs_of(const VatRegisterSummary& row)
{
    return &row.taxable;
}
// The twelve pairs are indexed as one array from the taxable amount on, so the twelfth must lie
// exactly 11 pairs after the first. A field added or removed between them stops the build here
// instead of shifting the sums.
static_assert(offsetof(VatRegisterSummary, year_out_of_scope_taxable) ==
              offsetof(VatRegisterSummary, taxable) + (summed_pairs - 1) * sizeof(AmountPair));

// The counted flag tells a level without rows, which prints nothing, from one whose amounts add up
// to zero.
struct Level
{
    Sums sums{};
    bool counted = false;
    std::string key;
    std::string label;
};

// The first level is the inner group and the second the outer one. Call before and then add for
// each row, and end once after the last, or the final groups go unprinted.
class Totals
{
public:
    Totals(PrintRun& run, bool by_code) : run_(run), by_code_(by_code) {}

    // Totals whose key the row changes are printed first; false once stopped.
    bool before(const VatRegisterSummary& row)
    {
        // A change of the outer key closes the inner group as well, even if the inner key stays
        // the same. When register A of settlement 1 is followed by register A of settlement 2, the
        // register's total is printed and then the settlement's.
        bool second_changes = second_.counted && second_.key != second_key(row);
        if ((second_changes || (first_.counted && first_.key != first_key(row))) && !print(first_))
            return false;
        return !second_changes || print(second_);
    }
    void add(const VatRegisterSummary& row)
    {
        // Both levels sum the rows themselves, so the outer total does not depend on the inner
        // one, which is reset when printed.
        for (Level* level : {&first_, &second_}) {
            for (size_t i = 0; i < summed_pairs; ++i)
                level->sums[i] =
                    business::add_amount_pair_to(company_settings(), level->sums[i], pairs_of(row)[i]);
            level->counted = true;
        }
        // Replaced only now, because before has to compare the row with the keys of the group
        // still open.
        first_.key = first_key(row);
        second_.key = second_key(row);
        first_.label = text_of(by_code_ ? text::vat_code_total : text::register_total) + " " + first_.key;
        second_.label = text_of(by_code_ ? text::register_total : text::settlement_total) + " " + second_.key;
    }
    bool end() { return print(first_) && print(second_); }

private:
    static std::string text_of(TextKey key) { return dictionary_text(key).value_or(""); }
    std::string first_key(const VatRegisterSummary& row) const
    {
        // By code, VAT codes are totalled within a register; otherwise registers are totalled
        // within a settlement.
        return by_code_ ? row.vat_code.str() : row.vat_register_code.str();
    }
    std::string second_key(const VatRegisterSummary& row) const
    {
        return by_code_ ? row.vat_register_code.str() : std::to_string(row.settlement_number);
    }
    bool print(Level& level)
    {
        if (!level.counted)
            return true;
        VatSummaryListTotals totals;
        totals.label.assign_cut(level.label);
        totals.taxable = level.sums[0].euro;
        totals.vat = level.sums[1].euro;
        totals.not_deducted = level.sums[2].euro;
        // Emptied once its figures are copied out, so the next group starts from zero and a second
        // print of the same level does nothing.
        level = Level{};
        return run_.print(VatSummaryList::sections::totals, totals);
    }

    PrintRun& run_;
    bool by_code_;
    Level first_, second_;
};

bool wanted(const VatRegisterSummary& row, int16_t year, const VatSummaryChoice& choice)
{
    // Settlement number 0 marks the progressive rows; a print shows either those or the numbered
    // ones, not both together.
    return row.vat_year == year && (row.settlement_number == 0) == choice.progressives;
}

VatSummaryListRow row_of(const VatRegisterSummary& summary)
{
    VatSummaryListRow row;
    row.register_code.assign_cut(summary.vat_register_code.view());
    row.vat_code.assign_cut(summary.vat_code.view());
    row.settlement = summary.settlement_number;
    row.taxable = summary.taxable.euro;
    row.vat = summary.vat.euro;
    row.not_deducted = summary.non_deductible_vat.euro;
    return row;
}

void show_year(PrintRun& run, int16_t year)
{
    RecordImage heading;
    // Without a heading record large enough for the fields, the year is simply not set and the
    // print goes on.
    if (failed(RPGetSectionRecord(run.job(), static_cast<int32_t>(VatSummaryList::sections::heading.value),
                                  &heading)) ||
        !heading.data || heading.length < sizeof(VatSummaryListHeading))
        return;
    VatSummaryListHeading fields;
    std::memcpy(&fields, heading.data, sizeof fields);
    fields.year = year;
    std::memcpy(heading.data, &fields, sizeof fields);
}

// The table's rows in the order of its list; one that cannot be read is reported and left out.
std::vector<VatRegisterSummary> list_rows(PrintRun& run, ArchiveDesc& table)
{
    std::vector<VatRegisterSummary> rows;
    for (int32_t position = 1; position <= table.list_count; ++position) {
        run.step(position);
        if (Result read = read_list_record(table, position); failed(read)) {
            (void)report_error(read, read_context, "", 0);
            continue;
        }
        VatRegisterSummary row{};
        // Copies no more than the shorter of the two lengths; whatever the table's record does not
        // cover stays zero.
        std::memcpy(&row, list_record(table),
                    std::min<size_t>(sizeof row, static_cast<size_t>(table.max_master_len)));
        rows.push_back(row);
    }
    return rows;
}

} // namespace

bool print_vat_summaries(PrintRun& run, std::span<const VatRegisterSummary> rows, bool by_code, int16_t year,
                         const VatSummaryChoice& choice)
{
    Totals totals(run, by_code);
    bool any = false;
    for (const VatRegisterSummary& row : rows) {
        if (!wanted(row, year, choice))
            continue;
        any = true;
        if (!totals.before(row))
            return false;
        // The synthetic print leaves out the row but still adds it below, so its totals match
        // those of the full print.
        if (!choice.synthetic && !run.print(VatSummaryList::sections::row, row_of(row)))
            return false;
        totals.add(row);
    }
    // A year without summaries says so, rather than leave its page blank.
    return any ? totals.end() : run.print(VatSummaryList::sections::none);
}

Result print_vat_summary_table(ArchiveDesc& table)
{
    VatSummaryChoice choice;
    choice.synthetic = ask_user(Tag(text::vat_summary_synthetic.key), buttons::no_yes) == answer_yes;
    choice.this_year_only = ask_user(Tag(text::vat_summary_this_year.key), buttons::no_yes) == answer_yes;
    PrintRun run(
        {.busy = table.tag, .report = table.tag, .layout = VatSummaryList::id, .count = table.list_count});
    if (!run)
        return run.result();
    // Ctrl is looked at here, after the questions are answered and the run is open, so it must be
    // held down at this point.
    choice.progressives = (OSGetModifierKeys() & modifier_ctrl) != 0;
    std::vector<VatRegisterSummary> rows = list_rows(run, table);
    // The grouping follows the key the list is sorted by, since rows in another order would break
    // the groups into pieces.
    bool by_code = table.key_no == 1;
    (void)run.heading(VatSummaryList::sections::heading);
    int16_t year = company_state().status.vat_year;
    show_year(run, year);
    // The second year is skipped when the user asked for this year only and when the first print
    // was stopped.
    if (!print_vat_summaries(run, rows, by_code, year, choice) || choice.this_year_only)
        return run.finish();
    // The next year on a page of its own.
    if (failed(run.new_page()))
        return run.finish();
    show_year(run, static_cast<int16_t>(year + 1));
    (void)print_vat_summaries(run, rows, by_code, static_cast<int16_t>(year + 1), choice);
    return run.finish();
}

} // namespace velto
