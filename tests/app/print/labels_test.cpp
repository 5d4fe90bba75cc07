// Labels on thermal printers: the command text of either language, from a
// template or the built-in label, with exactly the labels asked for; record
// text that cannot break the command; and the bytes a printer on a port gets.
#include "../../platform/ports/printer_line.h"
#include "app/print/labels.h"
#include "app/shell/company.h"
#include "platform/ports/port_devices.h"
#include "print_fixture.h"
#include "storage/layout/field_text.h"

#include <cstdio>
#include <fstream>

namespace velto {
namespace {

using namespace velto::testing;

// The description is 32 characters long, so the cut at 20 in source_of gives "Vite autofilettante
// " and "4x30 zincata". The two prices differ so that a label shows which one it took: 1234,50
// from the record, 1506,09 from the price with VAT.
Article sample_article()
{
    Article article{};
    article.apply_defaults();
    article.code.assign_cut("ART001");
    article.description.assign_cut("Vite autofilettante 4x30 zincata");
    article.barcode.assign_cut("8001234567880");
    article.vat_code.assign_cut("22");
    article.sale_price.euro = Amount::from_text("1234,5", 2);
    article.sale_price_with_vat.euro = Amount::from_text("1506,09", 2);
    return article;
}

// `copies` is the number of labels asked for; `sent` is how often the text has to go to the
// printer. They differ when the text itself carries the quantity: five labels from one text with
// ^C5, against five texts with ^C1.
struct LabelCase
{
    const char* name;
    LabelPrinter printer;
    LabelLook look;
    std::optional<std::string_view> template_text;
    int32_t copies;
    std::string text;
    int32_t sent;
};

class LabelCommands : public PrintTest
{
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        // The card description of a price: 14 wide, two decimals, thousands separators.
        set_label_field_format([](FieldPath path) {
            // The width sits in the low bits and the decimals start at bit 16, so this price
            // prints 14 wide with two decimals. Every other field gets 0, no format of its own.
            return path[0] == Tag("MGPR").value ? uint32_t{14 | format_separators | 2u << 16} : 0u;
        });
    }
    void TearDown() override
    {
        // The format function is set for the whole process, so it has to be taken out before
        // another test prints labels.
        set_label_field_format(nullptr);
        PrintTest::TearDown();
    }
    // The record image feeds the fields a template names, while the strings and the price filled
    // in below feed the built-in labels. That is why a template's MGPR shows 1234,50 and a
    // built-in label 1506,09.
    LabelSource source_of(Article& article)
    {
        LabelSource source{record_image(article)};
        source.barcode = std::string(article.barcode.stored());
        source.description_1 = std::string(article.description.stored().substr(0, 20));
        source.description_2 = std::string(article.description.stored().substr(20, 20));
        source.price = article.sale_price_with_vat.euro;
        source.vat_code = std::string(article.vat_code.stored());
        return source;
    }
};

// The quantity may appear either in the text or in the number of sendings, never in both, or the
// labels would multiply. The line language shows it too: three built-in labels are one text ending
// in P3, while two from a template are two texts that keep the template's own P1.
TEST_F(LabelCommands, EachLanguageAsksForTheLabelsOnceWithOrWithoutATemplate)
{
    const std::string header2 = "^Q25,2\r^W50\r^H10\r^S2\r^P1\r^C5\r^O0\r^L\r";
    // A template's text is sent once for each label, so its heading asks for a single one: 5
    // sendings of ^C1 make 5 labels.
    const std::string header2_one = "^Q25,2\r^W50\r^H10\r^S2\r^P1\r^C1\r^O0\r^L\r";
    const LabelCase cases[] = {
        {"header language, built-in",
         LabelPrinter::header_language,
         {1, false},
         std::nullopt,
         5,
         header2 + "BE,5,5,2,5,65,0,1,8001234567880\rE\r",
         1},
        {"header language, template sent once a label",
         LabelPrinter::header_language,
         {1, false},
         "AB,1,1,!<MGCD>\r",
         5,
         header2_one + "AB,1,1,ART001\r",
         5},
        {"large label, Code 39",
         LabelPrinter::header_language,
         {3, true},
         std::nullopt,
         2,
         "^Q50,2\r^W50\r^H10\r^S2\r^P1\r^C2\r^O0\r^L\r"
         "BA,5,5,2,5,60,0,1,8001234567880   \r"
         "AB,15,95,1,1,1,0,Vite autofilettante \r"
         "AB,15,120,1,1,1,0,4x30 zincata        \r"
         "AC,15,150,1,1,1,0,1506,09        \r"
         "AC,15,180,1,1,1,0,22  \rE\r",
         1},
        {"line language, built-in",
         LabelPrinter::line_language,
         {2, false},
         std::nullopt,
         3,
         "N\rB250,50,0,E30,3,3,80,B,\"8001234567880\"\r"
         "A250,80,0,3,1,1,N,\"Vite autofilettante \"\r"
         "A250,110,0,3,1,1,N,\"4x30 zincata        \"\r"
         "A250,140,0,3,1,1,N,\"1506,09        \"\rP3\r",
         1},
        {"line language, template",
         LabelPrinter::line_language,
         {1, false},
         "A1,1,0,\"!<MGCD>\"\rP1\r",
         2,
         "N\rA1,1,0,\"ART001          \"\rP1\r",
         2},
    };
    Article article = sample_article();
    for (const LabelCase& c : cases) {
        LabelCommand command =
            label_command(c.printer, c.look, source_of(article), c.copies, c.template_text);
        EXPECT_EQ(command.text, c.text) << c.name;
        EXPECT_EQ(command.copies, c.sent) << c.name;
    }
}

// A style, width or start written in the template overrides the format set in SetUp. The width is
// applied before the start: /020%006 first takes "Vite autofilettante " and then begins at its
// sixth character, so "4x30" does not come in. A doubled mark prints one "!" and leaves <MGPR> as
// plain text, and a comment runs up to the carriage return, which stays.
TEST_F(LabelCommands, TemplateFieldsTakeStyleWidthStartCommentsAndEscapes)
{
    Article article = sample_article();
    const std::pair<std::string_view, std::string> cases[] = {
        {"!*/012<MGPR>|", "1234,50|"},           // no separators, 12 wide, trailing blanks dropped
        {"!-/012<MGPR>|", "1.234,50|"},          // with separators
        {"!/020%006<MGDE>|", "autofilettante|"}, // from the sixth character
        {"price !!<MGPR> ; a comment\rX", "price !<MGPR> \rX"},
        {"!<MGXX>|!<TOOLONG>|", "||"}, // an unknown field prints nothing
        {"!/004<MGCD>|", "ART0|"},
    };
    for (const auto& [text, printed] : cases) {
        LabelCommand command =
            label_command(LabelPrinter::header_language, {1, false}, source_of(article), 1, text);
        // The heading ends with ^L and its carriage return, three characters, so what follows is
        // the template's output alone.
        std::string body = command.text.substr(command.text.find("^L\r") + 3);
        EXPECT_EQ(body, printed) << text;
    }
}

// The quantity 12,5 has three decimals and prints as "12,500", just filling the six places asked
// for. In the line language the same two fields print nothing, which leaves the two bars.
TEST_F(LabelCommands, OnlyTheHeaderLanguageReadsTheOrderAndTheQuantity)
{
    Article article = sample_article();
    CustomerOrder order{};
    order.party_vat_number.assign_cut("01234567890");
    LabelSource source = source_of(article);
    source.order = record_image(order);
    source.quantity = Quantity::from_text("12,5", 3);
    std::string_view text = "!<ORPI>|!/006<_CON>|";
    LabelCommand header = label_command(LabelPrinter::header_language, {1, false}, source, 1, text);
    EXPECT_TRUE(header.text.ends_with("01234567890|12,500|")) << header.text;
    LabelCommand line = label_command(LabelPrinter::line_language, {1, false}, source, 1, text);
    EXPECT_TRUE(line.text.ends_with("N\r||")) << line.text; // the article has no ORPI; no _CON either
}

// Carriage returns become blanks in both languages; left in, they would make P999 a line of its
// own in the command. The line language puts its text between quotes, so there a quote becomes an
// apostrophe and a backslash a slash, while the header language keeps both. The 17 characters are
// then filled to the 20 asked for.
TEST_F(LabelCommands, ArticleTextCannotEndTheCommandOrAddAnother)
{
    Article article = sample_article();
    article.description.assign_cut("Tubo 1/2\"\rP999\rN\\");
    LabelSource source = source_of(article);
    LabelCommand line =
        label_command(LabelPrinter::line_language, {2, false}, source, 1, "A1,1,0,\"!/020<MGDE>\"\rP1\r");
    EXPECT_EQ(line.text, "N\rA1,1,0,\"Tubo 1/2' P999 N/   \"\rP1\r");
    LabelCommand header =
        label_command(LabelPrinter::header_language, {1, false}, source, 1, "!/020<MGDE>\r");
    EXPECT_TRUE(header.text.ends_with("^L\rTubo 1/2\" P999 N\\\r")) << header.text;
    // A template that writes more than a line's worth still comes out whole.
    std::string long_template;
    // Each line has ten fixed characters, 400 in all, so passing 1500 takes the descriptions as
    // well, over 27 characters a line on average.
    for (int i = 0; i < 40; ++i)
        long_template += "A1,1,0,\"!<MGDE>\"\r";
    EXPECT_GT(label_command(LabelPrinter::line_language, {1, false}, source, 1, long_template).text.size(),
              1500u);
}

// A name has to match as a whole: MGPRX gives nothing rather than the field MGPR, and a subscript
// is read only in square brackets. The path holds the tag's value, followed by the subscript if
// there is one.
TEST(LabelFieldNames, AreATagOrATagWithOneSubscript)
{
    EXPECT_EQ(field_path_from_name("MGPR"), (std::vector<uint32_t>{Tag("MGPR").value}));
    EXPECT_EQ(field_path_from_name("MGN1[3]"), (std::vector<uint32_t>{Tag("MGN1").value, 3}));
    EXPECT_EQ(field_path_from_name("MGPRX"), std::nullopt);
    EXPECT_EQ(field_path_from_name("MGN1(3)"), std::nullopt);
}

// Barcode source 2 prints the article code, filled to 13 places, although the article has a
// barcode. Four copies reach the port as one text with ^C4.
TEST_F(LabelCommands, AThermalPrinterOnItsPortReceivesExactlyTheLabelsAsked)
{
    PrinterLine line("COM2");
    LabelJob job;
    job.settings = {
        .printer = LabelPrinter::header_language, .port = 2, .look = {1, false}, .barcode_source = 2};
    // Opening gives 1 when there is a printer to write to and 0 when there is none, so 0 here
    // would mean that no label goes out.
    ASSERT_EQ(run_label_op(LabelOp::open, job), 1);
    job.article = sample_article();
    EXPECT_EQ(print_label_copies(job, 4), 0);
    EXPECT_EQ(run_label_op(LabelOp::finish, job), 0);
    EXPECT_EQ(run_label_op(LabelOp::close, job), 0);
    EXPECT_EQ(line.received(),
              "^Q25,2\r^W50\r^H10\r^S2\r^P1\r^C4\r^O0\r^L\rBE,5,5,2,5,65,0,1,ART001       \rE\r");
}

TEST_F(LabelCommands, WithATemplateInTheProgramFolderEachLabelIsSentOnce)
{
    PrinterLine line("COM1");
    FileSpec folder;
    ASSERT_EQ(program_folder(folder), 0);
    std::string folder_path;
    ASSERT_EQ(system_path(folder, folder_path), 0);
    std::string template_path = folder_path + "compact200";
    // The stream is a temporary, destroyed at the end of this statement, so the template is
    // written and closed before the job opens.
    std::ofstream(template_path, std::ios::binary) << "; the shop's label\rA1,1,0,\"!<MGCD>\"\rP1\r";
    LabelJob job;
    job.settings = {
        .printer = LabelPrinter::line_language, .port = 1, .look = {1, false}, .barcode_source = 1};
    ASSERT_EQ(run_label_op(LabelOp::open, job), 1);
    job.article = sample_article();
    EXPECT_EQ(print_label_copies(job, 3), 0);
    (void)run_label_op(LabelOp::close, job);
    // Removed so that no later test finds a template where it expects the built-in label.
    std::remove(template_path.c_str());
    // The template's comment line loses its text but keeps its carriage return, hence the two
    // after N.
    std::string label = "N\r\rA1,1,0,\"ART001          \"\rP1\r";
    EXPECT_EQ(line.received(), label + label + label);
}

// Neither case is an error: opening gives 0, both with no printer chosen and with a printer whose
// port is 0.
TEST_F(LabelCommands, WithoutAPrinterOrAPortNothingOpens)
{
    LabelJob job;
    job.settings.printer = LabelPrinter::none;
    EXPECT_EQ(run_label_op(LabelOp::open, job), 0);
    job.settings = {.printer = LabelPrinter::line_language, .port = 0};
    EXPECT_EQ(run_label_op(LabelOp::open, job), 0);
}

} // namespace
} // namespace velto
