// The exposure of a customer or supplier: its open items' residuals, its
// bills still to be paid, its confirmed delivery notes still to invoice. Each
// write of one of them, raw ones included, takes the old record's share off
// its party and adds the new one's, so the totals never need a pass over the
// archives.

#include "business/exposure.h"

#include "database/rules/ledger.h"
#include "database/rules/open_items.h"
#include "records/bill.h"
#include "records/customer_supplier.h"
#include "records/fiscal_document.h"
#include "resources/shell/lists.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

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

constexpr std::array<ExposureField, 3> exposure_fields = {&CustomerSupplier::open_items_exposure,
                                                          &CustomerSupplier::bills_exposure,
                                                          &CustomerSupplier::uninvoiced_exposure};

void move_pair(AmountPair& total, const AmountPair& amount, bool add)
{
    total.lire = add ? total.lire + amount.lire : total.lire - amount.lire;
    total.euro = add ? total.euro + amount.euro : total.euro - amount.euro;
}

// A party's exposure in its stored bytes, a field at a time.
AmountPair exposure_in(const Bytes& record, ExposureField field)
{
    AmountPair value;
    std::memcpy(&value, record.data() + member_offset(field), sizeof value);
    return value;
}

void set_exposure_in(Bytes& record, ExposureField field, const AmountPair& value)
{
    std::memcpy(record.data() + member_offset(field), &value, sizeof value);
}

// Whether two copies of a party stand at the same revision.
bool same_header(const Bytes& a, const Bytes& b)
{
    size_t at = member_offset(&CustomerSupplier::header);
    return std::memcmp(a.data() + at, b.data() + at, sizeof(RecordHeader)) == 0;
}

// What the watches moved on one party while a rule runs, field by field.
struct Moves
{
    std::array<AmountPair, exposure_fields.size()> by_field{};
    // A field no watch moved is left as it is: most entries move one.
    std::array<bool, exposure_fields.size()> moved{};

    void add_to(Bytes& party) const
    {
        for (size_t i = 0; i < exposure_fields.size(); ++i) {
            if (!moved[i])
                continue;
            AmountPair total = exposure_in(party, exposure_fields[i]);
            move_pair(total, by_field[i], true);
            set_exposure_in(party, exposure_fields[i], total);
        }
    }
    void add_to(CustomerSupplier& party) const
    {
        for (size_t i = 0; i < exposure_fields.size(); ++i) {
            if (!moved[i])
                continue;
            AmountPair total = get_member(party, exposure_fields[i]);
            move_pair(total, by_field[i], true);
            set_member(party, exposure_fields[i], total);
        }
    }
    static void copy_exposure(const Bytes& from, Bytes& to)
    {
        for (ExposureField field : exposure_fields)
            set_exposure_in(to, field, exposure_in(from, field));
    }
};

// The parties' exposure moved while a rule runs, written with the rule's own
// write of the party (an entry's ledger posting writes it anyway) or at its end.
class HeldExposure final : public HeldWrites
{
public:
    void hold(RuleStore& store, int32_t id, ExposureField field, const AmountPair& amount, bool add)
    {
        Moves& moves = held_by_party_[{store.company(), id}];
        size_t at =
            std::find(exposure_fields.begin(), exposure_fields.end(), field) - exposure_fields.begin();
        move_pair(moves.by_field[at], amount, add);
        moves.moved[at] = true;
        held_ = static_cast<int32_t>(held_by_party_.size());
    }

    void reveal(RuleStore& store, Tag tag, int32_t id, Bytes& record) const override
    {
        auto found =
            tag == CustomerSupplier::tag ? held_by_party_.find({store.company(), id}) : held_by_party_.end();
        if (found != held_by_party_.end() && record.size() >= sizeof(CustomerSupplier))
            found->second.add_to(record);
    }

    // Rules never move a party's exposure themselves: what their write sends of
    // it is replaced by what it is with the moves held. A copy older than the
    // record has them written first, since the write keeps the newer groups.
    Result before_write(RuleStore& store, Tag tag, int32_t id, Bytes& sent) override
    {
        std::optional<Moves> moves = take(store, tag, id);
        if (!moves)
            return 0;
        ScratchBytes stored;
        TRY(store.read(tag, id, stored.bytes));
        if (stored.bytes.size() < sizeof(CustomerSupplier) || sent.size() < sizeof(CustomerSupplier))
            return bad_argument;
        bool older = !same_header(sent, stored.bytes);
        moves->add_to(stored.bytes);
        if (older)
            TRY(store.write(tag, id, stored.bytes));
        Moves::copy_exposure(stored.bytes, sent);
        return 0;
    }

