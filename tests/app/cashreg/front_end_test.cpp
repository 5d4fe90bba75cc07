/*
 * Runs the cash register front end from the settings down to the stored receipts, with a simulated
 * RCH, Fasy or Epson register on the port. Two fixtures prepare archives and settings, catch
 * alerts instead of showing them, and call the collection task directly while moving the simulated
 * clock. Articles go out as fixed-width records; receipts come back as rows and are stored once
 * their end arrives. The working order is init, activate, then collection passes, undone by
 * deactivate and release. Record building, prices, check digits and table files are checked
 * without a register.
 */
#include "app/cashreg/epson/epson_link.h"
#include "app/cashreg/front_end.h"
#include "app/cashreg/plu_records.h"
#include "app/cashreg/plu_table.h"
#include "app/cashreg/receipt_collection.h"
#include "app/cashreg/simulated_epson.h"
#include "app/cashreg/simulated_fasy_register.h"
#include "app/cashreg/simulated_register.h"
#include "app/shell/company.h"
#include "app/shell/config_form.h"
#include "app/shell/damaged_record.h"
#include "app/shell/lookups.h"
#include "app/shell/settings.h"
#include "app/shell/starter_fixture.h"
#include "database/db.h"
#include "database/stored_records.h"
#include "platform/files/file_info.h"
#include "platform/host/dialogs.h"
#include "records/article_change.h"
#include "records/fiscal_meter.h"
#include "records/list_price.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace velto::cashreg {
namespace {

using testing::end_record;
using testing::item_record;
using testing::SimulatedRegister;
using testing::SimulatedTime;

// ---- Records alone

PluDescriptor rch_format()
{
    // These widths add up to 16 + 12 + 8 + 1 + 2 = 39 bytes, the record size that the table file
    // checks also use.
    PluDescriptor format;
    format.key_length = 16;
    format.description_length = 12;
    format.price_length = 8;
    format.flag_length = 1;
    format.department_length = 2;
    format.format_flags = 1;
    return format;
}

TEST(PluRecords, FieldsTakeTheirWidths)
{
    unsigned char out[256];
    struct Case
    {
        uint32_t flags;
        std::string_view code;
        std::string record;
    } cases[] = {
        {plu_strip_leading_zeros, "  0080012345", "        80012345VITI M6     00000250 07"},
        {plu_strip_leading_zeros | plu_ean13_codes, "8001234567890",
         "    800123456789VITI M6     00000250 07"},
        {0, "0042", "            0042VITI M6     00000250 07"},
    };
    for (const Case& c : cases) {
        // The code is right-aligned in 16. The first case loses its blanks and zeros down to
        // 80012345; the EAN-13 flag drops the thirteenth digit, leaving 800123456789; with no
        // flags 0042 keeps its zeros. The description is upper-cased and padded to 12, and price
        // and department are filled with zeros.
        int32_t size = build_plu_record(out, rch_format(), c.flags, {c.code, "Viti M6", "250", " ", "7"});
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size), c.record) << c.code;
    }
}

TEST(PluRecords, Ean13FieldsAreCompletedWithTheirCheckDigit)
{
    // The blanks go, 123 is filled with zeros to twelve digits and the check digit is added: 1 * 3
    // + 2 * 1 + 3 * 3 = 14, and 6 more makes 20. Three spaces fill the field of 16.
    std::string field = "  123" + std::string(11, ' ');
    ASSERT_EQ(normalize_ean13_field(field.data(), 16), 0);
    EXPECT_EQ(field, "0000000001236   ");
    std::string long_code = "1234567890123   ";
    // A code that already has thirteen digits leaves no place for a check digit: it is refused
    // with -2 and left unchanged. A field of 12 cannot hold the thirteen digits and gives -1.
    EXPECT_EQ(normalize_ean13_field(long_code.data(), 16), -2);
    EXPECT_EQ(long_code, "1234567890123   ");
    EXPECT_EQ(normalize_ean13_field(field.data(), 12), -1);
    EXPECT_EQ(ean13_check_digit("800123456789"), '7');
}

