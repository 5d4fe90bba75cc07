/*
 * Works out a delivery date by gathering the article's open supplier rows, then adding them to the
 * free stock until the wanted quantity is covered. The calculation in forecast_delivery touches
 * neither database nor files: it returns the date with a log of its steps.
 * forecast_order_row_delivery joins the parts, reading the rows, running the calculation and
 * writing the log out, and a log that cannot be written does not change the result.
 */
#include "app/orders/order_forecast.h"

#include "app/shell/company_settings.h"
#include "app/shell/report_files.h"
#include "app/shell/settings.h"
#include "business/amounts.h"
#include "business/order_totals.h"
#include "database/db.h"
#include "platform/dates/dates.h"
#include "records/supplier_order_row.h"

#include <algorithm>
#include <cstdio>

namespace velto {

namespace {

std::string date_text(DayNumber day, int flags = date_with_separators | date_four_digit_year)
{
    char out[date_text_room] = "";
    int n = DTFormatDate(day, out, flags);
    // A negative length from the formatter gives an empty text; cast as it stands it would become
    // a huge size.
    return std::string(out, static_cast<size_t>(std::max(n, 0)));
}

// Erases whatever is not a digit, so that 10:45:30 becomes 104530 and can be part of a file name.
std::string digits_of(std::string text)
{
    std::erase_if(text, [](char c) { return c < '0' || c > '9'; });
    return text;
}

} // namespace

// With 10 available, 8 ordered by customers and a row of 5, 2 remain, which is too little for
// today. Arrivals of 2 and then 3 bring that to 4 and 7, so the date is the second arrival's. An
// exact cover is enough, since the tests ask for not less than the row.
DeliveryForecast forecast_delivery(const business::CompanySettings& company, const Quantity& available,
                                   const Quantity& ordered_by_customers, const Quantity& row_quantity,
                                   DayNumber today, std::vector<ArrivingRow> arriving)
{
    DeliveryForecast forecast;
    forecast.log.push_back("qta disponibile " + available.text());
    forecast.log.push_back("qta ordinata da clienti " + ordered_by_customers.text());
    forecast.log.push_back("qta riga ordine in esame " + row_quantity.text());
    forecast.log.push_back("-------");
    Quantity remaining = business::subtract_quantity_from(company, available, ordered_by_customers);
    forecast.log.push_back("qta_rimanente " + remaining.text());
    if (!(remaining < row_quantity)) {
        forecast.date = today;
        return forecast;
    }
    // Rows of the same date go by order number, and the stable sort keeps rows of one order in the
    // sequence they were passed in.
    std::stable_sort(arriving.begin(), arriving.end(), [](const ArrivingRow& a, const ArrivingRow& b) {
        return a.date < b.date || (!(b.date < a.date) && a.order_id < b.order_id);
    });
    for (const ArrivingRow& row : arriving) {
        remaining = business::add_quantity_to(company, remaining, row.quantity);
        char line[160];
        std::snprintf(line, sizeof line, "nr int. %d riga %d qta %s data prev. cons. %s rimanente %s",
                      row.order_id, row.row_number, row.quantity.text().c_str(), date_text(row.date).c_str(),
                      remaining.text().c_str());
        forecast.log.push_back(line);
        if (!(remaining < row_quantity)) {
            forecast.date = row.date;
            return forecast;
        }
    }
    // The rows ran out before covering the quantity, so the date keeps its null default.
    return forecast;
}

Result collect_open_supplier_rows(std::string_view article_code, std::vector<ArrivingRow>& found)
{
    business::CompanySettings company = company_settings();
    found.clear();
    SupplierOrderRow::keys::by_article_code_supplier_code_master_id_row_number start{};
    start.article_code.assign_cut(article_code);
    FixedText<16> wanted;
    wanted.assign_cut(article_code);
    return db::each<SupplierOrderRow>(
        SupplierOrderRow::by_article_code_supplier_code_master_id_row_number.number, start.first(1),
        [&](const SupplierOrderRow& row) {
            // The scan starts at the article's first key and the key is ordered by article, so the
            // first other code ends it. Returning true further down merely skips a row.
            if (row.article_code.view() != wanted.view())
                return false;
            if (row.quantity.is_zero() || !row.flags.has(SupplierOrderRow::Flags::confirmed) ||
                row.flags.has(SupplierOrderRow::Flags::fulfilled))
                return true;
            Quantity left = business::remaining_quantity(company, row.quantity, row.fulfilled_quantity,
                                                         row.cancelled_quantity);
            // A row delivered in full or beyond its quantity has nothing above zero left and must
            // not lower the running total.
            if (Quantity{} < left)
                found.push_back({row.delivery_date, row.master_id, row.row_number, left});
            return true;
        });
}

Result forecast_order_row_delivery(std::string_view article_code, const Quantity& row_quantity,
                                   const Quantity& available, const Quantity& ordered_by_customers,
                                   DayNumber& date)
{
    business::CompanySettings company = company_settings();
    DayNumber today = DTGetToday();
    std::vector<ArrivingRow> arriving;
    // A failed read leaves here, before a partly filled list can be taken for a forecast.
    TRY(collect_open_supplier_rows(article_code, arriving));
    DeliveryForecast forecast =
        forecast_delivery(company, available, ordered_by_customers, row_quantity, today, std::move(arriving));
    char time[date_text_room] = "";
    int n = DTFormatTime(DTGetTimeOfDay(), time, time_with_seconds);
    std::string name = "startex" + digits_of(std::string(time, static_cast<size_t>(std::max(n, 0)))) +
                       digits_of(date_text(today, date_four_digit_year)) + ".txt";
    FileSpec spec;
    if (succeeded(program_folder(spec)) && succeeded(spec.set_name(name))) {
        std::unique_ptr<ReportFile> file = open_report_file(spec);
        for (const std::string& line : forecast.log)
            if (failed(write_report_line(*file, line)))
                break;
        close_report_file(std::move(file));
    }
    date = forecast.date;
    return 0;
}

} // namespace velto
