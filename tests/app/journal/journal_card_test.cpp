// The journal entry card over a real company, without a window: the rows it
// sends, the causals it takes, what a stored document keeps, and which of
// the final findings stops a save.
#include "../cards/card_test.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_handler.h"
#include "app/cards/card_pages.h"
#include "app/cards/card_state.h"
#include "app/journal/journal_area.h"
#include "app/journal/journal_checks.h"
#include "app/journal/journal_rows.h"
#include "app/journal/journal_window.h"
#include "app/shell/damaged_record.h"
#include "records/accounting_causal.h"
#include "records/customer_supplier.h"
#include "records/journal_entry.h"
#include "records/journal_entry_forms.h"
#include "records/journal_row.h"
#include "records/ledger_account.h"
#include "records/payment_terms.h"
#include "records/system_status.h"
#include "records/vat_register.h"
#include "resources/program_resources.h"
#include "ui/forms/form_resources.h"
#include "ui/grid/layout.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

class JournalCardTest : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        if (HasFatalFailure())
            return;
        open_with({JournalEntry::archive, JournalRow::archive, AccountingCausal::archive,
                   CustomerSupplier::archive, LedgerAccount::archive, PaymentTerms::archive,
                   VatRegister::archive},
                  [] {
                      register_journal_area();
                      register_cards_of({JournalEntry::tag});
                  });
        if (HasFatalFailure())
            return;
        desc = get_archive_desc(JournalEntry::tag);
        ASSERT_NE(desc, nullptr);
        (void)send_card_event(*desc, CARD_EV_CREATE);
    }

    void add_causal(std::string_view code, AccountingCausal::Kind kind, std::string_view proposed_debit = {})
    {
        AccountingCausal causal{};
        causal.apply_defaults();
        causal.code.assign_cut(code);
        causal.kind = kind;
        causal.proposed_accounts[0].debit_account.assign_cut(proposed_debit);
        ASSERT_GT(add(causal), 0);
    }

    static CustomerSupplier party(std::string_view code)
    {
        CustomerSupplier party{};
        party.apply_defaults();
        party.code.assign_cut(code);
        return party;
    }
    void add_supplier(std::string_view code, YesNo withholding, std::string_view payee)
    {
        CustomerSupplier supplier = party(code);
        supplier.subject_to_withholding = withholding;
        supplier.payee_code.assign_cut(payee);
        ASSERT_GT(add(supplier), 0);
    }

    // The rows page holds `pages` pages of rows; `fill` writes each one.
    template <class Row, class Fill>
    void put_page_rows(int32_t pages, Fill fill)
    {
        desc->paged_rows.assign(static_cast<size_t>(pages) * rows_per_page * sizeof(GeneralPageRow), 0);
        desc->page_count = pages;
        for (int32_t i = 0; i < pages * rows_per_page; ++i) {
            Row row{};
            fill(row, i);
            std::memcpy(desc->paged_rows.data() + static_cast<size_t>(i) * sizeof(GeneralPageRow), &row,
                        sizeof row);
        }
    }

    void choose_kind(EntryKind kind)
    {
        desc->kind = static_cast<int32_t>(kind);
        (void)send_card_event(*desc, CARD_EV_SET_KIND, desc->kind);
    }
};

// The window's two pages as its grids hold them, for the card driven without a window.
class JournalView : public TestCardView
{
public:
    explicit JournalView(ArchiveDesc& desc) : TestCardView(&desc, "Prima Nota") {}

    bool has_page(int page) const override { return page == 1 || page == 2; }
    // As the grids preset the kind's pages: texts blank, figures zero.
    void preset_page(int page) override
    {
        EntryKind kind = journal::kind_of(desc());
        if (page == 1)
            journal::with_header(kind, page_image(1), [](auto& header) { header = {}; });
        else
            journal::with_rows_page(kind, page_image(2), [](auto& rows, auto) { rows = {}; });
        told_preset(page);
    }
    RecordImage page_image(int page) override
    {
        std::span<uint8_t> bytes = page == 1 ? std::span<uint8_t>(header) : std::span<uint8_t>(rows);
        return {{}, static_cast<uint16_t>(bytes.size()), bytes.data()};
    }

    std::array<uint8_t, 512> header{};
    std::array<uint8_t, rows_per_page * sizeof(GeneralPageRow)> rows{};
};

class JournalWindowTest : public JournalCardTest
{
protected:
    void SetUp() override
    {
        JournalCardTest::SetUp();
        if (HasFatalFailure())
            return;
        view = &open_view<JournalView>(JournalEntry::tag);
    }

    void start(EntryKind kind)
    {
        choose_kind(kind);
        (void)send_card_event(*desc, CARD_EV_PAGES_READY);
        start_new_record(*desc, *view);
    }