    void forget(RuleStore& store, Tag tag, int32_t id) override { (void)take(store, tag, id); }

protected:
    Result settle(RuleStore& store, Result outcome) override
    {
        std::map<PartyKey, Moves> held;
        held.swap(held_by_party_);
        held_ = 0;
        if (failed(outcome))
            return outcome;
        for (const auto& [party, moves] : held)
            TRY(write_moves(store, party.second, moves));
        return outcome;
    }

private:
    using PartyKey = std::pair<int32_t, int32_t>; // company, party id

    std::optional<Moves> take(RuleStore& store, Tag tag, int32_t id)
    {
        auto found =
            tag == CustomerSupplier::tag ? held_by_party_.find({store.company(), id}) : held_by_party_.end();
        if (found == held_by_party_.end())
            return std::nullopt;
        Moves moves = found->second;
        held_by_party_.erase(found);
        held_ = static_cast<int32_t>(held_by_party_.size());
        return moves;
    }

    // A party that is gone keeps nothing.
    static Result write_moves(RuleStore& store, int32_t id, const Moves& moves)
    {
        auto party = zeroed_record<CustomerSupplier>(); // read over
        Result read = read_record(store, id, party);
        if (read == no_record)
            return 0;
        if (failed(read))
            return read;
        moves.add_to(party);
        Result written = write_record(store, id, party);
        return failed(written) ? written : Result{0};
    }

    std::map<PartyKey, Moves> held_by_party_;
};

// Adds the share to its party's field, or takes it off; a party that is gone keeps nothing.
Result move_share(RuleStore& store, HeldExposure& held, const Share& share, ExposureField field, bool add)
{
    std::string_view code = trimmed_code(share.party);
    if (code.empty())
        return 0;
    int32_t id = 0; // only the party's id is held: its record is large
    // An entry's open item names the party its checks found already.
    const FoundAccounts* checked = store.kept<FoundAccounts>();
    if (const FoundAccounts::Found* party = checked ? checked->party(code) : nullptr) {
        held.hold(store, party->id, field, share.amount, add);
        return 0;
    }
    auto key = std::span(reinterpret_cast<const unsigned char*>(code.data()), code.size());
    Result found = store.find_id(CustomerSupplier::tag, CustomerSupplier::by_code.number, key, id);
    if (found == no_record)
        return 0;
    if (failed(found))
        return found;
    held.hold(store, id, field, share.amount, add);
    return 0;
}

template <auto share_of>
RuleTable::WriteWatch exposure_watch(HeldExposure& held, ExposureField field)
{
    return [&held, field](RuleStore& store, const Bytes* before, const Bytes* after) -> Result {
        std::optional<Share> old_share = before ? share_of(*before) : std::nullopt;
        std::optional<Share> new_share = after ? share_of(*after) : std::nullopt;
        if (old_share && new_share && old_share->party == new_share->party &&
            old_share->amount == new_share->amount)
            return 0;
        if (old_share)
            TRY(move_share(store, held, *old_share, field, false));
        return new_share ? move_share(store, held, *new_share, field, true) : Result{0};
    };
}

class BillRule final : public Rule
{
public:
    Result check(RuleStore&, const Card& card, const Card*, Checks level) override
    {
        bool blank = trimmed_code(record_of<Bill>(card.master).customer_code.stored()).empty();
        return level == Checks::full && blank ? msg::party_required : Result{0};
    }
};

} // namespace

void watch_exposure(RuleTable& rules)
{
    auto owned = std::make_unique<HeldExposure>();
    HeldExposure& held = *owned;
    rules.hold_writes(std::move(owned));
    rules.on_write(OpenItem::tag,
                   exposure_watch<open_item_share>(held, &CustomerSupplier::open_items_exposure));
    rules.on_write(Bill::tag, exposure_watch<bill_share>(held, &CustomerSupplier::bills_exposure));
    rules.on_write(FiscalDocument::tag,
                   exposure_watch<document_share>(held, &CustomerSupplier::uninvoiced_exposure));
}

std::unique_ptr<Rule> make_bill_rule()
{
    return std::make_unique<BillRule>();
}

} // namespace velto::db
