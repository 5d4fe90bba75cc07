#pragma once
// The change file replayed: each record names its operation and archive and
// goes through the same check and write as the import engine's, while this
// client's own changes are not recorded, so that nothing is sent back.

#include "app/exchange/import_engine.h"
#include "platform/files/file_spec.h"
#include "storage/exchange/exchange_text.h"

#include <string>

namespace velto {

struct MixedRecordHeader
{
    std::string operation; // "#ADD", "#MOD" or "#DEL"
    Tag archive;
    int32_t company_index = 0;
};

// 0 when a header was read; -1 when the next line is none, or at the end.
[[nodiscard]] Result read_mixed_record_header(ExchangeReader& file, MixedRecordHeader& header);

// Whether a record of company `index` applies to the open company's archive.
bool applies_to_open_company(Tag archive, int32_t index);

ImportCounts import_mixed_exchange_file(const FileSpec& file, const ImportOptions& options);

} // namespace velto
