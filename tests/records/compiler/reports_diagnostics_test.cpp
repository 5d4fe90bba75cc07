// Faults in report layouts stop the build with the file and line where they stand.
#include "compile.h"

#include <gtest/gtest.h>

namespace {

using velto::test::compile;
using velto::test::Outcome;

// A record the cases below print, lines 1 to 4.
constexpr const char* base = "record M headerless size 50\n"
                             "    day day MVDT \"Data\"\n"
                             "    description text 40 MVDS \"Descrizione\"\n"
                             "    amount amount MVIM \"Importo\"\n";
// Must equal the number of newlines in `base`. It is added to each case's line, so a line added to
// `base` without a change here shifts the expected position of every case.
constexpr int base_lines = 4;

struct BadCase
{
    const char* what;
    const char* source; // after `base`
    int line;           // in `source`
    // Only a part of the diagnostic, found as a substring, so the words round it are free to
    // change.
    const char* message;
};

const BadCase bad_cases[] = {
    {"misspelt field", "report 1 L \"T\"\n    section rows ROWS body of M\n        line day, descrizione\n",
     3, "no field 'descrizione' in section rows"},
    {"unknown record", "report 1 L \"T\"\n    section rows ROWS body of Moves\n        line day\n", 2,
     "no record Moves"},
    {"misspelt field in an expression",
     "report 1 L \"T\"\n    section rows ROWS body of M\n        line day\n        compute G0 += amont\n", 4,
     "no field 'amont' in section rows"},
    {"misspelt section in an expression",
     "report 1 L \"T\"\n    section rows ROWS body of M\n        line day\n    section tot TOTS\n"
     "        total amount\n        compute total = row.amount\n",
     6, "no section 'row' in report L"},
    {"an expression cut short",
     "report 1 L \"T\"\n    section rows ROWS body of M\n        line day\n        compute G0 += (amount *\n",
     4, "the expression ends too soon"},
    {"a stray sign in an expression",
     "report 1 L \"T\"\n    section rows ROWS body of M\n        line day\n        compute G0 = amount % 2\n",
     4, "'%' is no part of an expression"},
    {"a cell past the page",
     "report 1 L \"T\" columns 40\n    section rows ROWS body of M\n        line description at 10\n", 3,
     "runs past column 40"},
    {"cells that overlap",
     "report 1 L \"T\"\n    section rows ROWS body of M\n        line description, day at 20\n", 3,
     "overlaps the one before"},
    {"two bodies",
     "report 1 L \"T\"\n    section a AAAA body of M\n        line day\n    section b BBBB body of M\n"
     "        line day\n",
     4, "one body"},
    {"a section declared twice",
     "report 1 L \"T\"\n    section a AAAA of M\n        line day\n    section a AAAA of M\n        line "
     "day\n",
     4, "is declared twice"},
    {"an unknown word in a line", "report 1 L \"T\"\n    section rows ROWS of M\n        line day, 12\n", 3,
     "expected a field, a text in double quotes"},
    {"a bar code taller than a label",
     "report 1 L \"T\"\n    section rows ROWS of M\n        line barcode width 17 lines 40\n", 3,
     "a height of 1 to 20 lines"},
    {"duplicate report number",
     "report 1 L \"T\"\n    section a AAAA of M\n        line day\nreport 1 K \"U\"\n    section a AAAA of "
     "M\n"
     "        line day\n",
     4, "report 1 is declared twice"},
};

TEST(ReportsCompiler, EveryFaultNamesItsFileAndLine)
{
    // The checks are EXPECTs, so one failing case does not hide those after it; `what` tells them
    // apart in the output.
    for (const BadCase& bad : bad_cases) {
        Outcome run = compile(std::string(base) + bad.source);
        EXPECT_NE(run.status, 0) << bad.what;
        std::string where = "bad.vr:" + std::to_string(bad.line + base_lines) + ": ";
        size_t at = run.errors.find(where);
        EXPECT_NE(at, std::string::npos) << bad.what << "\n" << run.errors;
        // The search starts at the position found above, so the same words in an earlier
        // diagnostic do not count. When the position is missing, `at` is npos and this check fails
        // too.
        EXPECT_NE(run.errors.find(bad.message, at), std::string::npos) << bad.what << "\n" << run.errors;
    }
}

} // namespace
