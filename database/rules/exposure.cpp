// The exposure of a customer or supplier: its open items' residuals, its
// bills still to be paid, its confirmed delivery notes still to invoice. Each
// write of one of them, raw ones included, takes the old record's share off
// its party and adds the new one's, so the totals never need a pass over the
// archives.

#include "business/exposure.h"

#include "database/rules/open_items.h"
#include "records/bill.h"
#include "records/customer_supplier.h"
#include "records/fiscal_document.h"
#include "resources/shell/lists.h"

namespace velto::db {

namespace {

struct Share
{
    std::string party;
    AmountPair amount;
};

using ExposureField = AmountPair CustomerSupplier::*;

std::optional<Share> open_item_share(const Bytes& bytes)
{
    OpenItem item = record_of<OpenItem>(bytes);
    return Share{std::string(item.party_code.stored()), item.balance};
}

std::optional<Share> bill_share(const Bytes& bytes)
{
    Bill bill = record_of<Bill>(bytes);
    if (!business::bill_in_exposure(bill))
        return std::nullopt;
    return Share{std::string(bill.customer_code.stored()), bill.amount};
}

std::optional<Share> document_share(const Bytes& bytes)
{
    FiscalDocument document = record_of<FiscalDocument>(bytes);
    if (!business::document_in_exposure(document))
        return std::nullopt;
    return Share{std::string(document.customer_code.stored()), document.total};
}

// Adds the share to its party's field, or takes it off; a party that is gone keeps nothing.
Result move_share(RuleStore& store, const Share& share, ExposureField field, bool add)
{
    std::string_view code = trimmed_code(share.party);
    if (code.empty())
        return 0;
    auto party = zeroed_record<CustomerSupplier>(); // read over
    int32_t id = 0;
    Result found = find_record(store, CustomerSupplier::by_code, code, party, &id);
    if (found == no_record)
        return 0;
    if (failed(found))
        return found;
    AmountPair& total = party.*field;
    total.lire = add ? total.lire + share.amount.lire : total.lire - share.amount.lire;
    total.euro = add ? total.euro + share.amount.euro : total.euro - share.amount.euro;
    Result written = write_record(store, id, party);
    return failed(written) ? written : 0;
}

template <auto share_of>
RuleTable::WriteWatch exposure_watch(ExposureField field)
{
    return [field](RuleStore& store, const Bytes* before, const Bytes* after) -> Result {
        std::optional<Share> old_share = before ? share_of(*before) : std::nullopt;
        std::optional<Share> new_share = after ? share_of(*after) : std::nullopt;
        if (old_share && new_share && old_share->party == new_share->party &&
            old_share->amount == new_share->amount)
            return 0;
        if (old_share)
            if (Result taken = move_share(store, *old_share, field, false); failed(taken))
                return taken;
        return new_share ? move_share(store, *new_share, field, true) : 0;
    };
}

class BillRule final : public Rule
{
public:
    Result check(RuleStore&, const Card& card, const Card*, Checks level) override
    {
        bool blank = trimmed_code(record_of<Bill>(card.master).customer_code.stored()).empty();
        return level == Checks::full && blank ? msg::party_required : 0;
    }
};

} // namespace

void watch_exposure(RuleTable& rules)
{
    rules.on_write(OpenItem::tag, exposure_watch<open_item_share>(&CustomerSupplier::open_items_exposure));
    rules.on_write(Bill::tag, exposure_watch<bill_share>(&CustomerSupplier::bills_exposure));
    rules.on_write(FiscalDocument::tag,
                   exposure_watch<document_share>(&CustomerSupplier::uninvoiced_exposure));
}

std::unique_ptr<Rule> make_bill_rule()
{
    return std::make_unique<BillRule>();
}

} // namespace velto::db
