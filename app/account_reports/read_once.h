#pragma once
// What a report reads again and again, read once for each code.

#include "platform/core/error.h"

#include <map>
#include <string>
#include <string_view>
#include <type_traits>

namespace velto {

template <class Value>
class ReadOnce
{
public:
    // `read` gives the code's value; one that also takes a Result sets it when
    // the read failed, and the first such failure stays in `error()`.
    template <class Read>
    const Value& get(std::string_view code, Read read)
    {
        auto known = values_.find(code);
        if (known != values_.end())
            return known->second;
        if constexpr (std::is_invocable_v<Read&, std::string_view, Result&>) {
            Result failure = 0;
            known = values_.emplace(std::string(code), read(code, failure)).first;
            if (failed(failure) && succeeded(error_))
                error_ = failure;
        } else {
            known = values_.emplace(std::string(code), read(code)).first;
        }
        return known->second;
    }
    // The first read that failed: what the report printed from it is wrong.
    Result error() const { return error_; }

private:
    std::map<std::string, Value, std::less<>> values_;
    Result error_ = 0;
};

// The causal's description, blank for a causal not on file; `failure` is set
// when the causals' table does not read.
std::string read_causal_description(std::string_view code, Result& failure);

} // namespace velto
