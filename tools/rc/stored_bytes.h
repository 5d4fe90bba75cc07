/*
 * Builds byte strings low byte first, whatever the byte order of the machine. StoredWriter appends
 * to one growing string and returns itself from each append, so chained calls lay the bytes down
 * in call order. Only patch16 goes back, to replace a number already written.
 */
#pragma once
// Little-endian bytes of a stored resource, written one value after another.

#include <cstdint>
#include <string>
#include <string_view>

namespace velto::rc {

// The type of a stored value, as a record's field descriptions and a grid's cells both give it.
enum StoredType : uint16_t
{
    stored_text = 0,
    stored_integer = 3,
    stored_date = 5,
    stored_time = 7,
    stored_coded_text = 8,
    stored_coded_number = 9,
    stored_decimal = 11,
};

inline void put16(std::string& out, uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

inline void put32(std::string& out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

class StoredWriter
{
public:
    StoredWriter& i16(int value) { return put(static_cast<uint32_t>(value), 2); }
    StoredWriter& i32(int64_t value) { return put(static_cast<uint32_t>(value), 4); }
    StoredWriter& byte(int value) { return put(static_cast<uint32_t>(value), 1); }
    StoredWriter& zeros(size_t n)
    {
        bytes.append(n, '\0');
        return *this;
    }
    StoredWriter& text(std::string_view text)
    {
        bytes += text;
        return *this;
    }
    StoredWriter& even()
    {
        // Evenness is counted from the start of the string: 5 bytes become 6, and 6 stay 6.
        if (bytes.size() % 2)
            bytes += '\0';
        return *this;
    }
    StoredWriter& rect(int left, int top, int right, int bottom)
    {
        return i32(left).i32(top).i32(right).i32(bottom);
    }
    void patch16(size_t at, int value)
    {
        // Both bytes must already exist, so at + 1 has to be below size(); 0x1234 is stored as
        // 0x34, 0x12.
        bytes[at] = static_cast<char>(value);
        bytes[at + 1] = static_cast<char>(value >> 8);
    }
    size_t size() const { return bytes.size(); }
    std::string bytes;

private:
    StoredWriter& put(uint32_t value, int n)
    {
        // Higher bits are dropped, so i16(-2) appends 0xFE, 0xFF.
        for (int i = 0; i < n; ++i)
            bytes += static_cast<char>(value >> (8 * i));
        return *this;
    }
};

} // namespace velto::rc