    // A header field or a general row's account typed and left.
    template <class Page, class Field>
    Result type_header(Field Page::*field, Tag tag, std::string_view code)
    {
        Page page = read_page<Page>(view->page_image(1)).value();
        (page.*field).assign_cut(code);
        EXPECT_TRUE(write_page(view->page_image(1), page));
        return view->type(1, tag);
    }
    Result type_account(size_t row, Tag field, std::string_view code)
    {
        GeneralPageRow typed;
        uint8_t* at = view->rows.data() + row * sizeof typed;
        std::memcpy(&typed, at, sizeof typed);
        (field == Tag("RNDA") ? typed.debit_account : typed.credit_account).assign_cut(code);
        std::memcpy(at, &typed, sizeof typed);
        auto cell =
            static_cast<int32_t>(row) * GeneralRowsPage::fields_per_row + (field == Tag("RNDA") ? 1 : 2);
        return view->type(2, field, cell);
    }

    // The causal or the party of a header, whatever the kind.
    Result type_header_code(EntryKind kind, Tag tag, std::string_view code)
    {
        journal::with_header(kind, view->page_image(1), [&](auto& page) {
            if (tag == Tag("MOCA"))
                page.causal.assign_cut(code);
            if constexpr (requires { page.party; })
                if (tag == Tag("MOCF"))
                    page.party.assign_cut(code);
        });
        return view->type(1, tag);
    }
    // The counter account of the first row of a document or of takings.
    Result type_row_account(EntryKind kind, std::string_view code)
    {
        journal::with_kind(kind, [&](auto types) {
            auto page = read_page<typename decltype(types)::RowsPage::Buffer>(view->page_image(2)).value();
            if constexpr (requires { page[0].account; })
                page[0].account.assign_cut(code);
            EXPECT_TRUE(write_page(view->page_image(2), page));
        });
        return view->type(2, Tag("RNCP"), 1);
    }

    // A stored general entry of one row, debit 07.02.004 and credit `credit`, shown as the list shows it.
    void show_stored_row(std::string_view credit)
    {
        start(EntryKind::general);
        GeneralEntryHeader stored{};
        stored.kind = 1;
        set_card_master(*desc, stored);
        GeneralEntryRow row{};
        row.debit_account.assign_cut("07.02.004");
        row.credit_account.assign_cut(credit);
        ASSERT_TRUE(set_card_rows<GeneralEntryRow>(*desc, std::span<const GeneralEntryRow>(&row, 1)));
        desc->record_id = 7;
        (void)send_card_event(*desc, CARD_EV_RECORD_SHOWN);
    }

    uint32_t collected_flags()
    {
        (void)send_card_event(*desc, CARD_EV_FORM_COLLECTED);
        return card_master<GeneralEntryHeader>(*desc).flags;
    }

    JournalView* view = nullptr;
};

// A supplier whose fees bear withholding marks the entry on the side it stands on, typed or proposed
// in a general row, or as a purchase's own supplier when it names its payee; the entry keeps one side.
TEST_F(JournalWindowTest, AWithholdingSupplierMarksTheSideItStandsOn)
{
    add_supplier("F00001", YesNo::yes, "P00001");
    add_supplier("F00002", YesNo::yes, "");
    add_supplier("F00003", YesNo::no, "P00001");
    add_causal("FA", AccountingCausal::Kind::supplier_invoice);
    add_causal("PRF", AccountingCausal::Kind::general, "F00002");
    using Flags = JournalEntry::Flags;
    const uint32_t debit = static_cast<uint32_t>(Flags::withholding_debit);
    const uint32_t credit = static_cast<uint32_t>(Flags::withholding_credit);
    const Tag rnda("RNDA"), rnav("RNAV"), moca("MOCA"), mocf("MOCF");
    struct Typed
    {
        Tag field;
        std::string_view code;
        size_t row = 0;
    };
    struct Case
    {
        EntryKind kind;
        std::vector<Typed> typed;
        uint32_t marks;
    } cases[] = {
        {EntryKind::general, {{rnda, "F00001"}}, debit},
        {EntryKind::general, {{rnda, "F00002"}}, debit}, // a row's supplier needs no payee
        {EntryKind::general, {{rnav, "F00001"}}, credit},
        {EntryKind::general, {{rnda, "F00003"}, {rnav, "03.02.001"}}, 0},
        {EntryKind::general, {{rnda, "F00001"}, {rnav, "F00002", 1}}, credit}, // the later side replaces
        {EntryKind::general, {{rnav, "F00001"}, {rnda, "F00002", 1}}, debit},
        {EntryKind::general, {{rnda, "F00001"}, {rnav, "F00003", 1}}, debit},
        {EntryKind::general, {{rnda, "03.02.001"}, {moca, "PRF"}}, debit}, // proposed where a row is typed
        {EntryKind::vat_document, {{moca, "FA"}, {mocf, "F00001"}}, credit},
        {EntryKind::vat_document, {{moca, "FA"}, {mocf, "F00002"}}, 0},
        {EntryKind::eu_document, {{moca, "FA"}, {mocf, "F00001"}}, credit},
    };
    for (const Case& c : cases) {
        start(c.kind);
        for (const Typed& t : c.typed) {
            Result typed = t.field == moca || t.field == mocf ? type_header_code(c.kind, t.field, t.code)
                                                              : type_account(t.row, t.field, t.code);
            ASSERT_EQ(typed, 0) << t.code;
        }
        EXPECT_EQ(collected_flags() & (debit | credit), c.marks)
            << static_cast<int>(c.kind) << " " << c.typed.back().code;
    }

    // A stored general entry is marked by the suppliers of its rows as it is shown.
    show_stored_row("F00002");
    EXPECT_EQ(collected_flags() & (debit | credit), credit);
    desc->record_id = 0;
}

