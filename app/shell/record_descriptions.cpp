/*
 * Loads record and form descriptions from dictionary resources and decodes their little-endian
 * bytes into field descriptors. Both loaders share one path and differ in how the resource id is
 * found and whether the archive inside is checked.
 */
#include "app/shell/record_descriptions.h"

#include "app/shell/dictionary.h"
#include "platform/core/memory.h"
#include "platform/graphics/bytes.h"

namespace velto {
namespace {

constexpr Tag record_description_type("vdxc");
constexpr size_t head_size = 12;
constexpr size_t field_size = 12;

// Byte positions in the 12-byte head; the field entries, 12 bytes each, follow directly.
enum HeadOffset : size_t
{
    at_field_count = 0,
    at_length = 2,
    at_archive = 4,
};

enum FieldOffset : size_t
{
    at_tag = 0,
    at_type = 4,
    at_size = 6,
    at_offset = 8,
    at_count = 10,
};

// "VD" and the tag's last two characters.
Tag description_id(Tag archive)
{
    // "DBCF" becomes "VDCF": the first two characters are dropped, so archives that differ only
    // there would share a description.
    auto chars = archive.chars();
    return Tag::from_text(std::string("VD") + chars[2] + chars[3]);
}

FieldDesc field_at(const uint8_t* bytes)
{
    FieldDesc field;
    field.tag = Tag(load_le<uint32_t>(bytes, at_tag));
    field.type_word = load_le<uint16_t>(bytes, at_type);
    field.size = load_le<uint16_t>(bytes, at_size);
    field.offset = load_le<uint16_t>(bytes, at_offset);
    field.count = load_le<uint16_t>(bytes, at_count);
    return field;
}

// `archive` is the one the description must be of, or none for a form loaded by its own id.
Result parse(std::span<const uint8_t> bytes, Tag archive, RecordDescription* out)
{
    if (bytes.size() < head_size)
        return GEN_ERR_DAMAGED;
    size_t count = load_le<uint16_t>(bytes.data(), at_field_count);
    Tag described(load_le<uint32_t>(bytes.data(), at_archive));
    // Five fields need 12 + 5 * 12 = 72 bytes; more are accepted, fewer are damage. `out` is still
    // untouched at this point, so a refused resource leaves the caller's description as it was.
    if (bytes.size() < head_size + count * field_size || (archive && described != archive))
        return GEN_ERR_DAMAGED;
    out->archive = described;
    out->length = load_le<uint16_t>(bytes.data(), at_length);
    out->fields.clear();
    for (size_t i = 0; i < count; ++i)
        out->fields.push_back(field_at(bytes.data() + head_size + i * field_size));
    return out->length;
}

Result load_description(Tag id, Tag archive, RecordDescription* out)
{
    MemHandle handle = null_handle;
    int32_t length = 0;
    TRY(dictionary_resource(record_description_type, id, &handle, &length));
    OwnedHandle owned(handle);
    // Declared after the owner, so the lock is released before the handle is. The fields are
    // copied out, and nothing in `out` points into the resource.
    HandleLock lock(owned.get());
    return parse(std::span(lock.get<const uint8_t>(), static_cast<size_t>(length)), archive, out);
}

} // namespace

Result load_record_description(Tag archive, RecordDescription* out)
{
    return load_description(description_id(archive), archive, out);
}

Result load_form_description(Tag form, RecordDescription* out)
{
    return load_description(form, Tag(), out);
}

} // namespace velto
