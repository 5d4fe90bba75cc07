#include "database/cards.h"

#include <cstring>

namespace velto::db {

namespace {

struct Destroy
{
    void operator()(VDXRequest* request) const { (void)VDXDestroyReq(request); }
};
using OwnedRequest = std::unique_ptr<VDXRequest, Destroy>;

// The answer's master and rows, as the answered header counts them.
CardAnswer answer_of(const VDXRequest& request)
{
    const SimpleHeader& header = request.header;
    CardAnswer answer{header.status(), header.new_id(), header.variant(), request.answer_master, {}};
    auto row_size = static_cast<size_t>(std::max(header.row_length(), 0));
    for (size_t i = 0; row_size > 0 && (i + 1) * row_size <= request.answer_rows.size(); ++i)
        answer.rows.push_back(request.answer_rows.substr(i * row_size, row_size));
    return answer;
}

CardAnswer run(SimpleHeader& header, ConstBuffer data, ConstBuffer raw)
{
    OwnedRequest request(VDXInitNewReq(&header));
    if (!request)
        return {no_memory};
    if (!data.empty() && !VDXAppendData2Req(request.get(), data.data(), static_cast<int32_t>(data.size())))
        return {no_memory};
    if (!raw.empty() && !VDXAppendRAWData2Req(request.get(), raw.data(), static_cast<int32_t>(raw.size())))
        return {no_memory};
    (void)VDXProcessReq(request.get());
    return answer_of(*request);
}

} // namespace

CardAnswer send_card(RequestCode code, bool check_only_flag, const CardBytes& card)
{
    SimpleHeader header;
    auto value = static_cast<uint16_t>(static_cast<uint16_t>(code) | (check_only_flag ? check_only : 0));
    VDXFillSimpleHeader(&header, card.tag, value, card.id);
    header.set_variant(card.variant);
    header.set_key_number(-1);
    header.set_masters(1);
    header.set_master_length(static_cast<int32_t>(card.master.size()));
    if (card.row_count > 0) {
        header.set_rows(card.row_count);
        header.set_row_length(card.row_size);
    }
    Bytes data(reinterpret_cast<const char*>(card.master.data()), card.master.size());
    data.append(reinterpret_cast<const char*>(card.rows.data()), card.rows.size());
    return run(header, {reinterpret_cast<const unsigned char*>(data.data()), data.size()}, {});
}

CardAnswer read_card_bytes(Tag tag, int32_t id)
{
    SimpleHeader header;
    VDXFillSimpleHeader(&header, tag, static_cast<uint16_t>(RequestCode::read_card), id);
    return run(header, {}, {});
}

Result count_entries(Tag tag, int32_t key_number)
{
    SimpleHeader header;
    VDXFillSimpleHeader(&header, tag, static_cast<uint16_t>(RequestCode::archive_info), 0);
    header.set_key_number(key_number);
    OwnedRequest request(VDXInitNewReq(&header));
    if (!request)
        return no_memory;
    if (Result status = VDXProcessReq(request.get()); failed(status))
        return status;
    int32_t entries = 0;
    std::memcpy(&entries, static_cast<const char*>(VDXGetRAWDataPtr(request.get())) + 8, sizeof entries);
    return entries;
}

namespace {

template <typename T>
T read_at(const unsigned char* bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

} // namespace

// The answer: the file name (32), the message's length (i16), then 14 bytes an
// archive (tag, count, change word, shared) and the message after them.
ArchiveList list_archives()
{
    constexpr size_t name_size = 32, list_at = 34, entry_size = 14;
    SimpleHeader header;
    VDXFillSimpleHeader(&header, Tag(), static_cast<uint16_t>(RequestCode::archive_list), 0);
    OwnedRequest request(VDXInitNewReq(&header));
    if (!request)
        return {no_memory};
    ArchiveList list{VDXProcessReq(request.get())};
    if (failed(list.status))
        return list;
    auto raw = static_cast<const unsigned char*>(VDXGetRAWDataPtr(request.get()));
    list.file.assign(reinterpret_cast<const char*>(raw),
                     strnlen(reinterpret_cast<const char*>(raw), name_size));
    auto count = static_cast<size_t>(request->header.entries());
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* entry = raw + list_at + entry_size * i;
        list.archives.push_back({Tag(read_at<uint32_t>(entry, 0)), read_at<int32_t>(entry, 4),
                                 read_at<uint32_t>(entry, 8), read_at<int16_t>(entry, 12) != 0});
    }
    auto length = static_cast<size_t>(std::max<int16_t>(read_at<int16_t>(raw, name_size), 0));
    list.message.assign(reinterpret_cast<const char*>(raw) + list_at + entry_size * count, length);
    return list;
}

} // namespace velto::db