TEST(PluRecords, EuroPricesGoInCentsCutNotRounded)
{
    SystemStatus status{};
    status.cash_register_price_kind = 4;
    Article article{};
    // In cents 12,345 would be 1234.5, and the half is dropped; 12,5 and 7 are filled out to two
    // decimals.
    for (auto [text, digits] : {std::pair{"12,5", "1250"}, {"12,345", "1234"}, {"7", "700"}}) {
        article.sale_price_with_vat.euro = Amount::from_text(text);
        EXPECT_EQ(plu_price_text(article, status, false, DayNumber(100), nullptr), digits) << text;
    }
    // A running promotion takes the place of the price, its last day included.
    article.sale_promotion_start = DayNumber(90);
    article.sale_promotion_end = DayNumber(100);
    article.promotional_sale_price.euro = Amount::from_text("5");
    EXPECT_EQ(plu_price_text(article, status, false, DayNumber(100), nullptr), "500");
    // One day after the promotion's last, the price of 7 left by the loop's final pass counts
    // again.
    EXPECT_EQ(plu_price_text(article, status, false, DayNumber(101), nullptr), "700");
}

// ---- The front end against a simulated RCH register

class Alerts : public host::AnswerSource
{
public:
    // Keeps the text for the test to inspect and answers 1 at once, so that no dialog stops the
    // run to wait for a person.
    int32_t alert(const host::AlertRequest& request) override
    {
        shown.push_back(request.text);
        return 1;
    }
    host::FileDialogAnswer ask_file(const host::FileDialogRequest&) override { return {}; }
    std::vector<std::string> shown;
};

class CashRegisterFrontEndTest : public velto::testing::StarterTest
{
protected:
    void SetUp() override
    {
        StarterTest::SetUp();
        for (const ArchiveLayout& layout : {Receipt::archive, ReceiptLine::archive, FiscalMeter::archive})
            EXPECT_EQ(db::Server::instance().describe(db::archive_desc(layout)), 0);
        host::set_answer_source(&alerts);
        ProgramConfig& config = program_config();
        config.cash_register_active = 1;
        config.cash_register_kind = register_kind_rch;
        config.cash_register_port = 1;
        config.cash_register_options.set_bits(
            uint32_t(ProgramConfig::CashRegisterOptions::automatic_receipt_reading));
        config.cash_register_parameters.clear();
    }
    // Undoes the set-up backwards. The deactivate result is ignored because some tests never get
    // the register active; the answer source is cleared while `alerts` still exists, so the host
    // keeps no pointer to a destroyed member.
    void TearDown() override
    {
        (void)deactivate_cash_register();
        release_cash_register();
        host::set_answer_source(nullptr);
        StarterTest::TearDown();
    }
    // Code, text and price follow from n: article 1 is 80012301, ART 1, at 2,51.
    static void add_article(int n)
    {
        Article article = velto::testing::blank_record<Article>();
        article.code.assign_cut(std::to_string(80012300 + n));
        article.receipt_description.assign_cut("ART " + std::to_string(n));
        article.kind = Article::Kind::standard;
        article.sale_price_with_vat.euro = Amount(250 + n, 2);
        (void)velto::testing::ShellTest::add(article);
    }
    // Passes of the tick list in the program's time, as the pump would run them.
    void run_collection(int passes)
    {
        for (int i = 0; i < passes; ++i) {
            SimulatedTime::advance(20);
            sim.settle();
            // The task is called by hand with its own parameter, so the test decides when it runs.
            // In each pass the clock moves 20 ms and the register deals with what was sent before
            // the task looks.
            receipt_collection_task(&cash_register().task, param_of(&cash_register()), 3);
        }
    }
    std::vector<Receipt> stored_receipts()
    {
        return velto::testing::stored_records<Receipt>(Receipt::by_id.number);
    }

