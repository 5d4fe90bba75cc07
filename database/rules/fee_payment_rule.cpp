// Fees and the payments of the tax withheld on them: a payment that goes
// leaves its fees unpaid again.
#include "database/rules/fee_payment_rule.h"

#include "database/rules/rule_records.h"
#include "records/fee_or_payment.h"
#include "records/withholding_payment_row.h"

namespace velto::db {

namespace {

// Frees one fee from the payment that goes. It acts only while the fee's payment_number still
// names that payment, so a fee tied to another payment keeps its data; a fee already gone counts
// as done.
[[nodiscard]] Result mark_unpaid(RuleStore& store, int32_t fee_number, int32_t payment)
{
    FeeOrPayment fee{};
    Result read = read_record(store, fee_number, fee);
    if (read == no_record)
        return 0;
    if (failed(read) || fee.payment_number != payment)
        return failed(read) ? read : Result{0};
    fee.payment_number = 0;
    fee.payment_slip_number.clear();
    fee.payment_date = DayNumber{};
    fee.tribute_code.clear();
    // A successful write_record can return a record's id, so success is brought down to 0 for the
    // caller.
    Result written = write_record(store, fee_number, fee);
    return failed(written) ? written : Result{0};
}

class FeePaymentRule final : public Rule
{
public:
    Result deleted(RuleStore& store, const Card& before) override
    {
        // Fees and payments share this record type; only a payment's rows name fees to set free.
        if (record_of<FeeOrPayment>(before.master).kind != FeeOrPayment::Kind::payment)
            return 0;
        for (const Bytes& bytes : before.rows) {
            auto row = record_of<WithholdingPaymentRow>(bytes);
            if (row.fee_number != 0)
                TRY(mark_unpaid(store, row.fee_number, before.id));
        }
        return 0;
    }
};

} // namespace

std::unique_ptr<Rule> fee_payment_rule()
{
    return std::make_unique<FeePaymentRule>();
}

} // namespace velto::db
