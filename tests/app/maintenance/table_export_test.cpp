/*
 * Exports every table of an archive to JSON files and compares them with the stored records, read
 * and decoded here by separate code. The map file written beside the tables leads the way: each of
 * its lines gives a file, its table, company and number of records, and the matching records are
 * fetched from the server by that table and company. Text goes back from Mac OS Roman to UTF-8
 * before the JSON is parsed. Other tests check one agent's known values and that an export stopped
 * by a damaged record keeps the previous one.
 */
#include "app/shell/starter_fixture.h"
#include "database/raw_sql.h"
#include "database/table_export.h"
#include "platform/core/text.h"
#include "platform/text/mac_roman.h"
#include "records/archive_catalog.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

namespace velto::testing {
namespace {

namespace fs = std::filesystem;
using namespace velto::literals;
using nlohmann::json;

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Mac OS Roman read back as UTF-8 through the inverse of the export's table.
std::string utf8_from_mac_roman(std::string_view text)
{
    static const std::array<char, 256> cp1252 = [] {
        std::array<char, 256> inverse{};
        // Counting down lets the lowest code win where several Windows-1252 characters share one
        // Mac byte; a byte that none of them maps to stays zero.
        for (int c = 255; c >= 0; --c)
            inverse[mac_roman_of(static_cast<unsigned char>(c))] = static_cast<char>(c);
        return inverse;
    }();
    std::string bytes(text);
    // char may be signed, so the cast is needed to keep bytes from 128 up from becoming negative
    // indexes.
    for (char& c : bytes)
        c = cp1252[static_cast<unsigned char>(c)];
    return cp1252_to_utf8(bytes);
}

json parse_file(const fs::path& path)
{
    return json::parse(utf8_from_mac_roman(read_file(path)));
}

struct MapLine
{
    std::string file, table, name;
    int company = 0;
    int64_t records = 0;
};

std::vector<MapLine> read_map(const fs::path& folder)
{
    std::istringstream in(read_file(folder / db::table_map_name));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "file\ttable\tname\tcompany\trecords");
    std::vector<MapLine> lines;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        MapLine entry;
        std::string company, records;
        std::getline(fields, entry.file, '\t');
        std::getline(fields, entry.table, '\t');
        std::getline(fields, entry.name, '\t');
        std::getline(fields, company, '\t');
        std::getline(fields, records, '\t');
        entry.company = std::stoi(company);
        entry.records = std::stoll(records);
        lines.push_back(entry);
    }
    return lines;
}

const StoredFields& table_of(Tag tag)
{
    // The result of find is used unchecked, so the tag has to be one of the stored archives'.
    return *std::ranges::find(stored_archive_fields(), tag, &StoredFields::tag);
}

// What the archive holds in a plain field, decoded apart from the exporter:
// texts without their padding, integers, dates as ISO dates.
std::optional<json> stored_value(const FieldDesc& desc, const db::Bytes& record)
{
    const auto* at = reinterpret_cast<const unsigned char*>(record.data()) + desc.offset;
    switch (desc.type()) {
    case FieldType::text:
    case FieldType::coded_text: {
        std::string text(reinterpret_cast<const char*>(at), desc.size);
        // Cut at the first NUL, or not at all when the text fills the field; then trailing blanks
        // go. For a text of blanks only, npos + 1 wraps to 0 and everything is erased.
        text = text.substr(0, text.find('\0'));
        text.erase(text.find_last_not_of(' ') + 1);
        return json(cp1252_to_utf8(text));
    }
    case FieldType::integer:
    case FieldType::coded_number: {
        int64_t value = 0;
        // Bytes are put together low one first and cast to a signed type of the field's width: FE
        // FF makes 65534, then -2. In the four-byte case the top byte is widened to uint32_t
        // first, so that shifting it by 24 can't run into the sign bit of an int.
        if (desc.size == 1)
            value = static_cast<int8_t>(at[0]);
        else if (desc.size == 2)
            value = static_cast<int16_t>(at[0] | at[1] << 8);
        else if (desc.size == 4)
            value = static_cast<int32_t>(at[0] | at[1] << 8 | at[2] << 16 | uint32_t{at[3]} << 24);
        else
            return std::nullopt;
        return json(value);
    }
    case FieldType::date: {
        DayNumber day(static_cast<uint16_t>(at[0] | at[1] << 8));
        if (day.is_null())
            return json(nullptr);
        CalendarDate date = day.date();
        char text[16];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
        return json(text);
    }
    default:
        return std::nullopt;
    }
}

std::string member_name(const FieldInfo& info)
{
    // An explicit export name comes first, names under "header." stay whole, and for the rest only
    // what follows the last dot counts, so a.b.c becomes c.
    if (!info.export_name.empty())
        return std::string(info.export_name);
    if (info.name.starts_with("header."))
        return std::string(info.name);
    size_t dot = info.name.rfind('.');
    return std::string(dot == std::string_view::npos ? info.name : info.name.substr(dot + 1));
}

class TableExport : public StarterTest
{
protected:
    fs::path out;

    void SetUp() override
    {
        StarterTest::SetUp();
        out = fs::path(archive_path).parent_path() / "export";
    }

    void add_agent()
    {
        Agent agent = cleared_record<Agent>();
        agent.code.assign_cut("A001");
        agent.name.assign_cut("Niccolò Città"_w);
        agent.birth_date = day(14, 2, 1970);
        agent.commission_percent = Percent::from_text("7,25");
        agent.net_sales.euro = Amount::from_text("-1234,56");
        agent.net_sales.lire = Amount::from_text("0");
        ASSERT_GT(db::put(agent, 0), 0);
    }

