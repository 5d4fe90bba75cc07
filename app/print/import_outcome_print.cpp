/*
 * Turns the outcomes an import collected into one printed list: a heading, one row per entry and a
 * closing summary of the counters. The archive of the first entry picks the sections for the whole
 * list, so the entries are taken to come from a single archive. PrintRun carries the state of the
 * printing, and a row it refuses ends the loop early, before the summary.
 */
#include "app/print/import_outcome_print.h"

#include "app/print/print_run.h"
#include "resources/print/print.h"

namespace velto {

namespace {

constexpr Tag articles("DBMG");
constexpr Tag agreement_rows("DBRQ");

using Sections = ImportOutcomeList::sections;

ImportOutcomeRow row_of(const ImportOutcomeEntry& entry, const ImportOutcomes& outcomes)
{
    ImportOutcomeRow row;
    row.outcome.assign_cut(import_outcome_text(entry.outcome));
    row.code.assign_cut(entry.texts[0]);
    row.description.assign_cut(entry.texts[1]);
    row.second.assign_cut(entry.texts[2]);
    row.archive_name.assign_cut(entry.archive == articles ? "Articoli" : "Righe accordi quadro");
    // The detail is an index into the details kept beside the entries; without one the row's error
    // keeps its initial value.
    if (entry.detail)
        row.error = outcomes.details[*entry.detail].error;
    return row;
}

// An article's row shows by its section whether the change raised or lowered the figure.
Tag article_section(const ImportOutcomeEntry& entry, const ImportOutcomes& outcomes)
{
    // No detail counts as a change of 0, which prints as imported; 5 goes to raised and -5 to
    // lowered.
    int32_t change = entry.detail ? outcomes.details[*entry.detail].change : 0;
    return change > 0 ? Sections::raised : change < 0 ? Sections::lowered : Sections::imported;
}

ImportOutcomeListSummary summary_of(const ImportOutcomes& outcomes)
{
    const auto& c = outcomes.counters;
    // Filled by position, so the summary's fields must stay in the order of the counters.
    return {c[0], c[1], c[2], c[3], c[4], c[5]};
}

} // namespace

Result print_import_outcome(const ImportOutcomes& outcomes, bool plain, bool to_screen)
{
    (void)plain; // the layout has no caption that a plain report leaves out
    // Tested before front() is called, which needs at least one entry.
    if (outcomes.entries.empty())
        return 0;
    Tag archive = outcomes.entries.front().archive;
    if (archive != articles && archive != agreement_rows)
        return 0;
    PrintRequest request{.busy = import_outcome_report,
                         .report = import_outcome_report,
                         .layout = ImportOutcomeList::id,
                         .count = static_cast<int32_t>(outcomes.entries.size())};
    if (to_screen)
        request.without_dialog = PrintDestination::screen;
    PrintRun run(request);
    if (!run)
        return run.result();
    (void)run.heading(Sections::heading);
    int32_t position = 0;
    for (const ImportOutcomeEntry& entry : outcomes.entries) {
        run.step(++position);
        Tag section = archive == articles ? article_section(entry, outcomes) : Sections::agreement;
        if (!run.print(section, row_of(entry, outcomes)))
            return run.finish();
    }
    (void)run.print(Sections::summary, summary_of(outcomes));
    return run.finish();
}

} // namespace velto
