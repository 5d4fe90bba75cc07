// The exchange files over a starter archive: the maps of every archive, the
// pending export, the flat and numbered imports, the replay of the change
// file and the import of the incoming folder.

#include "../shell/starter_fixture.h"
#include "app/areas.h"
#include "app/exchange/auto_export.h"
#include "app/exchange/exchange_folders.h"
#include "app/exchange/import_engine.h"
#include "app/exchange/in_folder.h"
#include "app/exchange/mixed_import.h"
#include "business/exchange/exchange_files.h"
#include "business/exchange/exchange_maps.h"
#include "database/db.h"
#include "records/archive_catalog.h"
#include "records/customer_supplier.h"
#include "records/stock_movement.h"
#include "records/stock_movement_row.h"
#include "storage/exchange/exchange_text.h"
#include "storage/layout/field_value.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace velto::testing {
namespace {

namespace fs = std::filesystem;

// Every field of a record given a value its column can carry.
void fill_every_field(const ExchangeMap& map, int32_t description, RecordImage record)
{
    std::vector<std::vector<uint32_t>> paths;
    ASSERT_EQ(map.field_list(description, &paths), 0);
    for (size_t i = 0; i < paths.size(); ++i) {
        FieldRef field;
        if (failed(RLGetFieldRefByPath(&field, record, paths[i], 0)))
            continue;
        std::string text = field_type_of(field.type_word) == FieldType::date ? "150326" : std::to_string(i % 7 + 1);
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
        Tag archive = form.tag;
        int32_t description = exchange_default_list;
        for (const ArchiveLayout* layout : stored_archives())
            if (layout->rows == form.tag && layout->tag != form.tag)
                archive = layout->tag, description = exchange::row_description(form.variant);
        if (archive == form.tag && (form.variant != 0 || exchange::last_exchange_variant(archive) > 0))
            description = exchange::master_description(form.variant);
        ExchangeMap map;
        ASSERT_EQ(exchange::load_archive_exchange_map(archive, map), 0) << archive.text();
        std::vector<uint8_t> sent(form.size), back(form.size);
        RecordImage out{form.fields, form.size, sent.data()}, in{form.fields, form.size, back.data()};
        RLClearRecord(out);
        RLClearRecord(in);
        fill_every_field(map, description, out);
        FileSpec spec = folder.spec("form.txt");
        FAFileHandle* file = FACreateAndOpenFile(&spec, Tag(), Tag("TEXT"), fa_delete_first | fa_open_after_create);
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(RLWriteExchangeRecordEx(map, file, out, nullptr, description, 0, 0), 0);
        ASSERT_EQ(FASetFilePos(file, fa_from_start, 0), 0);
        ExchangeReader reader(file);
        if (description != exchange_default_list) {
            EXPECT_EQ(RLReadExchangeRecordNumber(map, reader), description);
        }
        ASSERT_EQ(RLReadExchangeRecordAs(map, reader, in, nullptr, nullptr, description), 0);
        (void)FACloseFile(file);
        EXPECT_EQ(sent, back) << form.tag.text() << " variant " << form.variant;
        RLFreeExchangeMap(map);
        ++forms;
    }
    EXPECT_GT(forms, 60);
}

TEST(ExchangeFiles, NamesAndFields)
{
    EXPECT_EQ(exchange::archive_base_name("Razer.VTQM"), "Razer");
    EXPECT_EQ(exchange::archive_base_name("Razer.dat"), "Razer.dat");
    EXPECT_EQ(exchange::exchange_file_name(Tag("DBLO")), "800_lotti.txt");
    EXPECT_EQ(exchange::exchange_file_name(Tag("DBCF")), "exp.txt");
    EXPECT_EQ(exchange::archive_of_exchange_file("200_carscarico.txt"), Tag("DBMV"));
    EXPECT_EQ(exchange::archive_of_exchange_file("200_CARSCARICO.TXT"), std::nullopt);
    EXPECT_EQ(exchange::archive_of_exchange_file("800_lotti.txt"), std::nullopt) << "lots go out only";
    EXPECT_EQ(exchange::report_file_name({2016, 3, 0, 5, 14, 30, 7, 0}, "200_carscarico", ".err"),
              "143007050316200_carscarico.err");

    struct Case
    {
        std::string_view line;
        size_t room;
        std::vector<std::string_view> fields;
    };
    for (const Case& c : {Case{"AB\tCD\r\n", 10, {"AB", "CD", ""}}, Case{"A\t\tB", 10, {"A", "", "B", ""}},
                          Case{"123456789012345\tX", 10, {"1234567890", "X"}}}) {
        std::string_view rest = c.line;
        for (std::string_view expected : c.fields)
            EXPECT_EQ(exchange::read_tab_field(rest, c.room), expected) << c.line;
    }
}

class ExchangeTest : public StarterTest
{
protected:
    void SetUp() override
    {
        StarterTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const ArchiveLayout* layout : stored_archives())
            ASSERT_EQ(db::Server::instance().describe(db::archive_desc(*layout)), 0);
        register_program_areas();
        ASSERT_EQ(unload_archive(), 0);
        ASSERT_EQ(open(), 0);
        reports().clear();
    }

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
        db::Found<CustomerSupplier> found =
            db::find<CustomerSupplier>(CustomerSupplier::by_code.number, db::key_bytes(code));
        EXPECT_TRUE(found) << code;
        return found ? *found : CustomerSupplier{};
    }
    // The customer without what the store stamps on each write.
    static std::string card_bytes(CustomerSupplier c)
    {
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
        std::ofstream out(path_of(spec), std::ios::binary);
        out << bytes;
    }

    static std::string customers_file(std::initializer_list<std::string_view> codes)
    {
        ExchangeMap map;
        EXPECT_EQ(exchange::load_archive_exchange_map(CustomerSupplier::tag, map), 0);
        std::string text;
        for (std::string_view code : codes) {
            CustomerSupplier c = customer(code);
            std::string line;
            EXPECT_EQ(RLExchangeRecordText(map, record_image(c), nullptr, exchange_default_list, 0, 0, line), 0);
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
    EXPECT_EQ(import_exchange_file(spec, *desc, &map, {}), (ImportCounts{3, 0, 0}));
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(card_bytes(customer("C0000" + std::to_string(i + 1))), sent[i]) << i;

    // The check as new finds the code first, so that a line of two fields is an update.
    std::vector<std::vector<uint32_t>> code_and_town = {{Tag("CFCD").value}, {Tag("CFLO").value}};
    std::vector<uint8_t> bytes = make_exchange_map(code_and_town, {});
    ExchangeMap sparse;
    ASSERT_EQ(RLLoadExchangeMapFromBytes(sparse, bytes), 0);
    write_file(spec, "C00002\tTreviso\r\n");
    CustomerSupplier before = customer("C00002");
    EXPECT_EQ(import_exchange_file(spec, *desc, &sparse, {}), (ImportCounts{1, 0, 0}));
    CustomerSupplier after = customer("C00002");
    EXPECT_EQ(after.town.view(), "Treviso");
    after.town = before.town;
    EXPECT_EQ(card_bytes(after), card_bytes(before)) << "only the town changed";
    RLFreeExchangeMap(map);
    RLFreeExchangeMap(sparse);
}

} // namespace
} // namespace velto::testing
