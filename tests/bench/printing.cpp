// Printing rows to a text file: the time must grow with the rows, no faster,
// and the memory must not grow with them at all.
#include "app/print/destination.h"
#include "app/print/print_run.h"
#include "bench/bench.h"
#include "platform/core/report.h"
#include "resources/print/print.h"
#include "resources/program_resources.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace velto;

namespace {

// Resident memory in kilobytes, from the number after the VmRSS label in /proc/self/status. The
// file is read word by word, so that number is simply the next extraction. The result is 0 when
// the file cannot be opened or has no such label.
long resident_kilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
    return 0;
}

// Seconds taken to print the rows, or -1 when the run cannot start, print a row or finish. The
// clock starts before the run is built and stops after finish(), so opening and closing the output
// count too.
double print_rows(int32_t rows)
{
    auto start = std::chrono::steady_clock::now();
    PrintRun run({.busy = Tag("BNCH"), .layout = ImportOutcomeList::id, .count = rows});
    if (!run)
        return -1;
    // One row serves the whole run: the texts set here stay, and only the code and the error
    // number change in the loop.
    ImportOutcomeRow row;
    row.outcome.assign_cut("Importato");
    row.description.assign_cut("Articolo di prova");
    for (int32_t i = 1; i <= rows; ++i) {
        run.step(i);
        row.code.assign_cut("ART" + std::to_string(i));
        row.error = i;
        run.put(ImportOutcomeList::sections::imported, row);
        if (!run.print(ImportOutcomeList::sections::imported))
            return -1;
    }
    return failed(run.finish()) ? -1 : bench::seconds_since(start);
}

} // namespace

int main()
{
    std::filesystem::path home = velto::bench::scratch_folder("velto-bench-printing");
    setenv("VELTO_HOME", (home.string() + "/").c_str(), 1);
    register_program_resources();
    set_error_reporter([](Result code, Tag, std::string_view, int) { return code; });
    FileSpec file;
    if (failed(FAPathToFileSpec(&file, (home / "stampa.txt").string(), true)))
        return 1;
    answer_destination_with_text_file(file);
    (void)print_rows(1000); // warm up
    long before_small = resident_kilobytes();
    double small = print_rows(10'000);
    long after_small = resident_kilobytes();
    double large = print_rows(100'000);
    long after_large = resident_kilobytes();
    std::filesystem::remove_all(home);
    // A failed run gives -1, and a zero time would break the division below, so both end the
    // program here.
    if (small <= 0 || large <= 0)
        return 1;
    bench::report_figure("printing 10,000 rows to a text file s", small);
    bench::report_figure("printing 100,000 rows to a text file s", large);
    // Ten times the rows should cost ten times as much; 12 leaves a fifth over that, while
    // quadratic work would come near 100.
    bool ok = bench::report("printing 100,000 rows / 10,000 rows", large / small, 12.0);
    // The base is the higher of the two earlier readings, and a fall counts as no growth: readings
    // of 9000, 9400 and 9300 give 0, not 300.
    long growth = std::max(0L, after_large - std::max(after_small, before_small));
    // The report stands before the && so that the memory figure is printed even when the time
    // ratio has already failed.
    ok = bench::report("printing memory grown by 100,000 rows KB", static_cast<double>(growth), 1024.0) && ok;
    return ok ? 0 : 1;
}
