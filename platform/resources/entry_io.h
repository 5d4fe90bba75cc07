#pragma once
// Reading and writing entry headers and map records in the file's byte order.

#include "platform/resources/resource_file.h"

namespace velto::resources {

inline constexpr int32_t map_growth_step = 1024;
inline constexpr int32_t map_record_size = 16;

inline bool is_open(const RFFile& rf)
{
    return rf.tag == RFFile::open_tag && rf.stream;
}
bool is_reserved(Tag type);
bool matches(const RFEntryHeader& header, Tag type, int32_t id);

// Reads the header at the stream's position: 0, 1 at the end of the file exactly, or the layer's error.
[[nodiscard]] Result read_header(RFFile& rf, RFEntryHeader* header);
[[nodiscard]] Result read_header_at(RFFile& rf, int32_t position, RFEntryHeader* header);
[[nodiscard]] Result write_header_at(RFFile& rf, int32_t position, const RFEntryHeader& header);
[[nodiscard]] Result read_exactly(RFFile& rf, void* buffer, int32_t count);

std::vector<std::byte> encode_map(const RFFile& rf, int32_t area_size);
[[nodiscard]] Result decode_map(RFFile& rf, std::span<const std::byte> area, int32_t count);

} // namespace velto::resources
