#include "platform/files/log_format.h"

#include "platform/text/checksum.h"

#include <concepts>
#include <cstring>
#include <span>
#include <type_traits>

namespace velto {

namespace {

// The file stores numbers most significant byte first; the CRC covers them least significant first.
enum class Order
{
    file,
    native,
};

// Where the i-th least significant byte of an n-byte number lies.
size_t byte_index(Order order, size_t i, size_t n)
{
    return order == Order::native ? i : n - 1 - i;
}

class ImageWriter
{
public:
    ImageWriter(std::span<std::byte> image, Order order) : image_(image), order_(order) {}
    template <typename Number>
    void number(Number value)
    {
        for (size_t i = 0; i < sizeof value; ++i)
            image_[offset_ + byte_index(order_, i, sizeof value)] = static_cast<std::byte>(value >> (8 * i));
        offset_ += sizeof value;
    }
    // Date-times and names are stored as they are in memory.
    template <typename Bytes>
    void bytes(const Bytes& value)
    {
        std::memcpy(image_.data() + offset_, &value, sizeof value);
        offset_ += sizeof value;
    }

private:
    std::span<std::byte> image_;
    Order order_;
    size_t offset_ = 0;
};

class ImageReader
{
public:
    explicit ImageReader(std::span<const std::byte> image) : image_(image) {}
    template <typename Number>
    void number(Number& value)
    {
        uint64_t gathered = 0;
        for (size_t i = 0; i < sizeof value; ++i)
            gathered |=
                uint64_t{std::to_integer<uint8_t>(image_[offset_ + byte_index(Order::file, i, sizeof value)])}
                << (8 * i);
        value = static_cast<Number>(gathered);
        offset_ += sizeof value;
    }
    template <typename Bytes>
    void bytes(Bytes& value)
    {
        std::memcpy(&value, image_.data() + offset_, sizeof value);
        offset_ += sizeof value;
    }

private:
    std::span<const std::byte> image_;
    size_t offset_ = 0;
};

// The fields in stored order, the CRC word last; `Header` may be const for writing.
template <typename Header, typename Visitor>
requires std::same_as<std::remove_const_t<Header>, LogFileHeader>
void visit_fields(Header& header, Visitor& visitor)
{
    visitor.number(header.signature.value);
    visitor.number(header.reserved);
    visitor.number(header.state);
    visitor.bytes(header.created);
    visitor.bytes(header.last_append);
    visitor.number(header.owner);
    visitor.bytes(header.name);
    visitor.number(header.last_entry);
    visitor.number(header.end);
    visitor.number(header.crc);
}

template <typename Header, typename Visitor>
requires std::same_as<std::remove_const_t<Header>, LogEntryHeader>
void visit_fields(Header& header, Visitor& visitor)
{
    visitor.number(header.signature.value);
    visitor.number(header.back);
    visitor.number(header.total);
    visitor.bytes(header.written);
    visitor.number(header.kind);
    visitor.number(header.value1);
    visitor.number(header.value2);
    visitor.number(header.value3);
    visitor.number(header.crc);
}

template <size_t N, typename Header>
std::array<std::byte, N> write_image(const Header& header, Order order)
{
    std::array<std::byte, N> image{};
    ImageWriter writer(image, order);
    visit_fields(header, writer);
    return image;
}

template <typename Header, size_t N>
Header read_image(const std::array<std::byte, N>& image)
{
    Header header;
    ImageReader reader(image);
    visit_fields(header, reader);
    return header;
}

// The CRC of the native image, every byte before the CRC word itself.
template <size_t N, typename Header>
uint32_t crc_of(const Header& header)
{
    auto native = write_image<N>(header, Order::native);
    return UTCrc32(0, native.data(), N - 4);
}

} // namespace

LogFileHeaderImage encode_log_header(LogFileHeader& header)
{
    header.crc = crc_of<log_file_header_size>(header);
    return write_image<log_file_header_size>(header, Order::file);
}

LogEntryImage encode_log_entry(LogEntryHeader& header)
{
    header.crc = crc_of<log_entry_header_size>(header);
    return write_image<log_entry_header_size>(header, Order::file);
}

Result decode_log_header(const LogFileHeaderImage& image, LogFileHeader* out)
{
    LogFileHeader header = read_image<LogFileHeader>(image);
    if (header.signature != log_file_signature)
        return GEN_ERR_BAD_SIGNATURE;
    if (header.crc != crc_of<log_file_header_size>(header))
        return GEN_ERR_BAD_CHECKSUM;
    *out = header;
    return 0;
}

Result decode_log_entry(const LogEntryImage& image, LogEntryHeader* out)
{
    LogEntryHeader header = read_image<LogEntryHeader>(image);
    Tag signature = header.signature;
    if (signature != log_entry_signature && signature != log_stop_signature &&
        signature != log_old_entry_signature)
        return GEN_ERR_BAD_FORMAT;
    if (header.crc != crc_of<log_entry_header_size>(header))
        return GEN_ERR_BAD_CHECKSUM;
    *out = header;
    return 0;
}

bool is_valid_log_kind(int kind)
{
    return (kind >= 0 && kind <= 13) || (kind >= 64 && kind <= 66);
}

} // namespace velto
