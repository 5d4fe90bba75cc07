/*
 * Drives the status pages from lists of field tags. The page number picks a list, and that one
 * list decides both what is copied onto the page and what is copied back into the record. A save
 * enters through confirm_system_status_page, which asks and journals; save_system_status_page then
 * reads the stored record into the descriptor, lays the page's fields over it and writes it.
 * Fields are matched by tag, so the two layouts may differ. The page numbers, the order of
 * page_fields and the cases of the switch must stay in step.
 */
#include "app/tables/system_status_pages.h"

#include "app/cards/card_requests.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "app/shell/prompts.h"
#include "business/amounts.h"
#include "database/vdx.h"
#include "platform/core/report.h"
#include "platform/core/text.h"
#include "records/system_status.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace velto {

using namespace literals;

namespace {

constexpr Tag journal_page[] = {Tag("UREG"), Tag("DURE"), Tag("APDU"), Tag("DURP"),
                                Tag("APUR"), Tag("DUSG"), Tag("ULNP")};
constexpr Tag open_items_page[] = {Tag("UPNR"), Tag("DUPA")};
// IRES is worked out on the page and ULIL only shown: neither is saved.
constexpr Tag vat_page[] = {Tag("IVAC"), Tag("IVVM"), Tag("IVCP"), Tag("IVCA"), Tag("ICAS"), Tag("IVAD"),
                            Tag("IVPC"), Tag("DULI"), Tag("UNLQ"), Tag("UNLP"), Tag("UNLS"), Tag("UNFD"),
                            Tag("IVDA"), Tag("IVDS"), Tag("IADA"), Tag("IADS"), Tag("IDCT"), Tag("IUCT"),
                            Tag("IUCL"), Tag("UNDP"), Tag("IVDP"), Tag("IVEP"), Tag("IADP"), Tag("IAEP"),
                            Tag("ANEL"), Tag("DUEL"), Tag("DAEL")};
constexpr Tag ventilation_page[] = {Tag("CVAN"), Tag("CVAS"), Tag("CVIV")};
constexpr Tag movements_page[] = {Tag("ULMV"), Tag("DUMV"), Tag("APDM"),
                                  Tag("DUSS"), Tag("DURG"), Tag("APRG")};
constexpr Tag inventory_page[] = {Tag("PRAI"), Tag("AUIN")};
constexpr Tag documents_page[] = {Tag("ULDF")};
constexpr Tag sales_page[] = {Tag("ULCS"), Tag("DUAP"), Tag("ULPR"), Tag("DUPD"),
                              Tag("ULAC"), Tag("UOFI"), Tag("ULFE")};
constexpr Tag bills_page[] = {Tag("ULEF"), Tag("DUEF")};
constexpr Tag assets_page[] = {Tag("ULCE"), Tag("U2CE"), Tag("UNPC")};
constexpr Tag customer_orders_page[] = {Tag("UORI"), Tag("UORP"), Tag("DUOR")};
constexpr Tag supplier_orders_page[] = {Tag("UARI"), Tag("UARP"), Tag("DAOR")};
constexpr Tag receipts_page[] = {Tag("ULSC"), Tag("ULSD"), Tag("ULSE"), Tag("DUSE")};
constexpr Tag lots_page[] = {Tag("ULLO"), Tag("ULML"), Tag("DIGL"), Tag("DGLS")};
constexpr Tag exports_page[] = {Tag("UEPN"), Tag("UEPA"), Tag("UECE"), Tag("UEPM"), Tag("UEMV"), Tag("UECS"),
                                Tag("UEDF"), Tag("UEEF"), Tag("UEPR"), Tag("UEOR"), Tag("UEAQ"), Tag("UESN"),
                                Tag("UEAC"), Tag("UEML"), Tag("UEAS"), Tag("UEAD"), Tag("UEFD"), Tag("UEDI")};
constexpr Tag cost_centres_page[] = {Tag("URMC"), Tag("DUMC"), Tag("ULDR"), Tag("IGCR"), Tag("ULAR")};
constexpr Tag intrastat_page[] = {Tag("ULDI"), Tag("DUCI"), Tag("DUAI")};

// The position is the page number less one, so page 3 takes index 2, vat_page. A list inserted or
// moved here shifts the pages after it; one dropped from the end would still compile and leave the
// last page with no fields.
constexpr std::array<std::span<const Tag>, system_status_last_page> page_fields = {
    journal_page,         open_items_page,      vat_page,      ventilation_page, movements_page,
    inventory_page,       documents_page,       sales_page,    bills_page,       assets_page,
    customer_orders_page, supplier_orders_page, receipts_page, lots_page,        exports_page,
    cost_centres_page,    intrastat_page};

// Each locked tag also stands in its page's own list above, so a protected field is still copied
// and saved like the others.
constexpr Tag open_items_locked[] = {Tag("DUPA")};
constexpr Tag vat_locked[] = {Tag("IVAC")};
constexpr Tag lots_locked[] = {Tag("DIGL"), Tag("DGLS")};
constexpr Tag cost_centres_locked[] = {Tag("IGCR")};

// Groups are passed over, so a tag shared by a group and a field finds the field. The result
// points into the caller's descriptions and lives no longer than they do.
const FieldDesc* field_of(std::span<const FieldDesc> fields, Tag tag)
{
    auto found = std::find_if(fields.begin(), fields.end(),
                              [tag](const FieldDesc& f) { return f.tag == tag && !f.is_group(); });
    return found == fields.end() ? nullptr : &*found;
}

bool fits(const FieldDesc& field, const RecordImage& image)
{
    return field.end() <= image.length;
}

} // namespace

