/*
 * Fills import outcomes in memory, three hand-written articles or 20000 generated ones, and hands
 * them to the program's print. Both lists build their entries with article(), so they share one
 * archive tag and leave the last two texts empty. register_print_resources has to run before a
 * print, which reads the layouts, and print_into before the print whose destination it answers.
 */
#include "sample/sample_print.h"

#include "app/print/destination.h"
#include "app/print/import_outcome_print.h"
#include "app/print/print_state.h"
#include "platform/files/file_spec.h"
#include "resources/program_resources.h"

#include <cstdio>

namespace velto::sample {
namespace {

constexpr Tag articles("DBMG");

ImportOutcomeEntry article(ImportResult outcome, std::string code, std::string description)
{
    return {.outcome = static_cast<int16_t>(outcome),
            .archive = articles,
            .texts = {std::move(code), std::move(description), "", ""}};
}

} // namespace

void register_print_resources()
{
    register_program_resources();
}

void print_import_outcome_list()
{
    ImportOutcomes outcomes;
    outcomes.entries = {article(ImportResult::imported, "VITE-M6", "Vite esagonale M6"),
                        article(ImportResult::changed, "DADO-M6", "Dado esagonale M6"),
                        article(ImportResult::rejected, "RONDELLA", "Rondella piana")};
    // The counters are written by hand and must agree with the entries: one imported, one changed,
    // one rejected.
    outcomes.counters = {1, 1, 1, 0, 0, 0};
    (void)print_import_outcome(outcomes, false, false);
}

void print_long_import_outcome_list()
{
    constexpr int articles_in_long_list = 20000;
    ImportOutcomes outcomes;
    for (int n = 1; n <= articles_in_long_list; ++n) {
        // "ART", five digits and the closing zero take 9 bytes, up to "ART20000".
        char code[16];
        std::snprintf(code, sizeof code, "ART%05d", n);
        outcomes.entries.push_back(article(ImportResult::imported, code, "Articolo di prova"));
    }
    outcomes.counters = {articles_in_long_list, 0, 0, 0, 0, 0};
    (void)print_import_outcome(outcomes, false, false);
}

bool printing()
{
    return static_cast<bool>(print_engine().busy);
}

void print_into(const std::string& path)
{
    FileSpec spec;
    // A path that gives no file spec leaves the destination answer as it was.
    if (failed(FAPathToFileSpec(&spec, path, true)))
        return;
    answer_destination_with_text_file(spec);
}

} // namespace velto::sample
