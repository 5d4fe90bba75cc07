/*
 * Turns card calls into single requests to the server and copies each answer out before its
 * request is released. Sending and reading a card fill a header and share one path: the data
 * blocks are appended, the request is processed and the answer is cut into master and rows.
 * Counting entries and listing archives run their own requests, because their answers are read as
 * raw data.
 */
#include "database/cards.h"

#include <cstring>
#include <initializer_list>

namespace velto::db {

namespace {

// unique_ptr calls this only for a request that exists, so a failed VDXInitNewReq releases
// nothing.
struct Destroy
{
    void operator()(VDXRequest* request) const { (void)VDXDestroyReq(request); }
};
using OwnedRequest = std::unique_ptr<VDXRequest, Destroy>;

// The answer's master and rows, as the answered header counts them. The master
// moves out of the request, which ends with the answer.
CardAnswer answer_of(VDXRequest& request)
{
    const SimpleHeader& header = request.header;
    CardAnswer answer{
        header.status(), header.new_id(), header.variant(), std::move(request.answer_master), {}};
    // A negative row length counts as 0, since the cast to size_t would make it huge.
    auto row_size = static_cast<size_t>(std::max(header.row_length(), 0));
    // Rows are counted from the bytes received: 250 bytes at a row length of 100 give 2 rows, and
    // the last 50 bytes are left out. A row length of 0 gives none, without dividing by it.
    size_t rows = row_size > 0 ? request.answer_rows.size() / row_size : 0;
    answer.rows.reserve(rows);
    for (size_t i = 0; i < rows; ++i)
        answer.rows.push_back(request.answer_rows.substr(i * row_size, row_size));
    return answer;
}

// The request's data is the blocks in turn.
CardAnswer run(SimpleHeader& header, std::initializer_list<ConstBuffer> data, ConstBuffer raw)
{
    OwnedRequest request(VDXInitNewReq(&header));
    if (!request)
        return {no_memory};
    // Empty blocks are skipped, so a card without rows sends its master alone.
    for (ConstBuffer block : data)
        if (!block.empty() &&
            !VDXAppendData2Req(request.get(), block.data(), static_cast<int32_t>(block.size())))
            return {no_memory};
    if (!raw.empty() && !VDXAppendRAWData2Req(request.get(), raw.data(), static_cast<int32_t>(raw.size())))
        return {no_memory};
    (void)VDXProcessReq(request.get());
    // The caller gets its status from the answered header, and the answer is built before the
    // request is destroyed.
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
    // Without rows the header's row fields stay as VDXFillSimpleHeader left them.
    if (card.row_count > 0) {
        header.set_rows(card.row_count);
        header.set_row_length(card.row_size);
    }
    return run(header, {card.master, card.rows}, {});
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
    TRY(VDXProcessReq(request.get()));
    ArchiveInfoAnswer answer;
    // Copied while the request still owns the raw data, and only after processing has succeeded.
    std::memcpy(&answer, VDXGetRAWDataPtr(request.get()), sizeof answer);
    return answer.entries;
}

// The answer: the head, one entry an archive, then the message.
ArchiveList list_archives()
{
    SimpleHeader header;
    VDXFillSimpleHeader(&header, Tag(), static_cast<uint16_t>(RequestCode::archive_list), 0);
    OwnedRequest request(VDXInitNewReq(&header));
    if (!request)
        return {no_memory};
    ArchiveList list{VDXProcessReq(request.get())};
    if (failed(list.status))
        return list;
    auto raw = static_cast<const char*>(VDXGetRAWDataPtr(request.get()));
    ArchiveListHead head;
    std::memcpy(&head, raw, sizeof head);
    // A name that fills the whole field has no terminator; strnlen then stops at the field's size.
    list.file.assign(head.file, strnlen(head.file, sizeof head.file));
    // The number of entries comes from the answered header, and it also fixes where the message
    // starts.
    auto count = static_cast<size_t>(request->header.entries());
    for (size_t i = 0; i < count; ++i) {
        ArchiveListEntry entry;
        std::memcpy(&entry, raw + sizeof head + i * sizeof entry, sizeof entry);
        list.archives.push_back({Tag(entry.tag), entry.records, entry.change_word, entry.shared != 0});
    }
    auto length = static_cast<size_t>(std::max<int16_t>(head.message_length, 0));
    list.message.assign(raw + sizeof head + count * sizeof(ArchiveListEntry), length);
    return list;
}

} // namespace velto::db
