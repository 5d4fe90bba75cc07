/*
 * Checks the tab-separated text form of records in both directions. A test first calls load(),
 * which stores an exchange map as a resource in a dictionary file and reads it back into `map`;
 * writing and reading depend on that map to pick and order the fields. Sample supplies a record
 * with known bytes, and with_file() opens and closes the text file around each step. Expected
 * lines are compared whole, padding and line ends included.
 */
#include "platform/dates/day_number.h"
#include "platform/files/temp_folder.h"
#include "storage/exchange/exchange_text.h"
#include "storage/layout/record.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace velto {
namespace {

using Paths = std::vector<std::vector<uint32_t>>;

// A bank-like record: code, description, an integer, a date, an amount and a time.
struct Sample
{
    // Each entry gives the tag, type, width, offset and count. Offsets follow from the widths, 0,
    // 6, 18, 22, 24, 32, and end at 36, the size of `data`; a change to one width moves all that
    // follow.
    std::array<FieldDesc, 6> fields = {{
        {Tag("CODE"), 0, 6, 0, 1},
        {Tag("DESC"), 0, 12, 6, 1},
        {Tag("NUMB"), 3, 4, 18, 1},
        {Tag("DATE"), 5, 2, 22, 1},
        {Tag("AMNT"), 11, 8, 24, 1},
        {Tag("TIME"), 7, 4, 32, 1},
    }};
    std::array<uint8_t, 36> data{};
    // Points into this object's own `data`, which must be declared before it. A copied Sample
    // would still refer to the first one's bytes, so samples are used where they are made.
    RecordImage record{fields, 36, data.data()};

    Sample() { RLClearRecord(record); }
    void fill()
    {
        // Six characters of code and twelve of description fill both fields exactly, with no
        // blanks and no terminator.
        std::memcpy(data.data(), "B00001Banca di Pro", 18);
        int32_t number = -12345;
        std::memcpy(data.data() + 18, &number, 4);
        // A date is held as a 16-bit day count; this one is written out as 100326, day, month,
        // year.
        uint16_t day = DayNumber::from_date(10, 3, 2026)->count();
        std::memcpy(data.data() + 22, &day, 2);
        // The first byte is the scale and the rest the number, low byte first: 0x0104D2 is 66770,
        // so the text reads 667,70.
        const uint8_t amount[8] = {2, 0xD2, 0x04, 0x01}; // 660,50... any scale-2 value
        std::memcpy(data.data() + 24, amount, 8);
        // Milliseconds since midnight: 34205 seconds make 34205000, written as 093005.
        uint32_t time = (9 * 3600 + 30 * 60 + 5) * 1000;
        std::memcpy(data.data() + 32, &time, 4);
    }
};

Paths all_fields()
{
    return {{Tag("CODE").value}, {Tag("DESC").value}, {Tag("NUMB").value},
            {Tag("DATE").value}, {Tag("AMNT").value}, {Tag("TIME").value}};
}

class Exchange : public ::testing::Test
{
protected:
    testing::TempFolder folder;
    ExchangeMap map;

    // Goes through a real file so that loading is tested too. A failed ASSERT_ leaves only this
    // helper, not the test that called it.
    void load(const Paths& list, const std::vector<Paths>& descriptions = {})
    {
        FileSpec dictionary = folder.spec("dic");
        ASSERT_EQ(RFCreateFile(dictionary, "VELT", "TDIC", rf_create_replace), 0);
        RFFile rf;
        ASSERT_EQ(RFOpenFile(rf, dictionary, 3), 0);
        std::vector<uint8_t> bytes = make_exchange_map(list, descriptions);
        ASSERT_EQ(
            RFPutResource(rf, exchange_map_type, 'IMBA', bytes.data(), static_cast<int32_t>(bytes.size())),
            0);
        ASSERT_EQ(RFCloseFile(rf), 0);
        ASSERT_EQ(RLLoadExchangeMapFromFile(map, dictionary, 'IMBA'), 0);
    }

