#include "app/cards/card_template_file.h"

#include "app/shell/settings.h"
#include "platform/files/buffer.h"
#include "platform/resources/resource_file.h"
#include "storage/layout/record.h"

#include <algorithm>
#include <cstring>

namespace velto {

namespace {

// Each page: a head of field count (16 bits), record length (16 bits) and two
// stored pointers that mean nothing in the file; then the descriptors, then the record.
constexpr size_t page_head_size = 12;

template <typename T>
void put(std::vector<unsigned char>& out, T value)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

template <typename T>
T take(const unsigned char* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

} // namespace

TemplatePage template_page_of(const RecordImage& page)
{
    TemplatePage stored;
    stored.fields.assign(page.fields.begin(), page.fields.end());
    stored.data.assign(page.data, page.data + page.length);
    return stored;
}

void fill_page_from_template(const RecordImage& page, const TemplatePage& stored)
{
    if (stored.data.size() == page.length) {
        std::memcpy(page.data, stored.data.data(), page.length);
        return;
    }
    std::vector<uint8_t> data = stored.data;
    RecordImage from{stored.fields, static_cast<uint16_t>(data.size()), data.data()};
    RLCopyFieldsByTag(from, page);
}

std::vector<unsigned char> build_card_template(const std::vector<TemplatePage>& pages)
{
    std::vector<unsigned char> out;
    for (const TemplatePage& page : pages) {
        put(out, static_cast<int16_t>(page.fields.size()));
        put(out, static_cast<uint16_t>(page.data.size()));
        put(out, uint32_t{0});
        put(out, uint32_t{0});
        for (const FieldDesc& field : page.fields) {
            unsigned char stored[stored_field_desc_size];
            write_field_desc(field, stored);
            out.insert(out.end(), stored, stored + stored_field_desc_size);
        }
        out.insert(out.end(), page.data.begin(), page.data.end());
    }
    return out;
}

std::vector<TemplatePage> parse_card_template(const std::vector<unsigned char>& bytes)
{
    std::vector<TemplatePage> pages;
    size_t at = 0;
    while (at + page_head_size <= bytes.size()) {
        auto count = static_cast<size_t>(std::max<int16_t>(take<int16_t>(bytes.data() + at), 0));
        auto length = static_cast<size_t>(take<uint16_t>(bytes.data() + at + 2));
        size_t fields_at = at + page_head_size;
        size_t data_at = fields_at + count * stored_field_desc_size;
        if (data_at + length > bytes.size())
            break;
        TemplatePage page;
        for (size_t i = 0; i < count; ++i)
            page.fields.push_back(read_field_desc(bytes.data() + fields_at + i * stored_field_desc_size));
        page.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(data_at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(data_at + length));
        pages.push_back(std::move(page));
        at = data_at + length;
    }
    return pages;
}

std::optional<std::vector<unsigned char>> read_card_template(Tag archive, int32_t kind)
{
    RFFile profile;
    if (failed(open_profile(profile, {})))
        return std::nullopt;
    DDSBuffer buffer{};
    std::optional<std::vector<unsigned char>> found;
    int32_t length = 0;
    if (succeeded(DDSInit(&buffer)) &&
        succeeded(RFGetResourceToBuffer(profile, archive, kind, &buffer, false, &length)) && length > 0) {
        std::vector<unsigned char> bytes(static_cast<size_t>(DDSGetDataLen(&buffer)));
        (void)DDSReadData(&buffer, 0, bytes.data(), static_cast<int32_t>(bytes.size()));
        found = std::move(bytes);
    }
    DDSFree(&buffer);
    (void)RFClosePrefsFile(profile);
    return found;
}

Result write_card_template(Tag archive, int32_t kind, const std::vector<unsigned char>& bytes)
{
    RFFile profile;
    TRY(open_profile(profile, {}));
    Result written = RFPutResource(profile, archive, kind, bytes.data(), static_cast<int32_t>(bytes.size()));
    Result closed = RFClosePrefsFile(profile);
    return failed(written) ? written : closed;
}

} // namespace velto
