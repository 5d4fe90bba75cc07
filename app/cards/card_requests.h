#pragma once
// A card's record travels between its descriptor and the server in one
// request: the master with all its rows, read, checked or written together.
//
// Code that builds a record without a window checks first and writes only
// when the check found no error:
//
//     if (Result checked = write_card_record(desc, true, 0, false); is_error_code(checked))
//         return checked;
//     Result written = write_card_record(desc, true, 0, true);

#include "app/shell/archive_desc.h"
#include "platform/files/buffer.h"

#include <span>

namespace velto {

class CardView;

// An update asked of a card that has no stored record.
inline constexpr Result card_without_record = -8765;
// A check asked of an archive without a descriptor.
inline constexpr Result archive_without_card = -9999;

// The master alone (the whole card with `ADF_READ_FULL`) into `master_buf`; sets `record_id`.
[[nodiscard]] Result read_card_master(ArchiveDesc& desc, int32_t id);
// The master with all its rows; the rows buffer grows to what the answer holds.
[[nodiscard]] Result read_card_record(ArchiveDesc& desc, int32_t id);

// Checks (commit false) or writes the card's master and rows; an add keeps
// the new id as the first word of `header` and answers it.
[[nodiscard]] Result write_card_record(ArchiveDesc& desc, bool new_record, int32_t id, bool commit);
// The same for the record in the card; the check is the one typing sends.
[[nodiscard]] Result write_current_card(ArchiveDesc& desc, bool new_record, bool commit);
// The server's check of the card as typed, writing nothing.
[[nodiscard]] Result check_card_record(Tag tag);
// One single-record table written by id.
[[nodiscard]] Result write_record_by_id(ArchiveDesc& desc, Tag tag, int32_t id);

[[nodiscard]] Result delete_card_record(ArchiveDesc& desc, int32_t id);
// Asks the server and then the user; -1 when either refuses.
[[nodiscard]] Result ask_delete_card_record(ArchiveDesc& desc, int32_t id);
[[nodiscard]] Result undelete_card_record(ArchiveDesc& desc, int32_t id);
// The dictionary's question after the archive's name; 0 lets the operation go on.
int32_t ask_card_question(Tag question, Tag archive);

// The master page into the master record (`CARD_EV_FORM_COLLECTED` follows), and back.
void collect_card_form(ArchiveDesc& desc, CardView& view);
void copy_master_to_form(ArchiveDesc& desc, CardView& view);
// The record just read shown in the card, with its notes mark.
void show_card_record(ArchiveDesc& desc, CardView& view);

// The master record's image in the layout of the card's variant.
RecordImage master_image(ArchiveDesc& desc);

} // namespace velto
