/*
 * Fills, checks and saves the fixed codes one page at a time, working on record images whose
 * fields are found by tag. Showing and saving both copy by tag first, then copy explicitly the
 * values that are arrays in the record but single fields on the page. Typed fields go to the rules
 * of their page, while leaving a page lays it over the held record for a trial and then puts that
 * record back. A save reads the stored record afresh, lays the page over it and writes it; the
 * accounting page then also writes its rounding item into the status record.
 */
#include "app/tables/fixed_codes_pages.h"

#include "app/cards/card_handler.h"
#include "app/cards/card_requests.h"
#include "app/cards/page_images.h"
#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "app/shell/prompts.h"
#include "business/codes.h"
#include "platform/core/report.h"
#include "platform/core/text.h"
#include "records/fixed_codes.h"
#include "records/system_status.h"
#include "resources/shell/accounting_messages.h"
#include "resources/shell/messages.h"
#include "resources/tables/fixed_codes.h"
#include "storage/layout/record.h"
#include "ui/grid/grid.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

namespace velto {

using namespace literals;

namespace {

// Shared by both writes of a save: that of the fixed codes and, for the accounting page, that of
// the status record.
constexpr std::string_view fixed_codes_not_saved = "I codici fissi non sono stati registrati."_w;

// Pages count from 1. Assets and purchases have no field rules and no explicit copies below, so
// the copy by tag alone carries their values.
constexpr int accounting_page = 1, takings_page = 2, stock_page = 3, invoicing_page = 4, bills_page = 5,
              assets_page = 6, purchases_page = 7, receipts_page = 8;

// ---- Reading a page's fields by tag

const FieldDesc* field_of(const RecordImage& image, Tag tag)
{
    // Groups are passed over, so a tag that names both a group and a plain field finds the plain
    // field.
    auto found = std::find_if(image.fields.begin(), image.fields.end(),
                              [tag](const FieldDesc& f) { return f.tag == tag && !f.is_group(); });
    // A field reaching past the image counts as missing, which keeps callers from reading beyond
    // the buffer. With a length of 16, a field whose end is 16 is returned and one whose end is 17
    // is not.
    return found == image.fields.end() || found->end() > image.length ? nullptr : &*found;
}

// A code as typed, without the blanks that fill it.
std::string_view code_of(const RecordImage& image, Tag tag)
{
    const FieldDesc* field = field_of(image, tag);
    if (!field)
        return {};
    // The view points into the image's own bytes: it holds only as long as that buffer lives and
    // shows any later change to it.
    std::string_view text(reinterpret_cast<const char*>(image.data + field->offset), field->total_size());
    // Without a zero byte find answers npos, which min turns into the whole length. Bytes after
    // the first zero are ignored.
    text = text.substr(0, std::min(text.find('\0'), text.size()));
    // Only trailing blanks go: "AB  " becomes "AB", while a leading blank stays. A field of
    // nothing but blanks gives an empty view, which the rules below treat as unset.
    size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

// Gives a copy, so changing it does not reach the image; edit_page is the way to write back. If
// the image cannot be read as this page, a default Page takes its place and no error is passed on.
template <class Page>
Page page_of(const RecordImage& image)
{
    return read_page<Page>(image).value_or(Page{});
}

// ---- The rules of single fields

// A blank code leaves the fixed code unset, which is allowed.
Result three_level_account(std::string_view code)
{
    return code.empty() ? Result{0} : business::check_three_level_account(code);
}

// What one field demands of its causal, with the message for each mismatch. Some callers fill it
// by position, so the order of the members matters: {1, 3, a, b} wants kind 1 and handling 3, and
// answers a or b.
struct CausalRule
{
    int kind = 0;          // CATI; 0 any
    int item_handling = 0; // CATP; 0 any
    Result wrong_kind = 0;
    Result wrong_handling = 0;
};

// A causal that is not in the table is accepted: the look-up says so already.
Result accounting_causal(std::string_view code, const CausalRule& rule)
{
    db::Found<AccountingCausal> causal = record_named(AccountingCausal::by_code, code);
    if (!causal)
        return causal.error;
    // Kind comes first, so a causal wrong in both ways is refused for its kind.
    if (rule.kind && static_cast<int>(causal->kind) != rule.kind)
        return rule.wrong_kind;
    if (rule.item_handling && static_cast<int>(causal->open_item_management) != rule.item_handling)
        return rule.wrong_handling;
    return 0;
}

db::Found<WarehouseCausal> warehouse_causal(std::string_view code)
{
    return record_named(WarehouseCausal::by_code, code);
}

// One message covers both mismatches, the owner of the goods and the type. A failed look-up
// returns its own error before either is compared.
Result opening_causal(std::string_view code, WarehouseCausal::GoodsKind goods, Result refused)
{
    db::Found<WarehouseCausal> causal = warehouse_causal(code);
    if (!causal)
        return causal.error;
    return causal->goods_kind == goods && causal->type == WarehouseCausal::Type::initial_stock ? Result{0}
                                                                                               : refused;
}

// The receipts' causals must propose the warehouse and depot they move goods from or to.
Result receipt_causal(std::string_view code, WarehouseCausal::Type type, Result wrong_type, bool entry)
{
    db::Found<WarehouseCausal> causal = warehouse_causal(code);
    if (!causal)
        return causal.error;
    // The type is settled before the warehouse and depot, so a causal of the wrong type is refused
    // as such even when its places are blank too.
    if (causal->type != type)
        return wrong_type;
    // The entry flag picks the side that is inspected; the other side may stay blank. With both
    // warehouse and depot blank, the warehouse is the one reported.
    if ((entry ? causal->entry_warehouse_code : causal->exit_warehouse_code).view().empty())
        return entry ? msg::causal_without_entry_warehouse : msg::causal_without_exit_warehouse;
    if ((entry ? causal->entry_depot_code : causal->exit_depot_code).view().empty())
        return entry ? msg::causal_without_entry_depot : msg::causal_without_exit_depot;
    return 0;
}

Result starts_with(std::string_view code, char first, Result refused)
{
    // The empty test must come first, since front() on an empty view is undefined. Only the first
    // character counts, and its case matters: 'C' accepts "C12" but not "c12".
    return code.empty() || code.front() == first ? Result{0} : refused;
}

// ---- Page checks

constexpr Tag summary_accounts[] = {"FXC1", "FXC2", "FXC3", "FXC4", "FXC5",
                                    "FXF1", "FXF2", "FXF3", "FXF4", "FXF5"};
// These need no more than a well-formed account. The summary accounts have their own list because
// they must also differ from one another.
constexpr Tag accounting_accounts[] = {"FXIV", "FXIA", "FXIC", "FXID", "FXIE", "FXIQ", "FXIS", "FXSY",
                                       "FXSP", "FXPP", "FXUT", "FXPE", "FXAA", "FXAP", "FXCO"};
constexpr Tag takings_accounts[] = {"COM1", "COM2", "COM3", "COM4", "COM5",
                                    "COM6", "COM7", "COM8", "COM9", "COM0"};
constexpr Tag invoicing_accounts[] = {"FXIN", "FXRB", "FXRD", "FXSB", "FXSI", "FXST", "FXSV", "FXTR", "FXVC"};

bool one_of(Tag field, std::span<const Tag> tags)
{
    return std::find(tags.begin(), tags.end(), field) != tags.end();
}

// The ten summary accounts name ten different accounts.
Result summary_account(const RecordImage& typed, Tag field)
{
    std::string_view code = code_of(typed, field);
    // A blank leaves here together with a refused code. Otherwise two accounts that are both unset
    // would match in the loop below and be taken for a repetition.
    if (Result checked = three_level_account(code); failed(checked) || code.empty())
        return checked;
    // Both halves of the list are searched, so FXC1 clashes with FXF3 just as it does with FXC2.
    // The codes are compared trimmed, so different padding does not hide a repetition.
    for (Tag other : summary_accounts)
        if (other != field && code_of(typed, other) == code)
            return msg::summary_account_repeated;
    return 0;
}

// The first rule that knows the tag decides, and a tag that none of them knows is accepted.
Result check_accounting_page(const RecordImage& typed, Tag field)
{
    std::string_view code = code_of(typed, field);
    if (one_of(field, summary_accounts))
        return summary_account(typed, field);
    if (one_of(field, accounting_accounts))
        return three_level_account(code);
    // Both values are required: a causal of kind 4 with handling 2 passes the first test and is
    // refused with causal_manages_items.
    if (field == Tag("FXCE"))
        return accounting_causal(code, {4, 1, msg::causal_not_customer_invoice, msg::causal_manages_items});
    if (field == Tag("FXCA") || field == Tag("FXCP"))
        return accounting_causal(code, {1, 1, msg::causal_not_general, msg::causal_manages_items});
    if (field == Tag("FXFC"))
        return starts_with(code, 'C', msg::not_a_customer_code);
    if (field == Tag("FXDO"))
        return starts_with(code, 'F', msg::not_a_supplier_code);
    return 0;
}

Result check_takings_page(const RecordImage& typed, Tag field)
{
    // Only the kind is given, so item_handling keeps its 0 and any handling passes.
    if (field == Tag("COCA"))
        return accounting_causal(code_of(typed, field), {.kind = 6, .wrong_kind = msg::causal_not_takings});
    return one_of(field, takings_accounts) ? three_level_account(code_of(typed, field)) : Result{0};
}

// The two fields want the same type of causal and differ in whose goods it covers: an initial
// stock causal for third-party goods passes FXZT and is refused in FXZP.
Result check_stock_page(const RecordImage& typed, Tag field)
{
    using Goods = WarehouseCausal::GoodsKind;
    if (field == Tag("FXZP"))
        return opening_causal(code_of(typed, field), Goods::own, msg::not_own_opening_causal);
    if (field == Tag("FXZT"))
        return opening_causal(code_of(typed, field), Goods::third_party, msg::not_others_opening_causal);
    return 0;
}

// A transport band charges a percentage or a fixed amount, never both.
Result transport_band(const RecordImage& typed, int band)
{
    auto page = page_of<FixedCodesInvoicingPageBuffer>(typed);
    // The pointers lead into the local page above, so they must not outlive this call.
    const std::array<std::pair<const Percent*, const AmountPair*>, 4> bands{{
        {&page.percent1, &page.charge1},
        {&page.percent2, &page.charge2},
        {&page.percent3, &page.charge3},
        {&page.percent4, &page.charge4},
    }};
    // The band counts from 0 and must stay within 0 to 3: band 2 picks percent3 and charge3.
    auto [percent, charge] = bands[static_cast<size_t>(band)];
    // An amount in either currency makes a charge. A percentage of 5 passes with zero lire and
    // zero euro, and is refused as soon as one of the two is not zero.
    bool has_charge = !charge->lire.is_zero() || !charge->euro.is_zero();
    return !percent->is_zero() && has_charge ? msg::percent_and_charge : Result{0};
}

// The row number is the band handed to transport_band. Both tags of a row lead to the same test,
// so a conflict is found whichever of the two is typed last.
constexpr Tag band_fields[4][2] = {{"SPP1", "SPT1"}, {"SPP2", "SPT2"}, {"SPP3", "SPT3"}, {"SPP4", "SPT4"}};

Result check_invoicing_page(const RecordImage& typed, Tag field)
{
    if (one_of(field, invoicing_accounts))
        return three_level_account(code_of(typed, field));
    if (field == Tag("FXGC") || field == Tag("FXPA"))
        return accounting_causal(code_of(typed, field), {.kind = 1, .wrong_kind = msg::causal_not_general});
    for (int band = 0; band < 4; ++band)
        if (field == band_fields[band][0] || field == band_fields[band][1])
            return transport_band(typed, band);
    return 0;
}

Result check_bills_page(const RecordImage& typed, Tag field)
{
    if (field != Tag("SECC"))
        return 0;
    // The kind is the one FXCA and FXCP ask for, but the item handling must be 3 here instead of
    // 1.
    return accounting_causal(code_of(typed, field),
                             {1, 3, msg::causal_not_general, msg::causal_not_increasing_item});
}

Result check_receipts_page(const RecordImage& typed, Tag field)
{
    using Type = WarehouseCausal::Type;
    std::string_view code = code_of(typed, field);
    // The whole code is classified here, whereas FXFC on the accounting page looks only at its
    // first letter. The empty test lets an unset customer through before the classification.
    if (field == Tag("FXCR"))
        return code.empty() || business::classify_account_code(code) == business::AccountKind::customer
                   ? Result{0}
                   : msg::not_a_customer_code;
    // A return brings goods in, so its causal must name the entry side; the takings sale below
    // takes them out and must name the exit side.
    if (field == Tag("FXRE"))
        return receipt_causal(code, Type::return_from_customer, msg::not_customer_return_causal, true);
    if (field == Tag("FXVE"))
        return receipt_causal(code, Type::takings_sale, msg::not_takings_sale_causal, false);
    return 0;
}

// ---- The copies a page makes besides those by tag

// The summary accounts are arrays in the record and single fields on the page.
void summary_accounts_to_page(const FixedCodes& record, FixedCodesAccountingPageBuffer& page)
{
    // Places in the array count from 0 and the page's names from 1. summary_accounts_to_record
    // must keep the same order, or showing and saving a page would move accounts around.
    page.customer1 = record.customer_summary_accounts[0];
    page.customer2 = record.customer_summary_accounts[1];
    page.customer3 = record.customer_summary_accounts[2];
    page.customer4 = record.customer_summary_accounts[3];
    page.customer5 = record.customer_summary_accounts[4];
    page.supplier1 = record.supplier_summary_accounts[0];
    page.supplier2 = record.supplier_summary_accounts[1];
    page.supplier3 = record.supplier_summary_accounts[2];
    page.supplier4 = record.supplier_summary_accounts[3];
    page.supplier5 = record.supplier_summary_accounts[4];
}

void summary_accounts_to_record(const FixedCodesAccountingPageBuffer& page, FixedCodes& record)
{
    record.customer_summary_accounts = {page.customer1, page.customer2, page.customer3, page.customer4,
                                        page.customer5};
    record.supplier_summary_accounts = {page.supplier1, page.supplier2, page.supplier3, page.supplier4,
                                        page.supplier5};
}

void goods_accounts_to_page(const FixedCodes& record, FixedCodesTakingsPageBuffer& page)
{
    const auto& goods = record.resale_goods_accounts;
    // Pointers to the ten single fields let one loop fill them. Their order has to match the list
    // in goods_accounts_to_record.
    std::array<FixedText<10>*, 10> shown{&page.goods1, &page.goods2, &page.goods3, &page.goods4,
                                         &page.goods5, &page.goods6, &page.goods7, &page.goods8,
                                         &page.goods9, &page.goods10};
    for (size_t i = 0; i < shown.size(); ++i)
        *shown[i] = goods[i];
}

void goods_accounts_to_record(const FixedCodesTakingsPageBuffer& page, FixedCodes& record)
{
    record.resale_goods_accounts = {page.goods1, page.goods2, page.goods3, page.goods4, page.goods5,
                                    page.goods6, page.goods7, page.goods8, page.goods9, page.goods10};
}

void transport_bands_to_page(const FixedCodes& record, FixedCodesInvoicingPageBuffer& page)
{
    const auto& bands = record.transport_brackets;
    page.threshold1 = bands[0].threshold, page.percent1 = bands[0].percentage,
    page.charge1 = bands[0].fixed_charge;
    page.threshold2 = bands[1].threshold, page.percent2 = bands[1].percentage,
    page.charge2 = bands[1].fixed_charge;
    page.threshold3 = bands[2].threshold, page.percent3 = bands[2].percentage,
    page.charge3 = bands[2].fixed_charge;
    page.threshold4 = bands[3].threshold, page.percent4 = bands[3].percentage,
    page.charge4 = bands[3].fixed_charge;
}

void transport_bands_to_record(const FixedCodesInvoicingPageBuffer& page, FixedCodes& record)
{
    // Each bracket is built by position as threshold, percentage and charge. All four are replaced
    // together, so a band left blank on the page replaces the stored one as well.
    record.transport_brackets = {{{page.threshold1, page.percent1, page.charge1},
                                  {page.threshold2, page.percent2, page.charge2},
                                  {page.threshold3, page.percent3, page.charge3},
                                  {page.threshold4, page.percent4, page.charge4}}};
}

void stamp_bands_to_page(const FixedCodes& record, FixedCodesBillsPageBuffer& page)
{
    const auto& bands = record.stamp_duty_brackets;
    page.band1 = bands[0].threshold, page.duty1 = bands[0].duty;
    page.band2 = bands[1].threshold, page.duty2 = bands[1].duty;
    page.band3 = bands[2].threshold, page.duty3 = bands[2].duty;
    page.band4 = bands[3].threshold, page.duty4 = bands[3].duty;
    page.band5 = bands[4].threshold, page.duty5 = bands[4].duty;
}

void stamp_bands_to_record(const FixedCodesBillsPageBuffer& page, FixedCodes& record)
{
    // The five brackets are replaced as a whole, in the order stamp_bands_to_page shows them.
    record.stamp_duty_brackets = {{{page.band1, page.duty1},
                                   {page.band2, page.duty2},
                                   {page.band3, page.duty3},
                                   {page.band4, page.duty4},
                                   {page.band5, page.duty5}}};
}

// The income statement's rounding item is kept in the status record; a first byte 0 is none.
FixedText<12> income_rounding_item(const SystemStatus& status)
{
    // Works on a copy, so the status record keeps its bytes as they are.
    FixedText<12> item = status.eu_income_rounding_item;
    if (item.stored()[0] == '\0')
        item.assign_cut("");
    return item;
}

// Wraps the shared edit_page for edits that cannot fail. Callers name Page explicitly, which lets
// their generic lambdas convert to the plain function pointer; a lambda with captures would not
// convert.
template <class Page>
void edit_page(const RecordImage& typed, void (*edit)(Page&, const FixedCodes&), const FixedCodes& record)
{
    (void)edit_page<Page>(typed, [&](Page& page) {
        edit(page, record);
        return Result{0};
    });
}

void explicit_copies_to_page(int page, const FixedCodes& record, const RecordImage& typed)
{
    switch (page) {
    case accounting_page:
        edit_page<FixedCodesAccountingPageBuffer>(
            typed,
            [](auto& p, const FixedCodes& r) {
                summary_accounts_to_page(r, p);
                // The refresh must come before the next line, which reads the rounding item from
                // the local status record.
                refresh_local_status();
                p.eu_income_rounding = income_rounding_item(company_state().status);
            },
            record);
        break;
    case takings_page:
        edit_page<FixedCodesTakingsPageBuffer>(
            typed, [](auto& p, const FixedCodes& r) { goods_accounts_to_page(r, p); }, record);
        break;
    case invoicing_page:
        edit_page<FixedCodesInvoicingPageBuffer>(
            typed, [](auto& p, const FixedCodes& r) { transport_bands_to_page(r, p); }, record);
        break;
    case bills_page:
        edit_page<FixedCodesBillsPageBuffer>(
            typed, [](auto& p, const FixedCodes& r) { stamp_bands_to_page(r, p); }, record);
        break;
    default:
        break;
    }
}

// The counterpart of explicit_copies_to_page: a page given a case in one needs its case in the
// other, or its values would be shown and not saved, or saved without having been shown.
void explicit_copies_to_record(int page, const RecordImage& typed, FixedCodes& record)
{
    switch (page) {
    case accounting_page:
        summary_accounts_to_record(page_of<FixedCodesAccountingPageBuffer>(typed), record);
        break;
    case takings_page:
        goods_accounts_to_record(page_of<FixedCodesTakingsPageBuffer>(typed), record);
        break;
    case invoicing_page:
        transport_bands_to_record(page_of<FixedCodesInvoicingPageBuffer>(typed), record);
        break;
    case bills_page:
        stamp_bands_to_record(page_of<FixedCodesBillsPageBuffer>(typed), record);
        break;
    default:
        break;
    }
}

// The income statement's rounding item goes into the status record as it is stored now.
Result save_income_rounding_item(const RecordImage& typed)
{
    // Without a descriptor for the status archive the item is skipped and the save still counts as
    // done.
    ArchiveDesc* status = get_archive_desc(SystemStatus::tag);
    if (!status)
        return 0;
    // Record ids count from 1 and the company index from 0: company 0 has its status in record 1.
    const int32_t id = company_state().company_index + 1;
    if (Result read = read_card_master(*status, id); failed(read))
        return reported(read, Tag("SARE"));
    // Starting from the record just read means that only the rounding item changes and the other
    // status values are written back as they were found.
    SystemStatus record = card_master<SystemStatus>(*status);
    record.eu_income_rounding_item = page_of<FixedCodesAccountingPageBuffer>(typed).eu_income_rounding;
    set_card_master(*status, record);
    if (Result written = write_record_by_id(*status, SystemStatus::tag, id); failed(written))
        return show_write_failure(written, Tag("XFWR"), fixed_codes_not_saved), written;
    refresh_local_status();
    return 0;
}

// The page's values over the record the descriptor holds.
void lay_page_over_master(ArchiveDesc& desc, int page, const RecordImage& typed)
{
    // The copy by tag must precede card_master. The record taken afterwards then already holds the
    // plain fields, and set_card_master puts it back with the array values added; in the other
    // order the old plain values would return.
    RecordImage master = master_image(desc);
    RLCopyFieldsByTag(typed, master);
    FixedCodes record = card_master<FixedCodes>(desc);
    explicit_copies_to_record(page, typed, record);
    set_card_master(desc, record);
}

// The assets and purchases pages can be left without this question to the server.
bool checked_as_a_whole(int page)
{
    return page != assets_page && page != purchases_page;
}

// Leaving a page asks the server whether the record would be taken with it; nothing is written.
Result check_whole_page(int page, const RecordImage& typed)
{
    ArchiveDesc* desc = get_archive_desc(FixedCodes::tag);
    // With no descriptor, or no record held in it, there is nothing to try the page against, and
    // leaving is accepted.
    if (!desc || desc->record_id <= 0 || !checked_as_a_whole(page))
        return 0;
    // The trial overwrites the descriptor's buffer, so its content is kept aside first.
    std::vector<uint8_t> shown = desc->master_buf;
    lay_page_over_master(*desc, page, typed);
    Result checked = write_card_record(*desc, false, desc->record_id, false);
    // Restored whether the trial was accepted or refused, before the result is returned. Otherwise
    // values that were never saved would stay in the descriptor as if they were the record's.
    desc->master_buf = std::move(shown);
    return checked;
}

} // namespace

// The typed image is the target although it is passed as const: the bytes it points to are filled,
// not the image object. The explicit copies come second and fill what the tags do not match.
void show_fixed_codes_page(int page, const RecordImage& record, const RecordImage& typed)
{
    RLCopyFieldsByTag(record, typed);
    explicit_copies_to_page(page, page_of<FixedCodes>(record), typed);
}

Result check_fixed_codes_field(int page, const RecordImage& typed, Tag field, int32_t operation)
{
    // These two operations are recognised before the test for values below 1, so they reach the
    // whole-page check whatever their numbers are. The field plays no part in it.
    if (operation == cell_leaving || operation == cell_final_check)
        return check_whole_page(page, typed);
    if (operation < 1)
        return 0;
    switch (page) {
    case accounting_page:
        return check_accounting_page(typed, field);
    case takings_page:
        return check_takings_page(typed, field);
    case stock_page:
        return check_stock_page(typed, field);
    case invoicing_page:
        return check_invoicing_page(typed, field);
    case bills_page:
        return check_bills_page(typed, field);
    case receipts_page:
        return check_receipts_page(typed, field);
    default:
        return 0;
    }
}

Result save_fixed_codes_page(ArchiveDesc& desc, int page, const RecordImage& typed)
{
    const int32_t id = company_state().company_index + 1;
    // A stale record must not be written over what changed since the page was shown.
    if (Result read = read_card_master(desc, id); failed(read))
        return reported(read, Tag("XFR1"));
    // Only this page's values go over the fresh record; what other pages hold stays as it was read
    // a moment ago.
    lay_page_over_master(desc, page, typed);
    if (Result written = write_record_by_id(desc, FixedCodes::tag, id); failed(written))
        return show_write_failure(written, Tag("XFWR"), fixed_codes_not_saved), written;
    refresh_local_fixed_codes();
    // The status record comes second, so it is touched only once the fixed codes have been
    // written. On the other pages the save ends here.
    return page == accounting_page ? save_income_rounding_item(typed) : Result{0};
}

} // namespace velto
