#pragma once
// The demonstration archive: a small hardware wholesaler with a shop counter
// and a year of its business (purchases, takings, payments, wages, rent, bank
// charges), posted through the same requests as the journal window sends, so
// that every figure is the server's own, and its sales, made through the
// program's documents (demo_sales.h).

#include "platform/core/error.h"
#include "platform/dates/day_number.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velto::demo {

inline constexpr const char* company_name = "Ferramenta Adige Srl";

// A sale of the year, as its documents will carry it: goods about worth
// `goods_cents` before VAT, hours of work about worth `services_cents`, part
// of the goods returned on a credit note, and the day the customer paid,
// none when it pays after the year or through its bills of the bank month.
struct DemoSale
{
    DayNumber date;
    std::string customer;
    int64_t goods_cents = 0, services_cents = 0;
    int64_t returned_cents = 0; // 0: nothing came back
    DayNumber returned_on;
    std::optional<DayNumber> paid_on;
};

// One posting of the year other than a sale, as the journal window sends it.
struct DemoPosting
{
    DayNumber date;
    std::string what;
    std::function<Result()> post;
};

// The year up to `until` (later events are left out, so a demo made in the
// middle of a year holds nothing after today), as every demo of the year
// draws it: its postings and its sales, each in date order.
struct DemoYear
{
    std::vector<DemoPosting> postings;
    std::vector<DemoSale> sales;
};
DemoYear demo_year(int year, DayNumber until);

// Makes the archive at `path` (never over an existing file) for the fiscal
// year `year`: the firm, its parties, banks, fixed assets, articles and
// agreements, and its stock's loads up to `until`. The year's postings and
// sales follow through the program (post_demo_year). A failed request is
// said on standard error and leaves no file.
[[nodiscard]] Result make_demo_archive(const std::string& path, int year, DayNumber until);

// The first day of the month whose supplier transfers and customer bank receipts
// go through the bank's files: the last whole month before `until`. In January,
// a day after `until`: no month is.
DayNumber bank_month_start(DayNumber until);

} // namespace velto::demo