    SimulatedTime time;
    SimulatedRegister sim;
    Alerts alerts;
};

TEST_F(CashRegisterFrontEndTest, ActivationLoadsTheArticlesAndAReceiptIsCollected)
{
    company_state().status.cash_register_price_kind = 4;
    for (int n = 1; n <= 13; ++n)
        add_article(n);
    ASSERT_EQ(init_cash_register(), 0);
    ASSERT_EQ(activate_cash_register(1), 0) << (alerts.shown.empty() ? "" : alerts.shown.back());
    EXPECT_TRUE(is_cash_register_active());
    // The table went to the register six, six and one records to a frame.
    auto frames = sim.data_frames('t');
    ASSERT_EQ(frames.size(), 5u);
    // The records are in the last three frames: 240 bytes are six records of 40 each, one byte
    // more than the 39 a record takes in the table file.
    EXPECT_EQ(frames[2].size(), 240u);
    EXPECT_EQ(frames[3].size(), 240u);
    EXPECT_EQ(frames[4].size(), 40u);
    EXPECT_EQ(cash_register().plu_loaded_count, 13);
    FileSpec file;
    ASSERT_EQ(program_folder(file), 0);
    ASSERT_EQ(file.set_name(plu_table_file_name()), 0);
    FileInfo info;
    ASSERT_EQ(FAGetFileInfo(&file, &info), 0);
    EXPECT_EQ(info.size_low, 13u * 39u);

    // Two sales of 251 and 252 make the 503 of the end record, whose 12 is the number the stored
    // receipt must have.
    sim.add_journal_block(
        {item_record(1, 0, 2, 251, 100), item_record(1, 0, 2, 252, 100), end_record(1, 15, 1, 503, 12, 10)});
    run_collection(20);
    std::vector<Receipt> receipts = stored_receipts();
    ASSERT_EQ(receipts.size(), 1u);
    EXPECT_EQ(receipts[0].number, 12);
    int rows = 0;
    EXPECT_EQ(db::for_each_detail<ReceiptLine>(receipts[0].header.id,
                                               [&](const ReceiptLine& line) {
                                                   ++rows;
                                                   EXPECT_EQ(line.department, 2);
                                                   return Result{0};
                                               }),
              0);
    EXPECT_EQ(rows, 2);
    EXPECT_TRUE(alerts.shown.empty());
}

// A list price that cannot be read is not the article's own price: no record
// of it goes to the register.
TEST_F(CashRegisterFrontEndTest, AListPriceThatCannotBeReadMakesNoPluRecord)
{
    EXPECT_EQ(db::Server::instance().describe(db::archive_desc(ListPrice::archive)), 0);
    // With this price kind the price comes from the active price list, here 9,00, and not from the
    // article's own 2,51.
    company_state().status.cash_register_price_kind = 5;
    company_state().status.active_price_list = 1;
    add_article(1);
    Article article = *find_by_code(Article::by_code, "80012301");
    ListPrice listed{};
    listed.list_number = 1;
    listed.article_id = article.header.id;
    listed.price.euro = Amount(900, 2);
    ASSERT_GT(db::put(listed, 0), 0);
    ASSERT_EQ(velto::testing::stored_records<ListPrice>(ListPrice::by_list_number_article_id.number).size(),
              1u)
        << "the one damaged";
    ASSERT_EQ(init_cash_register(), 0);
    PluDescriptor format = rch_format();
    std::array<unsigned char, 256> record{};
    format.record = record.data();
    ASSERT_GT(plu_record_from_article(cash_register(), article, false, format, true), 0);

    velto::testing::DamagedRecord damaged(archive_path, ListPrice::tag);
    // The first build has already read the list price; without forgetting those reads, the second
    // could be served from memory and miss the damage.
    velto::testing::forget_reads_of(ListPrice::archive);
    EXPECT_TRUE(failed(plu_record_from_article(cash_register(), article, false, format, true)));
}

