/*
 * Loads, holds and builds exchange maps, whose data block keeps field lists as fixed 42-byte path
 * entries ended by an entry of count 0. The three loaders end in RLLoadExchangeMapFromBytes, which
 * copies the header and puts the rest into an owned handle; field_list then reads from both.
 * Offsets in the header and in the description table count from the start of the data block, not
 * of the stored bytes. make_exchange_map writes the layout that field_list reads, so the two must
 * change together.
 */
#include "storage/exchange/exchange_map.h"

#include <algorithm>
#include <cstring>

namespace velto {

namespace {

// Byte offsets into the 288-byte header. The class table fills its last 256 bytes, one for each
// value of an unsigned char: 32 + 256 = 288.
enum HeaderOffset : size_t
{
    handle_word = 8,
    count_word = 20,
    table_word = 24,
    default_list_word = 28,
    classes = 32,
};

// Entry n of the description table lies this far after the table's offset, plus 8 x n.
constexpr size_t table_lead = exchange_path_entry_size - 8;

uint32_t word_at(const uint8_t* bytes, size_t offset)
{
    uint32_t word;
    std::memcpy(&word, bytes + offset, sizeof word);
    return word;
}

void put_word(std::vector<uint8_t>& bytes, size_t offset, uint32_t word)
{
    std::memcpy(bytes.data() + offset, &word, sizeof word);
}

// Walks the entries from `offset` to the first count of 0. That ending entry needs just its 4
// count bytes inside the data, while a path entry must fit whole. After an error `paths` may hold
// the paths read so far.
Result read_list(const uint8_t* data, size_t size, size_t offset, std::vector<std::vector<uint32_t>>* paths)
{
    paths->clear();
    for (;; offset += exchange_path_entry_size) {
        // Testing offset > size first keeps size - offset from wrapping round to a huge unsigned
        // number.
        if (offset > size || size - offset < 4)
            return GEN_ERR_DAMAGED;
        uint32_t count = word_at(data, offset);
        if (count == 0)
            return 0;
        // An entry holds (42 - 4) / 4 = 9 items; a larger count would make the copy below read
        // past its entry.
        if (count > exchange_path_items || size - offset < exchange_path_entry_size)
            return GEN_ERR_DAMAGED;
        std::vector<uint32_t>& path = paths->emplace_back(count);
        std::memcpy(path.data(), data + offset + 4, 4 * count);
    }
}

void append_list(std::vector<uint8_t>& data, const std::vector<std::vector<uint32_t>>& list)
{
    for (const std::vector<uint32_t>& path : list) {
        size_t at = data.size();
        data.resize(at + exchange_path_entry_size);
        // Items past the ninth are dropped to keep the entry at 42 bytes; the resize has already
        // zeroed the unused ones.
        size_t count = std::min(path.size(), exchange_path_items);
        put_word(data, at, static_cast<uint32_t>(count));
        std::memcpy(data.data() + at + 4, path.data(), 4 * count);
    }
    data.resize(data.size() + exchange_path_entry_size); // the entry of count 0 that ends the list
}

} // namespace

uint32_t ExchangeMap::description_count() const
{
    return word_at(header.data(), count_word);
}

Result ExchangeMap::field_list(int32_t description, std::vector<std::vector<uint32_t>>* paths) const
{
    if (description != exchange_default_list &&
        (description < 0 || static_cast<uint32_t>(description) > description_count()))
        return GEN_ERR_BAD_PARAM;
    HandleLock lock(descriptions.get());
    const uint8_t* data = lock.get<uint8_t>();
    // With no data the size is 0, so the range checks answer GEN_ERR_DAMAGED before anything is
    // read through the null pointer.
    size_t size = data ? MHGetHandleSize(descriptions.get()) : 0;
    if (description == exchange_default_list)
        return read_list(data, size, word_at(header.data(), default_list_word), paths);
    size_t entry =
        size_t{word_at(header.data(), table_word)} + table_lead + 8 * static_cast<size_t>(description);
    if (entry > size || size - entry < 8)
        return GEN_ERR_DAMAGED;
    return read_list(data, size, word_at(data, entry + 4), paths);
}

Result RLLoadExchangeMap(ExchangeMap& map, RFFile& rf, int32_t id)
{
    MemHandle whole = null_handle;
    int32_t length = 0;
    TRY(RFGetResourceHandle(rf, exchange_map_type, id, &whole, &length));
    OwnedHandle resource(whole);
    HandleLock bytes(whole);
    // A negative length becomes 0 here; cast straight to size_t it would be a huge size.
    return RLLoadExchangeMapFromBytes(map, {bytes.get<uint8_t>(), static_cast<size_t>(std::max(length, 0))});
}

Result RLLoadExchangeMapFromBytes(ExchangeMap& map, std::span<const uint8_t> bytes)
{
    if (bytes.size() < exchange_map_header_size)
        return GEN_ERR_OUT_OF_RANGE;
    std::memcpy(map.header.data(), bytes.data(), exchange_map_header_size);
    size_t rest = bytes.size() - exchange_map_header_size;
    map.descriptions.reset();
    if (rest > 0) {
        map.descriptions.reset(MHAllocHandle(rest));
        if (!map.descriptions)
            return GEN_ERR_NO_MEMORY;
        std::memcpy(HandleLock(map.descriptions.get()).get(), bytes.data() + exchange_map_header_size, rest);
    }
    // The handle id in the stored bytes belongs to no block of this run, so the new block's id
    // replaces it.
    auto handle_id = static_cast<uint32_t>(map.descriptions.get());
    std::memcpy(map.header.data() + handle_word, &handle_id, sizeof handle_id);
    return 0;
}

Result RLLoadExchangeMapFromFile(ExchangeMap& map, const FileSpec& spec, int32_t id)
{
    RFFile rf;
    TRY(RFOpenFile(rf, spec, 1));
    Result loaded = RLLoadExchangeMap(map, rf, id);
    Result closed = RFCloseFile(rf);
    // The file is closed whether or not the load worked, and a load error is reported ahead of a
    // close error.
    return failed(loaded) ? loaded : closed;
}

void RLFreeExchangeMap(ExchangeMap& map)
{
    map.descriptions.reset();
    std::memset(map.header.data() + handle_word, 0, 4);
}

std::vector<uint8_t> make_exchange_map(const std::vector<std::vector<uint32_t>>& default_list,
                                       const std::vector<std::vector<std::vector<uint32_t>>>& descriptions)
{
    std::vector<uint8_t> header(exchange_map_header_size), data;
    header[classes + '\t'] = exchange_field_end;
    header[classes + '\r'] = exchange_line_end;
    put_word(header, default_list_word, 0);
    append_list(data, default_list);
    std::vector<uint32_t> starts;
    for (const auto& list : descriptions) {
        starts.push_back(static_cast<uint32_t>(data.size()));
        append_list(data, list);
    }
    // The header keeps the highest description number, not how many there are: three lists give 2,
    // and field_list accepts 0 to 2.
    put_word(header, count_word, descriptions.empty() ? 0 : static_cast<uint32_t>(descriptions.size() - 1));
    put_word(header, table_word, static_cast<uint32_t>(data.size()));
    // With 210 bytes of lists and one description, the table's offset is 210 and the data grows to
    // 210 + 34 + 8 = 252. The start goes to 252 - 8 + 4 = 248, which is where field_list looks:
    // 210 + 34 + 0, plus 4.
    data.resize(data.size() + table_lead + 8 * starts.size());
    for (size_t n = 0; n < starts.size(); ++n)
        put_word(data, data.size() - 8 * (starts.size() - n) + 4, starts[n]);
    header.insert(header.end(), data.begin(), data.end());
    return header;
}

Result exchange_field_ref(FieldRef* ref, const RecordImage& record, FieldPath path)
{
    constexpr uint32_t currency_variable = index_variable_mark | 5; // E
    constexpr uint32_t euro_half = 2;
    if (std::find(path.begin(), path.end(), currency_variable) == path.end())
        return RLGetFieldRefByPath(ref, record, path, 0);
    std::array<uint32_t, 16> items{};
    if (path.size() > items.size())
        return GEN_ERR_BAD_PARAM;
    // The replacement is made in a local copy, so the caller's path keeps its variable for the
    // next use.
    std::replace_copy(path.begin(), path.end(), items.begin(), currency_variable, euro_half);
    return RLGetFieldRefByPath(ref, record, std::span(items).first(path.size()), 0);
}

} // namespace velto