    template <typename Body>
    void with_file(const std::string& name, int flags, Body body)
    {
        FileSpec spec = folder.spec(name);
        // Opening for writing starts with a new, empty file, so a second write to the same name
        // replaces the first. Other flags open the file that is there.
        FAFileHandle* file = flags & fa_write ? FACreateAndOpenFile(&spec, "VELT", "TEXT",
                                                                    fa_open_after_create | fa_delete_first)
                                              : FAOpenFile(&spec, flags);
        ASSERT_NE(file, nullptr);
        body(file);
        ASSERT_EQ(FACloseFile(file), 0);
    }

    // Returns a string, so it can hold only EXPECT_ checks: ASSERT_ needs a void function. The
    // text is read back after with_file() has closed the file.
    std::string write(const Sample& s, int32_t description = exchange_default_list, int32_t flags = 0,
                      int32_t mark = 0)
    {
        with_file("out.txt", fa_read | fa_write, [&](FAFileHandle* file) {
            EXPECT_EQ(RLWriteExchangeRecordEx(map, file, s.record, nullptr, description, flags, mark), 0);
        });
        return folder.read("out.txt");
    }
};

TEST_F(Exchange, ARecordComesBackWithTheSameBytes)
{
    load(all_fields());
    Sample out;
    out.fill();
    std::string line = write(out);
    // Numbers are padded to a fixed width, 10 characters for the integer and 15 for the amount;
    // the reader has to accept those blanks.
    EXPECT_EQ(line, "B00001\tBanca di Pro\t-12345    \t100326\t667,70         \t093005\r\n");
    Sample in;
    // The comment line and the empty line must be passed over without counting as records.
    folder.write("in.txt", "// exported\r\n\r\n" + line + line);
    with_file("in.txt", fa_read, [&](FAFileHandle* file) {
        ExchangeReader reader(file);
        ASSERT_EQ(RLReadExchangeRecord(map, reader, in.record, nullptr, nullptr), 0);
        EXPECT_EQ(in.data, out.data);
        // Without this, the second read could do nothing and still match the bytes left by the
        // first.
        RLClearRecord(in.record);
        ASSERT_EQ(RLReadExchangeRecord(map, reader, in.record, nullptr, nullptr), 0);
        EXPECT_EQ(in.data, out.data);
        EXPECT_EQ(RLReadExchangeRecord(map, reader, in.record, nullptr, nullptr), FA_ERR_EOF);
    });
}

TEST_F(Exchange, ShortAndLongLinesAndTokens)
{
    load({{Tag("CODE").value}, {Tag("DESC").value}});
    // The first line has too few tokens, the second one too many, and the third a token far longer
    // than its field.
    folder.write("in.txt", "AA\r\nBB\tbb\textra\r\nCC\t" + std::string(600, 'x') + "\r\n");
    std::vector<std::string> seen;
    ExchangeReadProc callback = [&](int32_t position, FieldPath, uint8_t*, ExchangeReader&,
                                    std::string_view token) {
        // Logs position, first four characters and length, so "2:xxxx:512" is the second field
        // with a token cut from 600 to 512 characters.
        seen.push_back(std::to_string(position) + ":" + std::string(token.substr(0, 4)) + ":" +
                       std::to_string(token.size()));
        return 0;
    };
    with_file("in.txt", fa_read, [&](FAFileHandle* file) {
        ExchangeReader reader(file);
        Sample s;
        ASSERT_EQ(RLReadExchangeRecord(map, reader, s.record, nullptr, callback), 0);
        // The missing description is left as blanks: "AA" and 16 spaces fill the 18 bytes.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(s.data.data()), 18), "AA                ");
        ASSERT_EQ(RLReadExchangeRecord(map, reader, s.record, nullptr, nullptr), 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(s.data.data()), 8), "BB    bb");
        ASSERT_EQ(RLReadExchangeRecord(map, reader, s.record, nullptr, callback), 0);
    });
    // The callback gets -1 before the fields, then the one-based field position, and 0 at the end
    // of the record. A field with no token gets no call, so the first line has no entry for
    // position 2. The second record was read without a callback and leaves no trace.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"-1::0", "1:AA:2", "0::0", "-1::0", "1:CC:2", "2:xxxx:512", "0::0"}));
}

