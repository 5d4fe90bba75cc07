// The exchange files over a starter archive: the maps of every archive, the
// pending export, the flat and numbered imports, the replay of the change
// file and the import of the incoming folder.

#include "../shell/damaged_record.h"
#include "../shell/starter_fixture.h"
#include "app/areas.h"
#include "app/cards/card_requests.h"
#include "app/exchange/auto_export.h"
#include "app/exchange/exchange_folders.h"
#include "app/exchange/import_engine.h"
#include "app/exchange/in_folder.h"
#include "app/exchange/manual_exchange.h"
#include "app/exchange/mixed_import.h"
#include "app/shell/counters.h"
#include "app/shell/lookups.h"
#include "app/shell/settings.h"
#include "app/shell/users.h"
#include "app/warehouse/price_lists.h"
#include "business/exchange/exchange_files.h"
#include "business/exchange/exchange_maps.h"
#include "database/db.h"
#include "database/journal_fixture.h"
#include "database/results.h"
#include "database/stored_records.h"
#include "platform/core/text.h"
#include "records/archive_catalog.h"
#include "records/article.h"
#include "records/customer_supplier.h"
#include "records/journal_entry.h"
#include "records/journal_row.h"
#include "records/kit_component.h"
#include "records/list_price.h"
#include "records/lot_movement.h"
#include "records/lot_movement_row.h"
#include "records/open_item.h"
#include "records/payment_terms.h"
#include "records/stock_movement.h"
#include "records/stock_movement_row.h"
#include "records/zone.h"
#include "storage/exchange/exchange_text.h"
#include "storage/layout/field_value.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace velto::testing {
namespace {

namespace fs = std::filesystem;
using namespace velto::literals;

// Every field of a record given a value its column can carry.
void fill_every_field(const ExchangeMap& map, int32_t description, RecordImage record)
{
    // Each path leads to the field of one column in the given list. The assertion below returns
    // from this helper alone; the caller goes on with whatever has been filled so far.
    std::vector<std::vector<uint32_t>> paths;
    ASSERT_EQ(map.field_list(description, &paths), 0);
    for (size_t i = 0; i < paths.size(); ++i) {
        // A column that leads to no field of this record is passed over, and its bytes stay
        // cleared in both images.
        FieldRef field;
        if (failed(exchange_field_ref(&field, record, paths[i])))
            continue;
        // Dates need six digits that form a day; any other field gets one digit from its position,
        // which fits narrow columns. Position 0 gives "1", position 6 gives "7" and position 7
        // gives "1" again, so neighbouring fields differ and a swap of two columns would show.
        std::string text =
            field_type_of(field.type_word) == FieldType::date ? "150326" : std::to_string(i % 7 + 1);
        // The source is a view of the bytes in text, so text has to live until the transfer below
        // is done.
        FieldRef source{reinterpret_cast<uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), 0, 0};
        (void)RLTransferFieldRef(source, field);
    }
}

// Written with its map and read back into a cleared record, every form of every archive comes back whole.
TEST(ExchangeMaps, EveryArchiveFormComesBackAsItWent)
{
    TempFolder folder;
    int forms = 0;
    for (const ExchangeForm& form : exchange_forms()) {
        if (form.columns.empty())
            continue;
        // A form of rows is found in the map of the archive that owns the rows, not under its own
        // tag. When a layout names this tag as its rows, both the archive and the list number are
        // changed to the owner's.
        Tag archive = form.tag;
        int32_t description = exchange_default_list;
        for (const ArchiveLayout* layout : stored_archives())
            if (layout->rows == form.tag && layout->tag != form.tag)
                archive = layout->tag, description = exchange::row_description(form.variant);
        // A master's form has a number of its own just when the archive has variants; a master
        // without them stays with the default list, which writes no number before its fields.
        if (archive == form.tag && (form.variant != 0 || exchange::last_exchange_variant(archive) > 0))
            description = exchange::master_description(form.variant);
        ExchangeMap map;
        ASSERT_EQ(exchange::load_archive_exchange_map(archive, map), 0) << archive.text();
        // Both images start cleared, so the comparison can take in the whole record: a byte that
        // no column carries is zero on both sides, and a filled byte that fails to come back makes
        // them differ.
        std::vector<uint8_t> sent(form.size), back(form.size);
        RecordImage out{form.fields, form.size, sent.data()}, in{form.fields, form.size, back.data()};
        RLClearRecord(out);
        RLClearRecord(in);
        fill_every_field(map, description, out);
        FileSpec spec = folder.spec("form.txt");
        // The same name serves every form, so the file of the form before is deleted first. The
        // handle stays open for both writing and reading, which is why the position is set back to
        // the start after the write.
        FAFileHandle* file =
            FACreateAndOpenFile(&spec, Tag(), Tag("TEXT"), fa_delete_first | fa_open_after_create);
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(RLWriteExchangeRecordEx(map, file, out, nullptr, description, 0, 0), 0);
        ASSERT_EQ(FASetFilePos(file, fa_from_start, 0), 0);
        ExchangeReader reader(file);
        // A numbered line begins with its list number, and the reader must take that number off
        // before the fields. In the default list the first column is already a field, so there is
        // nothing to take.
        if (description != exchange_default_list) {
            EXPECT_EQ(RLReadExchangeRecordNumber(map, reader), description);
        }
        ASSERT_EQ(RLReadExchangeRecordAs(map, reader, in, nullptr, nullptr, description), 0);
        (void)FACloseFile(file);
        EXPECT_EQ(sent, back) << form.tag.text() << " variant " << form.variant;
        RLFreeExchangeMap(map);
        ++forms;
    }
    // Forms without columns are skipped above, so the count makes sure that the loop did not pass
    // by checking next to nothing.
    EXPECT_GT(forms, 60);
}

TEST(ExchangeFiles, NamesAndFields)
{
    // The archive's own extension is cut and another one stays part of the name. The file names
    // further down work in two directions: an archive gives the name it goes out under, and an
    // incoming name gives its archive, matched with its letter case. An archive without a numbered
    // file, such as DBCF, shares "exp.txt".
    EXPECT_EQ(exchange::archive_base_name("Razer.VTQM"), "Razer");
    EXPECT_EQ(exchange::archive_base_name("Razer.dat"), "Razer.dat");
    EXPECT_EQ(exchange::exchange_file_name(Tag("DBLO")), "800_lotti.txt");
    EXPECT_EQ(exchange::exchange_file_name(Tag("DBCF")), "exp.txt");
    EXPECT_EQ(exchange::archive_of_exchange_file("200_carscarico.txt"), Tag("DBMV"));
    EXPECT_EQ(exchange::archive_of_exchange_file("200_CARSCARICO.TXT"), std::nullopt);
    EXPECT_EQ(exchange::archive_of_exchange_file("800_lotti.txt"), std::nullopt) << "lots go out only";
    // The report's name is the time, then the day, then the file's name: 14:30:07 on 5 March 2016
    // gives "143007", "050316" and "200_carscarico". The zero between month and day in the braces
    // does not appear in it.
    EXPECT_EQ(exchange::report_file_name({2016, 3, 0, 5, 14, 30, 7, 0}, "200_carscarico", ".err"),
              "143007050316200_carscarico.err");

    struct Case
    {
        std::string_view line;
        size_t room;
        std::vector<std::string_view> fields;
    };
    // Each call takes one field off the front of the rest. A tab or the line end closes a field,
    // two tabs together give an empty one, and past the end the result is empty. With a room of 10
    // the fifteen digits are cut to "1234567890", yet the rest moves past the whole field, so the
    // next call gives "X".
    for (const Case& c : {Case{"AB\tCD\r\n", 10, {"AB", "CD", ""}}, Case{"A\t\tB", 10, {"A", "", "B", ""}},
                          Case{"123456789012345\tX", 10, {"1234567890", "X"}}}) {
        std::string_view rest = c.line;
        for (std::string_view expected : c.fields)
            EXPECT_EQ(exchange::read_tab_field(rest, c.room), expected) << c.line;
    }
}

