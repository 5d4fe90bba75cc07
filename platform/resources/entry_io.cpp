#include "platform/resources/entry_io.h"

#include "platform/core/flip.h"
#include "platform/resources/stored_field.h"

#include <array>

namespace velto::resources {

namespace {

uint32_t in_file_order(uint32_t word, bool big_endian)
{
    return big_endian ? FlipDWValue(word) : word;
}

void store_words(std::byte* at, std::array<uint32_t, 4> words, bool big_endian)
{
    for (size_t i = 0; i < words.size(); ++i)
        store_field(at + 4 * i, in_file_order(words[i], big_endian));
}

std::array<uint32_t, 4> load_words(const std::byte* at, bool big_endian)
{
    std::array<uint32_t, 4> words{};
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = in_file_order(load_field<uint32_t>(at + 4 * i), big_endian);
    return words;
}

} // namespace

bool is_reserved(Tag type)
{
    return type == file_header_type || type == map_entry_type || type == deleted_entry_type;
}

bool matches(const RFEntryHeader& header, Tag type, int32_t id)
{
    return (type.value == static_cast<uint32_t>(any_resource) || header.type == type) &&
           (id == any_resource || header.id == id);
}

Result read_exactly(RFFile& rf, void* buffer, int32_t count)
{
    int32_t got = rf.stream->read(buffer, count);
    if (got == count)
        return 0;
    Result error = rf.stream->last_error();
    return failed(error) ? error : GEN_ERR_DAMAGED;
}

Result read_header(RFFile& rf, RFEntryHeader* header)
{
    std::array<std::byte, entry_header_size> bytes{};
    int32_t got = rf.stream->read(bytes.data(), entry_header_size);
    if (got == 0)
        return 1;
    if (got != entry_header_size) {
        Result error = rf.stream->last_error();
        return failed(error) ? error : GEN_ERR_DAMAGED;
    }
    auto words = load_words(bytes.data(), rf.big_endian());
    *header = RFEntryHeader{Tag(words[0]), static_cast<int32_t>(words[1]), static_cast<int32_t>(words[2]),
                            static_cast<int32_t>(words[3])};
    return 0;
}

Result read_header_at(RFFile& rf, int32_t position, RFEntryHeader* header)
{
    TRY(rf.stream->seek(position));
    Result read = read_header(rf, header);
    return read == 1 ? GEN_ERR_NOT_FOUND : read;
}

Result write_header_at(RFFile& rf, int32_t position, const RFEntryHeader& header)
{
    std::array<std::byte, entry_header_size> bytes{};
    store_words(bytes.data(),
                {header.type.value, static_cast<uint32_t>(header.id), static_cast<uint32_t>(header.third),
                 static_cast<uint32_t>(header.length)},
                rf.big_endian());
    TRY(rf.stream->seek(position));
    return rf.stream->write(bytes.data(), entry_header_size);
}

std::vector<std::byte> encode_map(const RFFile& rf, int32_t area_size)
{
    std::vector<std::byte> area(static_cast<size_t>(area_size));
    for (size_t i = 0; i < rf.map.size(); ++i) {
        const RFMapRecord& record = rf.map[i];
        store_words(area.data() + i * map_record_size,
                    {record.type.value, static_cast<uint32_t>(record.id),
                     static_cast<uint32_t>(record.position), static_cast<uint32_t>(record.length)},
                    rf.big_endian());
    }
    return area;
}

Result decode_map(RFFile& rf, std::span<const std::byte> area, int32_t count)
{
    if (count < 0 || static_cast<size_t>(count) * map_record_size > area.size())
        return GEN_ERR_DAMAGED;
    rf.map.clear();
    rf.map.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        auto words = load_words(area.data() + static_cast<size_t>(i) * map_record_size, rf.big_endian());
        rf.map.push_back({Tag(words[0]), static_cast<int32_t>(words[1]), static_cast<int32_t>(words[2]),
                          static_cast<int32_t>(words[3])});
    }
    return 0;
}

} // namespace velto::resources
