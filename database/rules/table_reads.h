#pragma once
// Causals, VAT codes and payment terms as the rules read them: no rule writes
// them, and every entry asks for the same few many times over, so each is
// looked up once and kept from one request to the next while none is written.

#include "database/rules/rule_records.h"
#include "records/accounting_causal.h"
#include "records/payment_terms.h"
#include "records/vat_code.h"

#include <algorithm>
#include <deque>
#include <string>
#include <string_view>
#include <type_traits>

namespace velto::db {

template <class R>
concept UnwrittenTable =
    std::is_same_v<R, AccountingCausal> || std::is_same_v<R, VatCode> || std::is_same_v<R, PaymentTerms>;

// A request reads a handful of them: a short list searched in order costs less
// than a map, and codes this short are kept without an allocation. A read
// stays where it is while others are added.
struct TableReads
{
    struct Read
    {
        Result result = 0;
        Bytes record;
    };
    struct Slot
    {
        Tag tag;
        int32_t key_number = 0;
        std::string key;
        Read read;
    };
    std::deque<Slot> reads;
};

// The reads the requests before kept, or new ones; made in place, since a
// deque moved from leaves a new empty one behind.
inline TableReads& lasting_table_reads(RuleStore& store)
{
    constexpr Tag sources[] = {AccountingCausal::tag, VatCode::tag, PaymentTerms::tag};
    constexpr size_t most_kept = 256; // codes asked for once and no more stop piling up
    std::shared_ptr<void>* lasting = store.lasting<TableReads>(sources);
    if (lasting && *lasting && static_cast<TableReads*>(lasting->get())->reads.size() < most_kept)
        return store.keep(std::static_pointer_cast<TableReads>(*lasting));
    auto made = std::make_shared<TableReads>();
    if (lasting)
        *lasting = made;
    return store.keep(std::move(made));
}

// A failed read is not kept: the next one asks again.
inline const TableReads::Read& table_read(RuleStore& store, Tag tag, int32_t key_number,
                                          std::span<const unsigned char> key)
{
    TableReads* kept = store.kept<TableReads>();
    if (!kept)
        kept = &lasting_table_reads(store);
    std::string_view wanted(reinterpret_cast<const char*>(key.data()), key.size());
    auto slot = std::find_if(kept->reads.begin(), kept->reads.end(), [&](const TableReads::Slot& read) {
        return read.tag == tag && read.key_number == key_number && read.key == wanted;
    });
    bool added = slot == kept->reads.end();
    if (added)
        slot =
            kept->reads.insert(kept->reads.end(), TableReads::Slot{tag, key_number, std::string(wanted), {}});
    TableReads::Read& read = slot->read;
    if (added || (failed(read.result) && read.result != no_record))
        read.result = store.find(tag, key_number, key, read.record, nullptr);
    return read;
}

// By key 1, the code; no_record when none has it.
template <UnwrittenTable R, size_t N>
[[nodiscard]] Result find_table_record(RuleStore& store, const FixedText<N>& code, R& record)
{
    if (code.empty())
        return no_record;
    const TableReads::Read& read = table_read(store, R::tag, 1, key_of_text(code));
    if (succeeded(read.result))
        record = record_of<R>(read.record);
    return failed(read.result) ? read.result : Result{0};
}

template <UnwrittenTable R>
FoundByCode<R> find_table_record(RuleStore& store, const RecordKey<R>& by, std::string_view code)
{
    auto raw = std::span(reinterpret_cast<const unsigned char*>(code.data()), code.size());
    const TableReads::Read& read = table_read(store, R::tag, by.number, raw);
    if (read.result == no_record)
        return {};
    if (failed(read.result))
        return {std::nullopt, read.result};
    return {record_of<R>(read.record), 0};
}

} // namespace velto::db
