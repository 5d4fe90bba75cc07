// The banks of customers and suppliers, and the company's own banks, whose
// card shows the bank's branch and works out the IBAN and the credit left.
#include "app/accounts/bank_codes.h"
#include "app/cards/archive_card.h"
#include "app/cards/card_registry.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "business/amounts.h"
#include "business/tax_ids.h"
#include "records/bank.h"
#include "records/company_bank.h"
#include "resources/accounts/account_messages.h"
#include "resources/accounts/banks.h"
#include "resources/shell/messages.h"

namespace velto {

namespace {

// ---- Banks

Result bank_code_free(const PageEdit<Bank>& edit)
{
    return refuse_taken_code(Bank::by_code, edit.page.code.view(), msg::duplicate_code);
}

constexpr PageCheck<Bank> bank_checks[] = {{BankPage::tags::code, bank_code_free}};

class BankCard : public ArchiveCard<Bank>
{
public:
    CardDescription description() const override { return card_of_archive(Bank::tag); }
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        Bank bank = master(desc);
        set_notes_title(title, bank.code.view(), bank.description.view());
    }

protected:
    PageCollect page_collect() const override { return PageCollect::over_record_read; }
    bool notes_by_code() const override { return true; }
    std::span<const PageCheck<Bank>> checks() const override { return bank_checks; }
    // find_bank_by_iban compares the country too, so a bank left without one would not be found
    // from an Italian IBAN.
    void defaults(const PageEdit<Bank>& edit) override { edit.page.iban_country.assign_cut("IT"); }
};

// ---- Company banks

using CompanyBankEdit = PageEdit<CompanyBankPageBuffer>;

// Joins the parts as they stand on the page and computes none of them: the check digits are those
// already there, and a short part leaves blanks inside the IBAN.
void show_iban(CompanyBankPageBuffer& page)
{
    page.iban.assign_cut(company_bank_iban(page.iban_country.view(), page.iban_check_digits.view(),
                                           page.cin.view(), page.abi.view(), page.cab.view(),
                                           page.bank_account.view()));
}

// Replaces the CIN on the page, so it belongs after a change to ABI, CAB or account. The letter is
// set first because the IBAN is joined from the page's CIN.
void show_cin_and_iban(CompanyBankPageBuffer& page)
{
    page.cin.assign_cut(
        std::string(1, bank_check_letter(page.abi.view(), page.cab.view(), page.bank_account.view())));
    show_iban(page);
}

// Recomputes both credits whichever of the four amounts changed: with 50000 granted and 12000
// used, 38000 is left.
void show_available(CompanyBankPageBuffer& page)
{
    business::CompanySettings company = company_settings();
    page.subject_to_collection_available = business::subtract_amount_pair_from(
        company, page.subject_to_collection_granted, page.subject_to_collection_used);
    page.discount_available =
        business::subtract_amount_pair_from(company, page.discount_granted, page.discount_used);
}

// Copies the branch over whatever the page shows, but leaves the CIN and the account number alone.
void show_branch(CompanyBankPageBuffer& page, const Bank& bank)
{
    page.description = bank.description;
    page.address = bank.address;
    page.town = bank.town;
    page.postcode = bank.postcode;
    page.province = bank.province;
    page.abi = bank.abi;
    page.cab = bank.cab;
    page.group_code = bank.group_code;
    page.iban_country = bank.iban_country;
}

// The bank's branch as the bank card keeps it; a bank not on file changes nothing.
void show_bank(CompanyBankPageBuffer& page)
{
    // Read again each time the page is worked out, so a later change to the bank's address or ABI
    // shows here too.
    if (std::optional<Bank> bank = linked_record(Bank::by_code, page.bank_code.view()))
        show_branch(page, *bank);
}

// The bank comes first, since it brings the country, ABI and CAB that the IBAN is joined from. The
// CIN is not computed here, so one typed by hand and stored survives showing the record.
void show_worked_out(CompanyBankPageBuffer& page)
{
    show_bank(page);
    show_iban(page);
    show_available(page);
}

Result company_bank_code_free(const CompanyBankEdit& edit)
{
    return refuse_taken_code(CompanyBank::by_code, edit.page.code.view(), msg::duplicate_code);
}

// Another bank means another ABI and CAB, so unlike show_worked_out this computes the CIN as well.
// A code not on file is accepted too: the branch fields stay and the answer is still 0.
Result bank_chosen(const CompanyBankEdit& edit)
{
    show_bank(edit.page);
    show_cin_and_iban(edit.page);
    return 0;
}

using B = CompanyBankPage::tags;
// run_page_check stops at the first entry for a field, so each field has just one. Check digits
// and CIN rebuild only the IBAN: with show_cin_and_iban there, a CIN typed by hand would be
// overwritten at once.
constexpr PageCheck<CompanyBankPageBuffer> company_bank_checks[] = {
    {B::code, company_bank_code_free},
    {B::bank_code, bank_chosen},
    {B::abi, accepting<show_cin_and_iban>},
    {B::cab, accepting<show_cin_and_iban>},
    {B::bank_account, accepting<show_cin_and_iban>},
    {B::iban_check_digits, accepting<show_iban>},
    {B::cin, accepting<show_iban>},
    {B::subject_to_collection_granted, accepting<show_available>},
    {B::subject_to_collection_used, accepting<show_available>},
    {B::discount_granted, accepting<show_available>},
    {B::discount_used, accepting<show_available>},
};

class CompanyBankCard : public ArchiveCard<CompanyBank, CompanyBankPageBuffer>
{
public:
    CardDescription description() const override { return card_of_archive(CompanyBank::tag); }
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        CompanyBank bank = master(desc);
        set_notes_title(title, bank.code.view(), bank.description.view());
    }

protected:
    PageCollect page_collect() const override { return PageCollect::over_record_read; }
    bool notes_by_code() const override { return true; }
    Tag stored_code_field() const override { return B::code; }
    std::span<const PageCheck<CompanyBankPageBuffer>> checks() const override { return company_bank_checks; }
    void preset(const CompanyBankEdit& edit) override { show_worked_out(edit.page); }
    // A stored record's page shows its bank's branch too, once the record is on it.
    void record_shown(ArchiveDesc& desc) override
    {
        // The base call goes first: before it, the bank code and account that show_worked_out
        // reads would not yet be this record's.
        ArchiveCard::record_shown(desc);
        edit_page<CompanyBankPageBuffer>(desc, [](const CompanyBankEdit& e) { show_worked_out(e.page); });
    }
    // A wrong IBAN warns only once the server has accepted the rest.
    Result final(const CompanyBankEdit& edit) override
    {
        // Any nonzero answer goes back as it is, not just a failure, so the IBAN is tested only
        // after a 0.
        if (Result checked = check_card_record(edit.desc.tag); checked != 0)
            return checked;
        return failed(business::check_iban(edit.page.iban.view())) ? msg::invalid_bank_code : Result{0};
    }
};

} // namespace

const CardMaker declared_card::bank_card = made_card<BankCard>;
const CardMaker declared_card::company_bank_card = made_card<CompanyBankCard>;

} // namespace velto
