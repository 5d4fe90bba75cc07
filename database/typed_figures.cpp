/*
 * Reconciles the balances, stock and quantities of a card about to be saved, patching the sent
 * record in place against the stored one. A static layout for each supported archive, looked up by
 * tag, lists the byte offsets of paired blocks and of plain ranges. take_typed_figures walks the
 * pairs through take_pair, which hands each element to take_decimal or take_copied, then puts the
 * stored bytes back over the plain ranges. The stored record is only read, and a tag without a
 * layout leaves the sent record untouched.
 */
#include "database/typed_figures.h"

#include "platform/numbers/decimal.h"
#include "records/article.h"
#include "records/customer_supplier.h"
#include "records/ledger_account.h"
#include "records/lot.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

namespace velto::db {

namespace {

// A running block, its starting block, and the fields of the group both are.
struct BlockPair
{
    // Both are offsets from the start of the record, to which a field's offset in the group is
    // added.
    size_t running = 0;
    size_t starting = 0;
    std::span<const FieldDesc> fields;
    std::vector<size_t> copied; // offsets in the group of prices, copied rather than moved
    std::vector<size_t> own;    // offsets of fields each block keeps by itself, taken as sent
};

struct TypedFigures
{
    std::vector<BlockPair> pairs;
    std::vector<std::pair<size_t, size_t>> kept; // offset and length of figures without a starting value
};

// Expects four adjacent blocks from `first`: running, starting, running, starting. With blocks of
// 100 bytes at 400, the pairs are 400 with 500 and 600 with 700.
template <typename Block>
std::vector<BlockPair> pairs_of(size_t first, std::vector<size_t> copied = {}, std::vector<size_t> own = {})
{
    return {{first, first + sizeof(Block), Block::fields, copied, own},
            {first + 2 * sizeof(Block), first + 3 * sizeof(Block), Block::fields, copied, own}};
}

// Covers every byte from the start of `from` to the end of `through`, so a member declared between
// the two is kept as well.
#define VELTO_BYTES(R, from, through)                                                                        \
    {                                                                                                        \
        offsetof(R, from), offsetof(R, through) + sizeof(R::through) - offsetof(R, from)                     \
    }

const TypedFigures* typed_figures(Tag tag)
{
    // The layouts are built on the first call and live as long as the process, so callers may hold
    // the returned pointer.
    static const TypedFigures accounts{pairs_of<BalanceLine>(offsetof(LedgerAccount, balances)),
                                       {VELTO_BYTES(LedgerAccount, year_balances, year_balances)}};
    static const TypedFigures parties = [] {
        TypedFigures figures{pairs_of<BalanceLine>(offsetof(CustomerSupplier, balances)),
                             {VELTO_BYTES(CustomerSupplier, year_balances, year_balances),
                              VELTO_BYTES(CustomerSupplier, open_items_exposure, uninvoiced_exposure),
                              VELTO_BYTES(CustomerSupplier, list_taxable, list_variation_vat_included)}};
        auto vat = pairs_of<VatTotals>(offsetof(CustomerSupplier, vat_totals));
        figures.pairs.insert(figures.pairs.end(), vat.begin(), vat.end());
        return figures;
    }();
    static const TypedFigures articles{
        // An inventory count is the running block's alone.
        pairs_of<StockBlock>(offsetof(Article, stock),
                             {offsetof(StockBlock, previous_cost), offsetof(StockBlock, last_cost)},
                             {offsetof(StockBlock, depot_counted)}),
        {VELTO_BYTES(Article, ordered_by_customers, ordered_from_suppliers),
         VELTO_BYTES(Article, load_counters, load_counters)}};
    static const TypedFigures lots{{}, {VELTO_BYTES(Lot, loaded_quantity, stock_quantity)}};
    if (tag == LedgerAccount::tag)
        return &accounts;
    if (tag == CustomerSupplier::tag)
        return &parties;
    if (tag == Article::tag)
        return &articles;
    if (tag == Lot::tag)
        return &lots;
    return nullptr;
}

#undef VELTO_BYTES

using Value = std::array<uint8_t, max_decimal_bytes>;

// Copies one field out, zero beyond `size`, which must not exceed max_decimal_bytes.
Value value_at(const Bytes& record, size_t at, size_t size)
{
    Value value{};
    std::copy_n(record.begin() + static_cast<ptrdiff_t>(at), size, value.begin());
    return value;
}

void put_value(Bytes& record, size_t at, size_t size, const Value& value)
{
    std::copy_n(value.begin(), size, record.begin() + static_cast<ptrdiff_t>(at));
}

// One decimal of a pair of blocks, its starting figure first.
void take_decimal(const Bytes& stored, Bytes& record, size_t running, size_t starting, size_t size)
{
    auto n = static_cast<int>(size);
    // Take a stored start of 100 and running figure of 130, so postings of 30. Sent as 100 and
    // 150, the start becomes 120 and the running figure 150. Sent as 110 with any running figure,
    // the start stays 110 and the running figure becomes 140.
    Value sent_start = value_at(record, starting, size), old_start = value_at(stored, starting, size);
    Value sent_run = value_at(record, running, size), old_run = value_at(stored, running, size);
    if (DNCompareDecimal(n, sent_start.data(), old_start.data()) == 0) {
        // The running figure was typed over: the starting one moves by as much.
        DNSubtractDecimal(n, larger_scale, Rounding::toward_zero, old_run.data(), sent_run.data());
        // The DN calls leave their result in the last operand: sent_run holds the difference by
        // now, and sent_start receives it.
        DNAddDecimal(n, larger_scale, Rounding::toward_zero, sent_run.data(), sent_start.data());
    }
    // The running figure is its starting figure plus the postings, which stay.
    Value moved = sent_start;
    DNSubtractDecimal(n, larger_scale, Rounding::toward_zero, old_start.data(), moved.data());
    DNAddDecimal(n, larger_scale, Rounding::toward_zero, moved.data(), old_run.data());
    put_value(record, starting, size, sent_start);
    put_value(record, running, size, old_run);
}

// Copies the running value over the starting one only when the running one alone was changed. If
// the starting value was changed, both stay as sent.
void take_copied(const Bytes& stored, Bytes& record, size_t running, size_t starting, size_t size)
{
    if (record.compare(starting, size, stored, starting, size) == 0 &&
        record.compare(running, size, stored, running, size) != 0)
        record.replace(starting, size, record, running, size);
}

void take_pair(const BlockPair& pair, const Bytes& stored, Bytes& record)
{
    auto in = [](const std::vector<size_t>& offsets, size_t offset) {
        return std::find(offsets.begin(), offsets.end(), offset) != offsets.end();
    };
    for (const FieldDesc& field : pair.fields) {
        if (field.is_group() || in(pair.own, field.offset))
            continue;
        // Dates are copied without being listed. A field that is neither copied nor decimal meets
        // no branch below and stays as sent.
        bool copied = field.type() == FieldType::date || in(pair.copied, field.offset);
        for (size_t i = 0; i < field.count; ++i) {
            size_t at = field.offset + i * field.size;
            if (copied)
                take_copied(stored, record, pair.running + at, pair.starting + at, field.size);
            else if (field.type() == FieldType::decimal)
                take_decimal(stored, record, pair.running + at, pair.starting + at, field.size);
        }
    }
}

} // namespace

bool has_typed_figures(Tag tag)
{
    return typed_figures(tag) != nullptr;
}

void take_typed_figures(Tag tag, const Bytes& stored, Bytes& record)
{
    const TypedFigures* figures = typed_figures(tag);
    // The offsets apply to both records alike, so records of different sizes are not reconciled at
    // all.
    if (!figures || stored.size() != record.size())
        return;
    for (const BlockPair& pair : figures->pairs)
        take_pair(pair, stored, record);
    // Whatever was sent in these ranges is overwritten; on an add the stored zeros go in.
    for (auto [offset, length] : figures->kept)
        record.replace(offset, length, stored, offset, length);
}

} // namespace velto::db
