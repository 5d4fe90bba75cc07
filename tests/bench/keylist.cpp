// Look-ups in a key list the size of every field of every archive.

#include "storage/keystore/key_list.h"

#include <chrono>
#include <cstdio>
#include <string>

// Adds 20,000 keys, DB0.FIELD to DB19999.FIELD, to one list and times finding each again in the
// same order. A look-up must return the key's position counted from one, so DB0.FIELD gives 1; a
// wrong position ends the run with 1 before the figure is printed. Building each name is part of
// the time.
int main()
{
    using namespace velto;
    constexpr int32_t keys = 20000;
    SDStore store;
    if (failed(SDInitStore(store, 0, 0)))
        return 1;
    Result list = SDCreateKeyList(store, 2, 0, "CardDesc", 0, value_format::text, value_format::text, 0, 0);
    for (int32_t i = 0; i < keys; ++i)
        if (failed(
                SDAddKeyValue(store, list, ("DB" + std::to_string(i) + ".FIELD").c_str(), 0, "Caption", 0)))
            return 1;
    auto start = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < keys; ++i)
        if (SDFindKey(store, list, ("DB" + std::to_string(i) + ".FIELD").c_str(), 0, nullptr) != i + 1)
            return 1;
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("keylist_find_20000_keys_ms %.1f 50 %s\n", ms, ms <= 50 ? "ok" : "short");
    SDCloseStore(store);
    return 0;
}
