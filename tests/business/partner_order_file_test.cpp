// The purchase-order file in semicolon segments, read back line by line and
// field by field as the partner reads it.
#include "business/partner_order_file.h"
#include "fixtures.h"

#include <gtest/gtest.h>

namespace velto::business {
namespace {

using testing::euro_company;

Quantity qty(const char* text)
{
    return Quantity::from_text(text, 3);
}

PoOrder order(std::string type = "12")
{
    // The name is padded with blanks as a stored field would be, and the file must come out
    // without them. No destination code is set, so goods go to the company itself unless a test
    // fills one in.
    return {.type_code = std::move(type),
            .number = 57,
            .date = DayNumber::from_date(9, 3, 2026).value(),
            .destination_name = "Magazzino Centrale                      ",
            .destination_address = "Via dei Mille 4",
            .destination_town = "Brescia",
            .destination_province = "BS",
            .destination_postcode = "25121"};
}

// These two values open each line of the file, whatever its segment.
const PoPartner partner{.line_prefix = "999AB", .account_code = "12345"};

// The file's text split again at its line ends and at its semicolons.
std::vector<std::vector<std::string>> read_back(const std::string& text)
{
    // Takes the text apart without using the writer's own line function, so that separators and
    // line ends are really tested. Both ends of a field are found by position, which keeps empty
    // fields in the result.
    std::vector<std::vector<std::string>> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "a line without CR LF";
        // Without this the missing end would be used as a position. The expectation above has
        // already recorded the failure, and the lines read so far are still returned.
        if (end == std::string::npos)
            break;
        std::string line = text.substr(at, end - at);
        // A lone LF inside a line would pass the search for CR LF, so it is looked for separately.
        EXPECT_EQ(line.find('\n'), std::string::npos);
        std::vector<std::string> fields;
        size_t from = 0;
        for (size_t semicolon; (semicolon = line.find(';', from)) != std::string::npos; from = semicolon + 1)
            fields.push_back(line.substr(from, semicolon - from));
        // The text after the last semicolon is a field too: a line that ends in a semicolon gives
        // an empty last field, which is why the expected lines end in "".
        fields.push_back(line.substr(from));
        lines.push_back(fields);
        at = end + 2;
    }
    return lines;
}

TEST(PoSegmentsFile, ReadsBackSegmentByField)
{
    PoOrder o = order();
    o.note = "Consegnare al mattino                                       ";
    // The quantities have different decimals but are written with three and a comma, 2,5 as 2,500.
    // The semicolon as separator leaves that comma free.
    std::vector<PoLine> rows = {{"Screws M6", qty("10")}, {"A-200", qty("2,5")}, {"Nuts", qty("1")}};
    auto lines = read_back(po_segments_text(euro_company(), partner, o, rows));
    // Six lines come before the rows, the three rows take one each, and the count line closes the
    // file. ASSERT guards the indexing below.
    ASSERT_EQ(lines.size(), 10u);
    for (const auto& fields : lines) {
        EXPECT_EQ(fields[0], "999AB");
        EXPECT_EQ(fields[1], "12345");
    }
    using Fields = std::vector<std::string>;
    EXPECT_EQ(lines[0], (Fields{"999AB", "12345", "ISA", "", "", "", ""}));
    EXPECT_EQ(lines[1], (Fields{"999AB", "12345", "BEG", "57", "20260309", "REG", ""}));
    EXPECT_EQ(lines[2], (Fields{"999AB", "12345", "NTE", "ORI", "Consegnare al mattino", "", ""}));
    // No destination code: the goods come to us, named by our account.
    EXPECT_EQ(lines[3], (Fields{"999AB", "12345", "N1", "ST", "Magazzino Centrale", "92", "12345"}));
    EXPECT_EQ(lines[4], (Fields{"999AB", "12345", "N3", "Via dei Mille 4", "", "", ""}));
    EXPECT_EQ(lines[5], (Fields{"999AB", "12345", "N4", "Brescia", "BS", "25121", "IT"}));
    EXPECT_EQ(lines[6], (Fields{"999AB", "12345", "PO1", "1", "10,000", "Screws M6", ""}));
    EXPECT_EQ(lines[7], (Fields{"999AB", "12345", "PO1", "2", "2,500", "A-200", ""}));
    EXPECT_EQ(lines[8], (Fields{"999AB", "12345", "PO1", "3", "1,000", "Nuts", ""}));
    // The closing line holds the number of rows and the sum of their quantities, 10 + 2,5 + 1 =
    // 13,500.
    EXPECT_EQ(lines[9], (Fields{"999AB", "12345", "CTT", "3", "13,500", "", ""}));
}

TEST(PoSegmentsFile, TypeDestinationAndNoteShapeTheirLines)
{
    struct Case
    {
        const char* type;
        const char* kind;
    };
    // Only 11, 13 and 14 have a kind of their own; a blank type falls back to REG just as 12 does.
    for (Case c :
         {Case{"11", "PRE"}, Case{"13", "24H"}, Case{"14", "48H"}, Case{"12", "REG"}, Case{"  ", "REG"}}) {
        auto lines = po_segment_lines(euro_company(), partner, order(c.type), {});
        EXPECT_EQ(lines[1], std::string("999AB;12345;BEG;57;20260309;") + c.kind + ";") << c.type;
    }
    PoOrder elsewhere = order();
    // With a destination code the last field of the N1 line stays empty: neither the code nor the
    // company's account is written there.
    elsewhere.destination_code = "D00004";
    auto lines = po_segment_lines(euro_company(), partner, elsewhere, {});
    // A blank note writes no NTE line; without rows the totals are zero.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[2], "999AB;12345;N1;ST;Magazzino Centrale;92;");
    EXPECT_EQ(lines[5], "999AB;12345;CTT;0;0,000;;");
}

TEST(PoSegmentsFile, NamesAndNumbers)
{
    // The first number is filled with zeros to seven places, and the second is written as it is.
    EXPECT_EQ(po_segments_file_name(12, 345), "DRAG_0000012_345.csv");
    EXPECT_EQ(po_segments_file_name(9999999, 1), "DRAG_9999999_1.csv");
    EXPECT_EQ(next_po_file_number(0), 1);
    EXPECT_EQ(next_po_file_number(41), 42);
    // After the highest seven-digit number the count starts again at 1, so zero is not given out.
    EXPECT_EQ(next_po_file_number(9999999), 1);
}

} // namespace
} // namespace velto::business
