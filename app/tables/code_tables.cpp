#include "app/tables/table_register.h"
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

template <class Master, class Page>
constexpr PageCheck<Master> code_checks[] = {{Page::tags::code, code_free<Master>}};

template <class Master, class Page>
void register_code_table(int32_t notes_code_len)
{
    static TableCard<Master> card{{.notes_code_len = notes_code_len, .code_field = Page::tags::code},
                                  {.checks = code_checks<Master, Page>}};
    register_table(card);
}

} // namespace

void register_code_tables()
{
    register_code_table<Zone, ZonePage>(2);
    register_code_table<Carrier, CarrierPage>(2);
    register_code_table<ProductType, ProductTypePage>(2);
    register_code_table<AccountGroup, AccountGroupPage>(2);
    register_code_table<AssetCategory, AssetCategoryPage>(2);
    register_code_table<VatCode, VatCodePage>(4);
    register_code_table<WithholdingRate, WithholdingRatePage>(4);
    register_code_table<FiscalMeter, FiscalMeterPage>(4);
    register_code_table<DeliveryTerms, DeliveryTermsPage>(4);
    register_code_table<Job, JobPage>(8);

    // Deposit titles are fixed in number: their codes are not checked here.
    static TableCard<DepositTitle> deposit_titles{
        {.notes_code_len = 2, .code_field = DepositTitlePage::tags::code}, {}};
    register_table(deposit_titles);
}

} // namespace velto