TEST_F(CashRegisterFrontEndTest, ASilentPortLeavesTheRegisterInactive)
{
    sim.set_silent(true);
    ASSERT_EQ(init_cash_register(), 0);
    EXPECT_TRUE(failed(activate_cash_register(1)));
    EXPECT_FALSE(is_cash_register_active());
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_NE(alerts.shown[0].find("Errore nell'attivazione della cassa: la cassa potrebbe essere spenta"),
              std::string::npos);
    // No collection task was left behind.
    EXPECT_TRUE(failed(TMRemoveTickTask(&cash_register().task)));
}

// The driver that runs is the one the settings show: any kind but RCH and Epson is Fasy.
TEST_F(CashRegisterFrontEndTest, EachKindRunsTheDriverItShows)
{
    struct Case
    {
        uint16_t kind;
        std::string_view description;
    };
    for (const Case& c :
         {Case{0, "Fasy"}, Case{1, "RCH"}, Case{2, "Fasy"}, Case{3, "Epson"}, Case{7, "Fasy"}}) {
        program_config().cash_register_kind = c.kind;
        ASSERT_EQ(init_cash_register(), 0);
        char description[64] = {};
        (void)get_cash_register_description(description, sizeof description);
        EXPECT_TRUE(std::string_view(description).starts_with(c.description)) << c.kind << " " << description;
        release_cash_register();
    }
}

TEST_F(CashRegisterFrontEndTest, PortZeroOpensNothing)
{
    ASSERT_EQ(init_cash_register(), 0);
    // Port 0 is refused before the register is touched: there is one alert, and the register
    // receives nothing.
    EXPECT_EQ(activate_cash_register(0), GEN_ERR_BAD_PARAM);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_NE(alerts.shown[0].find("La porta di collegamento"), std::string::npos);
    EXPECT_TRUE(sim.received().empty());
}

// Every item row is kept, past the hundredth.
TEST_F(CashRegisterFrontEndTest, ALongReceiptKeepsEveryRow)
{
    CashRegisterFrontEnd& front = cash_register();
    ReceiptRow item;
    item.row_number = 1;
    item.kind = 1;
    item.amount = Amount(100, 0);
    item.quantity = Quantity(1, 0);
    std::memcpy(item.code, "80012301        ", 16);
    for (int n = 0; n < 150; ++n)
        EXPECT_EQ(add_receipt_row(front, item), 0);
    ReceiptRow end;
    end.row_number = 0;
    // The return value tells whether a receipt is complete: 0 for an item, 1 for an end that has
    // items before it. The end row is not kept among the rows, so 150 remain.
    EXPECT_EQ(add_receipt_row(front, end), 1);
    EXPECT_EQ(front.receipt_rows.size(), 150u);
    // The end row was given no receipt number here, and the header comes out with 9999.
    EXPECT_EQ(front.receipt_header.number, 9999);
    front.receipt_rows.clear();
    EXPECT_EQ(add_receipt_row(front, end), 0); // an end with no items writes nothing
}

