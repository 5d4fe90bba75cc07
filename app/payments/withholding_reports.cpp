/*
 * Prints the three reports on fees with tax withheld: a list by month or by payee, with the
 * payments beside the fees if asked, the payees' certificates, and sections D and D1 of the
 * return. A `print_...` function hands `print_report` a callback that builds a printer object and
 * runs its scan. The scan follows a key whose order keeps a group's fees together, so a change of
 * month, payee, kind or rate is enough to close a group. `FeeTables` and `figures_of` give the
 * three reports the same lookups and sums. Amounts are added as lire and euro pairs and reduced to
 * one currency only when a line is filled. The windows at the end turn their controls into option
 * structs and call the same functions.
 */
#include "app/payments/withholding_reports.h"

#include "app/account_reports/print_options.h"
#include "app/payments/withholding_payment.h"
#include "app/print/print_run.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/counters.h"
#include "app/shell/dictionary.h"
#include "app/shell/form_controls.h"
#include "app/shell/grid_fields.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "business/amounts.h"
#include "database/db.h"
#include "records/fee_causal.h"
#include "records/fee_or_payment.h"
#include "records/payee.h"
#include "records/withholding_rate.h"
#include "resources/payments/withholding_reports.h"

#include <functional>
#include <map>

namespace velto {
namespace {

using business::CompanySettings;

// The code list in which `group_label` looks up a month by its number, 1 to 12.
constexpr int32_t month_list = 4;

// One table holds fees and payments alike, so a scan by any of its keys meets both. Each report
// has to pass its records through this test before it counts them as fees.
bool is_fee(const FeeOrPayment& record)
{
    return record.kind == FeeOrPayment::Kind::fee;
}

// What the reports work out of a fee.
struct FeeFigures
{
    // `outside` is the part of the gross on which no tax is withheld, expenses included; `net` is
    // the gross less the tax withheld. Social-security and fund contributions are not in these
    // figures: the certificates take them off on their own.
    AmountPair gross, outside, taxable, withholding, net;
    Percent rate;
};

// The tables a report reads again and again, each code read once.
class FeeTables
{
public:
    // The getters give nullopt both for a code that is not there and for a read that failed.
    // Callers go on with an empty name or a zero rate, so a report must look at `error()` before
    // it ends well.
    std::optional<Payee> payee(std::string_view code) { return cached(payees_, Payee::by_code, code); }
    std::optional<FeeCausal> causal(std::string_view code)
    {
        return cached(causals_, FeeCausal::by_code, code);
    }
    Percent rate(std::string_view code)
    {
        std::optional<WithholdingRate> rate = cached(rates_, WithholdingRate::by_code, code);
        return rate ? rate->rate : Percent{};
    }
    // The section of the return a fee belongs to; a fee without a causal is of neither.
    std::optional<FeeCausal::ReturnSection> section(const FeeOrPayment& fee)
    {
        std::optional<FeeCausal> found = causal(fee.causal_code.view());
        if (!found)
            return std::nullopt;
        return found->return_section;
    }
    // A table that did not read: what the report printed from it is wrong.
    Result error() const { return reads_.error(); }

private:
    template <typename R>
    std::optional<R> cached(std::map<std::string, std::optional<R>>& cache, const RecordKey<R>& key,
                            std::string_view code)
    {
        // `try_emplace` puts an empty entry in first, so a code that is not found is remembered
        // too and not read again for the next fee. The table is read only when the entry is new.
        auto [at, added] = cache.try_emplace(std::string(code));
        if (added)
            at->second = reads_.named(key, code);
        return at->second;
    }
    // Shared by the three caches, so one look at `error()` at the end of a report covers payees,
    // causals and rates together.
    Reads reads_;
    std::map<std::string, std::optional<Payee>> payees_;
    std::map<std::string, std::optional<FeeCausal>> causals_;
    std::map<std::string, std::optional<WithholdingRate>> rates_;
};

// The order matters, since the gross needs `outside` and the net needs the gross. With taxable
// 1000, non-taxable 100, expenses 50 and withholding 200, `outside` is 150, the gross 1150 and the
// net 950. The taxable amount and the withholding are taken as stored, not worked out again from
// the rate, which is there only to be printed.
FeeFigures figures_of(const CompanySettings& company, const FeeOrPayment& fee, FeeTables& tables)
{
    FeeFigures figures;
    figures.outside = business::add_amount_pair_to(company, fee.non_taxable, fee.non_taxable_expenses);
    figures.gross = business::add_amount_pair_to(company, fee.taxable, figures.outside);
    figures.taxable = fee.taxable;
    figures.withholding = fee.withholding;
    figures.net = business::subtract_amount_pair_from(company, figures.gross, fee.withholding);
    figures.rate = tables.rate(fee.withholding_rate_code.view());
    return figures;
}

// The pairs in the currency chosen for the print.
struct Currency
{
    // Read once, when the printer object is built, so that all the lines of one report are in the
    // same currency.
    bool euro = print_engine().job.euro;
    Amount operator()(const AmountPair& pair) const { return euro ? pair.euro : pair.lire; }
};

std::string payee_name(const std::optional<Payee>& payee)
{
    return payee ? payee->name.str() : std::string();
}

// ---- The fee list

struct ListTotals
{
    // Sums of the group being printed, in both currencies. `print_total` empties them, so they
    // never run over from one month or payee to the next.
    AmountPair gross, outside, taxable, withholding, net;

