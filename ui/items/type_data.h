#pragma once
// Reading an item's part of the form's type data. Every read is bounded: a
// short or damaged template reads as zeros rather than past its end.

#include "platform/graphics/fonts.h"
#include "platform/graphics/geometry.h"
#include "ui/forms/form.h"

#include <cstdint>
#include <cstring>

namespace velto {

class TypeData
{
public:
    TypeData(const FormRecord& form, const FormItem& item)
    {
        if (item.data_offset >= 0 && static_cast<size_t>(item.data_offset) <= form.type_data.size()) {
            bytes_ = form.type_data.data() + item.data_offset;
            size_ = form.type_data.size() - static_cast<size_t>(item.data_offset);
        }
    }

    bool has(size_t size) const { return size <= size_; }
    template <typename T>
    T at(size_t offset) const
    {
        T value{};
        if (offset + sizeof(T) <= size_)
            std::memcpy(&value, bytes_ + offset, sizeof(T));
        return value;
    }
    uint16_t u16(size_t offset) const { return at<uint16_t>(offset); }
    int16_t i16(size_t offset) const { return at<int16_t>(offset); }
    uint32_t u32(size_t offset) const { return at<uint32_t>(offset); }
    int32_t i32(size_t offset) const { return at<int32_t>(offset); }
    Rect rect(size_t offset) const
    {
        return {i32(offset), i32(offset + 4), i32(offset + 8), i32(offset + 12)};
    }
    // Stored as face, style and a 16-bit size.
    FontSpec font(size_t offset) const
    {
        return {at<uint8_t>(offset), at<uint8_t>(offset + 1), i16(offset + 2)};
    }

private:
    const uint8_t* bytes_ = nullptr;
    size_t size_ = 0;
};

} // namespace velto