// A supplier that cannot be read is not one without withholding: the account
// is refused as typed, and a stored entry naming it is only shown, since a
// save would drop its mark.
TEST_F(JournalWindowTest, ASupplierThatCannotBeReadIsNotOneWithoutWithholding)
{
    add_supplier("F00001", YesNo::yes, "P00001");
    std::string code(first_record<CustomerSupplier>().code.view());
    ASSERT_EQ(code, "F00001") << "the one damaged";
    DamagedRecord damaged(archive_path, CustomerSupplier::tag);
    forget_reads_of(CustomerSupplier::archive);
    start(EntryKind::general);
    reports().clear();
    EXPECT_TRUE(failed(type_account(0, Tag("RNDA"), code)));

    reports().clear();
    show_stored_row(code);
    EXPECT_EQ(desc->lock_code, msg::entry_not_read);
    EXPECT_FALSE(reports().empty()) << "the failed read is told";
    desc->record_id = 0;
    reports().clear();
}

// An account that moves the fixed assets marks the entry, typed in a row, proposed by the causal into a
// blank cell, or brought by the party; the mark stays whatever is typed after it.
TEST_F(JournalWindowTest, AFixedAssetAccountMarksTheEntry)
{
    LedgerAccount asset{};
    asset.apply_defaults();
    asset.code.assign_cut("01.03.001");
    asset.level = LedgerAccount::Level::sub_account;
    asset.moves_fixed_assets = YesNo::yes;
    ASSERT_GT(add(asset), 0);
    CustomerSupplier supplier = party("F00009");
    supplier.counter_account_code.assign_cut("01.03.001");
    ASSERT_GT(add(supplier), 0);
    add_causal("ACQ", AccountingCausal::Kind::general, "01.03.001");
    add_causal("FA", AccountingCausal::Kind::supplier_invoice, "01.03.001");
    add_causal("FB", AccountingCausal::Kind::supplier_invoice);
    add_causal("CO", AccountingCausal::Kind::takings);
    const uint32_t mark = static_cast<uint32_t>(JournalEntry::Flags::fixed_asset_account);
    const Tag rnda("RNDA"), rnav("RNAV"), rncp("RNCP"), moca("MOCA"), mocf("MOCF");
    struct Typed
    {
        Tag field;
        std::string_view code;
    };
    struct Case
    {
        EntryKind kind;
        std::vector<Typed> typed;
        uint32_t marks;
    } cases[] = {
        {EntryKind::general, {{rnda, "01.03.001"}}, mark},
        {EntryKind::general, {{rnav, "01.03.001"}}, mark},
        {EntryKind::general, {{rnda, "01.03.001"}, {rnav, "05.01.001"}}, mark}, // never cleared in an edit
        {EntryKind::general, {{rnda, "05.01.001"}}, 0},
        {EntryKind::general, {{moca, "ACQ"}}, mark},
        {EntryKind::general, {{rnda, "05.01.001"}, {moca, "ACQ"}}, 0}, // a filled cell takes no proposal
        {EntryKind::vat_document, {{rncp, "01.03.001"}}, mark},
        {EntryKind::vat_document, {{moca, "FA"}}, mark},
        {EntryKind::vat_document, {{moca, "FB"}, {mocf, "F00009"}}, mark},
        {EntryKind::eu_document, {{rncp, "01.03.001"}}, mark},
        {EntryKind::takings, {{moca, "CO"}, {rncp, "01.03.001"}}, mark},
        {EntryKind::takings, {{moca, "CO"}, {rncp, "05.01.001"}}, 0},
    };
    for (const Case& c : cases) {
        start(c.kind);
        for (const Typed& t : c.typed) {
            Result typed = 0;
            if (t.field == rnda || t.field == rnav)
                typed = type_account(0, t.field, t.code);
            else if (t.field == rncp)
                typed = type_row_account(c.kind, t.code);
            else
                typed = type_header_code(c.kind, t.field, t.code);
            ASSERT_EQ(typed, 0) << t.code;
        }
        EXPECT_EQ(collected_flags() & mark, c.marks)
            << static_cast<int>(c.kind) << " " << c.typed.back().code;
    }
}