std::span<const Tag> system_status_page_fields(int page)
{
    return is_system_status_page(page) ? page_fields[static_cast<size_t>(page - 1)] : std::span<const Tag>{};
}

std::span<const Tag> system_status_protected_fields(int page)
{
    switch (page) {
    case 2:
        return open_items_locked;
    case system_status_vat_page:
        return vat_locked;
    case 14:
        return lots_locked;
    case 16:
        return cost_centres_locked;
    default:
        return {};
    }
}

int system_status_page_height(int page)
{
    if (page == system_status_vat_page)
        return 540;
    return page == 15 ? 310 : 230;
}

AmountPair vat_offset_residual(const AmountPair& credit, const AmountPair& for_taxes,
                               const AmountPair& in_settlements)
{
    const business::CompanySettings company = company_settings();
    // With a credit of 1000, 300 used for taxes and 200 in settlements, the first step leaves 700
    // and the second 500.
    AmountPair left = business::subtract_amount_pair_from(company, credit, for_taxes);
    return business::subtract_amount_pair_from(company, left, in_settlements);
}

void copy_system_status_page(int page, const RecordImage& from, const RecordImage& to)
{
    for (Tag tag : system_status_page_fields(page)) {
        const FieldDesc* source = field_of(from.fields, tag);
        const FieldDesc* target = field_of(to.fields, tag);
        // A field that either side lacks, or that runs past the end of its image, is skipped
        // without an error and the target keeps what it had.
        if (!source || !target || !fits(*source, from) || !fits(*target, to))
            continue;
        // The shorter size bounds the copy: a 4-byte source over an 8-byte target changes the
        // first 4 bytes and leaves the other 4.
        std::memcpy(to.data + target->offset, from.data + source->offset,
                    std::min(source->total_size(), target->total_size()));
    }
}

Result save_system_status_page(ArchiveDesc& desc, int page, const RecordImage& typed)
{
    // Company index 0 has its status in record 1.
    const int32_t id = company_state().company_index + 1;
    if (Result read = read_card_master(desc, id); failed(read))
        return reported(read, Tag("SARE"));
    // This must come after the read, which would otherwise replace the typed values.
    copy_system_status_page(page, typed, master_image(desc));
    // The comma shows the message first, then returns the write's own result.
    if (Result written = write_record_by_id(desc, SystemStatus::tag, id); failed(written))
        return show_write_failure(written, Tag("XFWR"), "Lo stato del sistema non è stato registrato."_w),
               written;
    refresh_local_status();
    return 0;
}

Result confirm_system_status_page(ArchiveDesc& desc, int page, const RecordImage& typed)
{
    // An answer other than 0 counts as a refusal, before the journal or the record is touched.
    if (ask_user(Tag("MDSA"), buttons::accept) != 0)
        return 1;
    (void)VDXAdd2Journal(Tag("SYCH"), page, 0, 0, 0, nullptr);
    return save_system_status_page(desc, page, typed);
}

} // namespace velto
