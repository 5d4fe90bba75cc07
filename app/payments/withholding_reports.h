#pragma once
// The reports of the tax withheld on fees paid to third parties: the list of
// fees, alone or beside the payments of their withholding; the yearly
// certificate to each payee; and the sections D and D1 of the annual return.
// They only read the archives.

#include "platform/core/error.h"
#include "platform/dates/day_number.h"

#include <string>

namespace velto {

struct FeeListOptions
{
    enum class Order
    {
        by_date,
        by_payee,
    };
    enum class Payments
    {
        paid,   // fees whose withholding a payment holds
        unpaid, // fees whose withholding waits
        both,
    };
    bool with_payments = false; // each fee beside the payment of its withholding
    Order order = Order::by_date;
    Payments payments = Payments::both; // with the payments only
    int32_t year = 0;                   // the year the fees refer to; 0 any
    DayNumber from_date, to_date;       // null: open
    std::string from_payee, to_payee;   // empty: open
};

enum class ReturnSection
{
    d,    // self-employment
    d1,   // commissions
    both, // certificates only
};

struct CertificateOptions
{
    ReturnSection section = ReturnSection::both;
    int16_t year = 0; // the certification year; 0 any
    std::string from_payee, to_payee;
};

struct ReturnSectionOptions
{
    ReturnSection section = ReturnSection::d;
    int16_t year = 0;
};

// 0, print_stopped, or why nothing was printed.
Result print_fee_list(const FeeListOptions& options);
Result print_withholding_certificates(const CertificateOptions& options);
Result print_return_sections(const ReturnSectionOptions& options);

void register_withholding_report_windows();

} // namespace velto