// A document's party brings its payment terms and agent over those of the party it named before, and
// its counter account fills a first row left blank.
TEST_F(JournalWindowTest, APartyBringsItsTermsAgentAndCounterAccount)
{
    CustomerSupplier first = party("C00001");
    first.payment_terms_code.assign_cut("RD30");
    first.agent_code.assign_cut("A1");
    first.counter_account_code.assign_cut("08.01.002");
    add(first);
    CustomerSupplier second = party("C00002");
    second.counter_account_code.assign_cut("08.01.003");
    add(second);
    add_causal("VEN", AccountingCausal::Kind::customer_invoice);
    start(EntryKind::vat_document);
    auto shown = [&] { return read_page<VatHeaderPageBuffer>(view->page_image(1)).value(); };
    auto first_row = [&] { return read_page<VatRowsPage::Buffer>(view->page_image(2)).value()[0]; };

    ASSERT_EQ(type_header(&VatHeaderPageBuffer::causal, Tag("MOCA"), "VEN"), 0);
    ASSERT_EQ(type_header(&VatHeaderPageBuffer::party, Tag("MOCF"), "C00001"), 0);
    EXPECT_EQ(shown().payment_terms.view(), "RD30");
    EXPECT_EQ(shown().agent.view(), "A1");
    EXPECT_EQ(first_row().account.view(), "08.01.002");

    ASSERT_EQ(type_header(&VatHeaderPageBuffer::payment_terms, Tag("MOCP"), "CONT"), 0);
    ASSERT_EQ(type_header(&VatHeaderPageBuffer::agent, Tag("PAAG"), "A9"), 0);
    ASSERT_EQ(type_header(&VatHeaderPageBuffer::party, Tag("MOCF"), "C00002"), 0);
    EXPECT_EQ(shown().payment_terms.view(), "");
    EXPECT_EQ(shown().agent.view(), "");
    EXPECT_EQ(first_row().account.view(), "08.01.002") << "a filled first row keeps its account";
}

// A stored entry that has no VAT management shows its kind's: none for a general movement, normal
// for a document; its own stays, and a new entry waits for its causal's.
TEST_F(JournalWindowTest, AStoredEntryWithoutVatManagementShowsItsKindsDefault)
{
    using Regime = JournalVatRegime;
    struct Case
    {
        EntryKind kind;
        int32_t record_id;
        Regime stored, shown;
    } cases[] = {
        {EntryKind::general, 7, Regime{}, Regime::none},
        {EntryKind::vat_document, 7, Regime{}, Regime::normal},
        {EntryKind::eu_document, 7, Regime{}, Regime::normal},
        {EntryKind::vat_document, 7, Regime::reverse_charge, Regime::reverse_charge},
        {EntryKind::vat_document, 0, Regime{}, Regime{}},
    };
    for (const Case& c : cases) {
        start(c.kind);
        desc->record_id = c.record_id;
        auto shown = [&](auto page) {
            page.vat_regime = c.stored;
            EXPECT_TRUE(write_page(view->page_image(1), page));
            (void)view->type(1, Tag(), 0);
            return read_page<decltype(page)>(view->page_image(1)).value().vat_regime;
        };
        Regime regime = c.kind == EntryKind::general        ? shown(GeneralHeaderPageBuffer{})
                        : c.kind == EntryKind::vat_document ? shown(VatHeaderPageBuffer{})
                                                            : shown(EuHeaderPageBuffer{});
        EXPECT_EQ(regime, c.shown) << static_cast<int>(c.kind) << " stored " << static_cast<int>(c.stored);
    }
    desc->record_id = 0;
}

