#pragma once
// What a report reads again and again, read once for each code.

#include <map>
#include <string>
#include <string_view>

namespace velto {

template <class Value>
class ReadOnce
{
public:
    template <class Read>
    const Value& get(std::string_view code, Read read)
    {
        auto known = values_.find(code);
        if (known == values_.end())
            known = values_.emplace(std::string(code), read(code)).first;
        return known->second;
    }

private:
    std::map<std::string, Value, std::less<>> values_;
};

// The causal's description, blank for a causal not on file.
std::string read_causal_description(std::string_view code);

} // namespace velto