// The register's copy of the change log: a run stops at the first change the
// register refuses and marks the last it took; the log goes only once every
// meter has all of it, and the marks start again with it.
TEST_F(CashRegisterFrontEndTest, PluUpdatesMarkWhatWentAndTheLogGoesOnceEveryMeterHasIt)
{
    for (std::string_view code : {"0001", "0002"}) {
        FiscalMeter meter = velto::testing::blank_record<FiscalMeter>();
        meter.code.assign_cut(code);
        (void)velto::testing::ShellTest::add(meter);
    }
    db::Found<FiscalMeter> first = find_by_code(FiscalMeter::by_code, "0001");
    ASSERT_TRUE(first);
    // The update job marks the meter held in the program's state, so 0001 gets the marks and 0002
    // stays behind.
    program_state().fiscal_meter = *first;
    SystemStatus status = company_state().status;
    // Switched on before the first article is added, so that the additions below land in the
    // change log the job reads.
    status.change_export_flags.set_bits(status.change_export_flags.bits() | 0x2); // log article changes
    ASSERT_EQ(save_company_status(status), 0);
    auto mark = [](std::string_view code) {
        db::Found<FiscalMeter> meter = find_by_code(FiscalMeter::by_code, code);
        // A result of -1 keeps a meter that cannot be found apart from a mark of 0; `logged` does
        // the same for a log that cannot be read and an empty one.
        return meter ? meter->last_plu_sent : -1;
    };
    auto logged = [] {
        DBStatus log;
        return VDXGetDBStatus(ArticleChange::tag, 0, &log) == 0 ? log.records : -1;
    };
    ASSERT_EQ(init_cash_register(), 0);
    ASSERT_EQ(activate_cash_register(1), 0) << (alerts.shown.empty() ? "" : alerts.shown.back());
    CashRegisterFrontEnd& front = cash_register();

    // Added after the activation, so this article reaches the register through the change log and
    // not with the table.
    add_article(1);
    EXPECT_EQ(plu_update_job(front, false), 0);
    EXPECT_EQ(mark("0001"), 1);

    add_article(2);
    add_article(3);
    sim.statuses("E"); // the register refuses the first of the two
    EXPECT_TRUE(failed(plu_update_job(front, true)));
    EXPECT_EQ(alerts.shown.size(), 1u);
    // The refused change is the second, so the mark stays at 1 and the next run begins with that
    // change again; moving the mark on would lose the article for this register.
    EXPECT_EQ(mark("0001"), 1);
    EXPECT_EQ(logged(), 3);

    EXPECT_EQ(plu_update_job(front, true), 0);
    EXPECT_EQ(mark("0001"), 3);
    EXPECT_EQ(logged(), 3) << "the second meter has none of it yet";

    EXPECT_EQ(plu_log_delete_job(front), 0);
    EXPECT_EQ(logged(), 0);
    // A mark is a position in the log, so it goes back to 0 with it: a 3 kept beyond the deletion
    // would pass over the first three changes of the new log. The copy in the program's state has
    // to follow the stored meter.
    EXPECT_EQ(mark("0001"), 0);
    EXPECT_EQ(mark("0002"), 0);
    EXPECT_EQ(program_state().fiscal_meter.last_plu_sent, 0);
}

} // namespace
} // namespace velto::cashreg

namespace velto::cashreg {
namespace {

class PluTableFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        reg.plu_record_size = 39;
        reg.plu_key_length = 16;
        where = folder.spec("PLU_");
    }
    // The content is filler, since the load is judged here by size: 390 is 10 * 39, and 391 leaves
    // one byte over.
    void write(std::string_view name, size_t bytes)
    {
        std::FILE* file = std::fopen((folder.path() + "/" + std::string(name)).c_str(), "wb");
        std::string content(bytes, '1');
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
    }

    velto::testing::TempFolder folder;
    FileSpec where;
    RegisterInterface reg;
    PluFileFault fault = PluFileFault::none;
};

TEST_F(PluTableFiles, AFileOfWholeRecordsLoadsAndAnyOtherIsRefused)
{
    EXPECT_EQ(plu_table_load_file(&reg, where, "PLU_Nessuno", &fault), 0); // no file, no table
    write("PLU_Dieci", 390);
    EXPECT_EQ(plu_table_load_file(&reg, where, "PLU_Dieci", &fault), 10);
    EXPECT_EQ(reg.plu_count, 10);
    write("PLU_Storto", 391);
    EXPECT_TRUE(failed(plu_table_load_file(&reg, where, "PLU_Storto", &fault)));
    EXPECT_EQ(fault, PluFileFault::inconsistent);
}