TEST_F(JournalCardTest, SendsEveryFilledRowOfEveryPageInPageOrder)
{
    choose_kind(EntryKind::general);
    // 150 rows with an account, on two pages, and a blank one every tenth.
    put_page_rows<GeneralPageRow>(2, [](GeneralPageRow& row, int32_t i) {
        if (i >= 165 || i % 10 == 9)
            return;
        row.debit_account.assign_cut("05.02.001");
        row.credit_account.assign_cut("#");
        row.debit_amount = Amount(i + 1, 0);
    });
    (void)send_card_event(*desc, CARD_EV_FORM_COLLECTED);

    std::vector<GeneralEntryRow> rows = card_rows<GeneralEntryRow>(*desc);
    ASSERT_EQ(rows.size(), 149u);
    EXPECT_EQ(rows.front().debit_amount, Amount(1, 0));
    EXPECT_EQ(rows[9].debit_amount, Amount(11, 0)); // the blank tenth row is skipped, not moved
    EXPECT_EQ(rows.back().debit_amount, Amount(165, 0));
    EXPECT_EQ(card_master<GeneralEntryHeader>(*desc).kind, 1);
    EXPECT_EQ(desc->variant, 1);
}

TEST_F(JournalCardTest, StoredEuDocumentSendsItsOwnInstalmentsAgain)
{
    choose_kind(EntryKind::eu_document);
    EuEntryHeader stored{};
    stored.kind = 3;
    stored.installments[0].due_date = DayNumber(46100);
    stored.installments[0].amount.euro = Amount(61000, 2);
    stored.installments[1].due_date = DayNumber(46130);
    stored.installments[1].amount.euro = Amount(61000, 2);
    set_card_master(*desc, stored);
    EuEntryRow row{};
    row.counter_account.assign_cut("07.01.001");
    row.taxable = Amount(100000, 2);
    row.vat = Amount(22000, 2);
    ASSERT_TRUE(set_card_rows<EuEntryRow>(*desc, std::span<const EuEntryRow>(&row, 1)));
    desc->record_id = 7;
    size_paged_rows(*desc);
    desc->paged_rows.assign(rows_per_page * sizeof(GeneralPageRow), 0);
    (void)send_card_event(*desc, CARD_EV_RECORD_SHOWN);

    // Collecting starts from the header page, which holds no instalments.
    EuEntryHeader from_page = stored;
    from_page.installments = {};
    set_card_master(*desc, from_page);
    (void)send_card_event(*desc, CARD_EV_FORM_COLLECTED);
    EXPECT_EQ(card_master<EuEntryHeader>(*desc).installments[0].amount.euro, Amount(61000, 2));
    EXPECT_EQ(card_master<EuEntryHeader>(*desc).installments[1].due_date, DayNumber(46130));
    ASSERT_EQ(card_rows<EuEntryRow>(*desc).size(), 1u);
}

// A stored entry whose causal cannot be read is only shown: nothing would
// tell which causals it may take instead.
TEST_F(JournalCardTest, AStoredEntryWhoseCausalCannotBeReadIsOnlyShown)
{
    choose_kind(EntryKind::general);
    add_causal("GEN", AccountingCausal::Kind::general);
    DamagedRecord damaged(archive_path, AccountingCausal::tag);
    GeneralEntryHeader header{};
    header.kind = 1;
    header.causal_code.assign_cut("GEN");
    set_card_master(*desc, header);
    ASSERT_TRUE(set_card_rows<GeneralEntryRow>(*desc, {}));
    desc->record_id = 7;
    desc->paged_rows.assign(rows_per_page * sizeof(GeneralPageRow), 0);
    desc->paged_capacity = rows_per_page;
    reports().clear();
    (void)send_card_event(*desc, CARD_EV_RECORD_SHOWN);
    EXPECT_EQ(desc->lock_code, msg::entry_not_read);
    EXPECT_FALSE(reports().empty()) << "the failed read is told";
}

// A stored entry of 150 rows is shown on two pages and sent whole; rows the
// window cannot hold leave it to be looked at only, as a save would lose them.
TEST_F(JournalCardTest, StoredRowsPastTheFirstPageAreKeptOrTheEntryIsReadOnly)
{
    choose_kind(EntryKind::general);
    std::vector<GeneralEntryRow> stored(150);
    for (size_t i = 0; i < stored.size(); ++i) {
        stored[i].debit_account.assign_cut("05.02.001");
        stored[i].credit_account.assign_cut("#");
        stored[i].debit_amount = Amount(static_cast<int64_t>(i + 1), 0);
    }
    for (bool room : {true, false}) {
        GeneralEntryHeader header{};
        header.kind = 1;
        set_card_master(*desc, header);
        ASSERT_TRUE(set_card_rows<GeneralEntryRow>(*desc, stored));
        desc->record_id = 7;
        desc->paged_rows.assign(rows_per_page * sizeof(GeneralPageRow), 0);
        desc->paged_capacity = rows_per_page;
        if (room)
            size_paged_rows(*desc);
        (void)send_card_event(*desc, CARD_EV_RECORD_SHOWN);
        if (!room) {
            EXPECT_EQ(desc->lock_code, msg::entry_rows_cut);
            continue;
        }
        EXPECT_EQ(desc->page_count, 2);
        EXPECT_EQ(desc->lock_code, 0);
        (void)send_card_event(*desc, CARD_EV_FORM_COLLECTED);
        ASSERT_EQ(card_rows<GeneralEntryRow>(*desc).size(), 150u);
        EXPECT_EQ(card_rows<GeneralEntryRow>(*desc).back().debit_amount, Amount(150, 0));
    }
}