    void add(const CompanySettings& company, const FeeFigures& figures)
    {
        gross = business::add_amount_pair_to(company, gross, figures.gross);
        outside = business::add_amount_pair_to(company, outside, figures.outside);
        taxable = business::add_amount_pair_to(company, taxable, figures.taxable);
        withholding = business::add_amount_pair_to(company, withholding, figures.withholding);
        net = business::add_amount_pair_to(company, net, figures.net);
    }
};

// Prints the list in one scan. In date order only `month_` is set and in payee order only
// `payee_`; `print_total` and `group_label` tell the two orders apart by which one holds a value.
class FeeListPrint
{
public:
    FeeListPrint(PrintRun& run, const FeeListOptions& options)
        : run_(run), options_(options), company_(company_settings())
    {}

    Result fees();

private:
    Tag row_section() const
    {
        return options_.with_payments ? FeePaymentList::sections::row : FeeList::sections::row;
    }
    bool taken(const FeeOrPayment& fee) const;
    bool print_fee(const FeeOrPayment& fee);
    bool print_payment(int32_t number);
    bool print_total();
    std::string group_label() const;

    PrintRun& run_;
    // Held by reference: the options must outlive the object, which they do as long as it lives
    // inside the call of `print_fee_list`.
    const FeeListOptions& options_;
    CompanySettings company_;
    Currency in_currency_;
    FeeTables tables_;
    ListTotals totals_;
    std::optional<int> month_;         // by date: the month of the group
    std::optional<std::string> payee_; // by payee: the payee of the group
    // Keeps the end of the scan from printing a second total when the group was already closed
    // inside the loop.
    bool since_total_ = false;         // a row printed after the last total
    int32_t read_ = 0;
    // `print_fee` can only answer false, which also means a stopped print. This keeps the error,
    // so that `fees()` can return it instead of `print_stopped`.
    Result payment_read_ = 0; // a payment that did not read
    int32_t numbered_ = 0;    // the rows printed, numbered from 1
    int32_t printed_ = 0;
};

// A year of 0 takes every year. The year compared is the reference year, while the certificates
// and the return go by the certification year. The choice between paid and unpaid counts only in
// the list with payments; a fee is paid when it carries a payment number.
bool FeeListPrint::taken(const FeeOrPayment& fee) const
{
    if (!is_fee(fee) || (options_.year != 0 && fee.reference_year != options_.year))
        return false;
    if (!options_.with_payments)
        return true;
    switch (options_.payments) {
    case FeeListOptions::Payments::paid:
        return fee.payment_number != 0;
    case FeeListOptions::Payments::unpaid:
        return fee.payment_number == 0;
    case FeeListOptions::Payments::both:
        break;
    }
    return true;
}

// `month_` holds the year and month as one number: March 2001 is 200103, so the remainder by 100
// gives 3 and the division gives 2001. A month the code list does not have is shown by its number.
// The year is added only in the list with payments.
std::string FeeListPrint::group_label() const
{
    if (payee_)
        return filled_text(text::payee_total, *payee_);
    std::string month = month_ ? code_list_text(month_list, static_cast<uint16_t>(*month_ % 100))
                                     .value_or(std::to_string(*month_ % 100))
                               : std::string();
    if (options_.with_payments && month_)
        month += " " + std::to_string(*month_ / 100);
    return filled_text(text::month_total, month);
}

// The label must be made while `month_` or `payee_` still names the group that is ending, so
// `fees()` calls this before it sets them to the new one. The sums and `since_total_` are cleared
// once the line is filled, ready for the next group.
bool FeeListPrint::print_total()
{
    Tag section = options_.with_payments ? FeePaymentList::sections::total
                  : payee_               ? FeeList::sections::payee
                                         : FeeList::sections::month;
    FeeListTotal line{};
    line.label.assign_cut(group_label());
    line.gross = in_currency_(totals_.gross);
    line.outside = in_currency_(totals_.outside);
    line.taxable = in_currency_(totals_.taxable);
    line.withholding = in_currency_(totals_.withholding);
    line.net = in_currency_(totals_.net);
    run_.put(section, line);
    totals_ = {};
    since_total_ = false;
    return run_.print(section);
}

// Prints the fee, adds it to the totals and then, in the list with payments, prints its payment
// below. The fee is counted only after its line has printed. False stops the list: either the
// print ended or the payment did not read.
bool FeeListPrint::print_fee(const FeeOrPayment& fee)
{
    FeeFigures figures = figures_of(company_, fee, tables_);
    std::optional<FeeCausal> causal = tables_.causal(fee.causal_code.view());
    FeeListLine line{};
    line.number = ++numbered_;
    line.document_date = fee.document_date;
    line.document_number = fee.document_number;
    line.payee_code = fee.payee_code;
    line.payee_name.assign_cut(payee_name(tables_.payee(fee.payee_code.view())));
    line.causal_code = fee.causal_code;
    // A fee without a causal leaves the section blank. The space in " D" keeps both texts two
    // characters wide.
    if (causal)
        line.return_section.assign_cut(causal->return_section == FeeCausal::ReturnSection::section_d ? " D"
                                                                                                     : "D1");
    line.gross = in_currency_(figures.gross);
    line.outside = in_currency_(figures.outside);
    line.taxable = in_currency_(figures.taxable);
    line.rate = figures.rate;
    line.withholding = in_currency_(figures.withholding);
    line.net = in_currency_(figures.net);
    line.payment_number = fee.payment_number;
    if (!run_.print(row_section(), line))
        return false;
    ++printed_;
    since_total_ = true;
    totals_.add(company_, figures);
    return !options_.with_payments || fee.payment_number == 0 || print_payment(fee.payment_number);
}

// Only a failed read stops the list. A number that finds no record, or finds one that is not a
// payment, prints nothing and the list goes on.
bool FeeListPrint::print_payment(int32_t number)
{
    db::Found<FeeOrPayment> payment = db::find_by_id<FeeOrPayment>(number);
    if (failed(payment.error)) {
        payment_read_ = payment.error; // the fee printed without its payment: the list stops
        return false;
    }
    if (!payment || payment->kind != FeeOrPayment::Kind::payment)
        return true;
    FeePaymentLine line{};
    line.number = number;
    line.payment_date = payment->payment_date;
    line.tribute_code = payment->tribute_code;
    line.slip = payment->payment_slip_number;
    line.month = payment->payment_month;
    line.year = payment->certification_year;
    // A payment keeps the amount shown here in `taxable`, the same field that holds a fee's
    // taxable amount, since both share one record type.
    line.amount = in_currency_(payment->taxable);
    return run_.print(FeePaymentList::sections::payment, line);
}

// Scans by document date or by payee code. The limits on the key's own field say where the scan
// starts and ends; those on the other field are tested fee by fee. A new month or payee prints the
// total of the one before, and the last total comes after the loop.
Result FeeListPrint::fees()
{
    bool by_date = options_.order == FeeListOptions::Order::by_date;
    FeeOrPayment probe{};
    probe.document_date = options_.from_date;
    probe.payee_code.assign_cut(options_.from_payee);
    const RecordKey<FeeOrPayment>& key =
        by_date ? FeeOrPayment::by_document_date : FeeOrPayment::by_payee_code;
    // The scan starts at the first value only if the chosen order has one. By date with just a
    // first payee given, the prefix would be made from an empty date, so it is cleared below: the
    // scan then starts at the beginning and the payee is tested in the loop.
    std::vector<unsigned char> from = options_.from_date.is_null() && options_.from_payee.empty()
                                          ? std::vector<unsigned char>{}
                                          : key_prefix(key, probe, 1);
    if (by_date && options_.from_date.is_null())
        from.clear();
    if (!by_date && options_.from_payee.empty())
        from.clear();
    auto scan = db::scan<FeeOrPayment>(key.number, from);
    for (const FeeOrPayment& fee : scan.records()) {
        // Payments and fees left out are counted too, because the count given to `print_report` is
        // of all the records in the table. Asking for a stop before the tests lets the user
        // interrupt a long stretch that prints nothing.
        run_.step(++read_);
        if (run_.stop_asked())
            return print_stopped;
        if (!taken(fee))
            continue;
        std::string payee = fee.payee_code.str();
        if (by_date) {
            // A month whose fees are all left out still shows its total.
            int month = fee.document_date.date().year * 100 + fee.document_date.date().month;
            if (month_ && *month_ != month && !print_total())
                return print_stopped;
            month_ = month;
            // In date order nothing after this fee can be in range. With a last date of 15 March,
            // a fee of 20 March leaves the March total to the end of the function; a fee of 2
            // April has already had it printed above, and `since_total_` is false, so April gets
            // none.
            if (!options_.to_date.is_null() && fee.document_date > options_.to_date)
                break;
            if ((!options_.from_payee.empty() && payee < options_.from_payee) ||
                (!options_.to_payee.empty() && payee > options_.to_payee))
                continue;
        } else {
            // As by month: a payee whose fees are all out of the dates still shows its total.
            if (payee_ && *payee_ != payee && !print_total())
                return print_stopped;
            payee_ = payee;
            if (!options_.to_payee.empty() && payee > options_.to_payee)
                break;
            if ((!options_.from_date.is_null() && fee.document_date < options_.from_date) ||
                (!options_.to_date.is_null() && fee.document_date > options_.to_date))
                continue;
        }
        // A false from `print_fee` has two causes, and a payment that did not read is reported as
        // its own error rather than as a stopped print.
        if (!print_fee(fee))
            return failed(payment_read_) ? payment_read_ : print_stopped;
    }
    // A failed scan also just ends the loop, so its error is looked at before the last total: a
    // list cut short must not close as if it were whole.
    TRY(scan.error());
    TRY(tables_.error());
    if (since_total_ && !print_total())
        return print_stopped;
    // With no fee printed, a line says so. Its outcome is dropped because nothing is printed after
    // it.
    if (printed_ == 0)
        (void)run_.print(options_.with_payments ? FeePaymentList::sections::none : FeeList::sections::none);
    return 0;
}

// ---- The certificates

enum class CertificateModel
{
    plain,
    agents,  // the agents' fund withheld too
    insured, // the payee's social-security and insurance parts too
};

// The payee, row and total sections of one certificate model. They are chosen together so that a
// certificate does not mix the parts of two models.
struct CertificateSections
{
    Tag payee, row, total;
};

CertificateSections sections_of(CertificateModel model)
{
    using S = Certificates::sections;
    switch (model) {
    case CertificateModel::agents:
        return {S::agent_payee, S::agent_row, S::agent_total};
    case CertificateModel::insured:
        return {S::insured_payee, S::insured_row, S::insured_total};
    case CertificateModel::plain:
        break;
    }
    return {S::payee, S::row, S::total};
}

// A payee that is not found, or whose kind is not one of the two special ones, gets the plain
// certificate.
CertificateModel model_of(const std::optional<Payee>& payee)
{
    if (!payee)
        return CertificateModel::plain;
    switch (payee->certificate_kind) {
    case CertificateKind::with_agents_fund:
        return CertificateModel::agents;
    case CertificateKind::with_inps_and_inail:
        return CertificateModel::insured;
    default:
        return CertificateModel::plain;
    }
}

// A fee without a known section passes whichever section is chosen. Otherwise section D takes
// whatever is not D1, and D1 whatever is not D.
bool in_section(const std::optional<FeeCausal::ReturnSection>& section, ReturnSection chosen)
{
    if (chosen == ReturnSection::both)
        return true;
    // A fee of no known section is left out only by the other section's test.
    if (!section)
        return true;
    return chosen == ReturnSection::d ? *section != FeeCausal::ReturnSection::section_d1
                                      : *section != FeeCausal::ReturnSection::section_d;
}

// The code comes from the fee and not from the payee's record, so a payee that is not found still
// gets a block with its code, and the rest is blank.
CertificatePayee payee_block(std::string_view code, const std::optional<Payee>& payee)
{
    CertificatePayee block{};
    block.code.assign_cut(code);
    if (payee) {
        block.name = payee->name;
        block.name_2 = payee->name_2;
        block.address = payee->address;
        block.town = payee->town;
        block.province = payee->province;
        block.tax_code = payee->tax_code;
    }
    return block;
}

// Prints one certificate for each payee with at least one chosen fee. `payee_` has a value exactly
// while a certificate is open: `begin` sets it, `row` needs it set, and `end` prints the totals
// and clears it.
class CertificatesPrint
{
public:
    CertificatesPrint(PrintRun& run, const CertificateOptions& options)
        : run_(run), options_(options), company_(company_settings())
    {}