TEST_F(PluTableFiles, ASaveThatCannotCreateItsFileFails)
{
    write("PLU_Dieci", 390);
    ASSERT_EQ(plu_table_load_file(&reg, where, "PLU_Dieci", &fault), 10);
    ASSERT_EQ(plu_table_save_file(&reg, where, "PLU_Copia"), 0);
    // A second interface, so that the ten records counted come from the copy and not from the
    // table already in memory.
    RegisterInterface again;
    again.plu_record_size = 39;
    EXPECT_EQ(plu_table_load_file(&again, where, "PLU_Copia", &fault), 10);
    FileSpec missing;
    ASSERT_EQ(FAPathToFileSpec(&missing, folder.path() + "/manca/", true), 0);
    EXPECT_TRUE(failed(plu_table_save_file(&reg, missing, "PLU_Copia")));
}

// ---- The front end against registers that sell from their own keyboard (options 0x5)

class KeyboardRegisterTest : public velto::testing::StarterTest
{
protected:
    void SetUp() override
    {
        StarterTest::SetUp();
        for (const ArchiveLayout& layout : {Receipt::archive, ReceiptLine::archive, FiscalMeter::archive})
            EXPECT_EQ(db::Server::instance().describe(db::archive_desc(layout)), 0);
        host::set_answer_source(&alerts);
        ProgramConfig& config = program_config();
        config.cash_register_active = 1;
        config.cash_register_port = 1;
        using Options = ProgramConfig::CashRegisterOptions;
        config.cash_register_options.set_bits(uint32_t(Options::external) | uint32_t(Options::also_remote));
        company_state().status.cash_register_price_kind = 4;
    }
    // The simulated register is a local of each test and is gone by now, so the deactivate has no
    // register to talk to and its result is ignored.
    void TearDown() override
    {
        (void)deactivate_cash_register();
        release_cash_register();
        host::set_answer_source(nullptr);
        StarterTest::TearDown();
    }
    Result activate(uint16_t kind)
    {
        program_config().cash_register_kind = kind;
        TRY(init_cash_register());
        return activate_cash_register(1);
    }
    // Passes of the tick list in the program's time, until `done` or ten real seconds.
    template <typename Settle, typename Done>
    bool collect_until(Settle settle, Done done)
    {
        // `settle` is passed in because each test has its own simulated register. The limit counts
        // real time: the loop moves the simulated clock itself, so that clock says nothing about a
        // stuck exchange.
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > give_up)
                return false;
            settle();
            SimulatedTime::advance(10);
            receipt_collection_task(&cash_register().task, param_of(&cash_register()), 3);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    static std::vector<Receipt> receipts()
    {
        return velto::testing::stored_records<Receipt>(Receipt::by_id.number);
    }
    // Every receipt stored, and the task back at its top.
    static bool stored(size_t count)
    {
        // The count must match exactly and the step must be back at the top: a receipt may already
        // be in the archive while the task is still busy with it.
        return receipts().size() == count && cash_register().step == CollectionStep::loop_top;
    }
    static std::vector<ReceiptLine> lines_of(const Receipt& receipt)
    {
        std::vector<ReceiptLine> lines;
        EXPECT_EQ(db::for_each_detail<ReceiptLine>(receipt.header.id,
                                                   [&](const ReceiptLine& line) {
                                                       lines.push_back(line);
                                                       return Result{0};
                                                   }),
                  0);
        return lines;
    }
    static void add_tea()
    {
        Article article = velto::testing::blank_record<Article>();
        article.code.assign_cut("80012345");
        article.receipt_description.assign_cut("TE VERDE");
        article.kind = Article::Kind::standard;
        article.sale_price_with_vat.euro = Amount(250, 2);
        ASSERT_GT(velto::testing::ShellTest::add(article), 0);
    }

    SimulatedTime time;
    Alerts alerts;
};