TEST_F(JournalCardTest, CausalMustExistAndSuitTheKind)
{
    add_causal("GI", AccountingCausal::Kind::general);
    add_causal("FV", AccountingCausal::Kind::customer_invoice);
    add_causal("CO", AccountingCausal::Kind::takings);
    struct Case
    {
        std::string_view code;
        EntryKind kind;
        Result expected;
    } cases[] = {
        {"GI", EntryKind::general, 0},
        {"FV", EntryKind::general, msg::causal_unfit},
        {"FV", EntryKind::vat_document, 0},
        {"FV", EntryKind::eu_document, 0},
        {"GI", EntryKind::vat_document, msg::causal_unfit},
        {"CO", EntryKind::vat_document, msg::causal_unfit},
        {"CO", EntryKind::takings, 0},
        {"ZZ", EntryKind::general, msg::causal_unfit},
        {"ZZ", EntryKind::vat_document, msg::causal_unfit},
        {"ZZ", EntryKind::takings, msg::causal_unfit},
    };
    for (const Case& c : cases)
        EXPECT_EQ(check_causal_for_kind(c.code, c.kind), c.expected)
            << c.code << " for kind " << static_cast<int>(c.kind);
}

// The protocol proposed is the next of the register's counter for the date's VAT year, which may
// lag the fiscal year; a date the register is printed up to is refused.
TEST_F(JournalCardTest, ProtocolFollowsTheCounterOfTheDatesVatYear)
{
    VatRegister book = blank_record<VatRegister>();
    book.code.assign_cut("09");
    book.last_protocol = 57;
    book.last_printed_date = DayNumber::from_date(31, 1, 2026).value();
    add(book);
    AccountingCausal sale = blank_record<AccountingCausal>();
    sale.vat_register_code.assign_cut("09");
    AccountingCausal unregistered = blank_record<AccountingCausal>();
    struct Case
    {
        int16_t vat_year;
        const AccountingCausal* causal;
        int day, month, year;
        ProposedProtocol expected;
    } cases[] = {
        {2026, &sale, 10, 3, 2026, {0, 58, "09"}},
        {2026, &sale, 10, 1, 2027, {0, 1, "09"}},
        {2025, &sale, 10, 3, 2026, {0, 1, "09"}}, // the fiscal year moved on, the VAT year not yet
        {2026, &sale, 10, 3, 2028, {0, 58, "09"}},
        {2026, &sale, 31, 1, 2026, {msg::register_printed, 58, "09"}}, // what the date would take
        {2026, &unregistered, 10, 3, 2026, {0, 0, ""}},
    };
    for (const Case& c : cases) {
        SystemStatus status = *db::find_by_id<SystemStatus>(1);
        status.vat_year = c.vat_year;
        ASSERT_GE(db::put(status, 1), 0);
        ProposedProtocol got =
            propose_protocol(*c.causal, DayNumber::from_date(c.day, c.month, c.year).value());
        EXPECT_EQ(got.refused, c.expected.refused) << c.year << " in VAT year " << c.vat_year;
        EXPECT_EQ(got.number, c.expected.number) << c.year << " in VAT year " << c.vat_year;
        EXPECT_EQ(got.register_code, c.expected.register_code);
    }
}

// A register that cannot be read is neither a register without protocols nor
// one whose period is open: no number is proposed, and a stored entry of it
// is only shown.
TEST_F(JournalCardTest, AVatRegisterThatCannotBeReadProposesNothingAndLocksItsEntries)
{
    FixedText<2> book = first_record<VatRegister>().code; // the one damaged
    add_causal("FA", AccountingCausal::Kind::supplier_invoice);
    AccountingCausal purchase = *find_by_code(AccountingCausal::by_code, "FA");
    purchase.vat_register_code = book;
    DamagedRecord damaged(archive_path, VatRegister::tag);
    forget_reads_of(VatRegister::archive);
    ProposedProtocol proposed = propose_protocol(purchase, DayNumber::from_date(10, 3, 2026).value());
    EXPECT_TRUE(failed(proposed.refused) && proposed.refused != msg::register_printed) << proposed.refused;
    EXPECT_EQ(proposed.number, 0);

    choose_kind(EntryKind::vat_document);
    VatEntryHeader header{};
    header.kind = 2;
    header.causal_code.assign_cut("FA");
    header.vat_register_code = book;
    header.registration_date = DayNumber::from_date(10, 3, 2026).value();
    set_card_master(*desc, header);
    ASSERT_TRUE(set_card_rows<VatEntryRow>(*desc, {}));
    desc->record_id = 7;
    desc->paged_rows.assign(rows_per_page * sizeof(GeneralPageRow), 0);
    desc->paged_capacity = rows_per_page;
    reports().clear();
    (void)send_card_event(*desc, CARD_EV_RECORD_SHOWN);
    EXPECT_EQ(desc->lock_code, msg::entry_not_read) << "not open to changes in a period that may be settled";
    EXPECT_FALSE(reports().empty());
    reports().clear();
}

