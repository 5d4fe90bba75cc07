/*
 * Tests the look-ups and checks that windows, postings and prints make against an archive filled
 * with starter records. They cover counters, depots, dates, accounts, causals, agreements and the
 * gates that decide whether a window may open. Tests change records on file, in the company state
 * kept in memory, or in both, to show which one a check reads. Results follow one habit: 0 lets
 * the value pass, a message code refuses it, and a failed read comes back as an error of its own,
 * which the tests provoke by hiding key lists or damaging a record.
 */
#include "app/shell/counters.h"
#include "app/shell/dictionary.h"
#include "app/shell/lookups.h"
#include "app/shell/messages.h"
#include "app/shell/prompts.h"
#include "damaged_record.h"
#include "database/hidden_key_lists.h"
#include "records/accounting_causal.h"
#include "records/deposit_title.h"
#include "records/ledger_account.h"
#include "records/user.h"
#include "records/vat_code.h"
#include "records/vat_register.h"
#include "resources/shell/messages.h"
#include "resources/shell/texts.h"
#include "starter_fixture.h"

#include <functional>

namespace velto::testing {
namespace {

using Lookups = StarterTest;

TEST_F(Lookups, ACounterOfASharedArchiveIsKeptInBothRecordsAndReadFromTheCommonOne)
{
    // The reference is to the live state, so each setter's effect can be read back from both
    // records.
    CompanyState& state = company_state();
    EXPECT_EQ(set_last_cf_number(120), 0);
    EXPECT_EQ(+state.status.last_party_number, 120);
    EXPECT_EQ(+state.common.last_party_number, 120);
    // The two records now differ, 120 against 130, and the answer 130 shows that the common record
    // is the one read.
    state.common.last_party_number = 130;
    EXPECT_EQ(get_last_cf_number(), 130);

    // From here the company numbers its own parties. The setter answers -1 in place of 0 and
    // leaves the common record at 130.
    state.status.per_company_archives.set(SystemStatus::PerCompanyArchives::own_parties);
    EXPECT_EQ(set_last_cf_number(7), -1);
    EXPECT_EQ(+state.common.last_party_number, 130) << "the company's own counter leaves the shared one";
    EXPECT_EQ(get_last_cf_number(), 7);
    EXPECT_EQ(set_account_counter_2(3), 0) << "the accounts are still shared";
    EXPECT_EQ(+state.common.account_level1_length, 3);
}

TEST_F(Lookups, DepotsHaveTheirCodesAndSumTheirStockByClass)
{
    // The codes have a gap: indexes 0 to 29 are 01 to 30, index plus 1, and indexes 30 to 39 are
    // 50 to 59, index plus 20.
    for (auto [index, code] : {std::pair{0, "01"}, {9, "10"}, {29, "30"}, {30, "50"}, {39, "59"}})
        EXPECT_EQ(get_depot_code(index), code) << index;

    depot_table()[0].stock_class = 0;
    depot_table()[1].stock_class = 1;
    depot_table()[2].stock_class = 1;
    // The range 1 to 3 counts from one and takes the first three quantities; the 100 in the fourth
    // must not appear in the totals. Class 1 has 7 + 2 = 9, and the 5 of the first total brings it
    // to 14.
    std::array<Quantity, 4> stock{Quantity(5, 0), Quantity(7, 0), Quantity(2, 0), Quantity(100, 0)};
    DepotClassTotals totals = sum_stock_by_depot_class(stock, 1, 3);
    EXPECT_EQ(totals[0], Quantity(5, 0));
    EXPECT_EQ(totals[1], Quantity(14, 0)) << "7 + 2, then slot 1 added";
    EXPECT_EQ(totals[4], Quantity(14, 0));

    // Title 55 belongs to index 35. With its record gone, loading has nothing to put there, while
    // index 0 is overwritten from title 01.
    db::Found<DepositTitle> gone = find_by_code(DepositTitle::by_code, "55");
    ASSERT_TRUE(gone);
    ASSERT_EQ(VDXKillArchFromRecID(DepositTitle::tag, gone->header.id), 0);
    depot_table()[0].description.assign_cut("vecchia");
    depot_table()[35].description.assign_cut("resta");
    ASSERT_EQ(load_depot_table(), 0);
    EXPECT_NE(depot_table()[0].description.view(), "vecchia");
    EXPECT_FALSE(depot_table()[0].description.empty());
    EXPECT_EQ(depot_table()[0].stock_class, static_cast<int16_t>(DepositTitle::StockClass::available));
    EXPECT_EQ(depot_table()[35].description.view(), "resta") << "a missing title keeps what the table held";
}

TEST_F(Lookups, OnlyAScanThatFailsIsReported)
{
    // Reaching the end and a plain 0 are both normal ways for a scan to stop, so neither leaves a
    // report.
    report_scan_end(db::end_of_scan);
    report_scan_end(0);
    EXPECT_TRUE(reports().empty());
    report_scan_end(db::storage_failure);
    EXPECT_TRUE(reported(Tag("ENDS")));
}

TEST_F(Lookups, ADocumentsCustomerNeedsTheTaxIdsItsKindAsksFor)
{
    // Each row gives a kind of customer, the two numbers on record and the answer. A natural
    // person with neither number gets one message for both; with the VAT number alone, the tax
    // code is still asked for. A customer in the VAT lists needs the VAT number, a private subject
    // the tax code.
    struct Case
    {
        bool natural_person, in_lists, private_subject;
        const char *vat, *tax;
        Result expected;
    } cases[] = {
        {false, false, false, "", "", 0},
        {true, false, false, "", "", msg::tax_ids_missing},
        {true, false, false, "01234567890", "", msg::tax_code_missing},
        {false, true, false, "", "RSSMRA80A01H501U", msg::vat_number_missing},
        {false, true, false, "01234567890", "RSSMRA80A01H501U", 0},
        {false, false, true, "", "RSSMRA80A01H501U", 0},
        {false, false, true, "01234567890", "", msg::tax_code_missing},
    };
    for (const Case& c : cases) {
        // A fresh record for each case keeps the flags of one row out of the next.
        CustomerSupplier customer = blank_record<CustomerSupplier>();
        customer.natural_person = c.natural_person ? YesNo::yes : YesNo::no;
        customer.in_vat_lists = static_cast<CustomerSupplier::InVatLists>(c.in_lists ? 2 : 1);
        customer.private_subject = static_cast<CustomerSupplier::PrivateSubject>(c.private_subject ? 2 : 1);
        customer.vat_number.assign_cut(c.vat);
        customer.tax_code.assign_cut(c.tax);
        EXPECT_EQ(check_doc_tax_ids(customer), c.expected) << c.vat << "/" << c.tax;
    }
}

TEST_F(Lookups, AJournalRowGivesItsCustomerOrSupplier)
{
    EXPECT_EQ(pick_row_cf_code("05.01.001", "F00012")->view(), "F00012");
    // Both sides name a party here, and the first one is taken. When neither does, as with two
    // ledger accounts below, the answer is empty.
    EXPECT_EQ(pick_row_cf_code("C00001", "F00012")->view(), "C00001");
    EXPECT_FALSE(pick_row_cf_code("05.01.001", "02.02.001"));
}

TEST_F(Lookups, ARegistrationDateIsRefusedAfterTodayAndInThePrintedJournal)
{
    EXPECT_EQ(check_registration_date(day(10, 3), true), 0);
    EXPECT_EQ(check_registration_date(day(11, 3), true), msg::registration_after_today);
    // The date is stored in the archive and then cleared in memory, so a check that trusted the
    // copy would let 28 February through. The printed day itself is closed; 1 March is open again.
    change(company_state().status, [](SystemStatus& s) { s.journal_printed_date = day(28, 2); });
    company_state().status.journal_printed_date = {};
    EXPECT_EQ(check_registration_date(day(28, 2), false), msg::registration_in_printed_journal)
        << "the status is read again";
    EXPECT_EQ(check_registration_date(day(1, 3), false), 0);
}

TEST_F(Lookups, ARegistrationDateMustLieInTheWorkingFiscalYear)
{
    set_test_time(10, 3, 9, 0, 0);
    // The clock is moved into the next year, so that 2 January 2027 already lies in the past and
    // is refused by the end of the fiscal year, not for being after today.
    test_now().year = 2027;
    EXPECT_EQ(check_registration_date(day(31, 12, 2025), false), msg::registration_before_fiscal_year);
    EXPECT_EQ(check_registration_date(day(2, 1, 2027), false), 0) << "the end counts only when full";
    EXPECT_EQ(check_registration_date(day(2, 1, 2027), true), msg::registration_after_fiscal_year);

    company_state().company_index = 5; // no company record to read
    EXPECT_EQ(check_registration_date(day(31, 12, 2025), true), db::no_record)
        << "a date is not let through untested";
}

TEST_F(Lookups, TheYearDatesComeFromTheCompanyRecordNeverFromItsCopy)
{
    YearDates current;
    ASSERT_EQ(get_year_dates(false, current), 0);
    EXPECT_EQ(current.start, day(1, 1));
    EXPECT_EQ(current.end, day(31, 12));

    // A copy kept since opening could let a date through that the stored year refuses.
    company_state().company.current_year_start = day(1, 7);
    {
        DamagedRecord damaged(archive_path, Company::tag);
        // What was read earlier is forgotten first, so that the next read meets the damaged
        // record.
        forget_reads_of(Company::archive);
        // The dates start out null, which lets the test see that a failed read has written nothing
        // into them.
        YearDates year{};
        EXPECT_TRUE(failed(get_year_dates(false, year)));
        EXPECT_TRUE(year.start.is_null()) << "the dates are left as they were";
        EXPECT_TRUE(failed(check_date_in_working_year(day(1, 8))));
        EXPECT_TRUE(failed(check_registration_date(day(1, 8), true)));
    }
    forget_reads_of(Company::archive);
    company_state().company_index = 5; // no company record to read
    EXPECT_EQ(get_year_dates(false, current), db::no_record);
}

TEST_F(Lookups, ADateMustLieInTheYearBeingWorkedIn)
{
    EXPECT_EQ(check_date_in_working_year(day(1, 1)), 0);
    EXPECT_EQ(check_date_in_working_year(day(31, 12)), 0);
    EXPECT_EQ(check_date_in_working_year(day(1, 1, 2027)), msg::date_outside_working_year);
    // The working year is now the previous one, so 31 December, accepted a moment ago, falls
    // outside it.
    company_state().previous_year = true;
    EXPECT_EQ(check_date_in_working_year(day(31, 12)), msg::date_outside_working_year)
        << "the previous year is being worked in";
}

TEST_F(Lookups, ARegisterRefusesADateBeforeItsLastProtocol)
{
    AccountingCausal causal{};
    causal.code.assign_cut("TST");
    // The date check is given a causal, and the causal leads to the register: TST names register
    // 01, whose dates are changed below.
    causal.kind = AccountingCausal::Kind::customer_invoice;
    causal.vat_register_code.assign_cut("01");
    add(causal);
    db::Found<VatRegister> reg = find_by_code(VatRegister::by_code, "01");
    ASSERT_TRUE(reg);
    VatRegister changed = *reg;
    // The register keeps one last date for the current year and one for the next. A date equal to
    // the last is accepted. 10 January 2027 comes after 5 March 2026, but is refused because it is
    // measured against 20 January 2027.
    changed.last_protocol_date = day(5, 3);
    changed.next_year_last_protocol_date = day(20, 1, 2027);
    ASSERT_TRUE(succeeded(db::put(changed, changed.header.id)));

    EXPECT_EQ(check_register_date(day(4, 3), "TST"), msg::protocol_date_passed);
    EXPECT_EQ(check_register_date(day(5, 3), "TST"), 0);
    EXPECT_EQ(check_register_date(day(10, 1, 2027), "TST"), msg::protocol_date_passed)
        << "the following year has its own date";
    // A causal that names nothing leads to no register, so no date holds it back.
    EXPECT_EQ(check_register_date(day(4, 3), "NONE"), 0);
}

TEST_F(Lookups, WarehouseCausalsSuitDocumentsAndDepositTitles)
{
    WarehouseCausal sale;
    // The call returns the kind and also fills the causal that the checks below use; hence the
    // ASSERTs, since an unfilled record would make those checks meaningless.
    ASSERT_EQ(get_tbcm_kind("VEN", &sale), 6);
    WarehouseCausal counter_sale;
    ASSERT_EQ(get_tbcm_kind("VCO", &counter_sale), 5);
    WarehouseCausal returned;
    ASSERT_EQ(get_tbcm_kind("RCL", &returned), 3);
    EXPECT_EQ(get_tbcm_kind("CGIT"), 13) << "goods held for others count from 13";
    EXPECT_EQ(get_tbcm_kind("NONE"), 0);

    // Document kinds 2 and 3 are opposites: 2 takes the sale and refuses the return, 3 takes the
    // return and refuses the sale. Kind 1 accepts the return as well.
    EXPECT_EQ(check_causal_for_doc_kind(2, sale), 0);
    EXPECT_EQ(check_causal_for_doc_kind(2, counter_sale), msg::causal_unfit_for_document)
        << "its delivery notes are not invoiced";
    EXPECT_EQ(check_causal_for_doc_kind(2, returned), msg::causal_unfit_for_document);
    EXPECT_EQ(check_causal_for_doc_kind(3, returned), 0);
    EXPECT_EQ(check_causal_for_doc_kind(3, sale), msg::causal_unfit_for_document);
    EXPECT_EQ(check_causal_for_doc_kind(1, returned), 0);
    program_config().flags.set(ProgramConfig::Flags::customer_edition);
    EXPECT_EQ(check_causal_for_doc_kind(5, returned), 0);

    WarehouseCausal others;
    ASSERT_EQ(get_tbcm_kind("CGIT", &others), 13);
    // Titles and causals must agree on whose goods they are: 50 goes with goods held for others
    // and 01 with the firm's own, and either one crossed over is refused.
    EXPECT_EQ(check_deposit_title("50", others), 0);
    EXPECT_EQ(check_deposit_title("01", others), msg::deposit_title_unfit);
    EXPECT_EQ(check_deposit_title("01", sale), 0);
    EXPECT_EQ(check_deposit_title("55", sale), msg::deposit_title_unfit);
}

TEST_F(Lookups, AFrameworkAgreementHoldsInItsMonthAndWarnsForAnotherParty)
{
    FrameworkAgreement agreement{};
    agreement.code.assign_cut("MARZO");
    agreement.customer_code.assign_cut("C00001");
    // Both ends of the period are included: 1 and 31 March pass, 1 April does not.
    agreement.valid_from = day(1, 3);
    agreement.valid_to = day(31, 3);
    agreement.commission_category_code.assign_cut("CP1");
    add(agreement);

    FixedText<4> category;
    EXPECT_EQ(check_framework_agreement("MARZO", day(1, 3), "C00001", false, &category), 0);
    EXPECT_EQ(category.view(), "CP1");
    // An empty party code is not compared with the agreement's customer.
    EXPECT_EQ(check_framework_agreement("MARZO", day(31, 3), "", false), 0);
    EXPECT_EQ(check_framework_agreement("MARZO", day(1, 4), "C00001", false, &category),
              msg::agreement_not_valid_on_date);
    // A refusal on the date also empties the category, so the caller cannot go on with CP1 from
    // the call before.
    EXPECT_TRUE(category.empty());
    EXPECT_EQ(check_framework_agreement("MARZO", day(2, 3), "C00002", false), msg::agreement_for_other_party);
    EXPECT_EQ(check_framework_agreement("MARZO", day(2, 3), "F00002", true), 0) << "it names no supplier";
    category.assign_cut("KEEP");
    // An agreement that is not on file is no refusal, and it leaves the caller's category alone.
    // This differs from the refused date above, which clears it.
    EXPECT_EQ(check_framework_agreement("ALTRO", day(2, 3), "C00002", false, &category), 0);
    EXPECT_EQ(category.view(), "KEEP");
}

TEST_F(Lookups, AccountsAndCodesAreLookedUp)
{
    // The code is cut after the level asked for and padded with blanks to the width given, here
    // 10.
    EXPECT_EQ(copy_account_code_level("02.01.001", 10, 1), "02        ");
    EXPECT_EQ(copy_account_code_level("02.01.001", 10, 2), "02.01     ");
    EXPECT_EQ(copy_account_code_level("02.01.001", 10, 3), "02.01.001 ");
    EXPECT_NE(get_mastro_type("02.01.001"), 0);
    EXPECT_EQ(get_mastro_type("99.01.001"), 0);
    // The two characters are packed with the first in the high byte: "0" is 0x30 and "1" is 0x31.
    EXPECT_EQ(get_code2_number("01"), 0x3031);
    FixedText<16> hashes;
    hashes.assign_cut("################");
    // The answer -1 says that a field full of hashes was emptied, 0 that there was nothing to
    // empty.
    EXPECT_EQ(clear_hash_placeholder(hashes), -1);
    EXPECT_TRUE(hashes.empty());
    EXPECT_EQ(clear_hash_placeholder(hashes), 0);
    EXPECT_EQ(get_vat_rate("22"), Percent(22, 0));
    EXPECT_TRUE(get_vat_rate("XX").is_zero());
    EXPECT_EQ(find_cf_summary_account("05.01.002"), 7);
    EXPECT_EQ(check_ledger_account("02.01.001"), msg::not_a_ledger_account) << "a summary account";
    EXPECT_FALSE(get_cf_payment_code("C00404"));
    ASSERT_TRUE(get_cf_payment_code("C99901"));
}

TEST_F(Lookups, TheLayoutOfADocumentTypeIsItsOwnOrItsKinds)
{
    DocumentType type = blank_record<DocumentType>();
    type.kind = DocumentType::Kind::credit_note;
    // With no layout tag of its own, the document type falls back on the one for its kind; a tag
    // set on the type takes precedence.
    EXPECT_EQ(get_doc_layout_tag(type), Tag("NOCR"));
    type.kind = DocumentType::Kind::invoice;
    EXPECT_EQ(get_doc_layout_tag(type), Tag("FATI"));
    type.layout_tag = static_cast<int32_t>(Tag("FAT2").value);
    EXPECT_EQ(get_doc_layout_tag(type), Tag("FAT2"));
}

TEST_F(Lookups, TheJournalWindowWaitsForTheFixedAccounts)
{
    std::vector<Result> shown;
    // Collects the messages in place of a dialog, in the order they are shown.
    prompts().show_message = [&](Result code) { shown.push_back(code); };
    EXPECT_TRUE(journal_window_may_open());
    change(company_state().fixed, [](FixedCodes& f) { f.takings_vat_account.clear(); });
    // The gate gives its answer silently and journal_window_may_open adds the message. Both are
    // called here, and a single message is recorded.
    EXPECT_EQ(journal_window_gate(), -1);
    EXPECT_FALSE(journal_window_may_open());
    EXPECT_EQ(shown, std::vector<Result>{msg::journal_window_closed});
}

TEST_F(Lookups, CostCentresNeedTheirDefaultAllocations)
{
    // Cost centres make the journal ask for more: the gate stays shut until the fixed codes name a
    // rule for costs and one for revenues.
    company_state().status.use_cost_centres = 1;
    EXPECT_EQ(journal_window_gate(), -1);
    AllocationRule rule{};
    rule.code.assign_cut("COSTI");
    add(rule);
    rule.code.assign_cut("RICAVI");
    add(rule);
    change(company_state().fixed, [](FixedCodes& f) {
        f.cost_allocation_rule_code.assign_cut("COSTI");
        f.revenue_allocation_rule_code.assign_cut("RICAVI");
    });
    EXPECT_EQ(journal_window_gate(), 0);
}

TEST_F(Lookups, TheDocumentsWindowChecksTheAccountsOnlyWhenDocumentsPost)
{
    SystemStatus& status = company_state().status;
    // While accounts are not kept, the missing stamp duty code does not matter; the same gap
    // closes the gate as soon as the flag is set.
    status.flags.set(SystemStatus::Flags::keeps_accounts, false);
    change(company_state().fixed, [](FixedCodes& f) { f.stamp_duty_vat_code.clear(); });
    EXPECT_EQ(documents_window_gate(), 0);
    status.flags.set(SystemStatus::Flags::keeps_accounts);
    EXPECT_EQ(documents_window_gate(), -1);
    change(company_state().fixed, [](FixedCodes& f) { f.stamp_duty_vat_code.assign_cut("ES15"); });
    EXPECT_EQ(documents_window_gate(), 0);
    // Posting cash payments brings the cash causal into the check. A code that is filled in but
    // names no causal closes the window too.
    status.post_cash_payment = 1;
    change(company_state().fixed, [](FixedCodes& f) { f.cash_causal_code.assign_cut("NONE"); });
    std::vector<Result> shown;
    prompts().show_message = [&](Result code) { shown.push_back(code); };
    EXPECT_FALSE(documents_window_may_open());
    EXPECT_EQ(shown, std::vector<Result>{msg::documents_window_closed});
}

TEST_F(Lookups, AnOpenItemIsFoundByPartyYearAndNumber)
{
    OpenItem item{};
    item.party_code.assign_cut("C00001");
    item.document_year.assign_cut("26");
    item.document_number.assign_cut("125");
    add(item);
    // The second argument joins the two stored fields, the year 26 and the number 125, into one
    // text. Party, year and number must all agree.
    EXPECT_EQ(open_item_found("C00001", "26125"), 1);
    EXPECT_EQ(open_item_found("C00001", "26126"), 0);
    EXPECT_EQ(open_item_found("C00002", "26125"), 0);
}

TEST_F(Lookups, ACodeThatCannotBeLookedUpIsNeitherFreeNorMissing)
{
    // A code known to be on file, copied before the key lists are hidden, so that the refusals
    // below come from the reading and not from the code.
    std::string account = company_state().fixed.sales_vat_account.str();
    hide_key_lists(archive_path, true);
    // The code is in fact free, but with the lists hidden that cannot be known, so the answer is
    // the failure and not 0.
    EXPECT_EQ(refuse_taken_code(LedgerAccount::by_code, "9999999", msg::duplicate_code), db::storage_failure)
        << "no check lets a new code through unchecked";
    EXPECT_EQ(refuse_missing_code(LedgerAccount::by_code, account, msg::code_not_found), db::storage_failure);
    EXPECT_EQ(open_item_found("C00001", "26125"), db::storage_failure);
    EXPECT_EQ(journal_window_gate(), db::storage_failure);
    LedgerAccount read{};
    std::string key = key_text(account, 10);
    // This reader gives a plain -1 for a failed read, unlike the checks above, which pass on
    // storage_failure; 0 is its answer for a key that is not there.
    EXPECT_EQ(read_record_by_key_ref(LedgerAccount::tag, LedgerAccount::by_code.number, key_of(key),
                                     std::span(reinterpret_cast<unsigned char*>(&read), sizeof read), 0),
              -1);
    hide_key_lists(archive_path, false);
    // With the lists back, the same account is found and refused as a duplicate.
    EXPECT_EQ(refuse_taken_code(LedgerAccount::by_code, account, msg::duplicate_code), msg::duplicate_code);
    EXPECT_EQ(journal_window_gate(), 0);
}

// Each look-up tells a code on file, a code that names nothing and a read that
// failed apart: the failure is its answer, never "no such record", so that the
// report or write that asked refuses instead of going on without the record.
TEST_F(Lookups, ALookUpThatCannotReadIsNeverTakenForNoSuchRecord)
{
    AccountingCausal causal{};
    causal.code.assign_cut("TST");
    causal.kind = AccountingCausal::Kind::customer_invoice;
    causal.vat_register_code.assign_cut("01");
    add(causal);
    // Brings look-ups with different signatures to one shape, a code in and a Result out, so that
    // the same two loops can test them all.
    struct Case
    {
        const char* look_up;
        std::function<Result(std::string_view)> answer;
        std::string_view on_file, missing;
    };
    const Case cases[] = {
        {"causal's kind", [](std::string_view code) { return get_tbcc_kind(code); }, "TST", "NONE"},
        {"master's type", [](std::string_view code) { return get_mastro_type(code); }, "02.01.001",
         "99.01.001"},
        {"record named", [](std::string_view code) { return record_named(VatCode::by_code, code).error; },
         "22", "XX"},
        {"register's last protocol",
         [](std::string_view code) { return check_register_date(day(5, 3), code); }, "TST", "NONE"},
        {"look-ups of a print",
         [](std::string_view code) {
             // A new Reads for every call starts without an error, so the failure of one code
             // cannot be taken for that of the next.
             Reads reads;
             return reads.named(VatCode::by_code, code) ? Result{1} : reads.error();
         },
         "22", "XX"},
    };
    hide_key_lists(archive_path, true);
    // A code on file and one that is missing must give the same answer here, since nothing can
    // tell them apart while the lists are hidden.
    for (const Case& c : cases)
        for (std::string_view code : {c.on_file, c.missing})
            EXPECT_EQ(c.answer(code), db::storage_failure) << c.look_up << " of " << code;
    EXPECT_FALSE(shown_record(VatCode::by_code, "22"));
    // One report in all, made by shown_record: the look-ups in the loop hand their failure to the
    // caller and report nothing themselves.
    ASSERT_EQ(reports().size(), 1u) << "a window says that it could not read what it shows";
    EXPECT_EQ(reports()[0].code, db::storage_failure);
    hide_key_lists(archive_path, false);
    for (const Case& c : cases) {
        EXPECT_TRUE(succeeded(c.answer(c.on_file))) << c.look_up;
        EXPECT_EQ(c.answer(c.missing), 0) << c.look_up << ": nothing to say of a code that names nothing";
    }
    // A kind that is found has to be above 0, because 0 already stands for a code that names
    // nothing.
    EXPECT_GT(get_tbcc_kind("TST"), 0);
    EXPECT_GT(get_mastro_type("02.01.001"), 0);
}

} // namespace
} // namespace velto::testing

