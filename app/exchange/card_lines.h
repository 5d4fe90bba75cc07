#pragma once
// A card in a descriptor as the lines of an exchange file, and back: the
// master and row lines of its variant, and the lot lines that follow a stock
// movement or a fiscal document.

#include "app/shell/archive_desc.h"
#include "platform/files/file_access.h"
#include "storage/exchange/exchange_map.h"
#include "storage/layout/record.h"

#include <cstdint>

namespace velto {

struct CardLineOptions
{
    bool all_rows = false;      // an open item's settled rows too
    bool lot_lines = false;     // after a movement or a document
    bool repeat_master = false; // the master's fields at the start of every row line
};

// The master of the card's variant, and row `n` of it, as the exchange forms lay them out.
RecordImage exchange_master_image(ArchiveDesc& desc);
RecordImage exchange_row_image(ArchiveDesc& desc, int32_t n);
int32_t exchange_row_length(const ArchiveDesc& desc);
// Room for `rows` rows of the card's variant, and a master of it.
void fit_exchange_card(ArchiveDesc& desc, int32_t rows);

// 0, or the first failure of a line's write.
[[nodiscard]] Result write_card_exchange_lines(ArchiveDesc& desc, const ExchangeMap& map, FAFileHandle* file,
                                               int32_t mark, const CardLineOptions& options);

} // namespace velto
