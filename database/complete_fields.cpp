/*
 * Packs an array of field entries into one request, has it processed and copies the raw answer
 * back over the same array; a failure is both reported and returned.
 */
#include "database/request.h"
#include "database/results.h"
#include "database/vdx.h"
#include "platform/core/report.h"

#include <memory>

namespace velto {
namespace {

constexpr Tag complete_fields_context("CMIX");

// Frees the request on every way out, early failure returns included.
struct Destroy
{
    void operator()(VDXRequest* request) const { (void)VDXDestroyReq(request); }
};
using OwnedRequest = std::unique_ptr<VDXRequest, Destroy>;

Result reported(Result result)
{
    (void)report_error(result, complete_fields_context, {}, 0);
    return result;
}

} // namespace

Result VDXCompleteFields(Tag tag, void* entries, int32_t count)
{
    // A null array is accepted with a count of 0; the request then carries no data.
    if ((!entries && count > 0) || count < 0)
        return reported(db::bad_argument);
    auto length = static_cast<int32_t>(count * db::field_entry_size);
    SimpleHeader header;
    VDXFillSimpleHeader(&header, tag, static_cast<uint16_t>(db::RequestCode::complete_fields), 0);
    header.set_entries(count);
    header.set_master_length(length);
    OwnedRequest request(VDXInitNewReq(&header));
    if (!request || (length > 0 && !VDXAppendRAWData2Req(request.get(), entries, length)))
        return reported(db::no_memory);
    if (Result status = VDXProcessReq(request.get()); failed(status))
        return reported(status);
    const std::string& answer = request->answer_raw;
    // The shorter size wins: with 100 bytes of entries, a 60-byte answer leaves the last 40
    // untouched, and a longer one is cut at 100.
    if (size_t copied = std::min(answer.size(), static_cast<size_t>(std::max(length, 0))); copied > 0)
        std::memcpy(entries, answer.data(), copied);
    return 0;
}

} // namespace velto
