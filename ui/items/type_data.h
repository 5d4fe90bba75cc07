#pragma once
// Reading an item's part of the form's type data. Every read is bounded: a
// short or damaged template reads as zeros rather than past its end.

#include "platform/graphics/fonts.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/stored_bytes.h"
#include "ui/forms/form.h"

#include <cstdint>
#include <cstring>

namespace velto {

class TypeData : public StoredBytes
{
public:
    TypeData(const FormRecord& form, const FormItem& item) : StoredBytes(part_of(form, item)) {}

    bool has(size_t size) const { return fits(0, size); }
    // Stored as face, style and a 16-bit size.
    FontSpec font(size_t offset) const
    {
        return {at<uint8_t>(offset), at<uint8_t>(offset + 1), i16(offset + 2)};
    }

private:
    static std::span<const uint8_t> part_of(const FormRecord& form, const FormItem& item)
    {
        if (item.data_offset < 0 || static_cast<size_t>(item.data_offset) > form.type_data.size())
            return {};
        return std::span<const uint8_t>(form.type_data).subspan(static_cast<size_t>(item.data_offset));
    }
};

} // namespace velto