// The number of records as the server counts them now. Tests compare it before and after an import
// to tell an update from an added record.
int32_t records_of(Tag archive)
{
    DBStatus status;
    EXPECT_EQ(VDXGetDBStatus(archive, 0, &status), 0);
    return status.records;
}

// The fixture reopens the starter archive with every stored layout described to the server, and
// gives the tests customers, files beside the archive and the exchange text of a customer.
// Expected text is made through the same map as the import uses, so a test compares what travels
// and not a copy of the format typed by hand.
class ExchangeTest : public StarterTest
{
protected:
    void SetUp() override
    {
        StarterTest::SetUp();
        // A fatal failure inside the base's SetUp returns from that method only, so it has to be
        // asked for here before the archive is touched.
        if (HasFatalFailure())
            return;
        // The descriptions and the program areas are in place before the archive is unloaded and
        // opened again, so that the opening below already finds them.
        for (const ArchiveLayout* layout : stored_archives())
            ASSERT_EQ(db::Server::instance().describe(db::archive_desc(*layout)), 0);
        register_program_areas();
        ASSERT_EQ(unload_archive(), 0);
        ASSERT_EQ(open(), 0);
        // Reports left by the opening are dropped, since a test may count the ones its own action
        // makes.
        reports().clear();
    }

    // Returns the new record's id. A refused card gives a failure that does not stop the test, and
    // the error comes back in place of the id.
    static int32_t add_customer(std::string_view code, std::string_view name, std::string_view town)
    {
        db::CardOf<CustomerSupplier> customer{cleared_record<CustomerSupplier>()};
        customer.master.code.assign_cut(code);
        customer.master.name.assign_cut(name);
        customer.master.town.assign_cut(town);
        customer.master.summary_account_position = 1;
        Result id = db::add_card(customer);
        EXPECT_GT(id, 0) << code;
        return id;
    }
    static CustomerSupplier customer(std::string_view code)
    {
        // A code that is not found fails the test without ending it, and an empty customer is
        // returned, so the comparison that follows fails as well instead of reading through an
        // empty result.
        db::Found<CustomerSupplier> found =
            db::find<CustomerSupplier>(CustomerSupplier::by_code.number, db::key_bytes(code));
        EXPECT_TRUE(found) << code;
        return found ? *found : CustomerSupplier{};
    }
    // The customer without what the store stamps on each write.
    static std::string card_bytes(CustomerSupplier c)
    {
        // The parameter is a copy, so clearing the header leaves the caller's record alone. All
        // the remaining bytes are compared, which catches a change in a field that no test names.
        c.header = RecordHeader{};
        return std::string(reinterpret_cast<const char*>(&c), sizeof c);
    }

    fs::path path_of(const FileSpec& spec)
    {
        std::string path;
        EXPECT_EQ(system_path(spec, path), 0);
        return path;
    }
    FileSpec file_beside(std::string_view name) { return folder.spec(name); }

    void write_file(const FileSpec& spec, std::string_view bytes)
    {
        // Binary mode keeps "\r\n" and stray bytes as they are given. Opening the stream empties
        // an earlier file of the same name, so a test can write the same spec again.
        std::ofstream out(path_of(spec), std::ios::binary);
        out << bytes;
    }

    static std::string customer_bytes_of(std::string_view code) { return card_bytes(customer(code)); }
    // Builds the text an export in the default list would give, one line for each code and in the
    // order of the codes. The customers are read from the archive open at this moment, so a test
    // that changes archive must call this first.
    static std::string customers_file(std::initializer_list<std::string_view> codes)
    {
        ExchangeMap map;
        EXPECT_EQ(exchange::load_archive_exchange_map(CustomerSupplier::tag, map), 0);
        std::string text;
        for (std::string_view code : codes) {
            CustomerSupplier c = customer(code);
            std::string line;
            EXPECT_EQ(RLExchangeRecordText(map, record_image(c), nullptr, exchange_default_list, 0, 0, line),
                      0);
            text += line;
        }
        RLFreeExchangeMap(map);
        return text;
    }
};

TEST_F(ExchangeTest, CustomersTravelToAnEmptyCompanyAndACodeWithATownChangesOnlyTheTown)
{
    add_customer("C00001", "Bianchi Costruzioni Srl", "Verona");
    add_customer("C00002", "Rossi Impianti Snc", "Padova");
    add_customer("C00003", "Verdi Legnami Spa", "Vicenza");
    // The text and the bytes of the three customers are taken while their company is still open;
    // after the archive is changed they could no longer be read.
    std::string file = customers_file({"C00001", "C00002", "C00003"});
    std::vector<std::string> sent;
    for (std::string_view code : {"C00001", "C00002", "C00003"})
        sent.push_back(card_bytes(customer(code)));

    FileSpec other = folder.spec("Vuota.vtqm");
    std::string other_path = path_of(other);
    ASSERT_EQ(unload_archive(), 0);
    ASSERT_EQ(db::create_archive(other_path, {"Ditta Vuota", "09876543210", 2026, 1, 2}), 0);
    ASSERT_EQ(open_archive(false, &other), 0);
    FileSpec spec = file_beside("clienti.txt");
    write_file(spec, file);
    ArchiveDesc* desc = get_archive_desc(CustomerSupplier::tag);
    ASSERT_NE(desc, nullptr);
    ExchangeMap map;
    ASSERT_EQ(exchange::load_archive_exchange_map(CustomerSupplier::tag, map), 0);
    // The first count is the records imported and the second those refused. In the empty company
    // the three lines are additions, so {3, 0, 0} with equal bytes means that every field in use
    // has its column in the map.
    EXPECT_EQ(import_exchange_file(spec, *desc, &map, {}), (ImportCounts{3, 0, 0}));
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(card_bytes(customer("C0000" + std::to_string(i + 1))), sent[i]) << i;

    // The check as new finds the code first, so that a line of two fields is an update.
    std::vector<std::vector<uint32_t>> code_and_town = {{Tag("CFCD").value}, {Tag("CFLO").value}};
    // This map has two columns, each a path of one tag: the code that finds the customer and the
    // town. The fields it does not name must keep what the store holds.
    std::vector<uint8_t> bytes = make_exchange_map(code_and_town, {});
    ExchangeMap sparse;
    ASSERT_EQ(RLLoadExchangeMapFromBytes(sparse, bytes), 0);
    write_file(spec, "C00002\tTreviso\r\n");
    CustomerSupplier before = customer("C00002");
    EXPECT_EQ(import_exchange_file(spec, *desc, &sparse, {}), (ImportCounts{1, 0, 0}));
    CustomerSupplier after = customer("C00002");
    EXPECT_EQ(after.town.view(), "Treviso");
    // With the old town put back, the two records must be equal byte for byte, which proves that
    // the import touched nothing else.
    after.town = before.town;
    EXPECT_EQ(card_bytes(after), card_bytes(before)) << "only the town changed";
    RLFreeExchangeMap(map);
    RLFreeExchangeMap(sparse);
}