// Which header fields a causal opens: the collection causal for a document paid at once that leaves
// nothing to pay later, the deferred-VAT reference for a collection of deferred or cash VAT.
TEST(JournalCausalFields, CollectionCausalAndDeferredVatFollowTheCausal)
{
    using Items = AccountingCausal::OpenItemManagement;
    using Vat = AccountingCausal::VatManagement;
    PaymentTerms cash{}, thirty_days{}, unnamed{};
    cash.code.assign_cut("CONT");
    cash.payment_kind = PaymentMethod::paid;
    thirty_days.code.assign_cut("RD30");
    thirty_days.payment_kind = PaymentMethod::direct_remittance;
    unnamed.payment_kind = PaymentMethod::paid;
    struct Case
    {
        std::string_view code;
        Items items;
        Vat vat;
        const PaymentTerms* terms;
        bool collected, deferred;
    } cases[] = {
        {"FV", Items::new_item, Vat::normal, &cash, true, false},
        {"IUE", Items::none, Vat::normal, &cash, true, false},
        {"FV", Items::new_item, Vat::normal, &thirty_days, false, false},
        {"FV", Items::new_item, Vat::normal, nullptr, false, false},
        {"FV", Items::new_item, Vat::normal, &unnamed, false, false},
        {"", Items::new_item, Vat::normal, &cash, false, false},
        {"INC", Items::decrease_item, Vat::none, &cash, false, false},
        {"INSO", Items::increase_item, Vat::none, &cash, false, false},
        {"IDI", Items::decrease_item, Vat::deferred_vat_due, &cash, false, true},
        {"IPC", Items::decrease_item, Vat::cash_vat_due, nullptr, false, true},
        {"FVDI", Items::new_item, Vat::deferred_vat, &cash, true, false},
        {"FVPC", Items::new_item, Vat::cash_vat, nullptr, false, false},
    };
    for (const Case& c : cases) {
        AccountingCausal causal{};
        causal.code.assign_cut(c.code);
        causal.open_item_management = c.items;
        causal.vat_management = c.vat;
        EXPECT_EQ(collection_causal_in_use(causal, c.terms), c.collected) << c.code;
        EXPECT_EQ(settles_deferred_vat(causal), c.deferred) << c.code;
    }
    EXPECT_TRUE(names_foreign_supplier("C99902", "C99902"));
    EXPECT_FALSE(names_foreign_supplier("C99901", "C99902"));
    EXPECT_FALSE(names_foreign_supplier("", ""));
}

// A row's VAT: at the code's rate on the taxable, or taken out of a taxable typed with VAT.
TEST(JournalRowVat, TaxableTypedWithOrWithoutVat)
{
    business::CompanySettings euro{};
    business::CompanySettings lire{};
    lire.current_year = business::Currency::lire;
    struct Case
    {
        const business::CompanySettings* company;
        Amount typed;
        int rate;
        bool with_vat;
        Amount taxable, vat;
    } cases[] = {
        {&euro, Amount(122, 0), 22, true, Amount(100, 0), Amount(22, 0)},
        {&euro, Amount(122, 0), 22, false, Amount(122, 0), Amount(2684, 2)},
        {&euro, Amount(1000, 2), 22, true, Amount(820, 2), Amount(180, 2)},
        {&euro, Amount(0, 0), 22, true, Amount(0, 0), Amount(0, 0)},
        {&lire, Amount(110000, 0), 10, true, Amount(100000, 0), Amount(10000, 0)},
    };
    for (const Case& c : cases) {
        RowVat split = split_row_vat(*c.company, Percent(c.rate, 0), c.typed, c.with_vat);
        EXPECT_EQ(split.taxable, c.taxable) << c.typed.text() << " with VAT " << c.with_vat;
        EXPECT_EQ(split.vat, c.vat) << c.typed.text() << " with VAT " << c.with_vat;
    }
}