// The register asks for the article it sells and the receipt it closes is stored.
TEST_F(KeyboardRegisterTest, AFasyRegistersArticleAndReceiptReachTheArchive)
{
    testing::SimulatedFasyRegister sim;
    auto settle = [&] { sim.settle(); };
    add_tea();
    ASSERT_EQ(activate(register_kind_fasy), 0) << (alerts.shown.empty() ? "" : alerts.shown.back());

    sim.ask_for_plu("80012345");
    ASSERT_TRUE(collect_until(settle, [&] { return sim.answers_to('I').size() == 1; }));
    // 18 characters of description, the price of 2,50 as 250 cents filled with zeros to 10, then
    // six more beginning with the department letter: 34 in all.
    EXPECT_EQ(sim.answers_to('I')[0], "TE VERDE          0000000250A91000");
    sim.ask_for_plu("99999999");
    ASSERT_TRUE(collect_until(settle, [&] { return sim.answers_to('I').size() == 2; }));
    EXPECT_EQ(sim.answers_to('I')[1], "") << "an unknown code gets the empty packet";

    sim.send_journal({testing::fasy_opened(12), testing::fasy_sale("80012345", 'A', 250, 2000),
                      testing::fasy_total(500), testing::fasy_paid(500), testing::fasy_closed(12)});
    ASSERT_TRUE(collect_until(settle, [] { return stored(1); }));
    EXPECT_EQ(receipts()[0].number, 12);
    std::vector<ReceiptLine> lines = lines_of(receipts()[0]);
    ASSERT_EQ(lines.size(), 1u);
    // A price of 250 for 2000 thousandths is 500 in the journal; in the archive it has two
    // decimals and is 5,00 euro.
    EXPECT_EQ(lines[0].amount.euro, Amount(500, 2));
    EXPECT_EQ(lines[0].quantity, Quantity(2, 0));
    EXPECT_TRUE(alerts.shown.empty());
}

// A line cancelled on the printer is not stored, nor is a receipt cancelled whole.
TEST_F(KeyboardRegisterTest, AnEpsonPrintersCancelledLineAndReceiptAreNotStored)
{
    // The printer's counter goes on from where the program's one link last heard it.
    int32_t heard = epson::epson_link().receive_counter;
    // The counter runs from 0 to 99, so 41 is followed by 42 and 99 by 0; a heard value of 100 or
    // more also starts the printer at 0.
    testing::SimulatedEpson sim(heard >= 100 ? 0 : (heard + 1) % 100);
    auto settle = [&] { sim.settle(); };
    ASSERT_EQ(activate(register_kind_epson), 0) << (alerts.shown.empty() ? "" : alerts.shown.back());

    std::string tea = "80012345        ";
    sim.send_message(testing::epson_sale(1003, "80012399        ", 1000, 300, 2));
    // Takes back the sale just before it, so of the two sales the closing stores the tea alone.
    sim.send_message(testing::epson_cancel_line());
    sim.send_message(testing::epson_sale(1003, tea, 2000, 500, 4));
    sim.send_message(testing::epson_closing(17, 31, 12, 26, 10, 45));
    ASSERT_TRUE(collect_until(settle, [&] { return sim.messages_done() && stored(1); }));
    std::vector<ReceiptLine> lines = lines_of(receipts()[0]);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(std::string(lines[0].article_code.stored()), tea);
    EXPECT_EQ(lines[0].amount.euro, Amount(500, 2));

    sim.send_message(testing::epson_sale(1003, tea, 1000, 250, 4));
    sim.send_message(testing::epson_cancel_receipt(18));
    // This closing finds the sale already dropped by the cancellation and stores no receipt.
    sim.send_message(testing::epson_closing(18, 31, 12, 26, 10, 46));
    // The count of 1 already holds from the first receipt, so the messages must be seen through
    // first; waiting for the count alone could succeed before the printer had sent anything.
    ASSERT_TRUE(collect_until(settle, [&] { return sim.messages_done(); }));
    ASSERT_TRUE(collect_until(settle, [] { return stored(1); }));
    EXPECT_EQ(receipts().size(), 1u);
    EXPECT_TRUE(alerts.shown.empty());
}

} // namespace
} // namespace velto::cashreg