    std::vector<MapLine> export_all()
    {
        std::vector<db::ExportedTable> written;
        EXPECT_EQ(db::export_all_tables(out.string(), db::TableExport::standard, &written), 0);
        std::vector<MapLine> map = read_map(out);
        EXPECT_EQ(map.size(), written.size());
        return map;
    }
};

TEST_F(TableExport, EveryRecordOfEveryTableReadsBackAsTheArchiveHoldsIt)
{
    add_agent();
    std::vector<MapLine> map = export_all();
    ASSERT_FALSE(map.empty());
    int64_t compared = 0;
    for (const MapLine& line : map) {
        SCOPED_TRACE(line.file);
        const StoredFields& table = table_of(Tag::from_text(line.table));
        std::map<int32_t, db::Bytes> stored;
        ASSERT_EQ(db::Server::instance().each_record(table.tag, line.company,
                                                     [&](int32_t id, const db::Bytes& record) {
                                                         stored[id] = record;
                                                         return Result{0};
                                                     }),
                  0);
        json file = parse_file(out / line.file);
        EXPECT_EQ(file["table"], line.table);
        EXPECT_EQ(file["company"], line.company);
        ASSERT_EQ(file["records"].size(), static_cast<size_t>(line.records));
        ASSERT_EQ(stored.size(), static_cast<size_t>(line.records));
        for (const json& record : file["records"]) {
            auto found = stored.find(record["id"].get<int32_t>());
            ASSERT_NE(found, stored.end());
            for (size_t i = 0; i < table.fields.size(); ++i) {
                const FieldDesc& desc = table.fields[i];
                // A field that starts inside an earlier group belongs to that group's nested
                // value, not to the record itself. The end is exclusive: a group from 10 to 18
                // takes in offset 17, while a field at 18 is top level again.
                bool top_level = std::ranges::none_of(table.fields.first(i), [&](const FieldDesc& d) {
                    return d.is_group() && desc.offset >= d.offset && desc.offset < d.end();
                });
                std::optional<json> value = desc.count == 1 && !desc.is_group() && top_level
                                                ? stored_value(desc, found->second)
                                                : std::nullopt;
                std::string name = member_name(table.info[i]);
                // The file's own id is the record's number used for the lookup, so a field that
                // shortens to the same name is not compared with it.
                if (!value || name == "id" || !record.contains(name))
                    continue;
                EXPECT_EQ(record[name], *value) << name;
                ++compared;
            }
        }
    }
    // With so many fields passed over, the loop could succeed after comparing next to nothing;
    // this floor rules that out.
    EXPECT_GT(compared, 1000);
}

TEST_F(TableExport, TextIsMacRomanAndFiguresAreExact)
{
    add_agent();
    std::vector<MapLine> map = export_all();
    auto agents = std::ranges::find(map, std::string("DBAG"), &MapLine::table);
    ASSERT_NE(agents, map.end());
    EXPECT_EQ(agents->name, "Agenti");
    std::string raw = read_file(out / agents->file);
    // The raw bytes are checked because parse_file undoes the encoding before its result can be
    // looked at.
    EXPECT_NE(raw.find("Niccol\x98 Citt\x88"), std::string::npos) << "ò and à as Mac OS Roman bytes";
    json agent = parse_file(out / agents->file)["records"][0];
    EXPECT_EQ(agent["RagioneSociale"], "Niccolò Città");
    EXPECT_EQ(agent["Codice"], "A001");
    EXPECT_EQ(agent["DataNascita"], "1970-02-14");
    // Figures are written as strings with a dot, though given with a comma, so no digit is lost to
    // a binary fraction. In net_sales the euro amount is the second of the pair.
    EXPECT_EQ(agent["PercentualeProvvigioni"], "7.25");
    ASSERT_TRUE(agent["net_sales"].is_array());
    EXPECT_EQ(agent["net_sales"][1], "-1234.56");
    ASSERT_TRUE(agent["other_totals"].is_array()) << "an array of pairs";
    EXPECT_EQ(agent["other_totals"].size(), 3u);
    EXPECT_TRUE(agent["other_totals"][0].is_array());
}

// An export that fails halfway leaves the one before it whole, and nothing of its own.
TEST_F(TableExport, AFailedExportLeavesTheEarlierOneAsItWas)
{
    add_agent();
    std::map<std::string, std::string> before;
    for (const MapLine& line : export_all())
        before[line.file] = read_file(out / line.file);
    std::string map = read_file(out / db::table_map_name);
    // The agent's stored row spoilt, as a bad disk would: its table's walk fails.
    merge_entry_log(archive_path);
    // The blob keeps its length, so it is the content, not the size, that the export must refuse.
    run_raw(archive_path, "UPDATE records_DBAG SET data = zeroblob(length(data))");
    EXPECT_EQ(db::export_all_tables(out.string(), db::TableExport::standard), db::damaged_record);
    EXPECT_EQ(read_file(out / db::table_map_name), map);
    // Each earlier file must still be there with the same bytes; one that had gone would read as
    // empty and fail too.
    for (const auto& [file, text] : before)
        EXPECT_EQ(read_file(out / file), text) << file;
    EXPECT_FALSE(fs::exists(out.string() + ".part"));
    EXPECT_FALSE(fs::exists(out.string() + ".old"));
}

} // namespace
} // namespace velto::testing
