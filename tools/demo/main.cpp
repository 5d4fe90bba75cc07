// velto-demo PATH [YEAR]: makes the demonstration archive at PATH for the fiscal
// year YEAR (this year by default), with its business up to today.

#include "platform/dates/dates.h"
#include "tools/demo/demo_company.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
    return 0;
}
