/*
 * Loads the starter files built into the program and checks both the loader and the records it
 * yields. The tests on records share one load, made on first use and read only, so they may run in
 * any order. Most of them index the records by code and follow the codes that one record holds to
 * the record it names. The tests on faults instead edit a private copy of the files, load that
 * afresh and compare the problems reported with the place of the edit.
 */
#include "database/starter/starter_data.h"
#include "platform/core/text.h"
#include "records/accounting_causal.h"
#include "records/customer_supplier.h"
#include "records/deposit_title.h"
#include "records/document_type.h"
#include "records/fixed_codes.h"
#include "records/ledger_account.h"
#include "records/payment_terms.h"
#include "records/vat_code.h"
#include "records/vat_register.h"
#include "records/warehouse_causal.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace velto::testing {
namespace {

namespace starter = db::starter;

// Puts one problem on a line, so the result serves both as a failure message and as a text to
// search for a single problem.
std::string problems_of(const starter::Data& data)
{
    std::string out;
    for (const starter::Problem& problem : data.problems)
        out += problem.text() + "\n";
    return out;
}

// Passed to the built-in load and to the edited ones alike, so a difference between their problems
// comes from the edit alone.
const std::vector<starter::KnownCode> first_warehouse = {{Tag("TBMA"), "01"}};

// The static local is filled on the first call and lives until the program ends, so references
// into it stay good across tests. Problems do not stop the load: they are kept in the result
// beside the records.
const starter::Data& built_in()
{
    static const starter::Data data = starter::load(starter::built_in_files(), first_warehouse);
    return data;
}

// The key is whichever member the caller points at, as in by_code<VatCode>(&VatCode::code).
// Records are copied into the map, so a reference got from it lasts only as long as the caller
// keeps the map. With a code there twice, emplace keeps the first record; the load itself reports
// the duplicate.
template <class R, class Code>
std::map<std::string, R> by_code(Code R::*code)
{
    std::map<std::string, R> out;
    for (const R& record : built_in().all<R>())
        out.emplace((record.*code).str(), record);
    return out;
}

TEST(StarterData, TheBuiltInFilesCheck)
{
    EXPECT_TRUE(built_in().problems.empty()) << problems_of(built_in());
    // A floor, not an exact count: a load that read next to nothing would also have no problems,
    // and this catches it.
    EXPECT_GT(built_in().records.size(), 250u);
}

// The built-in files with one line changed.
class Edited
{
public:
    // Copies names and texts into strings of its own, so an edit never reaches the built-in files
    // that the other tests read.
    Edited()
    {
        for (const starter::SourceFile& file : starter::built_in_files())
            texts_.emplace_back(file.name, file.text);
    }
    // Returns itself so that edits chain on a temporary, as in Edited().replace(...).load(). A
    // file name that matches none leaves the texts as they were.
    Edited& replace(std::string_view file, std::string_view from, std::string_view to)
    {
        for (auto& [name, text] : texts_)
            if (name == file) {
                // Only the first occurrence is changed, so the text given must be long enough to
                // hit the intended line. line_of looks for the first occurrence too, which keeps
                // the edit and the expected line together.
                size_t at = text.find(from);
                // A text no longer in the file fails here by name, so a change to the starter
                // files shows up as an outdated case and not just as a fault that was not found.
                EXPECT_NE(at, std::string::npos) << from;
                if (at != std::string::npos)
                    text.replace(at, from.size(), to);
            }
        return *this;
    }
    // Takes the file out of the list altogether, which is not the same as leaving it there with an
    // empty text.
    Edited& drop(std::string_view file)
    {
        std::erase_if(texts_, [&](const auto& entry) { return entry.first == file; });
        return *this;
    }
    // The tests read the result after the temporary Edited is gone, so nothing they read from it
    // may refer to texts_.
    starter::Data load() const
    {
        std::vector<starter::SourceFile> files;
        for (const auto& [name, text] : texts_)
            files.push_back({name, text});
        return starter::load(files, first_warehouse);
    }

private:
    std::vector<std::pair<std::string, std::string>> texts_;
};

// Gives the line, counted from 1, where the text first occurs in the unedited file: with two
// newlines before it, the answer is 1 + 2 = 3. An unknown file or an absent text gives -1.
int line_of(std::string_view file, std::string_view text)
{
    for (const starter::SourceFile& source : starter::built_in_files())
        if (source.name == file) {
            size_t at = source.text.find(text);
            return at == std::string_view::npos
                       ? -1
                       : 1 + static_cast<int>(
                                 std::count(source.text.begin(), source.text.begin() + at, '\n'));
        }
    return -1;
}

// Each fault is refused at its file and line, saying what is wrong; it is told
// first, before what follows from it (a code it held that others name).
TEST(StarterData, FaultsAreRefusedWithTheirFileAndLine)
{
    // One edit and the problem it must cause: in the file, the first text is replaced by the
    // second, and the message must contain what the case says. A fragment is enough, so the rest
    // of the message may change freely.
    struct Case
    {
        const char* file;
        const char* from;
        const char* to;
        const char* says;
        // Zero means the line where the replaced text starts. The users.txt edit adds a second
        // record two lines below the first, and the fault belongs to that one, so it gives its
        // line outright.
        int line = 0; // when it is not the line changed
    } cases[] = {
        {"vat_codes.txt", "legal_reference", "legal_refrence", "TBAI has no field legal_refrence"},
        {"accounting_causals.txt",
         "FV    customer_invoice      new_item              yes                  01 ",
         "FV    customer_invoice      new_item              yes                  09 ",
         "vat_register_code: \"09\" names no record of TBRV"},
        {"fixed_codes.txt", "sales_vat_account                     05.02.001",
         "sales_vat_account                     05.02", "sales_vat_account: \"05.02\" is not a sub-account"},
        {"fixed_codes.txt", "eu_mirror_customer_code               C99902",
         "eu_mirror_customer_code               C99909", "names no record of DBCF"},
        {"document_types.txt",
         "VEN                    FV                      1             1       -       \"Fattura\"",
         "VEM                    FV                      1             1       -       \"Fattura\"",
         "warehouse_causal_code: \"VEM\" names no record of TBCM"},
        {"accounts.txt", "07.05.005   sub_account", "07.09.005   sub_account",
         "has no upper level \"07.09\""},
        {"accounts.txt", "01.01.005   sub_account", "01.01.0.5   sub_account",
         "does not have the form of its level"},
        {"accounts.txt", "\"Conto economico\"", "\"Conto economico e risultato dell'esercizio finale\"",
         "longer than 40 characters"},
        {"accounts.txt", "01.02.002   sub_account", "01.02.001   sub_account",
         "the code \"01.02.001\" is there twice"},
        {"vat_codes.txt", "E10   exempt", "E10   exampt", "\"exampt\" is none of out_of_scope, taxable"},
        {"vat_codes.txt", "         4     taxable         4 ", "         4     taxable         4,5 ",
         "\"4,5\" is not a number"},
        {"payment_terms.txt", "RD60      direct_remittance  1 ", "RD60      direct_remittance  ",
         "9 values for 10 columns"},
        {"accounting_causals.txt",
         "03.02.004                           -                                    \"Giroconto RID",
         "03.02                               -                                    \"Giroconto RID",
         "proposed_accounts[0].debit_account: \"03.02\" is no sub-account"},
        {"customers.txt", "\"Autofatture\"", "\"Autofatture", "a text is not closed"},
        {"common_data.txt", "last_user_number              0", "last_user_number              one",
         "\"one\" is not a whole number"},
        {"users.txt", "record", "record\n    name \"Seconda\"\nrecord", "TBPU keeps one record", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        starter::Data data = Edited().replace(c.file, c.from, c.to).load();
        // Must be an ASSERT, since the next line reads the first problem. It ends the whole test,
        // so the cases after a failing one are not tried.
        ASSERT_FALSE(data.problems.empty());
        const starter::Problem& problem = data.problems[0];
        EXPECT_EQ(problem.file, c.file);
        // Looked up in the unedited file, which works because the replacement starts at the same
        // place as the text it replaces and nothing before it moves.
        EXPECT_EQ(problem.line, c.line ? c.line : line_of(c.file, c.from));
        EXPECT_NE(problem.message.find(c.says), std::string::npos) << problems_of(data);
    }
}

TEST(StarterData, AMissingFileOrAnUnknownOneIsRefused)
{
    starter::Data missing = Edited().drop("vat_codes.txt").load();
    EXPECT_NE(problems_of(missing).find("vat_codes.txt:0: the file is missing"), std::string::npos)
        << problems_of(missing);
    EXPECT_NE(problems_of(missing).find("stamp_duty_vat_code: \"ES15\" names no record of TBAI"),
              std::string::npos)
        << "codes that named its records fail too";
}

// What posting needs of the causals: invoices and credit notes open an item and
// count in the VAT lists, payments close one, the rest leave items alone.
TEST(StarterData, CausalsHandleOpenItemsAsPostingNeeds)
{
    using Causal = AccountingCausal;
    using Items = Causal::OpenItemManagement;
    auto causals = by_code<Causal>(&Causal::code);
    std::set<Causal::Kind> kinds;
    for (const auto& [code, causal] : causals) {
        SCOPED_TRACE(code);
        kinds.insert(causal.kind);
        // True for invoices and credit notes, of customers and suppliers alike.
        bool document = causal.kind != Causal::Kind::general && causal.kind != Causal::Kind::takings;
        // A mirror is told by its settings, not by its code: a customer invoice that manages no
        // open item. It takes the other branch below, where it must stay out of the VAT lists. The
        // causals that the fixed codes name as mirrors are checked in
        // MirrorEntriesHaveTheirCausalsAndCustomers.
        bool mirror =
            causal.kind == Causal::Kind::customer_invoice && causal.open_item_management == Items::none;
        if (document && !mirror) {
            EXPECT_EQ(causal.open_item_management, Items::new_item);
            EXPECT_EQ(causal.counts_in_vat_lists, YesNo::yes);
            // The journal proposes a purchase's account from the debit side, a sale's from the credit side.
            bool purchase = causal.kind == Causal::Kind::supplier_invoice ||
                            causal.kind == Causal::Kind::supplier_credit_note;
            const CausalAccountPair& first = causal.proposed_accounts[0];
            // Only the side that matters is checked: a supplier invoice needs the debit account of
            // its first pair, a customer credit note the credit account. The other side may be
            // empty.
            EXPECT_FALSE((purchase ? first.debit_account : first.credit_account).empty());
        } else {
            EXPECT_EQ(causal.counts_in_vat_lists, YesNo::no);
        }
        if (causal.kind == Causal::Kind::takings) {
            EXPECT_EQ(causal.open_item_management, Items::none);
        }
        // Takings and mirrors are included here: although they open no item, they still need a
        // register to be entered in.
        if (causal.kind != Causal::Kind::general) {
            EXPECT_FALSE(causal.vat_register_code.empty());
        }
    }
    // Counts distinct kinds, so a kind added to the enumeration and to the files needs this number
    // raised.
    EXPECT_EQ(kinds.size(), 6u) << "a causal of every kind";
    // A code missing from the files makes at() throw, which fails the test; operator[] would
    // quietly add an empty causal instead.
    for (const char* payment : {"INC", "INCC", "PAG", "IPC", "PPC", "IDI", "GRB", "GRID"})
        EXPECT_EQ(causals.at(payment).open_item_management, Items::decrease_item) << payment;
    for (const char* general : {"CHP", "CHE", "APE", "RIS", "ABA", "ABP", "GIRO"})
        EXPECT_EQ(causals.at(general).open_item_management, Items::none) << general;
}

// Reverse charge, self-invoices and EU purchases are mirrored by a sale to a
// customer of our own, which no list and no VAT communication may count.
TEST(StarterData, MirrorEntriesHaveTheirCausalsAndCustomers)
{
    using Causal = AccountingCausal;
    FixedCodes fixed = built_in().all<FixedCodes>().at(0);
    auto causals = by_code<Causal>(&Causal::code);
    auto parties = by_code<CustomerSupplier>(&CustomerSupplier::code);
    auto registers = by_code<VatRegister>(&VatRegister::code);
    // Each causal goes with the customer it is posted to, so the loop can check the two ends of a
    // mirror entry together.
    std::pair<FixedText<4>, FixedText<6>> mirrors[] = {
        {fixed.eu_mirror_causal_code, fixed.eu_mirror_customer_code},
        {fixed.reverse_charge_causal_code, fixed.reverse_charge_customer_code},
        {fixed.self_invoice_causal_code, fixed.self_invoice_customer_code},
    };
    for (const auto& [causal_code, customer_code] : mirrors) {
        SCOPED_TRACE(causal_code.str());
        const Causal& causal = causals.at(causal_code.str());
        EXPECT_EQ(causal.kind, Causal::Kind::customer_invoice);
        EXPECT_EQ(causal.open_item_management, Causal::OpenItemManagement::none);
        EXPECT_EQ(causal.counts_in_vat_lists, YesNo::no);
        EXPECT_EQ(registers.at(causal.vat_register_code.str()).kind, VatRegister::Kind::sales);
        const CustomerSupplier& customer = parties.at(customer_code.str());
        // Customers and suppliers share one table, so finding the code there does not prove it is
        // a customer; the leading C does, as in C99902.
        EXPECT_TRUE(customer.code.view().starts_with('C'));
        EXPECT_EQ(customer.excluded_from_vat_operations, YesNo::yes);
    }
    using Vat = Causal::VatManagement;
    // Gathered over all causals, then searched for the regimes needed. Others may be there too,
    // unlike the counts of kinds elsewhere, which must match exactly.
    std::set<Vat> regimes;
    for (const auto& [code, causal] : causals)
        regimes.insert(causal.vat_management);
    for (Vat needed :
         {Vat::reverse_charge, Vat::reverse_charge_by_vat_code, Vat::self_invoice, Vat::split_payment,
          Vat::cash_vat, Vat::cash_vat_due, Vat::deferred_vat, Vat::deferred_vat_due})
        EXPECT_TRUE(regimes.contains(needed)) << static_cast<int>(needed);
}

// The journal and the documents window open only when the fixed codes name these.
TEST(StarterData, TheFixedCodesFillWhatTheWindowsNeedToOpen)
{
    FixedCodes fixed = built_in().all<FixedCodes>().at(0);
    // The tags only label failures. The views point into the local copy of the fixed codes, which
    // must therefore outlive this table.
    std::pair<const char*, std::string_view> needed[] = {
        {"FXC1", fixed.customer_summary_accounts[0].view()},
        {"FXF1", fixed.supplier_summary_accounts[0].view()},
        {"FXIV", fixed.sales_vat_account.view()},
        {"FXIA", fixed.purchase_vat_account.view()},
        {"FXIC", fixed.takings_vat_account.view()},
        {"FXSI", fixed.packing_expenses_account.view()},
        {"FXST", fixed.transport_expenses_account.view()},
        {"FXSB", fixed.stamp_duty_account.view()},
        {"FXIN", fixed.collection_expenses_account.view()},
        {"FXSV", fixed.other_expenses_account.view()},
        {"FXGC", fixed.bill_transfer_causal_code.view()},
        {"FXRB", fixed.riba_transfer_account.view()},
        {"FXTR", fixed.draft_transfer_account.view()},
        {"FXPA", fixed.cash_causal_code.view()},
        {"FXVC", fixed.cash_account.view()},
        {"FXES", fixed.stamp_duty_vat_code.view()},
        {"FXZ3", fixed.opening_causal_code.view()},
    };
    for (const auto& [tag, code] : needed)
        EXPECT_FALSE(code.empty()) << tag; // and each names a record: the load checks that
    // One set serves both lists, so an account used for customers and again for suppliers fails
    // just like one repeated within a list. Empty places are skipped, as several may be left
    // unused.
    std::set<std::string> summaries;
    for (const auto& accounts : {fixed.customer_summary_accounts, fixed.supplier_summary_accounts})
        for (const FixedText<10>& account : accounts)
            if (!account.empty()) {
                EXPECT_TRUE(summaries.insert(account.str()).second) << account.str() << " twice";
            }
}

TEST(StarterData, EveryKindOfRegisterVatCodeAndDocumentIsThere)
{
    std::set<VatRegister::Kind> registers;
    for (const VatRegister& vat_register : built_in().all<VatRegister>())
        registers.insert(vat_register.kind);
    EXPECT_EQ(registers.size(), 4u);

    auto codes = by_code<VatCode>(&VatCode::code);
    // These codes are spelled as their own percentage, so the same text finds the record and gives
    // the rate expected: code 22 must hold 22 percent.
    for (const char* rate : {"22", "10", "5", "4"}) {
        EXPECT_EQ(codes.at(rate).rate, Percent::from_text(rate)) << rate;
        EXPECT_EQ(codes.at(rate).vat_list_kind, VatCode::VatListKind::taxable) << rate;
    }
    std::set<VatCode::VatListKind> kinds;
    for (const auto& [code, vat] : codes) {
        kinds.insert(vat.vat_list_kind);
        if (vat.rate.is_zero()) {
            EXPECT_FALSE(vat.legal_reference.empty()) << code << ": the e-invoice needs its reference";
        }
    }
    EXPECT_TRUE(
        kinds.contains(VatCode::VatListKind::exempt) && kinds.contains(VatCode::VatListKind::non_taxable) &&
        kinds.contains(VatCode::VatListKind::excluded) && kinds.contains(VatCode::VatListKind::out_of_scope));
    EXPECT_EQ(codes.at("22RC").reverse_charge_required, YesNo::yes);
    // A nature named in a description is one the e-invoice accepts: N2, N3 and N6 only with their detail.
    const std::set<std::string> natures = {"N1",   "N2.1", "N2.2", "N3.1", "N3.2", "N3.3", "N3.4",
                                           "N3.5", "N3.6", "N4",   "N5",   "N6.1", "N6.2", "N6.3",
                                           "N6.4", "N6.5", "N6.6", "N6.7", "N6.8", "N6.9", "N7"};
    for (const auto& [code, vat] : codes) {
        std::string description = vat.description.str();
        size_t open = description.find("(N");
        if (open != std::string::npos) {
            // Takes what stands between the parentheses. In "X (N6.3)" the opening one is at 2 and
            // the closing one at 7, so 7 - 2 - 1 = 4 characters give N6.3. With no closing one,
            // the rest of the description is taken.
            std::string nature = description.substr(open + 1, description.find(')', open) - open - 1);
            EXPECT_TRUE(natures.contains(nature)) << code << ": " << nature;
        }
    }

    using Kind = DocumentType::Kind;
    std::set<Kind> documents;
    auto types = by_code<DocumentType>(&DocumentType::code);
    for (const auto& [code, type] : types) {
        documents.insert(type.kind);
        bool moves_no_goods = type.kind == Kind::pro_forma_invoice || type.kind == Kind::debit_note;
        // Holds in both directions: a pro forma invoice or debit note must name no warehouse
        // causal, and a document of another kind must name one.
        EXPECT_EQ(type.warehouse_causal_code.empty(), moves_no_goods) << code;
    }
    EXPECT_EQ(documents.size(), 10u);
    auto causals = by_code<AccountingCausal>(&AccountingCausal::code);
    for (const auto& [code, type] : types)
        if (!type.accounting_causal_code.empty()) {
            // A document may name no accounting causal, but one it does name must post a
            // customer's invoice or credit note, never a purchase or a payment.
            auto kind = causals.at(type.accounting_causal_code.str()).kind;
            EXPECT_TRUE(kind == AccountingCausal::Kind::customer_invoice ||
                        kind == AccountingCausal::Kind::customer_credit_note)
                << code;
        }
    EXPECT_EQ(types.at("01").kind, Kind::delivery_note);
    EXPECT_EQ(types.at("02").kind, Kind::invoice);
}

// Compares lists rather than a map by code, so a title out of order or there twice fails as well
// as a missing one.
TEST(StarterData, DepositTitlesAreOneToThirtyAndFiftyToFiftyNine)
{
    std::vector<std::string> codes;
    for (const DepositTitle& title : built_in().all<DepositTitle>())
        codes.push_back(title.code.str());
    std::vector<std::string> expected;
    for (int number = 1; number <= 59; ++number)
        if (number <= 30 || number >= 50)
            expected.push_back((number < 10 ? "0" : "") + std::to_string(number));
    EXPECT_EQ(codes, expected);
}

// A delivery note proposes to be invoiced for sales, returns to suppliers and
// gifts only; third parties' goods go to their own deposit titles.
TEST(StarterData, WarehouseCausalsProposeWhatTheirTypeNeeds)
{
    using Causal = WarehouseCausal;
    std::set<Causal::Type> types;
    for (const Causal& causal : built_in().all<Causal>()) {
        SCOPED_TRACE(causal.code.str());
        types.insert(causal.type);
        bool invoiced = causal.type == Causal::Type::customer_unload ||
                        causal.type == Causal::Type::return_to_supplier ||
                        causal.type == Causal::Type::gift_unload;
        EXPECT_EQ(causal.to_be_invoiced, invoiced ? YesNo::yes : YesNo::no);
        // The entry depot decides when there is one, otherwise the exit depot. With neither, the
        // view is empty and does not start with 5, so the causal must not be for third parties'
        // goods.
        std::string_view depot =
            causal.entry_depot_code.empty() ? causal.exit_depot_code.view() : causal.entry_depot_code.view();
        // An equality of two conditions, so it also refuses a depot starting with 5 on a causal
        // for goods that are not third parties'.
        EXPECT_EQ(depot.starts_with('5'), causal.goods_kind == Causal::GoodsKind::third_party);
    }
    EXPECT_EQ(types.size(), 12u);
}

TEST(StarterData, TextsAreKeptInTheArchivesCodePage)
{
    using namespace velto::literals;
    auto accounts = by_code<LedgerAccount>(&LedgerAccount::code);
    // The accented letter is what makes this a test: plain ASCII letters would compare equal
    // whether or not the text had been converted.
    EXPECT_EQ(accounts.at("03").description, "Disponibilità liquide"_w);
}

} // namespace
} // namespace velto::testing