// A foreign taxable: divided by the units for one euro in a euro year, multiplied by the lire for one
// unit in a lira year; a currency not on file leaves the amount at the working decimals.
TEST(JournalRowVat, ForeignTaxableInTheWorkingCurrency)
{
    business::CompanySettings euro{};
    business::CompanySettings lire{};
    lire.current_year = business::Currency::lire;
    Currency dollar{};
    dollar.euro_rate = Decimal<8>(125, 2);
    dollar.lire_rate = Decimal<8>(154902, 2);
    Currency unrated{};
    struct Case
    {
        const business::CompanySettings* company;
        const Currency* currency;
        Amount foreign, working;
    } cases[] = {
        {&euro, &dollar, Amount(100, 0), Amount(80, 0)},
        {&lire, &dollar, Amount(100, 0), Amount(154902, 0)},
        {&euro, nullptr, Amount(12345, 3), Amount(1235, 2)},
        {&euro, &unrated, Amount(100, 0), Amount(100, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(foreign_in_working_currency(*c.company, c.currency, c.foreign), c.working)
            << c.foreign.text();
}

TEST(JournalFindings, AnErrorOutranksAWarningFoundBeforeIt)
{
    struct Case
    {
        std::vector<Result> findings;
        Result expected;
    } cases[] = {
        {{0, 0, 0}, 0},
        {{msg::control_total_differs, 0}, msg::control_total_differs},
        {{msg::control_total_differs, msg::cost_centres_incomplete}, msg::cost_centres_incomplete},
        {{0, msg::cost_centres_missing, msg::vat_code_missing, msg::party_required}, msg::vat_code_missing},
        {{msg::date_outside_working_year, msg::control_total_differs}, msg::date_outside_working_year},
    };
    for (const Case& c : cases)
        EXPECT_EQ(worst_of(c.findings), c.expected);
}

TEST(JournalRows, ControlTotalOnlyWhenTyped)
{
    EXPECT_EQ(control_total_matches(Amount{}, Amount(122000, 2)), 0);
    EXPECT_EQ(control_total_matches(Amount(122000, 2), Amount(122000, 2)), 0);
    EXPECT_EQ(control_total_matches(Amount(120000, 2), Amount(122000, 2)), msg::control_total_differs);
}

// A row with amounts and no account would be dropped unseen; proposals alone are no row.
TEST(JournalRows, FiguresWithoutAnAccountStopTheSave)
{
    VatPageRow sale{}, note{}, proposed{}, described{};
    sale.account.assign_cut("08.01.001");
    sale.taxable = Amount(100000, 2);
    note.taxable = Amount(10000, 2);
    proposed.account.assign_cut("08.01.001");
    described.description.assign_cut("Fattura di vendita");
    struct Case
    {
        std::vector<VatPageRow> rows;
        Result expected;
    } cases[] = {
        {{sale, described}, 0},
        {{proposed}, 0},
        {{sale, note}, msg::account_not_postable},
        {{note}, msg::account_not_postable},
        {{described, VatPageRow{}}, msg::entry_without_rows},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rows_have_accounts<VatPageRow>(c.rows), c.expected);

    GeneralPageRow one_sided{}, left_over{};
    one_sided.credit_account.assign_cut("03.02.001");
    one_sided.credit_amount = Amount(5000, 2);
    left_over.credit_account.assign_cut("08.03.001");
    GeneralPageRow paid = one_sided;
    paid.debit_account.assign_cut("F00001");
    EXPECT_EQ(rows_have_accounts<GeneralPageRow>(std::vector{paid, left_over}), 0)
        << "a proposed credit account left unused is dropped";
    EXPECT_EQ(rows_have_accounts<GeneralPageRow>(std::vector{paid, one_sided}), msg::account_not_postable);
}

// A field added to a header must find its room: every kind's header stands whole over its rows in the
// window at its own size.
TEST(JournalWindow, EveryKindsHeaderStandsWholeOverItsRows)
{
    register_program_resources();
    WindowDesc window;
    ASSERT_EQ(FMLoadWindowDesc(window::journal_card, &window), 0);
    for (int kind = 1; kind <= entry_kinds; ++kind) {
        std::unique_ptr<GridLayout> header = GRLoadLayout(journal::header_grid_of[kind]);
        std::unique_ptr<GridLayout> rows = GRLoadLayout(
            journal::rows_grid_of[kind] != 0 ? journal::rows_grid_of[kind] : journal::rows_grid_of[1]);
        ASSERT_TRUE(header && rows);
        int32_t rows_top = window.rect.height() + journal::rows_bottom - rows->outer_rect.bottom;
        EXPECT_LE(journal::header_top + header->outer_rect.bottom, rows_top) << "kind " << kind;
        GRFreeLayout(header, false);
        GRFreeLayout(rows, false);
    }
}

} // namespace
} // namespace velto::testing
