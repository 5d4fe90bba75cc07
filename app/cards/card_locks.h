#pragma once
// A stored record in a card may be changed only while this user holds the
// server's lock on it; without the lock its pages stay read-only, with a
// message that says why.

#include "app/shell/archive_desc.h"
#include "resources/cards/cards.h"

namespace velto {

class CardView;

// Whether the current user may change stored records of the archive.
bool may_modify_records(const ArchiveDesc& desc);

// The record's lock: taken (want) or released, then the pages locked to match.
void lock_card_record(ArchiveDesc& desc, CardView& view, bool want);
// A code other than -1 becomes the pages' lock reason; the pages follow the state.
void set_card_lock_message(ArchiveDesc& desc, CardView& view, Result code);
void lock_card_pages(ArchiveDesc& desc, CardView& view, Result code);

} // namespace velto
