#pragma once
// A stored record in a card may be changed only while this user holds the
// server's lock on it; without the lock its pages stay read-only, with a
// message that says why.

#include "app/shell/archive_desc.h"

namespace velto {

class CardView;

// A stored record shown without this user's lock, and a record this user may only consult.
inline constexpr Result record_in_use = -2021;
inline constexpr Result only_consult = -2151;

// Whether the current user may change stored records of the archive.
bool may_modify_records(const ArchiveDesc& desc);

// The record's lock: taken (want) or released, then the pages locked to match.
void lock_card_record(ArchiveDesc& desc, CardView& view, bool want);
// A code other than -1 becomes the pages' lock reason; the pages follow the state.
void set_card_lock_message(ArchiveDesc& desc, CardView& view, Result code);
void lock_card_pages(ArchiveDesc& desc, CardView& view, Result code);

} // namespace velto
