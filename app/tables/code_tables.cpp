/*
 * Makes the cards of the simple code tables, most of them from one template whose only rule is
 * that a new code must be free. Each maker names a record, its page and a code length, and the
 * card itself is created on first use. Deposit titles have a ready-made card without checks
 * instead.
 */
#include "app/cards/card_registry.h"
#include "app/tables/table_card.h"
#include "records/account_group.h"
#include "records/asset_category.h"
#include "records/carrier.h"
#include "records/delivery_terms.h"
#include "records/deposit_title.h"
#include "records/fiscal_meter.h"
#include "records/job.h"
#include "records/product_type.h"
#include "records/vat_code.h"
#include "records/withholding_rate.h"
#include "records/zone.h"
#include "resources/tables/tables.h"

namespace velto {

namespace {

// One single-entry table for each pair of record and page.
template <class Master, class Page>
constexpr PageCheck<Master> code_checks[] = {{Page::tags::code, code_free<Master>}};

// A table whose only rule is a new code not yet in the table.
template <class Master, class Page, int32_t NotesCodeLen>
CardHandler& code_table()
{
    // Static, so every call with the same template arguments returns the same card, built at the
    // first call.
    static TableCard<Master> card{{.notes_code_len = NotesCodeLen, .code_field = Page::tags::code},
                                  {.checks = code_checks<Master, Page>}};
    return card;
}

// Deposit titles are fixed in number: their codes are not checked here.
TableCard<DepositTitle> deposit_titles{{.notes_code_len = 2, .code_field = DepositTitlePage::tags::code}, {}};

} // namespace

// The function is stored here, not called, so defining the makers builds no card.
const CardMaker declared_card::zone_card = code_table<Zone, ZonePage, 2>;
const CardMaker declared_card::carrier_card = code_table<Carrier, CarrierPage, 2>;
const CardMaker declared_card::product_type_card = code_table<ProductType, ProductTypePage, 2>;
const CardMaker declared_card::account_group_card = code_table<AccountGroup, AccountGroupPage, 2>;
const CardMaker declared_card::asset_category_card = code_table<AssetCategory, AssetCategoryPage, 2>;
const CardMaker declared_card::vat_code_card = code_table<VatCode, VatCodePage, 4>;
const CardMaker declared_card::withholding_rate_card = code_table<WithholdingRate, WithholdingRatePage, 4>;
const CardMaker declared_card::fiscal_meter_card = code_table<FiscalMeter, FiscalMeterPage, 4>;
const CardMaker declared_card::delivery_terms_card = code_table<DeliveryTerms, DeliveryTermsPage, 4>;
const CardMaker declared_card::job_card = code_table<Job, JobPage, 8>;
// Goes through card_object because its card is an object, not a function.
const CardMaker declared_card::deposit_title_card = card_object<deposit_titles>;

} // namespace velto
