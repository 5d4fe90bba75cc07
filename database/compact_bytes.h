#pragma once
// Stored records are fixed-size and mostly blank, so the store keeps the bytes
// of records, stock and notes with their runs of NULs and spaces as counts.
// What the server hands out is always the bytes as they were written.

#include "platform/core/error.h"

#include <span>
#include <string>
#include <string_view>

namespace velto::db {

// The stored form of `bytes`, into `out`, whose memory is reused.
void compact_bytes(std::string_view bytes, std::string& out);
std::string compact_bytes(std::string_view bytes);
// The same in a buffer of the calling thread's own, good until its next call:
// a write binds it and steps at once.
const std::string& compacted(std::string_view bytes);
// The bytes of a stored form into `out`; not_an_archive, and `out` empty, where
// the form is damaged.
[[nodiscard]] Result expand_bytes(std::span<const unsigned char> stored, std::string& out);
// The same after what `out` holds already, which a damaged form leaves as it was.
[[nodiscard]] Result append_expanded(std::span<const unsigned char> stored, std::string& out);

// A row of records, stock or notes: the stored form and its check
// (stored_check.h). What a key entry carries lies in a checked block already.
void checked_form(std::string_view bytes, std::string& out);
// The same from a form compact_bytes made already.
void checked_form_of_compact(std::string_view compact, std::string& out);
// The same in the calling thread's buffer, good until its next call.
const std::string& checked_compacted(std::string_view bytes);
// damaged_record, and `out` empty, where the check fails.
[[nodiscard]] Result expand_checked(std::span<const unsigned char> stored, std::string& out);

} // namespace velto::db
