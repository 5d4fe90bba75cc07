#include "sample/sample_print.h"

#include "app/print/destination.h"
#include "app/print/import_outcome_print.h"
#include "platform/files/file_spec.h"
#include "resources/program_resources.h"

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
    outcomes.counters = {1, 1, 1, 0, 0, 0};
    (void)print_import_outcome(outcomes, false, false);
}

void print_into(const std::string& path)
{
    FileSpec spec;
    if (failed(FAPathToFileSpec(&spec, path, true)))
        return;
    answer_destination_with_text_file(spec);
}

} // namespace velto::sample