TEST_F(Exchange, ColumnsKeepTheirPlaceAndTheirWhole)
{
    // The record has no MISS field; its column must stay, empty, or later values would slide to
    // the left. The second argument adds description 0, which lists CODE alone.
    load({{Tag("MISS").value}, {Tag("NUMB").value}, {Tag("DESC").value}, {Tag("DATE").value}},
         {{{Tag("CODE").value}}});
    Sample s;
    s.fill();
    // A tab or line end inside a field would break the line into wrong columns, so each such
    // character is written as one blank: "a\tb\r\nc" becomes "a b  c".
    std::memcpy(s.data.data() + 6, "a\tb\r\nc", 6);
    int32_t wide = -123456789;
    std::memcpy(s.data.data() + 18, &wide, 4);
    // The mark takes a column of its own ahead of MISS, which explains the two tabs after X. The
    // number fills its 10 characters exactly and is not cut.
    EXPECT_EQ(write(s, exchange_default_list, 0, exchange_mark_x),
              "X\t\t-123456789\ta b  cdi Pro\t100326\r\n");
    // With a description the line opens with its number, here 0, and the flag holds back the line
    // end.
    EXPECT_EQ(write(s, 0, exchange_line_goes_on), "0\tB00001");
    with_file("out.txt", fa_read | fa_write, [&](FAFileHandle* file) {
        // The callback's name is added after the tag. The header for description 0 starts with
        // TYPE, matching the number column, while the default list has no such column.
        EXPECT_EQ(RLWriteExchangeHeaderEx(map, file, 0, 0,
                                          [](FieldPath, std::string& name) {
                                              name = "Codice";
                                              return 0;
                                          }),
                  0);
        EXPECT_EQ(RLWriteExchangeHeader(map, file, nullptr), 0);
    });
    EXPECT_EQ(folder.read("out.txt"), "TYPE\tCODE \\ Codice\r\nMISS\tNUMB\tDESC\tDATE\r\n");
    EXPECT_EQ(RLWriteExchangeRecordEx(map, nullptr, s.record, nullptr, 1, 0, 0), GEN_ERR_BAD_PARAM);
}

TEST_F(Exchange, RecordKindsAndPaths)
{
    load({{Tag("CODE").value}});
    folder.write("in.txt", "42\tB1\r\n\tB2\r\n");
    with_file("in.txt", fa_read, [&](FAFileHandle* file) {
        ExchangeReader reader(file);
        Sample s;
        // Reading the number uses up the first column only; the record read that follows goes on
        // along the same line.
        EXPECT_EQ(RLReadExchangeRecordNumber(map, reader), 42);
        ASSERT_EQ(RLReadExchangeRecord(map, reader, s.record, nullptr, nullptr), 0);
        EXPECT_EQ(s.data[1], '1');
        // An empty first column counts as number 0, not as an error.
        EXPECT_EQ(RLReadExchangeRecordNumber(map, reader), 0);
    });
    // Small numbers in a path are positions and appear in brackets; tags are joined with dots.
    const uint32_t bank[] = {Tag("DBCF").value, 2}, desc[] = {3, Tag("DESC").value};
    EXPECT_EQ(RLPathToText(bank), "DBCF[2]");
    EXPECT_EQ(RLPathToText(desc), "[3].DESC");
}

TEST_F(Exchange, ShortResourcesAreRefused)
{
    FileSpec dictionary = folder.spec("dic");
    ASSERT_EQ(RFCreateFile(dictionary, "VELT", "TDIC", rf_create_replace), 0);
    RFFile rf;
    ASSERT_EQ(RFOpenFile(rf, dictionary, 3), 0);
    std::string header(exchange_map_header_size, '\0');
    // One byte under 288 is refused at load. The full 288 zero bytes load, but asking for the
    // default field list then reports damage.
    ASSERT_EQ(RFPutResource(rf, exchange_map_type, 1, header.data(), 287), 0);
    ASSERT_EQ(RFPutResource(rf, exchange_map_type, 2, header.data(), 288), 0);
    EXPECT_EQ(RLLoadExchangeMap(map, rf, 1), GEN_ERR_OUT_OF_RANGE);
    EXPECT_EQ(RLLoadExchangeMap(map, rf, 2), 0);
    EXPECT_FALSE(map.descriptions);
    std::vector<std::vector<uint32_t>> paths;
    EXPECT_EQ(map.field_list(exchange_default_list, &paths), GEN_ERR_DAMAGED);
    ASSERT_EQ(RFCloseFile(rf), 0);
}

} // namespace
} // namespace velto
