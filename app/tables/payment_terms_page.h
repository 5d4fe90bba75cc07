#pragma once
// Payment terms are kept packed: the split kind is one number made of the
// page's three choices, and only the days and percentages typed are kept, in
// order. The page shows them unpacked.

#include "app/tables/table_card.h"
#include "records/payment_terms.h"
#include "resources/tables/accounting_tables.h"

namespace velto {

struct SplitChoice
{
    int computation = 1; // 1 evenly, 2 VAT apart, 3 by percentages
    int vat_spread = 1;
    int taxable_spread = 1;
    bool operator==(const SplitChoice&) const = default;
};
int encode_split_kind(const SplitChoice& choice);
SplitChoice decode_split_kind(int kind);

void pack_payment_terms(const PaymentTermsPageBuffer& page, PaymentTerms& terms);
void unpack_payment_terms(const PaymentTerms& terms, PaymentTermsPageBuffer& page);

// The card remembers the computation last seen, so that choosing it again resets nothing.
class PaymentTermsCard final : public TableCard<PaymentTerms, PaymentTermsPageBuffer>
{
public:
    PaymentTermsCard();
    Result check_field(ArchiveDesc& desc, int page, const RecordImage& image, Tag field) override;

protected:
    void preset(const PageEdit<PaymentTermsPageBuffer>& edit) override;

private:
    TermsComputation computation_{};
};

} // namespace velto
