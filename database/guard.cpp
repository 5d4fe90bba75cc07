// Stale records: clients send whole records back long after reading them.
// Each guarded group of fields remembers the revision of its last change, and
// a write whose revision is older than that keeps the group as stored.
#include "database/server_detail.h"
#include "records/agent.h"
#include "records/article.h"
#include "records/common_data.h"
#include "records/customer_supplier.h"
#include "records/ledger_account.h"
#include "records/lot.h"
#include "records/system_status.h"
#include "records/vat_register.h"

#include <algorithm>

namespace velto::db {

namespace {

// Element `n` of an array of elements of `size` bytes at `offset`.
RecordPart nth(size_t offset, size_t size, size_t n)
{
    return {static_cast<uint16_t>(offset + n * size), static_cast<uint16_t>(size)};
}

#define VELTO_ELEMENT(R, member, n)                                                                          \
    nth(offsetof(R, member), sizeof(typename decltype(R::member)::value_type), n)

// The bytes of `from` through `through`.
RecordPart span(size_t from, size_t through_offset, size_t through_size)
{
    return {static_cast<uint16_t>(from), static_cast<uint16_t>(through_offset + through_size - from)};
}

#define VELTO_SPAN(R, from, through) span(offsetof(R, from), offsetof(R, through), sizeof(R::through))

// Every field by itself: the record's own descriptors that are no group.
template <typename R>
std::vector<GuardGroup> every_field()
{
    std::vector<GuardGroup> groups;
    for (const FieldDesc& field : R::fields)
        if (!field.is_group() && field.offset >= (R::has_header ? header_size : 0))
            groups.push_back({{{field.offset, static_cast<uint16_t>(field.size * field.count)}}});
    return groups;
}

// A stock block with its load counter, less the counted depot quantities,
// which the inventory count writes by itself.
GuardGroup stock_blocks(size_t first, size_t second)
{
    GuardGroup group{{}, true};
    for (size_t n : {first, second}) {
        RecordPart block = VELTO_ELEMENT(Article, stock, n);
        auto counted = static_cast<uint16_t>(offsetof(StockBlock, depot_counted));
        auto after = static_cast<uint16_t>(counted + sizeof(StockBlock::depot_counted));
        group.parts.push_back({block.offset, counted});
        group.parts.push_back(
            {static_cast<uint16_t>(block.offset + after), static_cast<uint16_t>(block.length - after)});
        group.parts.push_back(VELTO_ELEMENT(Article, load_counters, n));
    }
    return group;
}

std::vector<GuardGroup> running_and_starting(RecordPart r0, RecordPart r2, RecordPart s1, RecordPart s3)
{
    return {{{r0, r2}}, {{s1, s3}}};
}

std::unordered_map<Tag, std::vector<GuardGroup>> make_guards()
{
    std::unordered_map<Tag, std::vector<GuardGroup>> guards;
    guards[SystemStatus::tag] = every_field<SystemStatus>();
    guards[CommonData::tag] = every_field<CommonData>();

    auto& accounts = guards[LedgerAccount::tag];
    accounts = running_and_starting(
        VELTO_ELEMENT(LedgerAccount, balances, 0), VELTO_ELEMENT(LedgerAccount, balances, 2),
        VELTO_ELEMENT(LedgerAccount, balances, 1), VELTO_ELEMENT(LedgerAccount, balances, 3));
    accounts.push_back({{VELTO_SPAN(LedgerAccount, year_balances, year_balances)}});

    using Party = CustomerSupplier;
    auto& parties = guards[Party::tag];
    parties = running_and_starting(VELTO_ELEMENT(Party, balances, 0), VELTO_ELEMENT(Party, balances, 2),
                                   VELTO_ELEMENT(Party, balances, 1), VELTO_ELEMENT(Party, balances, 3));
    auto vat = running_and_starting(VELTO_ELEMENT(Party, vat_totals, 0), VELTO_ELEMENT(Party, vat_totals, 2),
                                    VELTO_ELEMENT(Party, vat_totals, 1), VELTO_ELEMENT(Party, vat_totals, 3));
    parties.insert(parties.end(), vat.begin(), vat.end());
    parties.push_back({{VELTO_SPAN(Party, year_balances, year_balances)}});
    parties.push_back({{VELTO_SPAN(Party, open_items_exposure, uninvoiced_exposure)}});
    parties.push_back({{VELTO_SPAN(Party, turnover_1_year_ago, turnover_4_years_ago)}});
    parties.push_back({{VELTO_SPAN(Party, list_taxable, list_variation_vat_included)}});

    guards[Article::tag] = {{{VELTO_SPAN(Article, ordered_by_customers, ordered_from_suppliers)}},
                            stock_blocks(0, 2),
                            stock_blocks(1, 3)};
    guards[VatRegister::tag] = {{{VELTO_SPAN(VatRegister, last_protocol, next_year_last_protocol_date)}}};
    guards[Lot::tag] = {{{VELTO_SPAN(Lot, loaded_quantity, stock_mark)}}};
    guards[Agent::tag] = {{{VELTO_SPAN(Agent, net_sales, previous_commissions)}}};
    return guards;
}

#undef VELTO_SPAN
#undef VELTO_ELEMENT

// Parts beyond either record count as they would as strings: what each holds of them.
bool part_differs(const RecordPart& part, const Bytes& a, const Bytes& b)
{
    size_t end = size_t{part.offset} + part.length;
    if (end <= a.size() && end <= b.size())
        return std::memcmp(a.data() + part.offset, b.data() + part.offset, part.length) != 0;
    return a.compare(part.offset, part.length, b, part.offset, part.length) != 0;
}

bool group_differs(const GuardGroup& group, const Bytes& a, const Bytes& b)
{
    return std::any_of(group.parts.begin(), group.parts.end(),
                       [&](const RecordPart& part) { return part_differs(part, a, b); });
}

void restore_group(const GuardGroup& group, const Bytes& stored, Bytes& record)
{
    for (const RecordPart& part : group.parts)
        record.replace(part.offset, part.length, stored, part.offset, part.length);
}

// An archive's groups with their parts in the order of their offsets: a write
// changes a few bytes of a record with hundreds of guarded fields, so the
// bytes that differ find their groups, not each group its bytes.
struct Guards
{
    struct PartOf
    {
        size_t from, to; // [from, to)
        size_t group;
    };
    std::vector<GuardGroup> groups;
    std::vector<PartOf> by_offset;
    size_t longest = 0;
    size_t end = 0;                   // past the last part
    bool of_kind[2] = {false, false}; // groups of the company's figures, of a warehouse's
};

Guards index_guards(std::vector<GuardGroup> groups)
{
    Guards guards{std::move(groups), {}, 0, 0};
    for (size_t g = 0; g < guards.groups.size(); ++g) {
        guards.of_kind[guards.groups[g].per_warehouse] = true;
        for (const RecordPart& part : guards.groups[g].parts) {
            size_t to = size_t{part.offset} + part.length;
            guards.by_offset.push_back({part.offset, to, g});
            guards.longest = std::max<size_t>(guards.longest, part.length);
            guards.end = std::max(guards.end, to);
        }
    }
    std::sort(guards.by_offset.begin(), guards.by_offset.end(),
              [](const Guards::PartOf& a, const Guards::PartOf& b) { return a.from < b.from; });
    return guards;
}

// The first offset in [from, end) where the two differ, or `end`.
size_t first_difference(const char* a, const char* b, size_t from, size_t end)
{
    constexpr size_t block = 64; // most of a record is as it was
    while (from + block <= end && std::memcmp(a + from, b + from, block) == 0)
        from += block;
    for (; from + sizeof(uint64_t) <= end; from += sizeof(uint64_t)) {
        uint64_t x = 0, y = 0;
        std::memcpy(&x, a + from, sizeof x);
        std::memcpy(&y, b + from, sizeof y);
        if (x != y)
            break;
    }
    while (from < end && a[from] == b[from])
        ++from;
    return from;
}

// Calls `take` with each group that differs, once or more.
template <typename Take>
void for_changed_groups(const Guards& guards, const Bytes& a, const Bytes& b, Take take)
{
    if (a.size() < guards.end || b.size() < guards.end) { // a short record: part by part
        for (size_t g = 0; g < guards.groups.size(); ++g)
            if (group_differs(guards.groups[g], a, b))
                take(g);
        return;
    }
    const auto& parts = guards.by_offset;
    // No group holds a byte before the first part: a party's name and address come first.
    size_t first = parts.empty() ? guards.end : parts.front().from;
    for (size_t at = first_difference(a.data(), b.data(), first, guards.end); at < guards.end;) {
        // The parts that may hold `at` begin at most `longest` bytes before it.
        auto past =
            std::upper_bound(parts.begin(), parts.end(), at,
                             [](size_t offset, const Guards::PartOf& part) { return offset < part.from; });
        for (auto part = past; part != parts.begin() && at - (part - 1)->from < guards.longest;) {
            --part;
            if (at < part->to)
                take(part->group);
        }
        // Before the next part begins, a byte lies only in parts that hold `at`
        // too, whose groups are taken already.
        at = first_difference(a.data(), b.data(), past == parts.end() ? guards.end : past->from, guards.end);
    }
}

const Guards* guards_of(Tag tag)
{
    static const auto guards = [] {
        std::unordered_map<Tag, Guards> indexed;
        for (auto& [archive, groups] : make_guards())
            indexed.emplace(archive, index_guards(std::move(groups)));
        return indexed;
    }();
    // Each write asks three or four times for its archive's, one archive after another.
    thread_local std::pair<Tag, const Guards*> last{}; // no archive has the empty tag
    if (last.first == tag)
        return last.second;
    auto found = guards.find(tag);
    last = {tag, found == guards.end() ? nullptr : &found->second};
    return last.second;
}

} // namespace

const std::vector<GuardGroup>* guarded_groups(Tag tag)
{
    const Guards* guards = guards_of(tag);
    return guards ? &guards->groups : nullptr;
}

void clear_guarded_groups(Tag tag, Bytes& record)
{
    if (const auto* groups = guarded_groups(tag))
        for (const GuardGroup& group : *groups)
            for (const RecordPart& part : group.parts)
                std::fill_n(record.begin() + part.offset, part.length, '\0');
}

// Where the revisions of a record's groups are kept, beside its figures.
int64_t Server::revisions_slot(const Context& context, bool per_warehouse) const
{
    return per_warehouse ? warehouse_revisions_slot - context.warehouse : company_revisions_slot;
}

Result Server::revisions_of(const Context& context, int32_t id, bool per_warehouse,
                            std::vector<int32_t>& spare, std::vector<int32_t>*& out)
{
    int64_t slot = revisions_slot(context, per_warehouse);
    if ((out = cached_revisions(context, id, slot)))
        return 0;
    spare.clear();
    Bytes stored;
    Result read = read_part(figures_key(context, id), slot, stored);
    if (read != 0 && read != no_record)
        return read;
    if (read == 0) {
        spare.resize(stored.size() / sizeof(int32_t));
        std::memcpy(spare.data(), stored.data(), spare.size() * sizeof(int32_t));
    }
    out = cache_revisions(context, id, slot, spare);
    if (!out)
        out = &spare;
    return 0;
}

// A write that leaves a warehouse record's own row as it stood, a movement's
// write of its stock, keeps the revision it gives the record past the company's
// revisions of the groups, not in the row: the row is the larger write by far.
// The record's revision is the greater of the two, so every write of any
// warehouse still takes one above all that went before.
Result Server::take_kept_revision(const Context& context, int32_t id, Bytes& record)
{
    const std::vector<GuardGroup>* groups = guarded_groups(context.desc->tag);
    if (!groups)
        return 0;
    thread_local std::vector<int32_t> spare; // its memory is reused
    std::vector<int32_t>* revisions = nullptr;
    TRY(revisions_of(context, id, false, spare, revisions));
    if (revisions->size() > groups->size()) {
        int32_t kept = (*revisions)[groups->size()];
        if (kept > load_field<int32_t>(record, header::revision))
            store_field<int32_t>(record, header::revision, kept);
    }
    return 0;
}

// The warehouse's revisions, read with the stock they guard and kept for the
// write that mostly follows: a movement's, which changes that stock. A read
// that fails here is left to that write, which meets it again.
void Server::warehouse_revisions_ahead(const Context& context, int32_t id)
{
    const Guards* guards = guards_of(context.desc->tag);
    if (!guards || !guards->of_kind[true] || !reads_cached())
        return;
    thread_local std::vector<int32_t> spare; // its memory is reused
    std::vector<int32_t>* revisions = nullptr;
    (void)revisions_of(context, id, true, spare, revisions);
}

// A group that changed since the revision the writer read keeps its stored value.
Result Server::keep_newer_groups(const Context& context, int32_t id, int32_t sent_revision,
                                 const Bytes& stored, Bytes& record)
{
    const Guards* guards = guards_of(context.desc->tag);
    // A group takes the revision of the write that changes it, which the record
    // takes too: a writer that read the record as it stands is stale in no group.
    if (!guards || sent_revision >= load_field<int32_t>(stored, header::revision))
        return 0;
    const std::vector<GuardGroup>& groups = guards->groups;
    thread_local std::vector<int32_t> spare; // its memory is reused
    for (bool per_warehouse : {false, true}) {
        if (!guards->of_kind[per_warehouse]) // no revisions to read
            continue;
        std::vector<int32_t>* revisions = nullptr;
        TRY(revisions_of(context, id, per_warehouse, spare, revisions));
        for (size_t g = 0; g < groups.size() && g < revisions->size(); ++g)
            if (groups[g].per_warehouse == per_warehouse && (*revisions)[g] > sent_revision)
                restore_group(groups[g], stored, record);
    }
    return 0;
}

int32_t next_revision(const Bytes& stored)
{
    return load_field<int32_t>(stored, header::revision) + 1;
}

// Every write, the server's own included, gives the record a new revision
// (`record` holds it already) and the groups it changes that revision.
Result Server::note_changed_groups(const Context& context, int32_t id, const Bytes& stored,
                                   const Bytes& record, bool row_stays)
{
    const Guards* guards = guards_of(context.desc->tag);
    if (!guards)
        return 0;
    const std::vector<GuardGroup>& groups = guards->groups;
    // Their memory is reused.
    thread_local std::vector<size_t> changed;
    thread_local std::vector<int32_t> spare;
    changed.clear();
    for_changed_groups(*guards, stored, record, [&](size_t g) { changed.push_back(g); });
    int32_t revision = next_revision(stored);
    // The company's revisions, then the warehouse's: one kind is saved before the
    // other is read, which may make room in the kept ones.
    for (bool per_warehouse : {false, true}) {
        auto of_kind = [&](size_t g) { return groups[g].per_warehouse == per_warehouse; };
        bool keeps_record_revision = row_stays && !per_warehouse;
        if (!keeps_record_revision && std::none_of(changed.begin(), changed.end(), of_kind))
            continue;
        std::vector<int32_t>* revisions = nullptr;
        TRY(revisions_of(context, id, per_warehouse, spare, revisions));
        // The company's keep the record's revision past the groups', once a row stayed.
        revisions->resize(std::max(revisions->size(), groups.size() + (keeps_record_revision ? 1 : 0)), 0);
        for (size_t g : changed)
            if (of_kind(g))
                (*revisions)[g] = revision;
        if (keeps_record_revision)
            (*revisions)[groups.size()] = revision;
        int64_t slot = revisions_slot(context, per_warehouse);
        Bytes saved(reinterpret_cast<const char*>(revisions->data()), revisions->size() * sizeof(int32_t));
        // Only an update changes groups, so the record is stored; its revisions mostly are too.
        if (Result kept = keep_part(figures_key(context, id), slot, std::move(saved), Row::replaced);
            failed(kept)) {
            forget_revisions(context.desc->tag, id); // the kept ones hold what the store refused
            return kept;
        }
    }
    return 0;
}

} // namespace velto::db
