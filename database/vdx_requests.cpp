/*
 * Carries a request from creation to release, and passes single operations such as deletes,
 * journal entries and mode switches straight to the one shared server. A request starts from a
 * copied header, gathers its input in two byte blocks, is processed, and then holds the answer
 * blocks that callers read through borrowed pointers. The caller owns it throughout, so those
 * pointers must be dropped before it is destroyed.
 */
#include "database/vdx.h"

#include <new>

namespace velto {

namespace {

db::Server& server()
{
    return db::Server::instance();
}

// `block` picks which of the two input strings grows. Null means nothing was added: the request is
// neither changed nor freed, so a caller that overwrites its only pointer with the result can no
// longer destroy it.
VDXRequest* append(VDXRequest* request, std::string VDXRequest::*block, const void* data, int32_t length)
{
    if (!request || length < 0 || (length > 0 && !data))
        return nullptr;
    // Both blocks share one limit: with 10 bytes in `data` and 5 in `raw`, adding 3 tests 18
    // against the capacity, and an exact fit passes.
    size_t total = request->data.size() + request->raw.size() + static_cast<size_t>(length);
    if (total > db::request_capacity)
        return nullptr;
    try {
        (request->*block).append(static_cast<const char*>(data), static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return request;
}

const void* answer_of(const std::string& block)
{
    // An empty answer reads as null, the same as no request. Otherwise the pointer lies inside the
    // request's own string.
    return block.empty() ? nullptr : block.data();
}

std::string_view text_of(const char* text)
{
    // A string_view must not be built from a null pointer, so null text becomes empty text.
    return text ? std::string_view(text) : std::string_view();
}

} // namespace

void VDXFillSimpleHeader(SimpleHeader* header, Tag tag, uint16_t code, int32_t id)
{
    if (header)
        header->fill(tag, code, id);
}

VDXRequest* VDXInitNewReq(const SimpleHeader* header)
{
    if (!header)
        return nullptr;
    auto* request = new (std::nothrow) VDXRequest;
    if (request)
        request->header = *header;
    return request;
}

VDXRequest* VDXAppendData2Req(VDXRequest* request, const void* data, int32_t length)
{
    return append(request, &VDXRequest::data, data, length);
}

VDXRequest* VDXAppendRAWData2Req(VDXRequest* request, const void* data, int32_t length)
{
    return append(request, &VDXRequest::raw, data, length);
}

Result VDXProcessReq(VDXRequest* request)
{
    return request ? server().process(*request) : db::bad_argument;
}

Result VDXAsyncReq(VDXRequest* request)
{
    return VDXProcessReq(request);
}

const void* VDXGetMasterPtr(const VDXRequest* request)
{
    return request ? answer_of(request->answer_master) : nullptr;
}

const void* VDXGetDetailPtr(const VDXRequest* request)
{
    return request ? answer_of(request->answer_rows) : nullptr;
}

const void* VDXGetRAWDataPtr(const VDXRequest* request)
{
    return request ? answer_of(request->answer_raw) : nullptr;
}

Result VDXDestroyReq(VDXRequest* request)
{
    if (!request)
        return db::bad_argument;
    // The status lives in the request's header, so it has to be read before the delete.
    Result status = request->header.status();
    delete request;
    return status;
}

Result VDXAskDelete(Tag tag, int32_t id)
{
    return server().ask_delete(tag, id);
}

Result VDXDeleteArc(Tag tag, int32_t id)
{
    return server().delete_card(tag, id);
}

Result VDXAdd2Journal(Tag tag, int32_t flags, int32_t first, int32_t second, int32_t result, const char* text)
{
    return server().add_journal_entry(tag, flags, first, second, result, text_of(text));
}

Result VDXAdd_Internal_Err(Tag tag, int32_t code, int32_t second_code, const char* text)
{
    return server().add_internal_error(tag, code, second_code, text_of(text));
}

Result VDXSetJournalMode(int32_t mode)
{
    server().set_journal_mode(mode != 0);
    return 0;
}

Result VDXDumpJournal()
{
    return server().flush_logs();
}

Result VDXKillArchivioPLU()
{
    return server().clear_article_changes();
}

Result VDXSetCommonFlag(int32_t flag)
{
    // The cast keeps the bit pattern: -1 arrives as 0xFFFFFFFF, so flags using the top bit
    // survive.
    return server().set_common_flag(static_cast<uint32_t>(flag));
}

Result VDXClearCommonFlag(int32_t flag)
{
    return server().clear_common_flag(static_cast<uint32_t>(flag));
}

Result VDXSetAutoExpMode(int32_t mode)
{
    return server().set_change_recording(mode != 0);
}

Result VDXServerCloseAutoExport()
{
    server().hold_changes(true);
    return 0;
}

Result VDXServerOpenAutoExport()
{
    server().hold_changes(false);
    return 0;
}

} // namespace velto
