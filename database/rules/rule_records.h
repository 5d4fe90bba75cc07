#pragma once
// Declared records found by their code through a rule's store.

#include "database/rules/typed_store.h"
#include "platform/text/fixed_text.h"

#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace velto::db {

template <size_t N>
std::span<const unsigned char> key_of_text(const FixedText<N>& text)
{
    return {reinterpret_cast<const unsigned char*>(text.stored().data()), N};
}

// By key 1, the code; no_record when none has it.
template <typename R, size_t N>
[[nodiscard]] Result find_by_code(RuleStore& store, const FixedText<N>& code, R& record,
                                  int32_t* id = nullptr)
{
    if (code.empty())
        return no_record;
    ScratchBytes scratch;
    TRY(store.find(R::tag, 1, key_of_text(code), scratch.bytes, id));
    copy_record(scratch.bytes, record);
    return 0;
}

// The ids codes were found under, by archive, kept from one request to the next.
template <typename R, size_t N>
struct IdsByCode
{
    struct Hash
    {
        size_t operator()(const FixedText<N>& code) const
        {
            return std::hash<std::string_view>{}(code.stored());
        }
    };
    std::unordered_map<FixedText<N>, int32_t, Hash> ids;
};

// The same for a record that changes at every entry but keeps its id while it
// lives, an account or a register: the id its code was found under is kept
// from one request to the next, and a read by id costs less than a look-up by
// key. A record gone, or read under another code, is looked up again.
template <typename R, size_t N>
requires requires(const R& record)
{
    record.code == FixedText<N>{};
}
[[nodiscard]] Result find_by_kept_id(RuleStore& store, const FixedText<N>& code, R& record,
                                     int32_t* id = nullptr)
{
    constexpr size_t most_kept = 4096; // codes of a chart of accounts, and no pile beyond
    std::shared_ptr<void>* lasting = store.lasting<IdsByCode<R, N>>({});
    if (!lasting || code.empty())
        return find_by_code(store, code, record, id);
    if (!*lasting)
        *lasting = std::make_shared<IdsByCode<R, N>>();
    auto& ids = static_cast<IdsByCode<R, N>*>(lasting->get())->ids;
    if (auto known = ids.find(code); known != ids.end()) {
        Result found = read_record(store, known->second, record);
        if (failed(found) && found != no_record)
            return found;
        if (succeeded(found) && record.code == code) {
            if (id)
                *id = known->second;
            return 0;
        }
        record = R{}; // as a look-up that finds none leaves it
        ids.erase(known);
    }
    int32_t found_id = 0;
    TRY(find_by_code(store, code, record, &found_id));
    if (ids.size() >= most_kept)
        ids.clear();
    ids.emplace(code, found_id);
    if (id)
        *id = found_id;
    return 0;
}

// The id of the record of the code by key 1, its record unread; no_record when none has it.
template <typename R, size_t N>
[[nodiscard]] Result find_id_by_code(RuleStore& store, const FixedText<N>& code, int32_t& id)
{
    return code.empty() ? no_record : store.find_id(R::tag, 1, key_of_text(code), id);
}

// Whether any record's key begins with the code, stopping at the first; a blank code names none.
template <typename R, size_t N>
[[nodiscard]] Result any_with_code(RuleStore& store, const RecordKey<R>& by, const FixedText<N>& code,
                                   bool& any)
{
    any = false;
    return code.empty() ? Result{0} : store.any(R::tag, by.number, key_of_text(code), any);
}

} // namespace velto::db
