#pragma once
// Declared records found by their code through a rule's store.

#include "database/rules/typed_store.h"
#include "platform/text/fixed_text.h"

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
