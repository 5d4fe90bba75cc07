#include "app/cards/card_requests.h"

#include "app/cards/card_handler.h"
#include "app/cards/card_state.h"
#include "app/cards/card_titles.h"
#include "app/cards/card_view.h"
#include "app/shell/company.h"
#include "app/shell/message_boxes.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "database/cards.h"
#include "database/db.h"
#include "database/request.h"
#include "database/results.h"
#include "database/vdx.h"
#include "platform/core/report.h"
#include "platform/core/text.h"
#include "platform/graphics/cursors.h"
#include "records/system_status.h"
#include "storage/layout/record.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace velto {

using namespace literals;

namespace {

constexpr Tag delete_context("DELE");
constexpr std::string_view not_deleted = "La scheda non è stata cancellata."_w;

struct DestroyRequest
{
    void operator()(VDXRequest* request) const { (void)VDXDestroyReq(request); }
};
using OwnedRequest = std::unique_ptr<VDXRequest, DestroyRequest>;

// The busy cursor while a request runs.
class BusyCursor
{
public:
    BusyCursor() { (void)OSSetCursor(cursor_wait); }
    ~BusyCursor() { (void)OSSetCursor(-1); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

size_t variant_index(const ArchiveDesc& desc)
{
    return static_cast<size_t>(std::clamp(desc.variant, 0, max_record_variants - 1));
}

int32_t master_length(const ArchiveDesc& desc)
{
    int32_t length = desc.master_len[variant_index(desc)];
    return std::min(length > 0 ? length : desc.master_len[0], static_cast<int32_t>(desc.master_buf.size()));
}

int32_t row_length(const ArchiveDesc& desc)
{
    int32_t length = desc.row_len[variant_index(desc)];
    return length > 0 ? length : desc.row_len[0];
}

OwnedRequest new_request(Tag tag, uint16_t code, int32_t id)
{
    SimpleHeader header;
    VDXFillSimpleHeader(&header, tag, code, id);
    return OwnedRequest(VDXInitNewReq(&header));
}

// What the answer's master holds, copied into `out` (the rest left as it was).
void copy_answer_master(const VDXRequest& request, std::span<unsigned char> out)
{
    auto length = static_cast<size_t>(std::max(request.header.master_length(), 0));
    length = std::min({length, out.size(), request.answer_master.size()});
    if (length > 0)
        std::memcpy(out.data(), VDXGetMasterPtr(&request), length);
}

Result read_master_into(ArchiveDesc& desc, int32_t id, std::span<unsigned char> out)
{
    auto code = desc.has(ADF_READ_FULL) ? db::RequestCode::read_card : db::RequestCode::read_master;
    OwnedRequest request = new_request(desc.tag, static_cast<uint16_t>(code), id);
    if (!request)
        return db::no_memory;
    (void)VDXProcessReq(request.get());
    Result status = request->header.status();
    if (status == 0)
        copy_answer_master(*request, out);
    return status;
}

// The rows buffer holds at least `rows` rows of the variant's length.
Result grow_rows(ArchiveDesc& desc, int32_t rows)
{
    if (rows <= desc.rows_capacity)
        return 0;
    size_t bytes = static_cast<size_t>(rows) * static_cast<size_t>(std::max(row_length(desc), 0));
    try {
        desc.rows_buf.resize(std::max(bytes, desc.rows_buf.size()), 0);
    } catch (const std::bad_alloc&) {
        return report_error(GEN_ERR_NO_MEMORY, Tag("MLFI"), "", 0);
    }
    desc.rows_capacity = rows;
    return 0;
}

Result take_card_answer(ArchiveDesc& desc, const VDXRequest& request, int32_t id)
{
    desc.record_id = id;
    desc.variant = request.header.variant();
    copy_answer_master(request, desc.master_buf);
    if (!desc.has(ADF_ROWS))
        return 0;
    int32_t rows = std::max<int32_t>(request.header.rows(), 0);
    TRY(grow_rows(desc, rows));
    size_t bytes = static_cast<size_t>(rows) * static_cast<size_t>(std::max(request.header.row_length(), 0));
    bytes = std::min({bytes, request.answer_rows.size(), desc.rows_buf.size()});
    if (bytes > 0)
        std::memcpy(desc.rows_buf.data(), VDXGetDetailPtr(&request), bytes);
    desc.row_count = rows;
    return 0;
}

void fill_write_header(SimpleHeader& header, const ArchiveDesc& desc, int32_t id, uint16_t code)
{
    VDXFillSimpleHeader(&header, desc.tag, code, id);
    header.set_variant(static_cast<int16_t>(desc.variant));
    header.set_masters(1);
    header.set_master_length(master_length(desc));
    if (program_config().flags.has(ProgramConfig::Flags::requests_send_no_key))
        header.set_key_number(-1);
    if (desc.has(ADF_ROWS)) {
        header.set_rows(static_cast<int16_t>(desc.row_count));
        header.set_row_length(row_length(desc));
    }
}

// Builds the card's request, appends master and rows and runs it.
Result send_card_request(ArchiveDesc& desc, int32_t id, uint16_t code)
{
    SimpleHeader header;
    fill_write_header(header, desc, id, code);
    OwnedRequest request(VDXInitNewReq(&header));
    if (!request || !VDXAppendData2Req(request.get(), desc.master_buf.data(), master_length(desc)))
        return db::no_memory;
    auto rows = static_cast<size_t>(header.rows()) * static_cast<size_t>(std::max(header.row_length(), 0));
    if (rows > 0 && (rows > desc.rows_buf.size() ||
                     !VDXAppendData2Req(request.get(), desc.rows_buf.data(), static_cast<int32_t>(rows))))
        return db::no_memory;
    (void)VDXProcessReq(request.get());
    Result status = request->header.status();
    if (status >= 0 && code == static_cast<uint16_t>(db::RequestCode::add_record)) {
        desc.header.id = request->header.new_id();
        return request->header.new_id();
    }
    return status;
}

uint16_t write_code(bool new_record, bool commit, bool check_only)
{
    using db::RequestCode;
    RequestCode code = commit ? (new_record ? RequestCode::add_record : RequestCode::update_record)
                              : (new_record ? RequestCode::add_card : RequestCode::update_card);
    return static_cast<uint16_t>(static_cast<uint16_t>(code) | (!commit && check_only ? db::check_only : 0));
}

} // namespace

RecordImage master_image(ArchiveDesc& desc)
{
    std::span<const FieldDesc> fields = desc.master_layout[variant_index(desc)];
    if (fields.empty())
        fields = desc.master_layout[0];
    return {fields, static_cast<uint16_t>(master_length(desc)), desc.master_buf.data()};
}

Result read_card_master(ArchiveDesc& desc, int32_t id)
{
    Result status = read_master_into(desc, id, desc.master_buf);
    if (status == 0)
        desc.record_id = id;
    return status;
}

Result read_card_record(ArchiveDesc& desc, int32_t id)
{
    BusyCursor busy;
    OwnedRequest request = new_request(desc.tag, static_cast<uint16_t>(db::RequestCode::read_card), id);
    if (!request)
        return db::no_memory;
    (void)VDXProcessReq(request.get());
    Result status = request->header.status();
    if (status != 0)
        return status;
    return take_card_answer(desc, *request, id);
}

Result write_card_record(ArchiveDesc& desc, bool new_record, int32_t id, bool commit)
{
    return send_card_request(desc, new_record ? 0 : id, write_code(new_record, commit, true));
}

Result write_current_card(ArchiveDesc& desc, bool new_record, bool commit)
{
    if (!new_record && desc.record_id <= 0)
        return card_without_record;
    return send_card_request(desc, new_record ? 0 : desc.record_id, write_code(new_record, commit, false));
}

Result check_card_record(Tag tag)
{
    ArchiveDesc* desc = get_archive_desc(tag);
    if (!desc)
        return archive_without_card;
    BusyCursor busy;
    if (CardView* view = card_view_of(*desc))
        collect_card_form(*desc, *view);
    return write_current_card(*desc, desc->record_id == 0, false);
}

Result write_record_by_id(ArchiveDesc& desc, Tag tag, int32_t id)
{
    SimpleHeader header;
    VDXFillSimpleHeader(&header, tag, static_cast<uint16_t>(db::RequestCode::write_record), id);
    header.set_variant(static_cast<int16_t>(desc.variant));
    header.set_masters(1);
    header.set_master_length(master_length(desc));
    OwnedRequest request(VDXInitNewReq(&header));
    if (!request || !VDXAppendData2Req(request.get(), desc.master_buf.data(), master_length(desc)))
        return db::no_memory;
    (void)VDXProcessReq(request.get());
    return request->header.status();
}

Result delete_card_record(ArchiveDesc& desc, int32_t id)
{
    TRY(send_card_event(desc, CARD_EV_BEFORE_DELETE, 0, id));
    CardHandler* handler = find_card_handler(desc.tag);
    Result deleted = 0;
    if (handler && handler->writes_alongside()) {
        db::Transaction transaction;
        deleted = transaction.status();
        if (succeeded(deleted))
            deleted = VDXDeleteArc(desc.tag, id);
        if (succeeded(deleted))
            deleted = handler->delete_alongside(desc, id);
        if (succeeded(deleted))
            deleted = transaction.commit();
    } else {
        deleted = VDXDeleteArc(desc.tag, id);
    }
    if (succeeded(deleted))
        (void)send_card_event(desc, CARD_EV_AFTER_DELETE);
    return deleted;
}

Result ask_delete_card_record(ArchiveDesc& desc, int32_t id)
{
    constexpr Result in_use = 3;
    Result asked = VDXAskDelete(desc.tag, id);
    if (failed(asked)) {
        show_write_failure(asked, delete_context, not_deleted);
        return asked;
    }
    if (ask_card_question(asked == in_use ? Tag("OKFD") : Tag("OKDE"), desc.tag) != 0)
        return -1;
    Result deleted = delete_card_record(desc, id);
    if (failed(deleted))
        show_write_failure(deleted, delete_context, not_deleted);
    return deleted;
}

Result undelete_card_record(ArchiveDesc& desc, int32_t id)
{
    if (ask_card_question(Tag("UNDE"), desc.tag) != 0)
        return -1;
    Result cleared = VDXKillDeleting(desc.tag, id);
    if (failed(cleared))
        show_write_failure(cleared, delete_context, "Il segno di cancellazione non è stato tolto."_w);
    return cleared;
}

int32_t ask_card_question(Tag question, Tag archive)
{
    std::string detail = archive.value != 0 ? archive_title(archive) + ": " : std::string();
    // Sì leaves the card's changes unsaved: Return must not.
    return ask_user(question, buttons::no_yes_keeping, detail);
}

void collect_card_form(ArchiveDesc& desc, CardView& view)
{
    RecordImage master = master_image(desc);
    RLClearRecord(master);
    if (view.has_page(1))
        RLCopyFieldsByTag(view.page_image(1), master);
    std::memcpy(desc.master_buf.data(), &desc.header, std::min(sizeof desc.header, desc.master_buf.size()));
    (void)send_card_event(desc, CARD_EV_FORM_COLLECTED);
}

void copy_master_to_form(ArchiveDesc& desc, CardView& view)
{
    std::memcpy(&desc.header, desc.master_buf.data(), std::min(sizeof desc.header, desc.master_buf.size()));
    if (view.has_page(1))
        RLCopyFieldsByTag(master_image(desc), view.page_image(1));
}

void show_card_record(ArchiveDesc& desc, CardView& view)
{
    BusyCursor busy;
    copy_master_to_form(desc, view);
    view.show_notes_button(true, false);
    (void)send_card_event(desc, CARD_EV_RECORD_SHOWN);
    view.show_notes_button(true, (header_marks(desc) & header_has_notes) != 0);
    for (int page = 1; page <= card_pages; ++page)
        view.redisplay_page(page);
}

} // namespace velto