    Result certificates();

private:
    bool begin(const FeeOrPayment& fee);
    bool row(const FeeOrPayment& fee);
    bool end();

    PrintRun& run_;
    const CertificateOptions& options_;
    CompanySettings company_;
    Currency in_currency_;
    FeeTables tables_;
    std::optional<std::string> payee_; // the payee of the certificate being printed
    CertificateModel model_ = CertificateModel::plain;
    AmountPair gross_, outside_, taxable_, withholding_, contribution_, net_, net_paid_;
    int16_t rows_ = 0;
    int32_t printed_ = 0;
};

// Opens a certificate on a page of its own. The first one uses the page the report started on, so
// three payees ask for two new pages. The model is fixed here for the whole certificate, and sums
// and row numbers start again.
bool CertificatesPrint::begin(const FeeOrPayment& fee)
{
    if (printed_++ > 0 && failed(run_.new_page()))
        return false;
    std::optional<Payee> payee = tables_.payee(fee.payee_code.view());
    payee_ = fee.payee_code.str();
    model_ = model_of(payee);
    gross_ = outside_ = taxable_ = withholding_ = contribution_ = net_ = net_paid_ = {};
    rows_ = 0;
    Tag section = sections_of(model_).payee;
    return run_.print(section, payee_block(*payee_, payee));
}

// The contribution depends on the model: the agents' fund, the payee's social-security and
// insurance parts added together, or nothing in the plain one.
bool CertificatesPrint::row(const FeeOrPayment& fee)
{
    FeeFigures figures = figures_of(company_, fee, tables_);
    AmountPair contribution;
    if (model_ == CertificateModel::agents)
        contribution = fee.enasarco_withholding;
    else if (model_ == CertificateModel::insured)
        contribution = business::add_amount_pair_to(company_, fee.inps_payee_part, fee.inail_payee_part);
    // The contribution comes off a different figure in each model. With a net of 800 after tax and
    // a contribution of 50, the agents' certificate has net 750 and net paid 800, while the
    // insured one has net 800 and net paid 750. In the plain one both stay 800.
    AmountPair net = figures.net;
    AmountPair net_paid = figures.net;
    if (model_ == CertificateModel::agents)
        net = business::subtract_amount_pair_from(company_, net, contribution);
    else if (model_ == CertificateModel::insured)
        net_paid = business::subtract_amount_pair_from(company_, net_paid, contribution);

    CertificateLine line{};
    line.number = ++rows_;
    line.document_number = fee.document_number;
    line.document_date = fee.document_date;
    line.gross = in_currency_(figures.gross);
    line.outside = in_currency_(figures.outside);
    line.taxable = in_currency_(figures.taxable);
    line.rate = figures.rate;
    line.withholding = in_currency_(figures.withholding);
    line.contribution = in_currency_(contribution);
    line.net = in_currency_(net);
    line.net_paid = in_currency_(net_paid);
    Tag section = sections_of(model_).row;
    if (!run_.print(section, line))
        return false;
    auto add = [this](AmountPair& total, const AmountPair& amount) {
        total = business::add_amount_pair_to(company_, total, amount);
    };
    // The totals are added as pairs, not from the amounts already reduced to one currency in the
    // line, and only for a row that was printed.
    add(gross_, figures.gross);
    add(outside_, figures.outside);
    add(taxable_, figures.taxable);
    add(withholding_, figures.withholding);
    add(contribution_, contribution);
    add(net_, net);
    add(net_paid_, net_paid);
    return true;
}

// Must run before `begin` takes the next payee, because the sums and `model_` still belong to the
// certificate being closed. Clearing `payee_` is what makes the loop open a new one.
bool CertificatesPrint::end()
{
    const Company& company = company_state().company;
    CertificateTotal total{};
    total.gross = in_currency_(gross_);
    total.outside = in_currency_(outside_);
    total.taxable = in_currency_(taxable_);
    total.withholding = in_currency_(withholding_);
    total.contribution = in_currency_(contribution_);
    total.net = in_currency_(net_);
    total.net_paid = in_currency_(net_paid_);
    total.firm_name.assign_cut(withholding_agent_name());
    total.firm_town = company.town;
    total.firm_tax_code = company.tax_code;
    total.firm_vat.assign_cut(company.vat_number.view());
    Tag section = sections_of(model_).total;
    run_.put(section, total);
    payee_.reset();
    return run_.print(section);
}

// Scans the fees by payee code, so a payee's fees come one after another. A change of payee runs
// `end` for the old one, then `begin` and `row` for the new one with the same fee.
Result CertificatesPrint::certificates()
{
    FeeOrPayment probe{};
    probe.payee_code.assign_cut(options_.from_payee);
    std::vector<unsigned char> from;
    // With no first payee the scan starts at the beginning of the key.
    if (!options_.from_payee.empty())
        from = key_prefix(FeeOrPayment::by_payee_code, probe, 1);
    auto scan = db::scan<FeeOrPayment>(FeeOrPayment::by_payee_code.number, from);
    int32_t read = 0;
    for (const FeeOrPayment& fee : scan.records()) {
        run_.step(++read);
        if (run_.stop_asked())
            return print_stopped;
        if (!is_fee(fee))
            continue;
        std::string payee = fee.payee_code.str();
        if (!options_.to_payee.empty() && payee > options_.to_payee)
            break;
        // A year of 0 takes every year. These tests come before the change of payee is looked at,
        // so a payee whose fees are all left out gets no certificate, whereas the fee list shows
        // such a group's total.
        if (options_.year != 0 && fee.certification_year != options_.year)
            continue;
        if (!in_section(tables_.section(fee), options_.section))
            continue;
        if (payee_ && *payee_ != payee && !end())
            return print_stopped;
        if (!payee_ && !begin(fee))
            return print_stopped;
        if (!row(fee))
            return print_stopped;
    }
    TRY(scan.error());
    TRY(tables_.error());
    // The last certificate has no following payee to close it, so it is closed here, and only when
    // the scan and the tables have read without error.
    if (payee_ && !end())
        return print_stopped;
    if (printed_ == 0)
        (void)run_.print(Certificates::sections::none);
    return 0;
}

// ---- The return's sections D and D1

struct ReturnSums
{
    // `outside` and `expenses` are the two non-taxable parts on their own, and `outside_all` is
    // their sum. The order of the fields matters: `group` fills this struct by position.
    AmountPair gross, fee, outside, expenses, outside_all, taxable, withholding;

