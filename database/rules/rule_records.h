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
    Bytes bytes;
    if (Result found = store.find(R::tag, 1, key_of_text(code), bytes, id); failed(found))
        return found;
    record = record_of<R>(bytes);
    return 0;
}

} // namespace velto::db