namespace velto::testing {
namespace {

TEST_F(Lookups, RecordsAreReadByKeyForAWarehouseAndRowsByTheirNumber)
{
    Article article{};
    article.code.assign_cut("VITE");
    int32_t id = add(article);
    Article read{};
    // The span covers the bytes of read, so the reader fills the record in place.
    auto buffer = std::span(reinterpret_cast<unsigned char*>(&read), sizeof read);
    // The key is padded to the 16 characters of an article code, as the index expects it.
    std::string key = key_text("VITE", 16);
    // A found record gives its id and an absent key 0. The last argument is the warehouse code
    // packed into a number.
    EXPECT_EQ(read_record_by_key_ref(Article::tag, 1, key_of(key), buffer, get_code2_number("02")), id);
    EXPECT_EQ(read.code.view(), "VITE");
    EXPECT_EQ(read_record_by_key_ref(Article::tag, 1, key_of(key_text("NULLA", 16)), buffer, 0), 0);

    StockMovement movement{};
    int32_t master = add(movement);
    for (std::string_view code : {"VITE", "DADO"}) {
        StockMovementRow row{};
        row.master_id = master;
        // The rows are numbered 1 and 2 under the same master, and it is this number that
        // read_detail_row searches by: 2 gives DADO, 3 gives no_record.
        row.row_number = code == "VITE" ? 1 : 2;
        row.article_code.assign_cut(code);
        ASSERT_GT(VDXPutRecordFromRecID(StockMovementRow::tag, 0, &row, sizeof row), 0);
    }
    StockMovementRow row{};
    int32_t row_id = 0;
    ASSERT_EQ(read_detail_row(StockMovementRow::tag, master, 2,
                              std::span(reinterpret_cast<unsigned char*>(&row), sizeof row), &row_id),
              0);
    EXPECT_EQ(row.article_code.view(), "DADO");
    EXPECT_GT(row_id, 0);
    EXPECT_EQ(read_detail_row(StockMovementRow::tag, master, 3,
                              std::span(reinterpret_cast<unsigned char*>(&row), sizeof row)),
              db::no_record);
}

TEST_F(Lookups, DatesAreClassedByTheWorkingYear)
{
    // The working year is 2026. The year after it has a class of its own, while the year before
    // falls under other.
    EXPECT_EQ(classify_date_year(day(31, 12)), DateYear::working);
    EXPECT_EQ(classify_date_year(day(1, 1, 2027)), DateYear::following);
    EXPECT_EQ(classify_date_year(day(31, 12, 2025)), DateYear::other);
    EXPECT_EQ(get_tbcc_kind("NONE"), 0);
    EXPECT_EQ(get_desc_record_count(Tag("DBXX")), 0) << "an archive the company lacks";
}

} // namespace
} // namespace velto::testing

namespace velto::testing {

TEST_F(Lookups, TheStarterAdministratorIsNamedAsTheDictionarySays)
{
    // The administrator is the user with id 1 in the starter archive. The stored name is compared
    // with the dictionary's text, so changing one without the other fails here.
    db::Found<User> administrator = db::find_by_id<User>(1);
    ASSERT_TRUE(administrator);
    FileSpec dictionary;
    ASSERT_EQ(FAPathToFileSpec(&dictionary, VELTO_DICTIONARY, true), 0);
    // The dictionary has to be open before dictionary_text is asked, and it is closed again at the
    // end because it is shared with other tests.
    ASSERT_EQ(open_data_dictionary_at(dictionary), 0);
    EXPECT_EQ(std::string(administrator->name.view()), dictionary_text(text::administrator));
    close_data_dictionary();
}

} // namespace velto::testing
