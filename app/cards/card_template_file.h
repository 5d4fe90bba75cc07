#pragma once
// A card template as the profile keeps it: for each of the first two pages
// its fields and its record, one entry per archive and kind.

#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "storage/layout/field_desc.h"

#include <optional>
#include <vector>

namespace velto {

struct TemplatePage
{
    std::vector<FieldDesc> fields;
    std::vector<uint8_t> data;
};

TemplatePage template_page_of(const RecordImage& page);
// The stored page into the page's record: whole when the layouts agree in
// length, else field by field by tag.
void fill_page_from_template(const RecordImage& page, const TemplatePage& stored);

std::vector<unsigned char> build_card_template(const std::vector<TemplatePage>& pages);
// The pages of a stored template; a damaged tail is dropped.
std::vector<TemplatePage> parse_card_template(const std::vector<unsigned char>& bytes);

std::optional<std::vector<unsigned char>> read_card_template(Tag archive, int32_t kind);
[[nodiscard]] Result write_card_template(Tag archive, int32_t kind, const std::vector<unsigned char>& bytes);

} // namespace velto
