// velto-demo PATH [YEAR]: makes the demonstration archive at PATH for the fiscal
// year YEAR (this year by default), with its business up to today and its VAT
// settled every month before this one.

#include "platform/dates/dates.h"
#include "tools/demo/demo_company.h"
#include "tools/demo/demo_vat.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    using namespace velto;
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: velto-demo PATH [YEAR]\n");
        return 2;
    }
    DayNumber today = DTGetToday();
    int year = argc == 3 ? std::atoi(argv[2]) : today.date().year;
    auto year_end = DayNumber::from_date(31, 12, year);
    if (!year_end) {
        std::fprintf(stderr, "velto-demo: not a fiscal year: %s\n", argv[2]);
        return 2;
    }
    DayNumber until = std::min(*year_end, today);
    if (Result made = demo::make_demo_archive(argv[1], year, until); failed(made)) {
        std::fprintf(stderr, "velto-demo: no demonstration archive was made, error %d\n", int(made));
        return 1;
    }
    // The VAT books are kept through the program itself, in a home of their own.
    namespace fs = std::filesystem;
    std::string scratch = (fs::temp_directory_path() / "velto-demo-XXXXXX").string();
    if (!mkdtemp(scratch.data())) {
        std::fprintf(stderr, "velto-demo: no scratch folder for the VAT books\n");
        fs::remove(argv[1]);
        return 1;
    }
    setenv("VELTO_HOME", (scratch + "/").c_str(), 1);
    fs::path dictionary =
        fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "share/velto/VeltoDic.tdic";
    Result settled = demo::settle_demo_vat(argv[1], until, dictionary.string(), scratch);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    if (failed(settled)) {
        std::fprintf(stderr, "velto-demo: the VAT books could not be kept, error %d; no archive was left\n",
                     int(settled));
        fs::remove(argv[1], ignored);
        return 1;
    }
    return 0;
}
