#pragma once
// Figures typed over on a card. A request that saves a card passes the record
// as stored (zeros for an add) and the record as sent; the figures are then
// made consistent before the write.

#include "database/key_codec.h"
#include "platform/core/tag.h"

namespace velto::db {

// Field by field, for each running block and its starting block: a changed
// starting figure is taken, else a changed running figure moves the starting
// one by the same difference (a price or date is copied to it); the running
// figure is then derived anew from the starting one, as the postings in it
// stay. Figures with no starting value keep their stored values.
void take_typed_figures(Tag tag, const Bytes& stored, Bytes& record);
// Whether the archive's cards carry figures that the above makes consistent.
bool has_typed_figures(Tag tag);

} // namespace velto::db