    void add(const CompanySettings& company, const ReturnSums& more)
    {
        // The first pair spells out its type so that the compiler can work out the type of the
        // list; the others follow it. A new sum needs a line here too, or it stays at zero.
        for (auto [total, amount] : {std::pair{&gross, &more.gross},
                                     {&fee, &more.fee},
                                     {&outside, &more.outside},
                                     {&expenses, &more.expenses},
                                     {&outside_all, &more.outside_all},
                                     {&taxable, &more.taxable},
                                     {&withholding, &more.withholding}})
            *total = business::add_amount_pair_to(company, *total, *amount);
    }
};

// The return was made in thousands of lire; euro go as they are.
Amount in_return_units(const AmountPair& pair, bool euro)
{
    if (euro)
        return pair.euro;
    // Cuts and does not round: 1,999 lire give 1. It is applied to finished sums, so the total
    // line can exceed the sum of the lines above it: two groups of 1,500 lire print 1 and 1, and
    // their total prints 3.
    return divide(pair.lire, Amount(1000, 0), 0, Rounding::toward_zero);
}

ReturnFigures figures_line(const ReturnSums& sums, bool euro)
{
    ReturnFigures line{};
    line.gross = in_return_units(sums.gross, euro);
    line.fee = in_return_units(sums.fee, euro);
    line.outside = in_return_units(sums.outside, euro);
    line.expenses = in_return_units(sums.expenses, euro);
    line.outside_all = in_return_units(sums.outside_all, euro);
    line.taxable = in_return_units(sums.taxable, euro);
    line.withholding = in_return_units(sums.withholding, euro);
    return line;
}

// The payees of each pass: natural persons, then the others.
enum class ReturnPass
{
    natural_persons,
    others,
};

// A payee that is not found belongs to both passes, and so does one marked neither yes nor no,
// because each pass shuts out only the opposite answer.
bool in_pass(const std::optional<Payee>& payee, ReturnPass pass)
{
    if (!payee)
        return true;
    return pass == ReturnPass::natural_persons ? payee->natural_person != YesNo::no
                                               : payee->natural_person != YesNo::yes;
}

// Prints one section of the return in two passes over the same year, natural persons first.
// `totals_` holds the sums of the current pass only.
class ReturnSectionsPrint
{
public:
    ReturnSectionsPrint(PrintRun& run, const ReturnSectionOptions& options)
        : run_(run), options_(options), company_(company_settings())
    {}

