/*
 * Runs journal tests on a real archive in a temporary folder, made anew for each test. SetUp
 * describes the layouts, creates and loads the archive and logs in, in that order; TearDown
 * unloads it and deletes the folder. The free functions build cards in memory, and post, add and
 * update hand them to the database layer. The readers then fetch what was written from the loaded
 * archive, not from the card that was sent.
 */
#pragma once
// A new archive with the starter data (accounts, VAT codes, registers, causals
// and fixed codes), its every archive described, and the means to post
// journal entries in the forms the journal windows send, then read back the
// rows, balances and VAT totals that they leave.

#include "database/db.h"
#include "database/new_archive.h"
#include "database/rules/entry_reading.h"
#include "database/server.h"
#include "records/accounting_causal.h"
#include "records/archive_catalog.h"
#include "records/customer_supplier.h"
#include "records/journal_entry.h"
#include "records/journal_entry_forms.h"
#include "records/journal_row.h"
#include "records/journal_row_forms.h"
#include "records/ledger_account.h"
#include "records/open_item.h"
#include "records/system_status.h"
#include "records/vat_register.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace velto::testing {

inline Amount eur(std::string_view text)
{
    return Amount::from_text(text, 2);
}

// from_date takes day, month and year, so the fixed 1 is the month. The day must be from 1 to 31,
// as the result is unwrapped on the spot.
inline DayNumber jan(int day, int year = 2025)
{
    return DayNumber::from_date(day, 1, year).value();
}

// The span points at the code's own N bytes and copies nothing, so the code must outlive it. The
// lookups below pass a temporary, which lives until the whole expression ends.
template <size_t N>
std::span<const unsigned char> key_of(const FixedText<N>& code)
{
    return {reinterpret_cast<const unsigned char*>(code.stored().data()), N};
}

// N must be the width of the key searched, because key_of passes on exactly N bytes: 4 for a
// causal, 10 for an account, 6 for a party, 2 for a VAT register.
template <size_t N>
FixedText<N> code(std::string_view text)
{
    FixedText<N> out;
    out.assign_cut(text);
    return out;
}

// One line type for three builders: takings reads taxable as the amount taken and ignores vat. The
// views own no text, so what they point at must last until the builder returns.
struct VatLine
{
    std::string_view account;
    std::string_view taxable;
    std::string_view vat_code;
    std::string_view vat;
};

// An account of "#" means that the side is absent: debit "#" with amount "50" gives a debit amount
// of 0 and a credit amount of 50. With two real accounts both sides get the same amount.
struct GeneralLine
{
    std::string_view debit;
    std::string_view credit;
    std::string_view amount;
    std::string_view item = {}; // the open item it moves: year and document number
};

using VatCard = db::CardOf<VatEntryHeader, VatEntryRow>;
using EuCard = db::CardOf<EuEntryHeader, EuEntryRow>;
using GeneralCard = db::CardOf<GeneralEntryHeader, GeneralEntryRow>;
using TakingsCard = db::CardOf<TakingsEntryHeader, TakingsEntryRow>;
using StoredCard = db::CardOf<JournalEntry, JournalRow>;

// The kind goes both into the card's variant and into its master record. The builders below pass 1
// for general entries, 2 for VAT, 3 for EU and 4 for takings.
template <typename Card>
void fill_header(Card& card, uint16_t kind, std::string_view causal, DayNumber date)
{
    card.variant = static_cast<int16_t>(kind);
    card.master.kind = kind;
    card.master.registration_date = date;
    card.master.causal_code.assign_cut(causal);
}

inline VatCard vat_document(std::string_view causal, std::string_view party, DayNumber date,
                            std::string_view document, std::vector<VatLine> lines)
{
    VatCard card;
    fill_header(card, 2, causal, date);
    card.master.party_code.assign_cut(party);
    card.master.document_number.assign_cut(document);
    for (const VatLine& line : lines) {
        VatEntryRow row;
        row.counter_account.assign_cut(line.account);
        row.taxable = eur(line.taxable);
        row.vat_code.assign_cut(line.vat_code);
        row.vat = eur(line.vat);
        card.rows.push_back(row);
    }
    return card;
}

