#include "tools/demo/demo_bank.h"

#include "app/payments/bill_prints.h"
#include "app/payments/maturities.h"
#include "app/procedures/payment_orders.h"
#include "database/db.h"
#include "platform/host/dialogs.h"
#include "records/bill.h"
#include "records/customer_supplier.h"
#include "records/open_item.h"
#include "tools/demo/demo_company.h"

#include <cstdio>
#include <set>

namespace velto::demo {
namespace {

constexpr const char* company_bank = "01";

// Each file the runs ask for goes into the scratch folder under the name they
// propose, and each box takes the answer that goes on.
class ScratchAnswers : public host::AnswerSource
{
public:
    explicit ScratchAnswers(std::string folder) : folder_(std::move(folder)) {}

    int32_t alert(const host::AlertRequest& request) override
    {
        if (request.icon == host::AlertIcon::stop)
            std::fprintf(stderr, "velto-demo: %s\n", request.text.c_str());
        return request.buttons == host::AlertButtons::ok ? host::alert_ok : host::alert_yes;
    }
    host::FileDialogAnswer ask_file(const host::FileDialogRequest& request) override
    {
        return {true, folder_ + "/" + (request.name.empty() ? std::string("file.txt") : request.name),
                request.filter};
    }

private:
    std::string folder_;
};

// The month's payment run: every open instalment of the suppliers paid by
// transfer due by the month's end, with its file and the entries that pay it.
Result pay_suppliers(DayNumber end)
{
    PaymentOrderRun run;
    run.selection.kind_filter = business::KindFilter::any;
    run.to = end;
    run.bank = company_bank;
    run.execution = run.value = run.entry_date = end;
    run.write_file = true;
    run.post_entries = true;
    return print_payment_orders(run);
}

std::optional<CustomerSupplier> customer(const FixedText<6>& code)
{
    db::Found<CustomerSupplier> found =
        db::find<CustomerSupplier>(CustomerSupplier::by_code.number, db::key_bytes(code.stored()));
    return found ? std::optional(*found) : std::nullopt;
}

// The documents that bills already carry, by customer, number and date.
Result billed_documents(std::set<std::string>& billed)
{
    db::Scan<Bill> scan(Bill::by_due_date.number);
    for (const Bill& bill : scan.records())
        for (const BillDocument& document : bill.documents)
            if (!document.document_number.empty())
                billed.insert(bill.customer_code.str() + document.document_number.str() +
                              std::to_string(document.document_date.count()));
    return scan.error();
}

// One bill for each open instalment of the month's invoices to customers who
// pay by bank receipt, unless its confirmation made its bills already.
Result make_bills(DayNumber start, DayNumber end)
{
    std::set<std::string> billed;
    TRY(billed_documents(billed));
    std::vector<OpenItem> items;
    {
        db::Scan<OpenItem> scan(OpenItem::by_document_date.number);
        for (const OpenItem& item : scan.records())
            if (item.document_date >= start && item.document_date <= end &&
                item.payment_terms_code.view().starts_with("RB") &&
                !billed.count(item.party_code.str() + item.document_number.str() +
                              std::to_string(item.document_date.count())))
                items.push_back(item);
        TRY(scan.error());
    }
    for (const OpenItem& item : items) {
        std::optional<CustomerSupplier> party = customer(item.party_code);
        if (!party)
            continue;
        Reads terms;
        std::vector<business::MaturityRecord> maturities = open_item_maturities(item, terms);
        TRY(terms.error());
        for (const business::MaturityRecord& maturity : maturities) {
            Bill bill{};
            bill.due_date = maturity.due_date;
            bill.customer_code = item.party_code;
            bill.bank_code = party->bank_code;
            bill.company_bank_code.assign_cut(company_bank);
            bill.kind = BillKind::bank_receipt;
            bill.presentation_kind = 1;
            bill.amount = maturity.open;
            bill.documents[0].document_number = item.document_number;
            bill.documents[0].document_date = item.document_date;
            bill.documents[0].document_total = item.total;
            bill.documents[0].amount_due = maturity.open;
            Result put = db::put(bill, 0);
            if (failed(put))
                return put;
        }
    }
    return 0;
}

// The bills go to the bank in a RiBa file, marked issued, then on the presentation schedule.
Result send_bills(DayNumber end)
{
    BillPrintRun file;
    file.type = business::BillPrint::receipts_file;
    file.selection.bank = company_bank;
    file.selection.kinds = business::kind_receipt;
    TRY(print_effects(file));
    PresentationRun schedule;
    schedule.selection.bank = company_bank;
    schedule.selection.last_due = end.plus_days(400);
    schedule.selection.kinds = business::kind_receipt;
    return print_presentation_schedule(schedule);
}

} // namespace

Result keep_bank_month(DayNumber until, const std::string& scratch)
{
    DayNumber start = bank_month_start(until);
    if (start > until)
        return 0;
    DayNumber end = start.month_end();
    ScratchAnswers answers(scratch);
    host::set_answer_source(&answers);
    Result result = pay_suppliers(end);
    if (succeeded(result))
        result = make_bills(start, end);
    if (succeeded(result))
        result = send_bills(end);
    host::set_answer_source(nullptr);
    return result;
}

} // namespace velto::demo
