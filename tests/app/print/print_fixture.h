/*
 * Gives each print test a temporary home of its own and replaces the program's message box, error
 * reporter and destination dialog, which are set for the whole process. The first two write to the
 * recorder shared through recorded(), and TearDown takes all three out again. A test opens a
 * PrintRun on outcome_request, feeds it through print_rows, finishes it and then reads the text
 * file with printed().
 */
#pragma once
// Prints of the import outcome report into a text file, with the destination
// answered in place of the person and messages and reports recorded.

#include "app/print/destination.h"
#include "app/print/import_outcome_print.h"
#include "app/print/print_run.h"
#include "app/shell/messages.h"
#include "app/shell/settings.h"
#include "platform/core/report.h"
#include "platform/files/temp_folder.h"
#include "resources/print/print.h"
#include "resources/program_resources.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velto::testing {

struct PrintRecorder
{
    std::vector<Result> messages;
    std::vector<std::pair<Result, Tag>> reports;
};

// One instance for the program, which the hooks can reach without capturing anything.
inline PrintRecorder& recorded()
{
    static PrintRecorder r;
    return r;
}

class PrintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(setenv("VELTO_HOME", (home.path() + "/").c_str(), 1), 0);
        register_program_resources();
        // Emptied here because the recorder outlives each test, and tests compare its whole
        // contents.
        recorded() = {};
        set_numbered_message_box([](Result code) {
            recorded().messages.push_back(code);
            return 1;
        });
        set_error_reporter([](Result code, Tag context, std::string_view, int) {
            recorded().reports.emplace_back(code, context);
            // The code is handed back unchanged, so the caller still sees the failure it reported.
            return code;
        });
        set_default_program_config(program_config());
        to_text_file(folder.spec("stampa.txt"));
    }
    void TearDown() override
    {
        set_destination_answer(nullptr);
        set_error_reporter(nullptr);
        set_numbered_message_box(nullptr);
        unsetenv("VELTO_HOME");
    }

    void to_text_file(const FileSpec& file) { answer_destination_with_text_file(file); }
    std::string printed() const { return folder.read("stampa.txt"); }
    bool reported(Tag context) const
    {
        for (const auto& r : recorded().reports)
            if (r.second == context)
                return true;
        return false;
    }

    static PrintRequest outcome_request(int32_t rows)
    {
        return {.busy = import_outcome_report,
                .report = import_outcome_report,
                .layout = ImportOutcomeList::id,
                .count = rows};
    }
    // One row of the report for each i, its code "A" and the number.
    static void print_rows(PrintRun& run, int32_t from, int32_t to)
    {
        for (int32_t i = from; i <= to; ++i) {
            run.step(i);
            ImportOutcomeRow row;
            row.outcome.assign_cut("Importato");
            row.code.assign_cut("A" + std::to_string(i));
            // A refused row, after a stop or an output error, ends the loop; the caller learns the
            // reason from finish().
            run.put(ImportOutcomeList::sections::imported, row);
            if (!run.print(ImportOutcomeList::sections::imported))
                return;
        }
    }

    TempFolder home;
    TempFolder folder;
};

} // namespace velto::testing