inline EuCard eu_document(std::string_view causal, std::string_view party, DayNumber date,
                          std::string_view document, std::vector<VatLine> lines)
{
    EuCard card;
    fill_header(card, 3, causal, date);
    card.master.party_code.assign_cut(party);
    card.master.document_number.assign_cut(document);
    for (const VatLine& line : lines) {
        EuEntryRow row;
        row.counter_account.assign_cut(line.account);
        // Both taxable fields get the same value, so these cards carry no difference between the
        // two amounts.
        row.taxable = row.foreign_taxable = eur(line.taxable);
        row.vat_code.assign_cut(line.vat_code);
        row.vat = eur(line.vat);
        card.rows.push_back(row);
    }
    return card;
}

inline GeneralCard general_entry(std::string_view causal, DayNumber date, std::vector<GeneralLine> lines)
{
    GeneralCard card;
    fill_header(card, 1, causal, date);
    for (const GeneralLine& line : lines) {
        GeneralEntryRow row;
        row.debit_account.assign_cut(line.debit);
        row.credit_account.assign_cut(line.credit);
        row.debit_amount = line.debit == "#" ? eur("0") : eur(line.amount);
        row.credit_amount = line.credit == "#" ? eur("0") : eur(line.amount);
        row.open_item_reference.assign_cut(line.item);
        card.rows.push_back(row);
    }
    return card;
}

inline TakingsCard takings(DayNumber date, std::vector<VatLine> lines)
{
    TakingsCard card;
    fill_header(card, 4, "COR", date);
    for (const VatLine& line : lines) {
        TakingsEntryRow row;
        row.counter_account.assign_cut(line.account);
        row.takings = eur(line.taxable);
        row.vat_code.assign_cut(line.vat_code);
        card.rows.push_back(row);
    }
    return card;
}

// "debit / credit amount (taxable, VAT) flags", as an accountant reads a row.
inline std::string row_text(const JournalRow& row)
{
    // A "#" as debit account marks a row with a credit side only. A row with both accounts shows
    // its debit amount.
    bool credit = row.debit_account == "#";
    std::string out = row.debit_account.str() + " / " + row.credit_account.str() + " " +
                      (credit ? row.credit_amount : row.debit_amount).text();
    if (row.flags.has(JournalRow::Flags::vat_row))
        out += " (" + row.taxable.text() + ", " + row.vat.text() + ")";
    char flags[16];
    std::snprintf(flags, sizeof flags, " 0x%X", row.flags.bits());
    return out + flags;
}

// Debit and credit, compared by value whatever their scale.
struct Totals
{
    Totals(std::string_view debit, std::string_view credit) : debit(eur(debit)), credit(eur(credit)) {}
    Totals(const Amount& debit, const Amount& credit) : debit(debit), credit(credit) {}
    Amount debit, credit;
    friend bool operator==(const Totals& a, const Totals& b)
    {
        return a.debit == b.debit && a.credit == b.credit;
    }
    // GoogleTest prints failed comparisons through this operator, so the message shows readable
    // amounts.
    friend std::ostream& operator<<(std::ostream& out, const Totals& t)
    {
        return out << t.debit.text() << " / " << t.credit.text();
    }
};

class JournalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs running side by side apart, and the test name
        // separates tests within one. A folder left behind under the same name is cleared first.
        folder_ = std::filesystem::temp_directory_path() /
                  ("velto-journal-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        // A refused layout is reported without ending the loop. From create_archive on, a failed
        // check ends SetUp; GoogleTest then skips the test body but still calls TearDown.
        for (const ArchiveLayout* layout : stored_archives())
            EXPECT_EQ(db::Server::instance().describe(db::stored_archive_desc(*layout)), 0);
        std::string file = (folder_ / "prova.vtqm").string();
        ASSERT_EQ(db::create_archive(file, {"Prova Srl", "01234567890", 2025, 1, 1}), 0);
        ASSERT_EQ(VDXServerLoadCompanyEx(file.c_str(), 0, 0, 0), 0);
        int32_t client = 0;
        ASSERT_GT(VDXInternalLogin(0, 0, 0, &client), 0);
        ASSERT_EQ(VDXClientSetCurrentAzienda(1), 0);
    }
    void TearDown() override
    {
        // The server object outlives the test, so the archive is unloaded while its files still
        // exist, before the next SetUp loads another.
        db::Server::instance().unload();
        std::filesystem::remove_all(folder_);
    }

    // The code should begin with C or F, because totals tells parties from accounts by that
    // letter. position goes into the party's summary_account_position unchanged.
    int32_t add_party(std::string_view party_code, int16_t position)
    {
        db::CardOf<CustomerSupplier> card;
        card.master.code.assign_cut(party_code);
        card.master.name.assign_cut("Ditta " + std::string(party_code));
        card.master.summary_account_position = position;
        Result id = db::add_card(card);
        EXPECT_GT(id, 0) << party_code;
        return id;
    }

    // A starter causal under another code, with its own handling of open items.
    void add_causal_like(std::string_view model, std::string_view new_code,
                         AccountingCausal::OpenItemManagement handling)
    {
        auto found = db::find<AccountingCausal>(1, key_of(code<4>(model)));
        ASSERT_TRUE(found) << model;
        AccountingCausal causal = *found;
        // Clears the header that came along with the model, so the new record does not start with
        // the model's.
        causal.header = {};
        causal.code.assign_cut(new_code);
        causal.open_item_management = handling;
        ASSERT_GT(db::put(causal, 0), 0) << new_code;
    }

    // Takes a copy, so a test can alter its own card and post it again. A refusal counts as a test
    // failure here.
    template <typename Card>
    int32_t post(Card card)
    {
        Result id = db::add_card(card);
        EXPECT_GT(id, 0) << "posting " << card.master.causal_code.str();
        return id;
    }

    // Returns the bare result and checks nothing, for tests that expect a refusal.
    template <typename Card>
    static Result add(Card card)
    {
        return db::add_card(card);
    }
    template <typename Card>
    static Result update(Card card, int32_t id)
    {
        return db::update_card(card, id);
    }

    // Rows are numbered from 1 and read until a read fails, so they come in number order, and an
    // entry without rows gives an empty list.
    StoredCard stored(int32_t id)
    {
        StoredCard card;
        EXPECT_EQ(VDXGetRecordFromRecID(JournalEntry::tag, id, &card.master, sizeof card.master), 0);
        for (int n = 1;; ++n) {
            JournalRow row{};
            if (failed(VDXGetNthDetail(JournalRow::tag, id, n, &row, sizeof row)))
                break;
            card.rows.push_back(row);
        }
        return card;
    }

    std::vector<std::string> rows_of(int32_t id)
    {
        std::vector<std::string> out;
        for (const JournalRow& row : stored(id).rows)
            out.push_back(row_text(row));
        return out;
    }

    // A missing account is reported, and an empty one is returned so that the test can go on to
    // its other checks.
    LedgerAccount account(std::string_view text)
    {
        auto found = db::find<LedgerAccount>(1, key_of(code<10>(text)));
        EXPECT_TRUE(found) << text;
        return found ? *found : LedgerAccount{};
    }

    CustomerSupplier party(std::string_view text)
    {
        auto found = db::find<CustomerSupplier>(1, key_of(code<6>(text)));
        EXPECT_TRUE(found) << text;
        return found ? *found : CustomerSupplier{};
    }

    // The running line of the current year.
    Totals totals(std::string_view text)
    {
        // The first letter decides: C or F looks up a party, anything else a ledger account. The
        // text must not be empty, as front needs a character.
        BalanceLine line = text.front() == 'C' || text.front() == 'F' ? party(text).year_totals(0)
                                                                      : account(text).year_totals(0);
        return {line.debit, line.credit};
    }

    // The party's item for document `year_and_number` ("251": 2025, number 1).
    std::optional<OpenItem> open_item(std::string_view party_code, std::string_view year_and_number)
    {
        std::string key = db::document_key(party_code, year_and_number);
        int32_t id = VDXKey2RecID(OpenItem::tag, 2, key.data(), static_cast<int32_t>(key.size()));
        // Finding no item raises no failure, so a test can check that a document has none.
        if (id <= 0)
            return std::nullopt;
        OpenItem out{};
        EXPECT_EQ(VDXGetRecordFromRecID(OpenItem::tag, id, &out, sizeof out), 0);
        return out;
    }

    SystemStatus status()
    {
        SystemStatus out{};
        EXPECT_EQ(VDXGetRecordFromRecID(SystemStatus::tag, 1, &out, sizeof out), 0);
        return out;
    }

    VatRegister vat_register(std::string_view text)
    {
        auto found = db::find<VatRegister>(1, key_of(code<2>(text)));
        EXPECT_TRUE(found) << text;
        return found ? *found : VatRegister{};
    }

    std::filesystem::path folder_;
};

} // namespace velto::testing