    Result sections();

private:
    using S = ReturnSections::sections;
    // One section is printed at a time: anything but D1, `both` included, gives section D.
    bool section_d() const { return options_.section != ReturnSection::d1; }
    Result pass(ReturnPass pass, int32_t& read);
    bool group(const std::vector<FeeOrPayment>& fees, size_t& at, ReturnPass pass);

    PrintRun& run_;
    const ReturnSectionOptions& options_;
    CompanySettings company_;
    bool euro_ = print_engine().job.euro;
    FeeTables tables_;
    ReturnSums totals_;
    int32_t printed_ = 0;
};

// Prints one group, starting from the fee at `at`: the payee's line if the payee is found, then
// one line with the group's sums. On return `at` is the last fee of the group.
bool ReturnSectionsPrint::group(const std::vector<FeeOrPayment>& fees, size_t& at, ReturnPass pass)
{
    const FeeOrPayment& first = fees[at];
    std::optional<Payee> payee = tables_.payee(first.payee_code.view());
    if (payee) {
        ReturnPayee line{};
        line.code = first.payee_code;
        line.name = payee->name;
        line.name_2 = payee->name_2;
        line.tax_code = payee->tax_code;
        line.town = payee->town;
        line.province = payee->province;
        if (payee->resident_abroad == YesNo::yes)
            line.abroad.assign_cut("X ");
        bool first_pass = pass == ReturnPass::natural_persons;
        Tag section = section_d() ? (first_pass ? S::payee_d : S::payee_d_other)
                                  : (first_pass ? S::payee_d1 : S::payee_d1_other);
        if (!run_.print(section, line))
            return false;
    }
    // The fee that opens the group and those after it of the same payee, kind and rate.
    ReturnSums sums;
    size_t end = at;
    for (; end < fees.size(); ++end) {
        const FeeOrPayment& fee = fees[end];
        // The key sorts by payee, kind and rate within the year, so the first difference ends the
        // group. The test on `end > at` lets the first fee in, so a group has at least one fee and
        // `end - 1` cannot fall before `at`.
        if (end > at && (fee.payee_code != first.payee_code || fee.return_kind != first.return_kind ||
                         fee.withholding_rate_code != first.withholding_rate_code))
            break;
        FeeFigures figures = figures_of(company_, fee, tables_);
        // Filled by position, in the order the fields of `ReturnSums` are declared.
        ReturnSums one{figures.gross,   fee.fee,         fee.non_taxable,    fee.non_taxable_expenses,
                       figures.outside, figures.taxable, figures.withholding};
        sums.add(company_, one);
    }
    // The caller's loop adds one to `at` after this. A group of fees 3, 4 and 5 ends with `end` at
    // 6 and `at` at 5, so the loop goes on from 6. `first` is bound to the element itself and
    // still names the fee that opened the group.
    at = end - 1;
    // The sums go into the total before they are cut to thousands, which keeps the cut of each
    // line out of the total.
    totals_.add(company_, sums);
    ReturnFigures line = figures_line(sums, euro_);
    // Kinds above 6 are printed as 0; 6 stays 6 and 7 becomes 0.
    line.kind = static_cast<int16_t>(first.return_kind <= 6 ? first.return_kind : 0);
    line.rate = tables_.rate(first.withholding_rate_code.view());
    Tag section = section_d() ? S::detail_d : S::detail_d1;
    run_.put(section, line);
    ++printed_;
    return run_.print(section);
}

// Prints the groups of one kind of payee and then their total. The fees are first copied into
// memory, because `group` moves the position forward over several of them at once.
Result ReturnSectionsPrint::pass(ReturnPass pass, int32_t& read)
{
    // The fees of the year in key order: a group reads on past its first fee.
    std::vector<FeeOrPayment> fees;
    FeeOrPayment probe{};
    probe.certification_year = options_.year;
    auto key = FeeOrPayment::by_certification_year_payee_code_return_kind_withholding_rate_code;
    auto scan = db::scan<FeeOrPayment>(key.number, key_prefix(key, probe, 1));
    for (const FeeOrPayment& fee : scan.records()) {
        // The prefix only sets where the scan starts. The year is the first field of the key, so
        // the first fee of another year ends the reading.
        if (fee.certification_year != options_.year)
            break;
        fees.push_back(fee);
    }
    TRY(scan.error());
    ReturnSection chosen = section_d() ? ReturnSection::d : ReturnSection::d1;
    for (size_t at = 0; at < fees.size(); ++at) {
        const FeeOrPayment& fee = fees[at];
        run_.step(++read);
        if (run_.stop_asked())
            return print_stopped;
        // A group opens only at a fee that has a certification year and is held by a payment. With
        // a year of 0 asked for, no group opens and just the total line is printed.
        if (!is_fee(fee) || fee.certification_year == 0 || fee.payment_number == 0)
            continue;
        std::optional<FeeCausal::ReturnSection> section = tables_.section(fee);
        if (section && !in_section(section, chosen))
            continue;
        if (!in_pass(tables_.payee(fee.payee_code.view()), pass))
            continue;
        if (!group(fees, at, pass))
            return print_stopped;
    }
    TRY(tables_.error());
    Tag total = section_d() ? S::total_d : S::total_d1;
    ReturnFigures line = figures_line(totals_, euro_);
    // The second pass uses the same object, so its sums must start from zero.
    totals_ = {};
    return run_.print(total, line) ? Result{0} : print_stopped;
}

// The heading is filled before the first pass prints anything. `read` goes through both passes
// without starting again, which is why `print_return_sections` gives twice the number of records
// as its count.
Result ReturnSectionsPrint::sections()
{
    run_.edit<ReturnSectionsHeading>(S::heading, [this](ReturnSectionsHeading& heading) {
        heading.firm_name.assign_cut(withholding_agent_name());
        heading.section_name.assign_cut(
            dictionary_text(section_d() ? text::section_d_name : text::section_d1_name).value_or(""));
    });
    int32_t read = 0;
    TRY(pass(ReturnPass::natural_persons, read));
    // The other payees make a return section of their own, on pages of their own.
    TRY(run_.new_page());
    return pass(ReturnPass::others, read);
}

// ---- The windows

// The year asked for starts as the VAT year in progress.
template <class Page>
Result start_at_vat_year(FieldGrid* grid, uint8_t* record, Tag, int32_t operation, Param, int32_t)
{
    if (operation != cell_record_changed)
        return 0;
    return edit_page<Page>(cell_page(grid, record), [](Page& page) {
        page.year = static_cast<decltype(page.year)>(company_state().status.vat_year);
    });
}

// Gives `both` when the control holds neither of the two bits. The bits are parameters because
// each window has its own items.
ReturnSection chosen_section(FormRecord* form, uint32_t d_bit, uint32_t d1_bit)
{
    uint32_t value = control_value(form, Tag("QUAD"));
    return value == d_bit ? ReturnSection::d : value == d1_bit ? ReturnSection::d1 : ReturnSection::both;
}

// Reads the grid and the three controls into the options. Anything other than the payee button
// means date order, and anything other than the paid and unpaid buttons means both.
void fee_list_from_window(FormRecord* form, const business::SelectionFilter*)
{
    namespace item = item::fee_list;
    FeeListPageBuffer page{};
    (void)read_grid(form, Tag("FM01"), page);
    uint32_t payments = control_value(form, Tag("VESN"));
    (void)print_fee_list({.with_payments = control_value(form, Tag("TIST")) == item::abbi_bit,
                          .order = control_value(form, Tag("SORT")) == item::perc_bit
                                       ? FeeListOptions::Order::by_payee
                                       : FeeListOptions::Order::by_date,
                          .payments = payments == item::conv_bit   ? FeeListOptions::Payments::paid
                                      : payments == item::senv_bit ? FeeListOptions::Payments::unpaid
                                                                   : FeeListOptions::Payments::both,
                          .year = page.year,
                          .from_date = page.from_date,
                          .to_date = page.to_date,
                          .from_payee = page.from_payee.str(),
                          .to_payee = page.to_payee.str()});
}

// Only the fees beside their payments can be chosen by being paid over or not.
void show_payment_choice(WindowId window, FormRecord* form)
{
    namespace item = item::fee_list;
    // Outside the list with payments no button is enabled. This matches `taken`, which then does
    // not look at the choice, so whatever value the control still holds has no effect.
    const bool pairing = control_value(form, Tag("TIST")) == item::abbi_bit;
    enable_buttons(window, form, Tag("VESN"), pairing ? item::conv_bit | item::senv_bit | item::entr_bit : 0);
}

void fee_list_shown(WindowId window, FormRecord* form)
{
    set_control_value(window, form, Tag("TIST"), item::fee_list::regi_bit);
    set_control_value(window, form, Tag("SORT"), item::fee_list::data_bit);
    set_control_value(window, form, Tag("VESN"), item::fee_list::entr_bit);
    // Comes after the controls are set, since it reads the list type to decide which buttons to
    // enable.
    show_payment_choice(window, form);
}

// Runs whichever control has changed, so the buttons follow the list type without a test of which
// one it was.
void fee_list_changed(WindowId window, FormRecord* form, Tag)
{
    show_payment_choice(window, form);
}

void certificates_from_window(FormRecord* form, const business::SelectionFilter*)
{
    CertificatePageBuffer page{};
    (void)read_grid(form, Tag("FM01"), page);
    (void)print_withholding_certificates(
        {.section = chosen_section(form, item::certificates::quad_bit, item::certificates::qud1_bit),
         .year = page.year,
         .from_payee = page.from_payee.str(),
         .to_payee = page.to_payee.str()});
}

void certificates_shown(WindowId window, FormRecord* form)
{
    set_control_value(window, form, Tag("QUAD"), item::certificates::entr_bit);
}

// The window opens with section D chosen. If neither section's button is set, the choice becomes
// `both`, which the report prints as section D.
void return_sections_from_window(FormRecord* form, const business::SelectionFilter*)
{
    ReturnSectionsPageBuffer page{};
    (void)read_grid(form, Tag("FM01"), page);
    (void)print_return_sections(
        {.section = chosen_section(form, item::return_sections::quad_bit, item::return_sections::qud1_bit),
         .year = page.year});
}

void return_sections_shown(WindowId window, FormRecord* form)
{
    set_control_value(window, form, Tag("QUAD"), item::return_sections::quad_bit);
    set_control_value(window, form, Tag("RIAC"), item::return_sections::riac_bit);
}

} // namespace

// The list with payments has its own report tag and layout, while the busy tag is the same for
// both. The count is of all records, payments included, as the scan steps over them too.
Result print_fee_list(const FeeListOptions& options)
{
    return print_report({.busy = Tag("LIPM"),
                         .report = options.with_payments ? Tag("LIP2") : Tag("LIPM"),
                         .layout = options.with_payments ? FeePaymentList::id : FeeList::id,
                         .count = get_record_count(FeeOrPayment::tag)},
                        FeeList::sections::heading,
                        [&](PrintRun& run) { return FeeListPrint(run, options).fees(); });
}

Result print_withholding_certificates(const CertificateOptions& options)
{
    return print_report({.busy = Tag("PECE"),
                         .report = Tag("LCER"),
                         .layout = Certificates::id,
                         .count = get_record_count(FeeOrPayment::tag)},
                        Certificates::sections::heading,
                        [&](PrintRun& run) { return CertificatesPrint(run, options).certificates(); });
}

Result print_return_sections(const ReturnSectionOptions& options)
{
    return print_report({.busy = Tag("PEQD"),
                         .report = Tag("PEQD"),
                         .layout = ReturnSections::id,
                         .count = 2 * get_record_count(FeeOrPayment::tag)},
                        ReturnSections::sections::heading,
                        [&](PrintRun& run) { return ReturnSectionsPrint(run, options).sections(); });
}

// Ties each window to its functions: `grid_check` fills in the year, `shown` sets the starting
// choices and `run` prints. Only the fee list has a `changed` function, because only there does
// one control decide whether another can be used.
void register_withholding_report_windows()
{
    register_accounting_print_window({.tag = Tag("LIPM"),
                                      .member = 111,
                                      .window = window::fee_list,
                                      .grid_check = start_at_vat_year<FeeListPageBuffer>,
                                      .shown = fee_list_shown,
                                      .changed = fee_list_changed,
                                      .run = fee_list_from_window});
    register_accounting_print_window({.tag = Tag("PECE"),
                                      .member = 196,
                                      .window = window::certificates,
                                      .grid_check = start_at_vat_year<CertificatePageBuffer>,
                                      .shown = certificates_shown,
                                      .run = certificates_from_window});
    register_accounting_print_window({.tag = Tag("PEQD"),
                                      .member = 197,
                                      .window = window::return_sections,
                                      .grid_check = start_at_vat_year<ReturnSectionsPageBuffer>,
                                      .shown = return_sections_shown,
                                      .run = return_sections_from_window});
}

} // namespace velto
