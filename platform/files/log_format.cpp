#include "platform/files/log_format.h"

#include "platform/core/flip.h"
#include "platform/text/checksum.h"

#include <bit>
#include <concepts>
#include <cstring>
#include <span>
#include <type_traits>

namespace velto {

namespace {

static_assert(std::endian::native == std::endian::little, "the CRC covers the little-endian image");

// The stored numbers of each header, as the flipping walk reads them: a negative
// size is stepped over (date-times and names stay as they are in memory).
constexpr std::initializer_list<int> file_header_layout = {4, 4, 4, -12, 4, -64, 4, 4, 4};
constexpr std::initializer_list<int> entry_header_layout = {4, 4, 4, -6, 2, 4, 4, 4, 4};

// Copies fields to or from a native-order image, one after the other.
class ImageWriter
{
public:
    explicit ImageWriter(std::span<std::byte> image) : image_(image) {}
    template <typename Field>
    void field(const Field& value)
    {
        std::memcpy(image_.data() + offset_, &value, sizeof value);
        offset_ += sizeof value;
    }

private:
    std::span<std::byte> image_;
    size_t offset_ = 0;
};

class ImageReader
{
public:
    explicit ImageReader(std::span<const std::byte> image) : image_(image) {}
    template <typename Field>
    void field(Field& value)
    {
        std::memcpy(&value, image_.data() + offset_, sizeof value);
        offset_ += sizeof value;
    }

private:
    std::span<const std::byte> image_;
    size_t offset_ = 0;
};

// The fields in stored order, the CRC word last; `Header` is const when writing.
template <typename Header, typename Visitor>
requires std::same_as<std::remove_const_t<Header>, LogFileHeader>
void visit_fields(Header& header, Visitor& visitor)
{
    visitor.field(header.signature.value);
    visitor.field(header.reserved);
    visitor.field(header.state);
    visitor.field(header.created);
    visitor.field(header.last_append);
    visitor.field(header.owner);
    visitor.field(header.name);
    visitor.field(header.last_entry);
    visitor.field(header.end);
    visitor.field(header.crc);
}

template <typename Header, typename Visitor>
requires std::same_as<std::remove_const_t<Header>, LogEntryHeader>
void visit_fields(Header& header, Visitor& visitor)
{
    visitor.field(header.signature.value);
    visitor.field(header.back);
    visitor.field(header.total);
    visitor.field(header.written);
    visitor.field(header.kind);
    visitor.field(header.value1);
    visitor.field(header.value2);
    visitor.field(header.value3);
    visitor.field(header.crc);
}

// The CRC of a native image: every byte before the CRC word itself.
template <size_t N>
uint32_t crc_of(const std::array<std::byte, N>& native)
{
    return UTCrc32(0, native.data(), N - 4);
}

// Fills in the CRC and gives the bytes to store.
template <size_t N, typename Header>
std::array<std::byte, N> encode(Header& header, std::initializer_list<int> layout)
{
    std::array<std::byte, N> image{};
    ImageWriter writer(image);
    visit_fields(header, writer);
    header.crc = crc_of(image);
    std::memcpy(image.data() + N - 4, &header.crc, 4);
    FlipStruct(image.data(), layout);
    return image;
}

// The header of a stored image; `crc_matches` tells whether its CRC word is right.
template <typename Header, size_t N>
Header decode(const std::array<std::byte, N>& stored, std::initializer_list<int> layout, bool* crc_matches)
{
    std::array<std::byte, N> native = stored;
    FlipStruct(native.data(), layout);
    Header header;
    ImageReader reader(native);
    visit_fields(header, reader);
    *crc_matches = header.crc == crc_of(native);
    return header;
}

} // namespace

LogFileHeaderImage encode_log_header(LogFileHeader& header)
{
    return encode<log_file_header_size>(header, file_header_layout);
}

LogEntryImage encode_log_entry(LogEntryHeader& header)
{
    return encode<log_entry_header_size>(header, entry_header_layout);
}

Result decode_log_header(const LogFileHeaderImage& image, LogFileHeader* out)
{
    bool crc_matches = false;
    LogFileHeader header = decode<LogFileHeader>(image, file_header_layout, &crc_matches);
    if (header.signature != log_file_signature)
        return GEN_ERR_BAD_SIGNATURE;
    if (!crc_matches)
        return GEN_ERR_BAD_CHECKSUM;
    *out = header;
    return 0;
}

Result decode_log_entry(const LogEntryImage& image, LogEntryHeader* out)
{
    bool crc_matches = false;
    LogEntryHeader header = decode<LogEntryHeader>(image, entry_header_layout, &crc_matches);
    Tag signature = header.signature;
    if (signature != log_entry_signature && signature != log_stop_signature &&
        signature != log_old_entry_signature)
        return GEN_ERR_BAD_FORMAT;
    if (!crc_matches)
        return GEN_ERR_BAD_CHECKSUM;
    *out = header;
    return 0;
}

bool is_valid_log_kind(int kind)
{
    return (kind >= 0 && kind <= 13) || (kind >= 64 && kind <= 66);
}

} // namespace velto
