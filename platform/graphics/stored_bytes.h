#pragma once
// Stored little-endian bytes read at offsets. A read past the end gives zero
// and is remembered, so a short or damaged resource is never read outside its
// bytes and its reader can tell afterwards. `StoredImage` writes them.

#include "platform/core/tag.h"
#include "platform/graphics/bytes.h"
#include "platform/graphics/geometry.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

namespace velto {

class StoredBytes
{
public:
    StoredBytes() = default;
    explicit StoredBytes(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool fits(size_t at, size_t n) const { return at <= bytes_.size() && n <= bytes_.size() - at; }
    template <typename T>
    T at(size_t offset) const
    {
        if (!fits(offset, sizeof(T))) {
            short_ = true;
            return T{};
        }
        return load_le<T>(bytes_.data(), offset);
    }
    uint16_t u16(size_t offset) const { return at<uint16_t>(offset); }
    int16_t i16(size_t offset) const { return at<int16_t>(offset); }
    uint32_t u32(size_t offset) const { return at<uint32_t>(offset); }
    int32_t i32(size_t offset) const { return at<int32_t>(offset); }
    Rect rect(size_t offset) const
    {
        return {i32(offset), i32(offset + 4), i32(offset + 8), i32(offset + 12)};
    }
    Tag tag(size_t offset) const { return Tag(u32(offset)); }
    // The bytes from an offset on; check `fits` first.
    const uint8_t* bytes_at(size_t offset) const { return bytes_.data() + offset; }
    size_t size() const { return bytes_.size(); }
    bool ran_short() const { return short_; }

private:
    std::span<const uint8_t> bytes_;
    mutable bool short_ = false;
};

// The bytes of a record of a given size, written at offsets its layout knows to lie inside it.
class StoredImage
{
public:
    explicit StoredImage(size_t size) : bytes_(size) {}

    template <typename T>
    void put(size_t at, T value)
    {
        store_le(bytes_.data(), at, value);
    }
    void rect(size_t at, const Rect& r)
    {
        for (int32_t v : {r.left, r.top, r.right, r.bottom})
            put(at, v), at += 4;
    }
    void copy(size_t at, std::span<const uint8_t> from)
    {
        if (!from.empty()) // an empty span may hold no pointer at all
            std::memcpy(bytes_.data() + at, from.data(), from.size());
    }
    std::vector<uint8_t>& bytes() { return bytes_; }
    std::vector<uint8_t> take() { return std::move(bytes_); }

protected:
    std::vector<uint8_t> bytes_;
};

} // namespace velto