// What the server sends this station goes into the import's message report, not into boxes.
TEST_F(ExchangeTest, TheServersMessagesGoIntoTheImportsMessageReport)
{
    add_customer("C00001", "Bianchi Costruzioni Srl", "Verona");
    FileSpec spec = file_beside("clienti.txt");
    write_file(spec, customers_file({"C00001"}));
    // Both messages are sent before the import starts, so they are already waiting when it runs
    // and come out in the order they were sent.
    ASSERT_EQ(VDXSendMessage("Archivio in manutenzione alle 13", -1), 0);
    ASSERT_EQ(VDXSendMessage("Salvataggio completato", -1), 0);
    ArchiveDesc* desc = get_archive_desc(CustomerSupplier::tag);
    ASSERT_NE(desc, nullptr);
    ExchangeMap map;
    ASSERT_EQ(exchange::load_archive_exchange_map(CustomerSupplier::tag, map), 0);
    EXPECT_EQ(import_exchange_file(spec, *desc, &map, {true, false, true}), (ImportCounts{1, 0, 0}));
    RLFreeExchangeMap(map);
    // The name is built as for the error reports: 09:00:00 on 10 March 2026, then the file's name
    // without its extension. It depends on the clock that the tests run with.
    std::ifstream in(path_of(file_beside("090000100326clienti.msg")), std::ios::binary);
    std::string report{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(report, "Archivio in manutenzione alle 13\r\nSalvataggio completato\r\n");
    // The import has taken the messages from the server, so asking again finds none; a message
    // left there would be shown a second time.
    EXPECT_TRUE(db::list_archives().message.empty()) << "taken once";
}

// The server writes the open archive's changes with the customers' own map; replayed
// into another archive they make the same customers, and the replay records nothing.
TEST_F(ExchangeTest, ChangesRecordedWhileTheArchiveIsOpenReplayIntoAnotherArchive)
{
    // Recording needs both the general flag and the one for customers, and they must be set before
    // the first change. From here there are four changes to record: two additions, the move to
    // Milano and the deletion of C00002.
    change(company_state().status, [](SystemStatus& s) {
        s.change_export_flags.set(SystemStatus::ChangeExportFlags::automatic_export);
        s.change_export_flags.set(SystemStatus::ChangeExportFlags::customers_suppliers);
    });
    add_customer("C00001", "Bianchi Costruzioni Srl", "Verona");
    add_customer("C00002", "Rossi Impianti Snc", "Padova");
    db::CardOf<CustomerSupplier> moved{customer("C00001")};
    moved.master.town.assign_cut("Milano");
    ASSERT_EQ(db::update_card(moved, moved.master.header.id), 0);
    db::Found<CustomerSupplier> gone =
        db::find<CustomerSupplier>(CustomerSupplier::by_code.number, db::key_bytes("C00002"));
    ASSERT_TRUE(gone);
    ASSERT_EQ(VDXDeleteArc(CustomerSupplier::tag, gone->header.id), 0);
    // Read after the last change to C00001, so the other archive has to arrive at the final state
    // and not at the customer as first added.
    std::string sent = customer_bytes_of("C00001");
    fs::path change_file = path_of(folder.spec("Rossi_Out")) / "100_auto_export.txt";
    ASSERT_TRUE(fs::exists(change_file));
    std::string changes;
    {
        std::ifstream in(change_file, std::ios::binary);
        changes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Each change starts with a line that gives its kind, the archive's tag and a company number,
    // where 0 is the open company. The record's own line follows it.
    EXPECT_EQ(changes.find("#ADD\tDBCF\t0\r\n"), 0u) << changes;

    FileSpec other = folder.spec("Sede.vtqm");
    ASSERT_EQ(unload_archive(), 0);
    ASSERT_EQ(db::create_archive(path_of(other), {"Ditta Sede", "09876543210", 2026, 1, 2}), 0);
    ASSERT_EQ(open_archive(false, &other), 0);
    // The second archive gets the same flags. Without them the missing "Sede_Out" folder at the
    // end would prove nothing, because no change would be recorded there anyway.
    change(company_state().status, [](SystemStatus& s) {
        s.change_export_flags.set(SystemStatus::ChangeExportFlags::automatic_export);
        s.change_export_flags.set(SystemStatus::ChangeExportFlags::customers_suppliers);
    });
    FileSpec spec = file_beside("100_auto_export.txt");
    write_file(spec, changes);
    // The four changes count as four imports: both additions, the move and the deletion. They must
    // be replayed in the file's order, as C00002 has to be there before it can be deleted.
    EXPECT_EQ(import_mixed_exchange_file(spec, {}), (ImportCounts{4, 0, 0}));
    EXPECT_EQ(customer_bytes_of("C00001"), sent);
    EXPECT_FALSE(db::find<CustomerSupplier>(CustomerSupplier::by_code.number, db::key_bytes("C00002")));
    EXPECT_FALSE(fs::exists(path_of(folder.spec("Sede_Out"))))
        << "nothing echoed back, and no folder made for it";
}

// A journal entry travels in the form its kind reads: lines 1 and 2 for a general entry.
TEST_F(ExchangeTest, AJournalEntryGoesOutInItsKindsLinesAndComesBackAsAnUpdate)
{
    // The bit 0x10 puts the journal among the archives of the pending export; the stock movements'
    // tests use 0x1 in the same way.
    change(company_state().status, [](SystemStatus& s) { s.batch_export_archives = 0x10; });
    GeneralCard entry = general_entry("GIRO", day(5, 3), {{"03.02.001", "03.01.001", "250"}});
    Result id = db::add_card(entry);
    ASSERT_GT(id, 0);
    JournalRow before{};
    // The first row is kept from before the export, to be compared with the same row after the
    // entry has come back.
    ASSERT_EQ(VDXGetNthDetail(JournalRow::tag, id, 1, &before, sizeof before), 0);
    ASSERT_EQ(export_pending_records(JournalEntry::tag), 0);
    std::ifstream in(path_of(folder.spec("Rossi_Out")) / "600_primanota.txt", std::ios::binary);
    std::string sent{std::istreambuf_iterator<char>(in), {}};
    // The master's line begins with 1 and the row's with 2. These leading numbers tell the reader
    // which list of columns a line follows.
    ASSERT_EQ(sent.compare(0, 2, "1\t"), 0) << sent;
    EXPECT_NE(sent.find("\r\n2\t"), std::string::npos) << sent;

    ArchiveDesc* desc = get_archive_desc(JournalEntry::tag);
    ASSERT_NE(desc, nullptr);
    FileSpec spec = file_beside("600_primanota.txt");
    write_file(spec, sent);
    // No map is passed for a numbered file; the import finds the lists by the archive and the
    // number at the start of each line. One imported record and a journal that still holds one
    // entry mean that the entry was updated, not added again.
    EXPECT_EQ(import_exchange_file(spec, *desc, nullptr, {}), (ImportCounts{1, 0, 0}));
    EXPECT_EQ(records_of(JournalEntry::tag), 1);
    JournalRow after{};
    ASSERT_EQ(VDXGetNthDetail(JournalRow::tag, id, 1, &after, sizeof after), 0);
    EXPECT_EQ(after.debit_amount, before.debit_amount);
    EXPECT_EQ(after.debit_account, before.debit_account);

    // The leading "1\t" is taken off and 11 put in its place. The run stops there without counting
    // the line, so even the refused count stays at zero.
    write_file(spec, "11\t" + sent.substr(2));
    EXPECT_EQ(import_exchange_file(spec, *desc, nullptr, {}), (ImportCounts{0, 0, 0}))
        << "a kind of entry that does not exist ends the run";
}

// A VAT entry whose two instalments were typed goes out with them and comes
// back as the update of itself: one open item, due as it was.
TEST_F(ExchangeTest, AVatEntryWithTypedInstalmentsComesBackToTheSameOpenItem)
{
    change(company_state().status, [](SystemStatus& s) { s.batch_export_archives = 0x10; });
    refresh_local_status();
    add_customer("C00001", "Bianchi Costruzioni Srl", "Verona");
    PaymentTerms terms = cleared_record<PaymentTerms>();
    terms.code.assign_cut("R2");
    terms.description.assign_cut("30-60 giorni");
    // With a custom interval and two instalments, the entry below can carry dates and amounts of
    // its own.
    terms.interval_kind = PaymentTerms::IntervalKind::custom;
    terms.installment_count = 2;
    ASSERT_GT(db::put(terms, 0), 0);
    VatCard entry = vat_document("FV", "C00001", day(5, 3), "7", {{"08.01.001", "1000", "22", "220"}});
    // The document is 1000 plus 22% VAT, 1220 in all, and the typed instalments of 500 and 720 add
    // up to it. They fall on 4 April and 4 May, 30 and 60 days after 5 March. Unequal amounts show
    // whether the typed split survives, since an even split would give 610 twice.
    entry.master.payment_terms_code.assign_cut("R2");
    entry.master.installments[0] = {day(4, 4), {{}, eur("500")}};
    entry.master.installments[1] = {day(4, 5), {{}, eur("720")}};
    Result id = db::add_card(entry);
    ASSERT_GT(id, 0);
    // Collects every open item that belongs to the entry, not just the first, so that a second
    // item made by the import shows up as a size of two.
    auto item_of_entry = [&]() {
        std::vector<OpenItem> items;
        for (const OpenItem& item :
             testing::stored_records<OpenItem>(OpenItem::by_journal_entry_number.number))
            if (item.journal_entry_number == id)
                items.push_back(item);
        return items;
    };
    std::vector<OpenItem> before = item_of_entry();
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(before[0].installments[1].due_date, day(4, 5));

    ASSERT_EQ(export_pending_records(JournalEntry::tag), 0);
    std::ifstream in(path_of(folder.spec("Rossi_Out")) / "600_primanota.txt", std::ios::binary);
    std::string sent{std::istreambuf_iterator<char>(in), {}};
    // A VAT entry uses the list numbered 3 for its master, where the general entry of the test
    // before uses 1.
    ASSERT_EQ(sent.compare(0, 2, "3\t"), 0) << "a VAT entry's lines: " << sent;
    FileSpec spec = file_beside("600_primanota.txt");
    write_file(spec, sent);
    ArchiveDesc* desc = get_archive_desc(JournalEntry::tag);
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(import_exchange_file(spec, *desc, nullptr, {}), (ImportCounts{1, 0, 0}));
    std::vector<OpenItem> after = item_of_entry();
    ASSERT_EQ(after.size(), 1u) << "the same item, not a second one";
    // The id must be the same too: an item deleted and made anew would still have the right size,
    // dates and amounts, but whatever refers to the old item would have lost it.
    EXPECT_EQ(after[0].header.id, before[0].header.id);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(after[0].installments[i].due_date, before[0].installments[i].due_date) << i;
        EXPECT_EQ(after[0].installments[i].amount.euro, before[0].installments[i].amount.euro) << i;
    }
}

// An article line carries the master alone: a kit replayed as changed keeps its components.
TEST_F(ExchangeTest, AKitChangedByTheReplayKeepsItsComponents)
{
    // The screw is stored before the kit, because the kit's component row names it by its code.
    for (std::string_view code : {"VITE", "KIT"}) {
        db::CardOf<Article, KitComponent> article{cleared_record<Article>()};
        article.master.code.assign_cut(code);
        article.master.description.assign_cut(code);
        article.master.kind = code == "KIT" ? Article::Kind::kit : Article::Kind::standard;
        article.master.unit.assign_cut("PZ");
        article.master.unit_factor = Quantity::from_text("1");
        if (code == "KIT") {
            KitComponent component = cleared_record<KitComponent>();
            component.article_code.assign_cut("VITE");
            component.quantity = Quantity::from_text("4");
            article.rows.push_back(component);
        }
        ASSERT_GT(db::add_card(article), 0) << code;
    }
    db::Found<Article> kit = db::find<Article>(Article::by_code.number, db::key_bytes("KIT"));
    ASSERT_TRUE(kit);
    // Only this copy gets the new description. The store keeps the old one until the replay, so
    // the text found afterwards can have come from the file alone.
    Article changed = *kit;
    changed.description.assign_cut("Kit di fissaggio");
    ExchangeMap map;
    ASSERT_EQ(exchange::load_archive_exchange_map(Article::tag, map), 0);
    std::string line;
    // Articles are written in their list number 1, not in the default list that the customers use.
    ASSERT_EQ(RLExchangeRecordText(map, record_image(changed), nullptr, 1, 0, 0, line), 0);
    RLFreeExchangeMap(map);
    FileSpec spec = file_beside("100_auto_export.txt");
    write_file(spec, "#MOD\tDBMG\t0\r\n" + line);
    EXPECT_EQ(import_mixed_exchange_file(spec, {}), (ImportCounts{1, 0, 0}));
    // The card is read with its rows. The file carried no component, and the import must not take
    // that to mean that the kit has none.
    db::FoundCard<Article, KitComponent> stored = db::read_card<Article, KitComponent>(kit->header.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored.card->master.description.view(), "Kit di fissaggio");
    ASSERT_EQ(stored.card->rows.size(), 1u);
    EXPECT_EQ(stored.card->rows[0].article_code.view(), "VITE");
}

TEST_F(ExchangeTest, ACardOfAnArchiveWithoutANumberedFileGoesToTheOtherArchivesFile)
{
    int32_t id = add_customer("C00001", "Bianchi Costruzioni Srl", "Verona");
    ArchiveDesc* desc = get_archive_desc(CustomerSupplier::tag);
    ASSERT_NE(desc, nullptr);
    // The card is loaded into the description's own buffers, and the append writes what it finds
    // there. The two calls in a row show that the second adds to the file and does not replace it.
    ASSERT_EQ(read_card_record(*desc, id), 0);
    ASSERT_EQ(append_exchange_record(*desc), 0);
    ASSERT_EQ(append_exchange_record(*desc), 0);
    std::ifstream in(path_of(folder.spec("Rossi_Out")) / "exp.txt", std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(text, customers_file({"C00001"}) + customers_file({"C00001"}))
        << "appended, in the default list";
}

// A field whose text is no value of its type refuses its record alone, with a
// line that names the column; the lines around it are imported.
TEST_F(ExchangeTest, ARecordWithAnUnreadableFieldIsRefusedAndTheRestImported)
{
    ArchiveDesc* desc = get_archive_desc(CustomerSupplier::tag);
    ASSERT_NE(desc, nullptr);
    // The order of the tags decides the column numbers in the report, which count from 1: the date
    // of birth, last here, is column 4.
    std::vector<std::vector<uint32_t>> columns = {
        {Tag("CFCD").value}, {Tag("CFDE").value}, {Tag("CFCR").value}, {Tag("CFDN").value}};
    std::vector<uint8_t> bytes = make_exchange_map(columns, {});
    ExchangeMap map;
    ASSERT_EQ(RLLoadExchangeMapFromBytes(map, bytes), 0);
    FileSpec spec = file_beside("clienti.txt");
    // The given length, 235, is exactly that of the text up to the last letter of "Viola", so the
    // last line has neither its other fields nor a line end. Whoever changes a line must change
    // the length with it.
    write_file(spec, std::string("C00001\tBianchi Srl\t1\t150380\r\n"
                                 "C00002\tRossi Snc\t1\t31XX80\r\n"
                                 "C00003\tVerdi Spa\tuno\t      \r\n"
                                 "C00004\tNeri Sas\t1\t      \r\n"
                                 // a byte that is no text, and a line that a lone LF does not end
                                 "C00005\tGialli\x01Snc\t1\t      \r\n"
                                 "C00006\tBlu Srl\t1\t      \nC00007\tRosa Srl\t1\t      \r\n"
                                 // a number wider than its field
                                 "C00009\tNeri Srl\t123456789\t      \r\n"
                                 "C00008\tViola",
                                 235));
    // The three imported are C00001, C00004 and C00008. The five refused are the bad date, the
    // word in place of a number, the control byte, the two lines joined by a lone LF, which count
    // as one record, and the number that is too wide.
    EXPECT_EQ(import_exchange_file(spec, *desc, &map, {}), (ImportCounts{3, 5, 0}));
    EXPECT_FALSE(db::find<CustomerSupplier>(CustomerSupplier::by_code.number, db::key_bytes("C00005")));
    for (std::string_view joined : {"C00006", "C00007"})
        EXPECT_FALSE(db::find<CustomerSupplier>(CustomerSupplier::by_code.number, db::key_bytes(joined)));
    EXPECT_EQ(customer("C00008").name, "Viola") << "a last line cut short of its line end";
    // The six digits are day, month and a year of two digits: "150380" is 15 March 1980.
    EXPECT_EQ(customer("C00001").birth_date, day(15, 3, 1980));
    EXPECT_TRUE(db::find<CustomerSupplier>(CustomerSupplier::by_code.number, db::key_bytes("C00004")))
        << "a blank date is no date";
    EXPECT_FALSE(db::find<CustomerSupplier>(CustomerSupplier::by_code.number, db::key_bytes("C00002")));
    std::string report;
    // The report's name begins with the time of the run, so it is looked for by its extension.
    for (const fs::directory_entry& entry : fs::directory_iterator(path_of(folder.spec())))
        if (entry.path().extension() == ".err") {
            std::ifstream in(entry.path(), std::ios::binary);
            report.assign(std::istreambuf_iterator<char>(in), {});
        }
    // The message quotes the text that could not be read, and the refused line follows it whole,
    // so it can be corrected and imported again.
    EXPECT_NE(report.find("// Colonna 4: \"31XX80\"\r\nC00002\tRossi Snc"), std::string::npos) << report;
    EXPECT_NE(report.find("// Colonna 3: \"uno\""), std::string::npos) << report;
    EXPECT_NE(report.find("// Colonna 2: \"Gialli<01>Snc\""), std::string::npos) << report;
    // The record goes on past the lone LF up to the next "\r\n", so the next customer's code ends
    // up in the date's column. The quoted text leaves out the LF itself, while the control byte
    // above is shown as "<01>".
    EXPECT_NE(report.find("// Colonna 4: \"      C00007\""), std::string::npos) << report;
    EXPECT_NE(report.find("// Colonna 3: \"123456789\""), std::string::npos) << report;
    RLFreeExchangeMap(map);
}

// Adds to the exchange fixture one article that can be moved and turns on the pending export of
// the stock movements. The tests follow the mark, the number of the last movement exported, which
// must not pass a movement that has not gone out.
class MovementExchange : public ExchangeTest
{
protected:
    void SetUp() override
    {
        ExchangeTest::SetUp();
        if (HasFatalFailure())
            return;
        // The rows made by load name this article, so it has to be stored before the first
        // movement.
        db::CardOf<Article, KitComponent> article{cleared_record<Article>()};
        article.master.code.assign_cut("VITE");
        article.master.description.assign_cut("Viti autofilettanti");
        article.master.kind = Article::Kind::standard;
        article.master.unit.assign_cut("PZ");
        article.master.unit_factor = Quantity::from_text("1");
        ASSERT_GT(db::add_card(article), 0);
        change(company_state().status, [](SystemStatus& s) { s.batch_export_archives = 0x1; });
        refresh_local_status();
    }
    // Stores a load of the given whole quantity into warehouse 01, as one row at 2.00 euro (200
    // with two decimals), and returns the movement's id. The ids serve as the expected values of
    // the mark.
    static int32_t load(int quantity)
    {
        db::CardOf<StockMovement, StockMovementRow> card{cleared_record<StockMovement>()};
        card.master.date = day(2, 3);
        card.master.causal_code.assign_cut("CAF");
        card.master.kind = StockMovement::Kind::load;
        card.master.entry_warehouse_code.assign_cut("01");
        card.master.entry_depot_code.assign_cut("01");
        StockMovementRow row = cleared_record<StockMovementRow>();
        row.article_code.assign_cut("VITE");
        row.unit.assign_cut("PZ");
        row.quantity = row.fiscal_quantity = Quantity(quantity, 0);
        row.fiscal_unit_price = {Amount(0, 0), Amount(200, 2)};
        card.rows.push_back(row);
        Result id = db::add_card(card);
        EXPECT_GT(id, 0);
        return id;
    }
    // The server is asked for its current status, which is written into a local copy. The export
    // moves the mark on the server, and the program's own status is left as it is by this reading.
    static int32_t mark()
    {
        SystemStatus status = company_state().status;
        EXPECT_EQ(VDXUpdate_Local_Systatus(&status, sizeof status), 0);
        return status.last_exported_movement_number;
    }
    static int32_t movements()
    {
        DBStatus status;
        EXPECT_EQ(VDXGetDBStatus(StockMovement::tag, 0, &status), 0);
        return status.records;
    }
    fs::path outgoing() { return path_of(folder.spec("Rossi_Out")); }
    // Gives an empty text when the file cannot be opened, so that a missing file counts as no
    // movement in masters_in.
    std::string outgoing_file()
    {
        std::ifstream in(outgoing() / "200_carscarico.txt", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

// Lines that begin with the master's number, one a movement.
int32_t masters_in(const std::string& text)
{
    // Looks at the start of each line only, so a "1" followed by a tab inside a line is not
    // counted. For a file whose lines begin with 1, 2, 1 and 2 the result is 2.
    int32_t n = 0;
    for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        if (text.compare(at, 2, "1\t") == 0)
            ++n;
        // The check must come before the loop's step: with no further line end, find gives npos,
        // and npos + 1 wraps to 0, which would start the text again without end.
        if (text.find('\n', at) == std::string::npos)
            break;
    }
    return n;
}

TEST_F(MovementExchange, PendingMovementsGoOutAndAFailedAppendLeavesTheMarkBeforeIt)
{
    int32_t first = load(5), second = load(7);
    ASSERT_EQ(export_pending_records(StockMovement::tag), 0);
    EXPECT_EQ(mark(), second);
    std::string sent = outgoing_file();
    EXPECT_EQ(masters_in(sent), 2) << sent;
    EXPECT_NE(first, second);

    // A file that cannot be opened: the movement stays pending, and goes with the next run.
    fs::remove(outgoing() / "200_carscarico.txt");
    // A folder under the file's name makes the opening fail on any system and for any user. It is
    // empty, so fs::remove can take it away again.
    fs::create_directory(outgoing() / "200_carscarico.txt");
    int32_t third = load(9);
    EXPECT_TRUE(failed(export_pending_records(StockMovement::tag)));
    EXPECT_EQ(mark(), second);
    fs::remove(outgoing() / "200_carscarico.txt");
    // The next run starts from the mark, which is still the second movement. The file is a new
    // one, so the single master found in it is the third movement.
    ASSERT_EQ(export_pending_records(StockMovement::tag), 0);
    EXPECT_EQ(mark(), third);
    EXPECT_EQ(masters_in(outgoing_file()), 1);

    // The first file comes back: its movements update what they were, and a
    // movement saved since the last export goes out before the mark jumps past it.
    fs::remove(outgoing() / "200_carscarico.txt");
    int32_t fourth = load(11);
    fs::create_directory(path_of(folder.spec("Rossi_In")));
    std::ofstream(path_of(folder.spec("Rossi_In")) / "200_carscarico.txt", std::ios::binary) << sent;
    // The incoming file holds the first two movements as they went out. The fourth is still
    // pending here, so the import has to export it before it moves the mark.
    ASSERT_EQ(import_in_folder(get_archive_spec(), {}, true), 0);
    // The four are the three exported before and the one just loaded; a fifth would mean that an
    // incoming movement had been added under a new number.
    EXPECT_EQ(movements(), 4) << "updates, not new movements";
    EXPECT_EQ(mark(), fourth);
    EXPECT_EQ(masters_in(outgoing_file()), 1) << "the local movement went out first";
    EXPECT_FALSE(fs::exists(path_of(folder.spec("Rossi_In")) / "200_carscarico.txt"));
    for (const fs::directory_entry& entry : fs::directory_iterator(path_of(folder.spec("Rossi_In"))))
        EXPECT_NE(entry.path().extension(), ".err") << "both movements were updates";
    // A file that was imported is moved into "Old" and leaves the incoming folder, so the next run
    // does not take it again.
    EXPECT_FALSE(fs::is_empty(path_of(folder.spec("Rossi_In")) / "Old"));

    // A local movement that cannot go out before the import keeps the mark before it.
    int32_t fifth = load(13);
    fs::remove(outgoing() / "200_carscarico.txt");
    // The export that comes before the import is made to fail in the same way as above. The import
    // must then report the failure, and the mark must stay on the fourth movement, or the fifth
    // would be skipped for good.
    fs::create_directory(outgoing() / "200_carscarico.txt");
    std::ofstream(path_of(folder.spec("Rossi_In")) / "200_carscarico.txt", std::ios::binary) << sent;
    EXPECT_TRUE(failed(import_in_folder(get_archive_spec(), {}, true)));
    EXPECT_EQ(mark(), fourth);
    fs::remove(outgoing() / "200_carscarico.txt");
    ASSERT_EQ(export_pending_records(StockMovement::tag), 0);
    EXPECT_EQ(mark(), fifth);
    EXPECT_EQ(masters_in(outgoing_file()), 1) << "the movement went out at the next run";
}

// A movement whose rows cannot be read is passed over, and the count says so.
TEST_F(MovementExchange, AMovementThatCannotBeReadIsToldByTheManualExport)
{
    load(5);
    load(7);
    ArchiveDesc* desc = get_archive_desc(StockMovement::tag);
    ASSERT_NE(desc, nullptr);
    FileSpec spec = file_beside("movimenti.txt");
    ManualExportCount count;
    {
        // The damage is to a row and not to a master, so the scan of the masters can go on. Of the
        // two movements one is written and one is counted as unread, and the export itself still
        // succeeds.
        DamagedRecord damaged(archive_path, StockMovementRow::tag);
        ASSERT_EQ(export_archive_to_file(*desc, spec, ExchangeMap{}, {}, count), 0);
    }
    EXPECT_EQ(count.written, 1);
    EXPECT_EQ(count.unread, 1);
    // The message gives both counts and the number of the error that stopped the reading, so the
    // user learns that the file is not complete.
    EXPECT_EQ(manual_export_outcome(count),
              std::string("Schede esportate: 1\nNon esportate perché illeggibili: 1 (errore "_w) +
                  std::to_string(count.unread_cause) + ").");
}

TEST_F(ExchangeTest, TheReplayAppliesTheOpenCompanysChangesAndThoseOfSharedArchives)
{
    add_customer("C00001", "Bianchi Costruzioni Srl", "Verona");
    std::string line = customers_file({"C00001"});
    std::string moved = line;
    moved.replace(moved.find("Verona"), 6, "Milano");
    std::string other = line;
    other.replace(other.find("C00001"), 6, "C00009");
    FileSpec spec = file_beside("100_auto_export.txt");
    // Three changes: a modification for the open company (0), an addition made in another company
    // (1) and the deletion of C00077, which does not exist. The first two go in and the third is
    // an error, hence {2, 1, 0}.
    write_file(spec, "#MOD\tDBCF\t0\r\n" + moved + "#ADD\tDBCF\t1\r\n" + other + "#DEL\tDBCF\t0\r\n" +
                         std::string(other).replace(0, 6, "C00077"));
    ImportCounts counts = import_mixed_exchange_file(spec, {});
    EXPECT_EQ(customer("C00001").town.view(), "Milano");
    EXPECT_TRUE(db::find<CustomerSupplier>(CustomerSupplier::by_code.number, db::key_bytes("C00009")))
        << "customers are shared between the companies";
    EXPECT_EQ(counts, (ImportCounts{2, 1, 0})) << "a delete of a customer that is not there is an error";

    // With this setting each company has its own customers and suppliers. The same kind of line
    // that was applied above is now passed over, and it counts neither as imported nor as an
    // error.
    change(company_state().status, [](SystemStatus& s) {
        s.per_company_archives.set(SystemStatus::PerCompanyArchives::own_parties);
    });
    refresh_local_status();
    std::string again = line;
    again.replace(again.find("C00001"), 6, "C00010");
    write_file(spec, "#ADD\tDBCF\t1\r\n" + again);
    EXPECT_EQ(import_mixed_exchange_file(spec, {}), (ImportCounts{0, 0, 0}))
        << "another company's own customer is passed over";
}

// Builds a line of the list 99, which gives a lot to the movement before it. The code is filled
// with blanks to 16 characters and the lot to 30, the widths of their columns; a longer text would
// be cut by the resize.
std::string lot_line(std::string_view article, std::string_view lot, std::string_view quantity)
{
    std::string code(article), identifier(lot);
    code.resize(16, ' ');
    identifier.resize(30, ' ');
    return "99\t" + code + "\t" + identifier + "\t" + std::string(quantity) + "\t1\r\n";
}

TEST_F(MovementExchange, LotLinesReplaceTheMovementsLotsAndALotThatCannotBeMadeIsReported)
{
    load(5);
    load(7);
    ASSERT_EQ(export_pending_records(StockMovement::tag), 0);
    std::string sent = outgoing_file();
    // The search needs a line end before the "1", so it passes over the master at the very start
    // of the file and finds the second one. Adding 1 skips the line end, and the text is cut
    // exactly between the two movements.
    size_t second = sent.find("\n1\t") + 1;
    std::string first_movement = sent.substr(0, second), second_movement = sent.substr(second);
    ArchiveDesc* desc = get_archive_desc(StockMovement::tag);
    ASSERT_NE(desc, nullptr);
    FileSpec spec = file_beside("200_carscarico.txt");
    write_file(spec, first_movement + lot_line("VITE", "L1", "5"));
    // The second run finds the movement and its lot already stored. The lot lines stand for the
    // whole set of the movement's lots, so one lot movement with one row must remain.
    for (int run = 0; run < 2; ++run)
        EXPECT_EQ(import_exchange_file(spec, *desc, nullptr, {}), (ImportCounts{1, 0, 0})) << run;
    EXPECT_EQ(records_of(LotMovement::tag), 1) << "the same file twice keeps one lot movement";
    EXPECT_EQ(records_of(LotMovementRow::tag), 1);

    // The article of the first lot line does not exist, so the whole first movement is refused,
    // together with the good line for L3. The second movement follows it to show that the reader
    // finds its place again: one imported, one refused.
    write_file(spec, first_movement + lot_line("NOSUCH", "L2", "1") + lot_line("VITE", "L3", "1") +
                         second_movement);
    EXPECT_EQ(import_exchange_file(spec, *desc, nullptr, {}), (ImportCounts{1, 1, 0}))
        << "the run goes on with the next movement";
    std::string report;
    for (const fs::directory_entry& entry : fs::directory_iterator(path_of(folder.spec())))
        if (entry.path().extension() == ".err") {
            std::ifstream in(entry.path(), std::ios::binary);
            report.assign(std::istreambuf_iterator<char>(in), {});
        }
    EXPECT_NE(report.find("NOSUCH"), std::string::npos) << report;
    EXPECT_NE(report.find("L3"), std::string::npos) << "the record's other lot lines go with it";

    // A number no movement has is a new movement that keeps it.
    std::string renumbered = first_movement;
    // The first 12 characters are the "1", a tab and the number in a column of ten. The new text
    // has the same length, so the columns after it do not move.
    renumbered.replace(0, 12, "1\t77        ");
    write_file(spec, renumbered);
    int32_t before = records_of(StockMovement::tag);
    EXPECT_EQ(import_exchange_file(spec, *desc, nullptr, {}), (ImportCounts{1, 0, 0}));
    EXPECT_EQ(records_of(StockMovement::tag), before + 1);
    EXPECT_TRUE(db::find_by_id<StockMovement>(77));
}

// Refuses the write of the zone "99" after its check has passed.
class RefusedWrite : public db::Rule
{
public:
    // Runs when the record is being added, after the check has let it through. The card's master
    // is raw bytes here, and the two characters at byte 26 are compared with the zone's code; if
    // the record's layout moves the code, this position must move with it.
    Result added(db::RuleStore&, const db::Card& card) override
    {
        return card.master.compare(26, 2, "99") == 0 ? Result{db::storage_failure} : Result{0};
    }
};

TEST_F(ExchangeTest, AWriteRefusedAfterAGoodCheckIsAnErrorAndGoesToTheReport)
{
    // The rule belongs to the one server that the tests share, so it is removed at the end; left
    // in place, it would refuse the zone "99" in later tests too.
    db::Server::instance().rules().add(Zone::tag, std::make_unique<RefusedWrite>());
    ArchiveDesc* desc = get_archive_desc(Zone::tag);
    ASSERT_NE(desc, nullptr);
    ExchangeMap map;
    ASSERT_EQ(exchange::load_archive_exchange_map(Zone::tag, map), 0);
    FileSpec spec = file_beside("zone.txt");
    write_file(spec, "NO\tNord\r\n99\tNessuna\r\nSU\tSud\r\n");
    // The zones before and after the refused one are imported, so a failed write does not end the
    // run.
    EXPECT_EQ(import_exchange_file(spec, *desc, &map, {}), (ImportCounts{2, 1, 0}));
    bool reported = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(path_of(folder.spec())))
        if (entry.path().extension() == ".err") {
            std::ifstream in(entry.path(), std::ios::binary);
            std::string text{std::istreambuf_iterator<char>(in), {}};
            // The report must open with the archive's tag and contain the refused line as it came,
            // so that the report itself can serve as a file to import.
            reported = text.find("99\tNessuna") != std::string::npos && text.find("// Archivio: TBZO") == 0;
        }
    EXPECT_TRUE(reported);
    db::Server::instance().rules().remove(Zone::tag);
    RLFreeExchangeMap(map);
}

// ---- By hand: an archive to a text file and back, within the user's rights

void grant(Tag archive, Right rights)
{
    // Tags and rights are two lists that go together by position. The search stops at the
    // archive's own place, at the first empty one (tag 0) or at the last, which is taken over when
    // the list is full. The new rights replace the old ones and are not added to them. Both lists
    // are then written back to the user.
    User& user = company_state().user;
    auto tags = get_member(user, &User::right_tags);
    auto words = get_member(user, &User::rights);
    size_t i = 0;
    while (i + 1 < tags.size() && tags[i] != 0 && static_cast<uint32_t>(tags[i]) != archive.value)
        ++i;
    tags[i] = static_cast<int32_t>(archive.value);
    words[i] = static_cast<int16_t>(rights);
    set_member(user, &User::right_tags, tags);
    set_member(user, &User::rights, words);
}

// Runs the exchange by hand as the open company's user. The tests change the user's rights and the
// program's flags, which outlive a test, so both are saved after the archive is open and put back
// before the base closes it.
class ManualExchange : public ExchangeTest
{
protected:
    void SetUp() override
    {
        ExchangeTest::SetUp();
        saved_user = company_state().user;
        saved_flags = program_config().extra_flags;
    }
    void TearDown() override
    {
        company_state().user = saved_user;
        program_config().extra_flags = saved_flags;
        ExchangeTest::TearDown();
    }
    std::string read_file(const FileSpec& spec)
    {
        std::ifstream in(path_of(spec), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The starter's own customers are left out by the selection.
    Result export_customers(const FileSpec& spec, ManualExportCount& count, ManualExportOptions options = {})
    {
        // The filter looks at the record in the description's buffer and lets through the codes
        // that begin with "C0000". It replaces any filter in the options passed, so a test cannot
        // combine it with one of its own.
        options.filter = [](ArchiveDesc& desc) {
            return std::string_view(reinterpret_cast<const char*>(desc.master_buf.data()) +
                                        offsetof(CustomerSupplier, code),
                                    5) == "C0000";
        };
        ArchiveDesc* desc = get_archive_desc(CustomerSupplier::tag);
        EXPECT_NE(desc, nullptr);
        ExchangeMap map;
        EXPECT_EQ(exchange::load_archive_exchange_map(CustomerSupplier::tag, map), 0);
        // The result is kept so that the map can be freed whether the export succeeded or not.
        Result exported = export_archive_to_file(*desc, spec, map, options, count);
        RLFreeExchangeMap(map);
        return exported;
    }

    User saved_user;
    decltype(ProgramConfig::extra_flags) saved_flags;
};

TEST_F(ManualExchange, CustomersExportedByHandComeBackWholeIntoAnEmptyCompany)
{
    add_customer("C00001", "Bianchi Costruzioni Srl", "Verona");
    add_customer("C00002", "Rossi Impianti Snc", "Padova");
    add_customer("C00003", "Verdi Legnami Spa", "Vicenza");
    std::vector<std::string> sent;
    for (std::string_view code : {"C00001", "C00002", "C00003"})
        sent.push_back(customer_bytes_of(code));
    // The supermarket chain's file replaces the articles' export alone.
    program_config().extra_flags.set(ProgramConfig::ExtraFlags::supermarket_files);
    FileSpec spec = file_beside("clienti.txt");
    ManualExportCount count;
    ASSERT_EQ(export_customers(spec, count), 0);
    EXPECT_EQ(count.written, 3);
    EXPECT_EQ(read_file(spec), customers_file({"C00001", "C00002", "C00003"}));

    ManualExportCount headed;
    FileSpec with_names = file_beside("intestato.txt");
    ASSERT_EQ(export_customers(with_names, headed, {.heading_lines = true}), 0);
    std::string headed_text = read_file(with_names);
    // Without its first line the file must equal the one exported with no headings, so the option
    // adds the names and changes nothing in the records.
    EXPECT_EQ(headed_text.substr(headed_text.find("\r\n") + 2), read_file(spec)) << "one heading line first";

    FileSpec other = folder.spec("Vuota.vtqm");
    ASSERT_EQ(unload_archive(), 0);
    ASSERT_EQ(db::create_archive(path_of(other), {"Ditta Vuota", "09876543210", 2026, 1, 2}), 0);
    ASSERT_EQ(open_archive(false, &other), 0);
    ArchiveDesc* desc = get_archive_desc(CustomerSupplier::tag);
    ASSERT_NE(desc, nullptr);
    ExchangeMap map;
    ASSERT_EQ(exchange::load_archive_exchange_map(CustomerSupplier::tag, map), 0);
    // The trial run comes first, while the company is still empty: it counts three records, and
    // the search below must find none of them. Run after the real import, it could not show that
    // nothing was written.
    EXPECT_EQ(import_archive_from_file(spec, desc, &map, {.commit = false}, false), (ImportCounts{3, 0, 0}))
        << "the check counts as the import does";
    EXPECT_FALSE(db::find<CustomerSupplier>(CustomerSupplier::by_code.number, db::key_bytes("C00001")))
        << "and changes nothing";
    EXPECT_EQ(import_archive_from_file(spec, desc, &map, {}, false), (ImportCounts{3, 0, 0}));
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(customer_bytes_of("C0000" + std::to_string(i + 1)), sent[i]) << i;
    // In delete mode the same file names the customers to take out, and the first count then gives
    // the records deleted.
    EXPECT_EQ(import_archive_from_file(spec, desc, &map, {.delete_mode = true}, false),
              (ImportCounts{3, 0, 0}));
    EXPECT_FALSE(db::find<CustomerSupplier>(CustomerSupplier::by_code.number, db::key_bytes("C00002")));
    RLFreeExchangeMap(map);
}

TEST_F(ManualExchange, TheUsersArchiveRightsBoundWhatIsExportedAndImported)
{
    add_customer("C00001", "Bianchi Costruzioni Srl", "Verona");
    FileSpec spec = file_beside("clienti.txt");
    ManualExportCount count;
    // The right to add says nothing about reading, so the export is refused before it makes a
    // file.
    grant(CustomerSupplier::tag, Right::add);
    EXPECT_EQ(export_customers(spec, count), msg::right_missing) << "export needs consult";
    EXPECT_FALSE(fs::exists(path_of(spec)));

    grant(CustomerSupplier::tag, Right::consult);
    ASSERT_EQ(export_customers(spec, count), 0);
    ArchiveDesc* desc = get_archive_desc(CustomerSupplier::tag);
    ExchangeMap map;
    ASSERT_EQ(exchange::load_archive_exchange_map(CustomerSupplier::tag, map), 0);
    struct Case
    {
        Right granted;
        bool delete_mode;
        bool allowed;
    };
    const Right add_modify =
        static_cast<Right>(static_cast<int>(Right::add) | static_cast<int>(Right::modify));
    // The file holds a customer that is already stored. Consulting alone or adding alone does not
    // let it in, and adding with modifying allows the import but not the delete mode. Just the
    // last case is allowed, and it leaves the customer in place for the deletion that follows.
    for (Case c : {Case{Right::consult, false, false}, Case{Right::add, false, false},
                   Case{add_modify, true, false}, Case{add_modify, false, true}}) {
        grant(CustomerSupplier::tag, c.granted);
        ImportCounts counts =
            import_archive_from_file(spec, desc, &map, {.delete_mode = c.delete_mode}, false);
        EXPECT_EQ(counts.imported, c.allowed ? 1 : 0) << static_cast<int>(c.granted) << c.delete_mode;
    }
    // The right to remove is enough for the delete mode by itself. This comes last because it
    // takes away the customer that the cases above need.
    grant(CustomerSupplier::tag, Right::remove);
    EXPECT_EQ(import_archive_from_file(spec, desc, &map, {.delete_mode = true}, false),
              (ImportCounts{1, 0, 0}));
    RLFreeExchangeMap(map);

    // A mixed file: the records of an archive the user may not change are errors, the rest goes in.
    add_customer("C00002", "Rossi Impianti Snc", "Padova");
    std::string line = customers_file({"C00002"});
    std::string moved = line;
    moved.replace(moved.find("Padova"), 6, "Milano");
    FileSpec mixed = file_beside("tutto.txt");
    write_file(mixed, "#MOD\tDBCF\t0\r\n" + moved);
    grant(CustomerSupplier::tag, Right::consult);
    // No description or map is passed for a mixed file, because each record names its archive in
    // the line before it. The missing right is therefore found record by record and counted as an
    // error.
    EXPECT_EQ(import_archive_from_file(mixed, nullptr, nullptr, {}, true), (ImportCounts{0, 1, 0}));
    EXPECT_EQ(customer("C00002").town.view(), "Padova");
    EXPECT_EQ(import_mixed_exchange_file(mixed, {}), (ImportCounts{1, 0, 0}))
        << "the replay of the links is no user's";
    EXPECT_EQ(customer("C00002").town.view(), "Milano");
}

// The lists' prices have no card, yet they leave and come back by hand as any archive does: an
// imported price replaces the one of its list and article.
TEST_F(ManualExchange, ListPricesGoOutAndComeBackOverTheirListAndArticle)
{
    db::CardOf<Article> article{cleared_record<Article>()};
    article.master.code.assign_cut("VITE");
    article.master.description.assign_cut("Vite da legno");
    article.master.unit.assign_cut("PZ");
    article.master.unit_factor = Quantity::from_text("1");
    int32_t vite = db::add_card(article);
    ASSERT_GT(vite, 0);
    // Creates the prices of list 5; the number made is kept, since the export has to write that
    // many and the import to read them all back.
    ListPricesOutcome made = make_list_prices(5, "EU");
    ASSERT_EQ(made.error, 0);
    ASSERT_GE(made.done, 1);
    ListPrice::keys::by_list_number_article_id key{5, vite};
    // Changes the price in place: it is found by list and article and stored again under the id
    // that the same key gives. An assertion in here leaves the lambda only, not the test.
    auto set_price = [&](int64_t cents) {
        db::Found<ListPrice> price = db::find<ListPrice>(1, key.bytes());
        ASSERT_TRUE(price);
        ListPrice priced = *price;
        priced.price.euro = Amount(cents, 2);
        ASSERT_FALSE(failed(db::put(priced, VDXKey2RecID(ListPrice::tag, 1, key.bytes().data(), 6))));
    };
    set_price(8000);

    ArchiveDesc* desc = get_archive_desc(ListPrice::tag);
    ASSERT_NE(desc, nullptr) << "the export window lists the archives that have a description";
    ExchangeMap map;
    ASSERT_EQ(exchange::load_archive_exchange_map(ListPrice::tag, map), 0);
    FileSpec spec = file_beside("listini.txt");
    ManualExportCount count;
    ASSERT_EQ(export_archive_to_file(*desc, spec, map, {}, count), 0);
    EXPECT_EQ(count.written, made.done);

    // The file holds 80.00 (8000 with two decimals) and the store now 1.00. Without this change
    // the last check would pass even if the import wrote nothing.
    set_price(100);
    int32_t records = get_record_count(ListPrice::tag);
    EXPECT_EQ(import_archive_from_file(spec, desc, &map, {}, false), (ImportCounts{made.done, 0, 0}));
    // The same number of records together with the old price means that the import found the price
    // by list and article and wrote over it.
    EXPECT_EQ(get_record_count(ListPrice::tag), records) << "no second price for the same list and article";
    EXPECT_EQ(db::find<ListPrice>(1, key.bytes())->price.euro, Amount(8000, 2));
    RLFreeExchangeMap(map);
}

// A record the scan cannot read ends the export, which says so and leaves no
// file that could pass for the whole archive.
TEST_F(ManualExchange, ADamagedRecordEndsTheExportAndSaysSo)
{
    add_customer("C00001", "Bianchi Costruzioni Srl", "Verona");
    FileSpec spec = file_beside("clienti.txt");
    ManualExportCount count;
    {
        DamagedRecord damaged(archive_path, CustomerSupplier::tag);
        // Here the damage is in the archive being scanned. The error comes back to the caller,
        // unlike the unreadable rows of a movement, which the export passes over and counts.
        EXPECT_TRUE(db::is_damage(export_customers(spec, count)));
    }
    // SetUp has emptied the reports, so the one found here comes from this export.
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_NE(reports()[0].text.find("Esportazione interrotta dopo"), std::string::npos) << reports()[0].text;
    EXPECT_FALSE(fs::exists(path_of(spec)));
}

} // namespace
} // namespace velto::testing
