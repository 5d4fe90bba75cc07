/*
 * Copies the used items of each column's path, in column order, into the lists from which
 * make_exchange_map builds the map.
 */
#include "records/record_support.h"

#include "storage/exchange/exchange_map.h"

namespace velto {

std::vector<uint8_t> exchange_map_of(std::span<const ExchangeColumn> columns)
{
    std::vector<std::vector<uint32_t>> paths;
    for (const ExchangeColumn& column : columns) {
        FieldPath path = column.path();
        paths.emplace_back(path.begin(), path.end());
    }
    return make_exchange_map(paths, {});
}

} // namespace velto
