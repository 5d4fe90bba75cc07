/*
 * Collects bank data from the archives and writes it as interbank files: credit transfers to
 * suppliers in one call, or bills for collection one at a time. write_cbi_transfer_file checks the
 * orders and the company's account first, and opens the file once the checks have passed.
 * CollectionWriter opens its file at the start, takes bills through add, and ends with finish for
 * the trailer or with abandon. The layout of the records comes from the business layer; the code
 * here reads, asks the user, shows failures and passes bytes to a WholeFile. A record missing from
 * the archive is kept apart from a read that failed.
 */
#include "app/payments/bank_files.h"

#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/dictionary.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "app/shell/prompts.h"
#include "platform/core/report.h"
#include "platform/dates/dates.h"
#include "platform/graphics/dialogs.h"
#include "platform/graphics/file_types.h"
#include "records/bank.h"
#include "records/company.h"
#include "records/company_bank.h"
#include "records/customer_supplier.h"
#include "resources/payments/bank_files.h"

#include <array>

namespace velto {
namespace {

using business::BankBranch;
using business::BankParty;
using business::BankRecord;
using business::CollectionKind;
using business::CompanyAccount;

constexpr Tag text_file("TEXT");
constexpr Tag file_failure("filc");

// An empty text counts as blank, and so does one made of spaces alone.
bool blank(std::string_view text)
{
    return text.find_first_not_of(' ') == std::string_view::npos;
}

BankParty bank_party_of(const CustomerSupplier& r)
{
    BankParty party;
    party.code = r.code.str();
    party.main = {r.name.str(), r.name_2.str(),   r.address.str(),
                  r.town.str(), r.postcode.str(), r.province.str()};
    party.mailing = {r.mailing_name.str(), r.mailing_name_2.str(),   r.mailing_address.str(),
                     r.mailing_town.str(), r.mailing_postcode.str(), r.mailing_province.str()};
    party.vat_number = r.vat_number.str();
    party.tax_code = r.tax_code.str();
    party.account = {r.bank_account.str(), r.iban_check_digits.str(), r.cin.str()};
    return party;
}

BankBranch bank_branch_of(const Bank& bank)
{
    return {bank.code.str(), bank.abi.str(), bank.cab.str(), bank.iban_country.str(), bank.description.str()};
}

// The company as the bank files name it; none, and the failure shown, when its record does not read.
std::optional<business::CompanyIdentity> company_identity()
{
    // Record ids run one above the company index: index 0 reads record 1.
    db::Found<Company> company = db::find_by_id<Company>(company_state().company_index + 1);
    if (failed(company.error)) {
        report_read_failure(company.error, Company::tag);
        return std::nullopt;
    }
    // A company that is not in the archive gives an empty identity, and the file goes on; callers
    // stop on nullopt alone, which means a failed read.
    if (!company)
        return business::CompanyIdentity{};
    return business::CompanyIdentity{company->name.str(), company->address.str(), company->town.str(),
                                     company->vat_number.str(), company->tax_code.str()};
}

DateTime now()
{
    DateTime when;
    DTGetNow(&when);
    return when;
}

// A gap in the bank data: true when the user goes on.
bool go_on_despite(TextKey text, std::string_view code)
{
    // Answer 1 stops the file; any other answer goes on.
    return ask_text(filled_text(text, code), buttons::accept) != 1;
}

// A read that fails for another reason than "not found" is shown, and stops
// the file: one made from records that could not be read would pay the
// wrong people.
template <typename R>
db::Found<R> read_by_code(const RecordKey<R>& key, std::string_view code)
{
    db::Found<R> found = find_by_code(key, code);
    if (failed(found.error))
        report_read_failure(found.error, R::tag);
    // Callers test the error first and the record second: no error and no record means that the
    // code is not in the archive.
    return found;
}

// What the company's own account brings to every order, checked once: its
// data are the same for each.
struct CompanySide
{
    CompanyAccount account;
    BankFileOutcome outcome = BankFileOutcome::written;
};

// Reads the company's bank account and then the bank it belongs to. The outcome `written` means
// here that the file may go on, perhaps with parts of the account empty because the user accepted
// the gap. On any other outcome the account must not be used.
CompanySide check_company_account(std::string_view code)
{
    CompanySide side;
    auto stored = read_by_code(CompanyBank::by_code, code);
    if (failed(stored.error))
        return {{}, BankFileOutcome::failed};
    if (!stored) {
        // Going on from here leaves the whole account empty, its code included.
        if (!go_on_despite(text::bank_missing, code))
            side.outcome = BankFileOutcome::stopped;
        return side;
    }
    const CompanyBank& own = *stored;
    side.account.code = own.code.str();
    side.account.sia = own.sia_code.str();
    side.account.account = {own.bank_account.str(), own.iban_check_digits.str(), own.cin.str()};
    // The user is asked when the SIA code, account number, IBAN check digits or CIN is missing.
    // The question comes last in the condition, so complete data raise no question.
    if ((blank(own.sia_code.view()) || blank(own.bank_account.view()) ||
         blank(own.iban_check_digits.view()) || own.cin.stored()[0] == ' ') &&
        !go_on_despite(text::company_account_incomplete, own.code.stored())) {
        side.outcome = BankFileOutcome::stopped;
        return side;
    }
    auto bank = read_by_code(Bank::by_code, own.bank_code.view());
    if (failed(bank.error))
        return {{}, BankFileOutcome::failed};
    if (!bank) {
        // Going on from here keeps the account's own data and leaves its bank branch empty.
        if (!go_on_despite(text::bank_missing, own.bank_code.stored()))
            side.outcome = BankFileOutcome::stopped;
        return side;
    }
    const Bank& branch = *bank;
    // A company bank without ABI, CAB or IBAN country cannot be accepted: the message has just an
    // OK button, and the file stops after it.
    if (blank(branch.abi.view()) || blank(branch.cab.view()) || blank(branch.iban_country.view())) {
        (void)ask_text(filled_text(text::company_bank_incomplete, branch.code.view()), buttons::ok);
        side.outcome = BankFileOutcome::stopped;
        return side;
    }
    side.account.bank = bank_branch_of(branch);
    return side;
}

// The order's supplier and its bank, after the user has been told of each gap.
BankFileOutcome check_supplier(business::TransferOrder& order)
{
    // The caller has to set supplier_code beforehand. A supplier the user accepts as missing
    // leaves both order.supplier and order.supplier_bank empty.
    auto stored = read_by_code(CustomerSupplier::by_code, order.supplier_code);
    if (failed(stored.error))
        return BankFileOutcome::failed;
    if (!stored)
        return go_on_despite(text::supplier_missing, order.supplier_code) ? BankFileOutcome::written
                                                                          : BankFileOutcome::stopped;
    const CustomerSupplier& supplier = *stored;
    order.supplier = bank_party_of(supplier);
    if ((blank(supplier.bank_account.view()) || blank(supplier.iban_check_digits.view()) ||
         supplier.cin.stored()[0] == ' ') &&
        !go_on_despite(text::supplier_account_incomplete, supplier.code.stored()))
        return BankFileOutcome::stopped;
    auto bank = read_by_code(Bank::by_code, supplier.bank_code.view());
    if (failed(bank.error))
        return BankFileOutcome::failed;
    if (!bank)
        return go_on_despite(text::supplier_bank_missing, supplier.code.stored()) ? BankFileOutcome::written
                                                                                  : BankFileOutcome::stopped;
    const Bank& branch = *bank;
    // Here, unlike for the company's bank, the user may go on with ABI or CAB blank; the branch is
    // then filled in as stored. The IBAN country is not looked at.
    if ((blank(branch.abi.view()) || blank(branch.cab.view())) &&
        !go_on_despite(text::bank_codes_incomplete, branch.code.stored()))
        return BankFileOutcome::stopped;
    order.supplier_bank = bank_branch_of(branch);
    return BankFileOutcome::written;
}

// Every record, or nothing: a failure is shown under `context`.
Result write_records(WholeFile& file, const std::vector<BankRecord>& records, bool line_ends, Tag context)
{
    for (const BankRecord& record : records) {
        // A record that overflowed is not written at all: it becomes a "too long" error and ends
        // the loop like a failed write.
        Result written = record.overflowed() ? GEN_ERR_TOO_LONG : file.write(record.bytes(), line_ends);
        if (failed(written)) {
            (void)report_error(written, context, {}, 0);
            return written;
        }
    }
    return 0;
}

} // namespace

BankFileOutcome write_cbi_transfer_file(const FileSpec& spec, std::string_view company_bank_code,
                                        DayNumber execution, DayNumber value,
                                        std::span<const PaymentOrder> orders)
{
    // All reading and asking comes before WholeFile::create, so stopping at a gap leaves the
    // target file untouched.
    std::optional<business::CompanyIdentity> company = company_identity();
    if (!company)
        return BankFileOutcome::failed;
    business::TransferFile file{std::move(*company), {}, execution, value, now(), {}};
    for (const PaymentOrder& given : orders) {
        // The reference points into the vector and holds until the next emplace_back, so it must
        // not be kept beyond this turn of the loop.
        business::TransferOrder& order = file.orders.emplace_back();
        order.amount = given.amount;
        order.supplier_code = given.supplier_code;
        order.description = given.description;
        if (BankFileOutcome checked = check_supplier(order); checked != BankFileOutcome::written)
            return checked;
        // The company's account is checked once, after the first supplier has passed: with three
        // orders the user sees any question about it once, between the first supplier and the
        // second.
        if (file.orders.size() == 1) {
            CompanySide own = check_company_account(company_bank_code);
            if (own.outcome != BankFileOutcome::written)
                return own.outcome;
            file.account = own.account;
        }
    }

    Result made = 0;
    std::unique_ptr<WholeFile> out = WholeFile::create(spec, Tag(), text_file, &made);
    if (!out) {
        (void)report_error(made, file_failure, {}, 0);
        return BankFileOutcome::failed;
    }
    if (failed(write_records(*out, business::transfer_records(file), false, file_failure)))
        return BankFileOutcome::failed;
    // Writing the records is not enough: finish is the step that completes the file, and its
    // failure is a failure of the whole call.
    if (Result finished = out->finish(); failed(finished)) {
        (void)report_error(finished, file_failure, {}, 0);
        return BankFileOutcome::failed;
    }
    return BankFileOutcome::written;
}

// ---- Collections

std::unique_ptr<CollectionWriter> CollectionWriter::ask(CollectionKind kind,
                                                        std::string_view company_bank_code, bool line_ends)
{
    bool debits = kind == CollectionKind::direct_debits;
    std::array<uint8_t, 128> list{};
    (void)OSInitFileTypeList(list, 1);
    (void)OSAddFileType(list.data(), text_file, "Text File", "txt");
    // The suggested name joins the archive's name and the kind: archive "Alfa" gives "AlfaRID" for
    // direct debits and "AlfaRIB" for the other kind.
    std::string name = company_state().archive_name + (debits ? "RID" : "RIB");
    std::string prompt =
        dictionary_text(debits ? text::name_debits_file : text::name_receipts_file).value_or("");
    FileDialogReply reply;
    FileSpec spec;
    // An answer of 0 from the dialog ends here before the reply is read, since its file is of no
    // use then.
    if (OSAskSaveFile(&reply, list.data(), prompt, name) == 0 || failed(OSGetReplyFileSpec(&reply, &spec)))
        return nullptr;
    return create(spec, kind, company_bank_code, line_ends);
}

std::unique_ptr<CollectionWriter> CollectionWriter::create(const FileSpec& spec, CollectionKind kind,
                                                           std::string_view company_bank_code, bool line_ends)
{
    // The account is gathered without asking about gaps. A missing company account or bank leaves
    // its fields empty, and `add` reports the matter when the collection file refuses a bill for
    // it.
    CompanyAccount account;
    account.code = std::string(company_bank_code);
    // The archive reads for the account come before the file is made, so a failure in them returns
    // with nothing created.
    auto own = read_by_code(CompanyBank::by_code, company_bank_code);
    if (failed(own.error))
        return nullptr;
    if (own) {
        const CompanyBank& stored = *own;
        account.sia = stored.sia_code.str();
        account.account = {stored.bank_account.str(), stored.iban_check_digits.str(), stored.cin.str()};
        auto bank = read_by_code(Bank::by_code, stored.bank_code.view());
        if (failed(bank.error))
            return nullptr;
        if (bank)
            account.bank = bank_branch_of(*bank);
    }

    Result made = 0;
    std::unique_ptr<WholeFile> file = WholeFile::create(spec, Tag("TIBT"), text_file, &made);
    if (!file) {
        (void)report_error(made, Tag("firi"), {}, 0);
        return nullptr;
    }
    std::optional<business::CompanyIdentity> company = company_identity();
    if (!company)
        return nullptr;
    bool euro = company_settings().get_working_currency() == business::Currency::euro;
    business::CollectionFile records(kind, euro, std::move(*company), std::move(account), now());
    // The constructor is private, which std::make_unique cannot reach, hence the plain `new`
    // handed straight to the unique_ptr.
    return std::unique_ptr<CollectionWriter>(
        new CollectionWriter(std::move(file), std::move(records), line_ends, std::string(company_bank_code)));
}

// context_ is worked out from the member records_, not from the parameter, which has been moved
// from by then. This relies on records_ being declared before context_ in the class, since members
// are initialised in that order.
CollectionWriter::CollectionWriter(std::unique_ptr<WholeFile> file, business::CollectionFile records,
                                   bool line_ends, std::string company_bank_code)
    : file_(std::move(file)), records_(std::move(records)), line_ends_(line_ends),
      company_bank_code_(std::move(company_bank_code)),
      context_(records_.kind() == CollectionKind::direct_debits ? Tag("RID_") : Tag("RIBA"))
{}

bool CollectionWriter::write(const std::vector<BankRecord>& records)
{
    return succeeded(write_records(*file_, records, line_ends_, context_));
}

// Copies the bill into the business form, adds customer and bank where the archive has them, and
// lets records_ judge whether the data suffice. Records reach the file when it finds no error; a
// refusal is explained to the user and returns false.
bool CollectionWriter::add(const Bill& bill)
{
    business::CollectionBill given;
    given.number = static_cast<uint32_t>(bill.header.id);
    given.due = bill.due_date;
    given.amount = bill.amount;
    given.customer_code = bill.customer_code.str();
    given.description = bill.traceability_reference.str();
    for (const BillDocument& document : bill.documents)
        given.references.push_back({document.document_number.str(), document.document_date});
    // Both reads are made before either error is tested, so the user sees both failures if both
    // occur. A customer or bank that is merely not found does not stop the bill here.
    auto customer = read_by_code(CustomerSupplier::by_code, bill.customer_code.view());
    auto bank = read_by_code(Bank::by_code, bill.bank_code.view());
    if (failed(customer.error) || failed(bank.error))
        return false;
    if (customer)
        given.customer = bank_party_of(*customer);
    if (bank)
        given.customer_bank = bank_branch_of(*bank);

    std::vector<BankRecord> out;
    switch (records_.add(given, out)) {
    case business::BankDataError::none:
        return write(out);
    case business::BankDataError::company_bank:
        (void)ask_text(filled_text(text::complete_bank, company_bank_code_), buttons::ok);
        return false;
    case business::BankDataError::customer_bank:
        break;
    }
    // The same refusal has two causes: a bank that was found but lacks data is named by its code,
    // while a bill whose bank was not found is named by its number.
    if (bank)
        (void)ask_text(filled_text(text::complete_bank, bill.bank_code.stored()), buttons::ok);
    else
        (void)ask_text(filled_text(text::bill_without_bank, std::to_string(given.number)), buttons::ok);
    return false;
}

bool CollectionWriter::finish()
{
    // The trailer has to be written before the file is finished. If it fails, the file is not
    // finished, and the caller still has to abandon it.
    if (!write(records_.finish()))
        return false;
    if (Result finished = file_->finish(); failed(finished)) {
        (void)report_error(finished, context_, {}, 0);
        return false;
    }
    return true;
}

void CollectionWriter::abandon()
{
    file_->abandon();
}

} // namespace velto
