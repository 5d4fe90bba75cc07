#pragma once
// Free notes of any card, read with the record's key and written with its
// save; and the descriptive rows of a document line, kept as fifteen lines
// of forty characters.

#include "app/shell/archive_desc.h"

#include <array>
#include <string>
#include <string_view>

namespace velto {

class CardView;

// Nothing while the notes were edited and not yet saved.
void read_card_notes(ArchiveDesc& desc, CardView& view);
[[nodiscard]] Result read_record_notes(Tag tag, int32_t id, std::string& notes);
// Under the record's id (or code); the header's notes mark follows the answer.
void write_card_notes(ArchiveDesc& desc, CardView& view);

// ---- Descriptive rows

inline constexpr size_t description_lines = 15;
inline constexpr size_t description_width = 40;
using DescriptionBlock = std::array<char, description_lines * description_width>;

// The print flags of a line.
enum DescriptionFlag : uint32_t
{
    print_on_order = 0x1,
    print_on_delivery_note = 0x2,
    print_on_invoice = 0x4,
    print_on_price_list = 0x8,
};

// Every line up to the last one with text, joined with a blank; none is dropped.
std::string join_description(const DescriptionBlock& lines);
// The text wrapped into the lines: a word that would cross a line's end
// starts the next line, and a blank that falls on a line's end is dropped;
// a word of a whole line or more is cut. What does not
// fit in the fifteen lines is dropped.
DescriptionBlock wrap_description(std::string_view text);
// The lines that received text.
size_t description_lines_used(const DescriptionBlock& lines);

} // namespace velto
