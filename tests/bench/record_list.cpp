// A report's table built by finding each key before appending it.

#include "business/record_list.h"

#include "bench/bench.h"

#include <array>
#include <chrono>
#include <cstdio>

int main()
{
    using namespace velto;
    constexpr int count = 50000;
    business::RecordList list{32, 16, {}};
    if (business::init_record_list(list) < 0)
        return 1;
    auto start = std::chrono::steady_clock::now();
    std::array<uint8_t, 32> record{};
    for (int i = 0; i < count; ++i) {
        // ART and thirteen digits fill the 16 characters of the key; the 17th byte allowed is for
        // the terminator, which still lies inside the 32-byte record.
        std::snprintf(reinterpret_cast<char*>(record.data()), 17, "ART%013d", i);
        if (business::find_record_list_item(list, record) == 0 &&
            business::append_record_list_item(list, record) < 0)
            return 1;
    }
    bool met = bench::report("record list: 50000 finds and appends, s", bench::seconds_since(start), 0.2);
    // A key wrongly found would not be appended, so the final count also proves that all 50000
    // searches missed.
    return met && list.count() == count ? 0 : 1;
}
