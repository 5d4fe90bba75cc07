#include "app/shell/lookups.h"

#include "app/shell/company.h"
#include "app/shell/messages.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "business/due_dates.h"
#include "platform/core/report.h"
#include "platform/dates/dates.h"
#include "records/allocation_rule.h"
#include "records/fiscal_document.h"
#include "records/framework_agreement.h"
#include "records/ledger_account.h"
#include "records/open_item.h"
#include "records/vat_code.h"
#include "records/vat_register.h"
#include "resources/shell/messages.h"

#include <algorithm>
#include <cstring>

namespace velto {

namespace {

// The status word that turns cost centres on.
constexpr int16_t cost_centres_on = 0x1;

bool is_blank(std::string_view text)
{
    return text.find_first_not_of(' ') == std::string_view::npos;
}

std::string_view trimmed(std::string_view text)
{
    size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

int year_of(DayNumber date)
{
    return date.date().year;
}

const Company& working_company()
{
    return company_state().company;
}

// The working fiscal year's first day: the previous year's while it is worked in.
DayNumber working_year_start(const Company& company)
{
    return company_state().previous_year ? company.previous_year_start : company.current_year_start;
}

DayNumber working_year_end(const Company& company)
{
    return company_state().previous_year ? company.previous_year_end : company.current_year_end;
}

// A read that failed is reported and answered; the copy stays as it was.
template <typename R>
Result refresh(R& record)
{
    db::Found<R> found = db::find_by_id<R>(company_state().company_index + 1);
    if (found)
        record = *found;
    else if (found.error)
        report_read_failure(found.error, R::tag);
    return found.error;
}

} // namespace

std::string key_text(std::string_view code, size_t width)
{
    std::string key(code.substr(0, std::min(code.size(), width)));
    key.resize(width, ' ');
    return key;
}

// ---- Causals and accounts

Result get_tbcc_kind(std::string_view code, AccountingCausal* copy)
{
    db::Found<AccountingCausal> causal = find_by_code(AccountingCausal::by_code, code);
    if (!causal)
        return causal.error;
    if (copy)
        *copy = *causal;
    return static_cast<int>(causal->kind);
}

int warehouse_causal_kind(const WarehouseCausal& causal)
{
    int type = static_cast<int>(causal.type);
    return causal.goods_kind == WarehouseCausal::GoodsKind::third_party ? type + 12 : type;
}

Result get_tbcm_kind(std::string_view code, WarehouseCausal* copy)
{
    db::Found<WarehouseCausal> causal = find_by_code(WarehouseCausal::by_code, code);
    if (!causal)
        return causal.error;
    if (copy)
        *copy = *causal;
    return warehouse_causal_kind(*causal);
}

Result get_mastro_type(std::string_view account)
{
    std::string_view code = account.substr(0, std::min(account.size(), size_t{10}));
    db::Found<LedgerAccount> master = find_by_code(LedgerAccount::by_code, code.substr(0, code.find('.')));
    return master ? Result{static_cast<int32_t>(master->master_type)} : master.error;
}

std::string copy_account_code_level(std::string_view code, size_t length, int level)
{
    size_t end = 0;
    for (int seen = 0; end < code.size(); ++end)
        if (code[end] == '.' && ++seen == level)
            break;
    return key_text(code.substr(0, end), length);
}

Result get_account_movement_type(std::string_view account)
{
    db::Found<LedgerAccount> found = find_by_code(LedgerAccount::by_code, account);
    return found ? Result{static_cast<int32_t>(found->posting_side)} : found.error;
}

// ---- Dates

int working_year()
{
    return year_of(working_year_start(working_company()));
}

DateYear classify_date_year(DayNumber date)
{
    int year = year_of(date);
    int working = working_year();
    if (year == working)
        return DateYear::working;
    return year == working + 1 ? DateYear::following : DateYear::other;
}

Result check_registration_date(DayNumber date, bool full)
{
    if (date > DTGetToday())
        return msg::registration_after_today;
    refresh_local_status();
    if (date <= company_state().status.journal_printed_date)
        return msg::registration_in_printed_journal;
    // Without the company record the year's limits are unknown: the date is not let through untested.
    Company company;
    TRY(read_open_company(company));
    if (date < working_year_start(company))
        return msg::registration_before_fiscal_year;
    if (!full)
        return 0;
    if (date > working_year_end(company))
        return msg::registration_after_fiscal_year;
    int year = year_of(date);
    int working = year_of(working_year_start(company));
    if (year < working || year > working + 1)
        return msg::registration_outside_working_years;
    return 0;
}

Result check_register_date(DayNumber date, std::string_view causal_code)
{
    AccountingCausal causal;
    if (Result kind = get_tbcc_kind(causal_code, &causal); kind <= 0)
        return kind;
    db::Found<VatRegister> found = find_by_code(VatRegister::by_code, causal.vat_register_code.stored());
    if (!found)
        return found.error;
    DayNumber last = classify_date_year(date) == DateYear::following ? found->next_year_last_protocol_date
                                                                     : found->last_protocol_date;
    return date < last ? msg::protocol_date_passed : Result{0};
}

// ---- Documents

Result check_causal_for_doc_kind(int document_kind, const WarehouseCausal& causal)
{
    using Kind = FiscalDocument::Kind;
    auto kind = static_cast<Kind>(document_kind);
    if (kind == Kind::invoice || kind == Kind::fiscal_receipt || kind == Kind::invoice_receipt) {
        // The customer edition's fiscal receipts take any causal.
        if (kind == Kind::fiscal_receipt &&
            program_config().flags.has(ProgramConfig::Flags::customer_edition))
            return 0;
        bool unload =
            business::get_causal_class(warehouse_causal_kind(causal)) == business::CausalClass::unload;
        return unload && causal.to_be_invoiced != YesNo::no ? Result{0} : msg::causal_unfit_for_document;
    }
    if (kind == Kind::credit_note)
        return warehouse_causal_kind(causal) == 3 ? Result{0} : msg::causal_unfit_for_document;
    return 0;
}

Result check_deposit_title(std::string_view title, const WarehouseCausal& causal)
{
    bool others_title = !title.empty() && title.front() == '5';
    bool others_goods = causal.goods_kind == WarehouseCausal::GoodsKind::third_party;
    return others_title == others_goods ? Result{0} : msg::deposit_title_unfit;
}

Result check_framework_agreement(std::string_view code, DayNumber date, std::string_view party, bool supplier,
                                 FixedText<4>* category)
{
    if (is_blank(code))
        return 0;
    db::Found<FrameworkAgreement> agreement = find_by_code(FrameworkAgreement::by_code, code);
    if (!agreement)
        return agreement.error;
    Result result = 0;
    if (date < agreement->valid_from || date > agreement->valid_to) {
        result = msg::agreement_not_valid_on_date;
    } else {
        std::string_view own = supplier ? agreement->supplier_code.view() : agreement->customer_code.view();
        if (!is_blank(party) && !own.empty() && trimmed(party) != own)
            result = msg::agreement_for_other_party;
    }
    if (category)
        *category = result == 0 ? agreement->commission_category_code : FixedText<4>{};
    return result;
}

Tag get_doc_layout_tag(const DocumentType& type)
{
    if (type.layout_tag != 0)
        return Tag(static_cast<uint32_t>(type.layout_tag));
    switch (static_cast<int>(type.kind)) {
    case 1:
        return Tag("DOCT");
    case 3:
        return Tag("NOCR");
    case 4:
        return Tag("FAPF");
    case 5:
        return Tag("RIFI");
    case 6:
        return Tag("NODE");
    case 7:
        return Tag("FARF");
    case 9:
        return Tag("ORD1");
    case 10:
        return Tag("AQD1");
    default:
        return Tag("FATI");
    }
}

business::Code2 get_code2_number(std::string_view code)
{
    return business::code2_of(code);
}

int clear_hash_placeholder(FixedText<16>& code)
{
    if (code.stored() != std::string_view("################"))
        return 0;
    code.clear();
    return -1;
}

Result open_item_found(std::string_view party, std::string_view year_and_number)
{
    std::string key = key_text(party, 6) + key_text(year_and_number, 12);
    return VDXKeyExists(OpenItem::tag, OpenItem::by_party_code_document_year_document_number.number,
                        key.data(), static_cast<int32_t>(key.size()));
}

// ---- Records by key

int32_t read_record_by_key_ref(Tag tag, int32_t key_number, std::span<const unsigned char> key,
                               std::span<unsigned char> buffer, uint16_t warehouse_ref)
{
    Result id = VDXKey2RecID(tag, key_number, key.data(), static_cast<int32_t>(key.size()));
    if (failed(id))
        return -1; // a failed look-up is not a missing record
    if (id == 0)
        return 0;
    Result read =
        VDXGetArchFromREFRecID(tag, id, warehouse_ref, buffer.data(), static_cast<int32_t>(buffer.size()));
    return failed(read) ? Result{-1} : id;
}

Result read_detail_row(Tag rows, int32_t master, int16_t row, std::span<unsigned char> buffer, int32_t* id)
{
    unsigned char key[6];
    std::memcpy(key, &master, sizeof master);
    std::memcpy(key + 4, &row, sizeof row);
    int32_t found = 0;
    Result read = VDXGetRecDataFromKey(rows, 1, key, sizeof key, buffer.data(),
                                       static_cast<int32_t>(buffer.size()), &found);
    if (id)
        *id = found;
    return read;
}

// ---- Parties, VAT and the fixed data

std::optional<FixedText<8>> get_cf_payment_code(std::string_view party, CustomerSupplier* copy)
{
    std::optional<CustomerSupplier> found = shown_record(CustomerSupplier::by_code, party);
    if (!found)
        return std::nullopt;
    if (copy)
        *copy = *found;
    return found->payment_terms_code;
}

Percent get_vat_rate(std::string_view vat_code)
{
    std::optional<VatCode> found = shown_record(VatCode::by_code, vat_code);
    return found ? found->rate : Percent{};
}

business::SummaryAccounts refreshed_summary_accounts()
{
    refresh_local_fixed_codes();
    const FixedCodes& fixed = company_state().fixed;
    business::SummaryAccounts summaries;
    for (size_t i = 0; i < summaries.customers.size(); ++i) {
        summaries.customers[i] = fixed.customer_summary_accounts[i];
        summaries.suppliers[i] = fixed.supplier_summary_accounts[i];
    }
    return summaries;
}

int find_cf_summary_account(std::string_view code)
{
    return business::find_cf_summary_account(refreshed_summary_accounts(), code);
}

Result check_ledger_account(std::string_view code)
{
    return business::check_ledger_account(refreshed_summary_accounts(), code);
}

void report_generic_error(Result code)
{
    (void)report_error(code, Tag("SOME"), {}, 0);
}

void report_read_failure(Result failure, Tag archive)
{
    (void)report_error(failure, archive, db::result_text(failure), 0);
}

Result read_open_company(Company& company)
{
    db::Found<Company> found = db::find_by_id<Company>(company_state().company_index + 1);
    if (!found)
        return found.error_or(db::no_record);
    company = *found;
    return 0;
}

void refresh_local_status()
{
    (void)refresh(company_state().status);
}

Result read_local_status()
{
    return refresh(company_state().status);
}

void refresh_local_fixed_codes()
{
    (void)refresh(company_state().fixed);
}

int32_t next_number(const ArchiveLayout& archive)
{
    // A counter that cannot be read proposes no number, never one already given.
    if (failed(read_local_status()))
        return 0;
    const SystemStatus& status = company_state().status;
    int32_t last = 0;
    if (archive.numbered && archive.counter_offset + sizeof last <= sizeof status)
        std::memcpy(&last, reinterpret_cast<const unsigned char*>(&status) + archive.counter_offset,
                    sizeof last);
    return last + 1;
}

Result get_year_dates(bool previous, YearDates& dates)
{
    Company company;
    TRY(read_open_company(company));
    dates = previous ? YearDates{company.previous_year_start, company.previous_year_end}
                     : YearDates{company.current_year_start, company.current_year_end};
    return 0;
}

Result check_date_in_working_year(DayNumber date)
{
    YearDates year;
    TRY(get_year_dates(company_state().previous_year, year));
    return business::check_date_in_working_year(date, {year.start, year.end});
}

// ---- Window gates

namespace {

// 0 when every code is on file, -1 when one is missing, or the failed read.
template <typename R, typename... Codes>
Result all_on_file(const RecordKey<R>& key, const Codes&... codes)
{
    Result answer = 0;
    ((answer = succeeded(answer) ? refuse_missing_code(key, codes.stored(), -1) : answer), ...);
    return answer;
}

template <typename... Codes>
Result accounts_on_file(const Codes&... codes)
{
    return all_on_file(LedgerAccount::by_code, codes...);
}

} // namespace

Result journal_window_gate()
{
    refresh_local_fixed_codes();
    const FixedCodes& fixed = company_state().fixed;
    TRY(accounts_on_file(fixed.customer_summary_accounts[0], fixed.supplier_summary_accounts[0],
                         fixed.sales_vat_account, fixed.purchase_vat_account, fixed.takings_vat_account));
    if (!(company_state().status.use_cost_centres & cost_centres_on))
        return 0;
    return all_on_file(AllocationRule::by_code, fixed.cost_allocation_rule_code,
                       fixed.revenue_allocation_rule_code);
}

namespace {

// A way of posting that is on needs its causal and its accounts.
template <typename Causal, typename... Accounts>
Result posting_on_file(bool posting, const Causal& causal, const Accounts&... accounts)
{
    if (!posting)
        return 0;
    TRY(all_on_file(AccountingCausal::by_code, causal));
    return accounts_on_file(accounts...);
}

} // namespace

Result documents_window_gate()
{
    const SystemStatus& status = company_state().status;
    if (!status.flags.has(SystemStatus::Flags::keeps_accounts))
        return 0;
    TRY(journal_window_gate());
    const FixedCodes& fixed = company_state().fixed;
    TRY(accounts_on_file(fixed.packing_expenses_account, fixed.transport_expenses_account,
                         fixed.stamp_duty_account, fixed.collection_expenses_account,
                         fixed.other_expenses_account));
    TRY(posting_on_file(status.post_bill_transfer != 0, fixed.bill_transfer_causal_code,
                        fixed.riba_transfer_account, fixed.draft_transfer_account));
    TRY(posting_on_file(status.post_cash_payment != 0, fixed.cash_causal_code, fixed.cash_account));
    return all_on_file(VatCode::by_code, fixed.stamp_duty_vat_code);
}

bool journal_window_may_open()
{
    if (succeeded(journal_window_gate()))
        return true;
    show_message(msg::journal_window_closed);
    return false;
}

bool documents_window_may_open()
{
    if (succeeded(documents_window_gate()))
        return true;
    show_message(msg::documents_window_closed);
    return false;
}

} // namespace velto
