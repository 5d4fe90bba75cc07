#pragma once
// The records of an archive appended to its numbered exchange file in the
// outgoing folder: one card at a time, or every record saved since the last
// export, whose number the company's status remembers.

#include "app/shell/archive_desc.h"
#include "database/cards.h"
#include "platform/core/error.h"
#include "platform/files/file_access.h"
#include "records/system_status.h"
#include "storage/exchange/exchange_map.h"

#include <cstdint>
#include <span>

namespace velto {

// The status word that holds how far an archive was exported; null for an archive without one.
int32_t* last_exported(SystemStatus& status, Tag archive);

// One archive's exchange file, open at its end, and the archive's map, both for a whole run.
class ExchangeAppender
{
public:
    ExchangeAppender() = default;
    ~ExchangeAppender();
    ExchangeAppender(const ExchangeAppender&) = delete;
    ExchangeAppender& operator=(const ExchangeAppender&) = delete;

    // Failures are reported under their context tags and answered.
    [[nodiscard]] Result open(Tag archive);
    [[nodiscard]] Result append(ArchiveDesc& desc);
    [[nodiscard]] Result close();

private:
    FAFileHandle* file_ = nullptr;
    ExchangeMap map_;
    bool map_loaded_ = false;
    bool idocs_ = false; // journal entries go out as IDocs, without a map
};

// The card in the descriptor appended to its file; the failure is reported and answered.
[[nodiscard]] Result append_exchange_record(ArchiveDesc& desc);
// A card built here and not stored, such as a posting sent to another system
// instead of the books: appended to its archive's file as a read card would be.
[[nodiscard]] Result append_built_card(Tag archive, int16_t variant, std::span<const unsigned char> master,
                                       std::span<const unsigned char> rows, size_t row_size);
template <class Master, class Row>
[[nodiscard]] Result append_built_card(Tag archive, const db::CardOf<Master, Row>& card)
{
    return append_built_card(
        archive, card.variant, {reinterpret_cast<const unsigned char*>(&card.master), sizeof card.master},
        {reinterpret_cast<const unsigned char*>(card.rows.data()), card.rows.size() * sizeof(Row)},
        sizeof(Row));
}
// Every record of the archive numbered above its mark, in number order. A
// record that cannot be read or appended stops the run with the mark before
// it, so that the next run starts again there.
[[nodiscard]] Result export_pending_records(Tag archive);

} // namespace velto
