// The labels of a range of articles: which articles, in which order, and how
// many labels each, on the page printer (its text shows the codes printed).
#include "../shell/damaged_record.h"
#include "app/print/extra_selections.h"
#include "app/print/label_window.h"
#include "app/shell/lookups.h"
#include "archive_print_fixture.h"
#include "platform/ports/port_devices.h"

#include <filesystem>

namespace velto {
namespace {

using namespace velto::testing;

class LabelWindowPrint : public ArchivePrintTest
{
protected:
    void SetUp() override
    {
        ArchivePrintTest::SetUp();
        program_config().label_printer_kind = 1;
        SystemStatus& status = company_state().status;
        status.label_format = 1;
        status.label_barcode_source = 2; // the article code
        status.labels_per_row = 1;
        article("A100", "AB01", "F00001", "Bullone", 5);
        article("A200", "AB02", "F00002", "Chiodo", 0);
        article("A300", "AC01", "F00001", "Dado", 2);
        article("B100", "AB01", "F00001", "Rondella", 1, Article::Kind::kit);
    }
    void article(const char* code, const char* category, const char* supplier, const char* description,
                 int stock, Article::Kind kind = Article::Kind::standard)
    {
        Article a{};
        a.apply_defaults();
        a.code.assign_cut(code);
        a.category_code.assign_cut(category);
        a.description.assign_cut(description);
        a.suppliers[0].supplier_code.assign_cut(supplier);
        a.active_supplier = 1;
        a.kind = kind;
        a.stock[0].initial_quantity = Quantity::from_text(std::to_string(stock), 3);
        add(a);
    }
    // The article codes of the labels printed, in order.
    std::vector<std::string> labels() const
    {
        std::vector<std::string> codes;
        std::string text = printed();
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find_first_of("\r\n\f", at);
            std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (line.size() >= 4 && (line[0] == 'A' || line[0] == 'B') && std::isdigit(line[1]))
                codes.push_back(line.substr(0, 4));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return codes;
    }
    static LabelRequest request(LabelOrder order, int32_t labels = 1)
    {
        LabelRequest r;
        r.order = order;
        r.range.labels = labels;
        return r;
    }
};

TEST_F(LabelWindowPrint, ARangeOfCodesAGroupOfCategoriesAndASupplierChooseTheArticles)
{
    struct Case
    {
        const char* name;
        LabelRequest request;
        std::vector<std::string> printed;
    };
    LabelRequest range = request(LabelOrder::code);
    range.range.from_code.assign_cut("A200");
    range.range.to_code.assign_cut("A300");
    LabelRequest group = request(LabelOrder::code);
    group.range.category_code.assign_cut("AB"); // two characters: the group
    LabelRequest supplier = request(LabelOrder::description, 2);
    supplier.range.supplier_code.assign_cut("F00001");
    LabelRequest category = request(LabelOrder::category_code);
    category.range.category_code.assign_cut("AB01");
    LabelRequest none = request(LabelOrder::code);
    none.range.from_code.assign_cut("X000");
    const Case cases[] = {
        {"from..to", range, {"A200", "A300"}},
        {"category group", group, {"A100", "A200", "B100"}},
        {"supplier, by description, two each", supplier, {"A100", "A100", "A300", "A300", "B100", "B100"}},
        {"by category: ends at the next one", category, {"A100", "B100"}},
        {"none: a notice, not a blank sheet", none, {}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(print_article_labels(c.request), 0) << c.name;
        EXPECT_EQ(labels(), c.printed) << c.name;
        EXPECT_EQ(printed().find("Nessuna etichetta da stampare") != std::string::npos, c.printed.empty())
            << c.name;
    }
}

TEST_F(LabelWindowPrint, WithTheStockRuleEachArticleGetsItsStockAndOneWithoutStockOne)
{
    LabelRequest stock = request(LabelOrder::code);
    stock.count = LabelCount::stock;
    ASSERT_EQ(print_article_labels(stock), 0);
    // A100 has 5, A200 none, A300 2, and the kit B100 keeps no stock: one.
    EXPECT_EQ(labels(),
              (std::vector<std::string>{"A100", "A100", "A100", "A100", "A100", "A300", "A300", "B100"}));
}

// "Altre Opzioni" of the window: conditions on the article's fields.
TEST_F(LabelWindowPrint, AnExtraSelectionLeavesOutTheArticlesThatFailIt)
{
    ASSERT_GE(add_extra_selection(Tag("ETIC")), 0);
    ExtraSelection selection;
    ASSERT_GE(find_extra_selection(Tag("ETIC"), &selection), 0);
    SelectionArchive& articles = selection.archives.at(0);
    ASSERT_EQ(articles.archive, Article::tag);
    auto description = std::ranges::find(articles.fields, Tag("MGDE"));
    ASSERT_NE(description, articles.fields.end());
    articles.texts[static_cast<size_t>(description - articles.fields.begin())].replace(0, 4, "Dado");
    compile_selection_conditions(selection);
    ASSERT_GE(store_extra_selection(selection), 0);
    std::optional<std::vector<uint8_t>> stored = compile_extra_selection(Tag("ETIC"));
    ASSERT_TRUE(stored);
    std::optional<business::SelectionFilter> filter = business::read_selection_filter(*stored);
    ASSERT_TRUE(filter);

    LabelRequest wanted = request(LabelOrder::code);
    wanted.filter = &*filter;
    ASSERT_EQ(print_article_labels(wanted), 0);
    EXPECT_EQ(labels(), std::vector<std::string>{"A300"});
    (void)drop_extra_selection(Tag("ETIC"));
}

TEST_F(LabelWindowPrint, WithoutALabelPrinterNothingPrints)
{
    program_config().label_printer_kind = 0;
    EXPECT_EQ(print_article_labels(request(LabelOrder::code)), 0);
    EXPECT_EQ(printed(), "");
}

// A label printer whose port takes no more bytes: the first label that does
// not go out is told once and ends the labels, which fail with it.
TEST_F(LabelWindowPrint, ALabelThePortDoesNotTakeEndsTheLabelsAndIsToldOnce)
{
    if (!std::filesystem::is_character_file("/dev/full"))
        GTEST_SKIP() << "/dev/full is not the full-disk device here";
    program_config().label_printer_kind = 3;
    program_config().label_printer_port = 2;
    set_port_device_path("COM2", "/dev/full");
    Result printed = print_article_labels(request(LabelOrder::code));
    set_port_device_path("COM2", "");
    EXPECT_TRUE(failed(printed));
    EXPECT_EQ(reports().size(), 1u);
    EXPECT_FALSE(print_engine().busy);
}

// A movement's labels: each row's article as many times as the row's whole
// units, none of an article that prints no labels though its units count, and
// the loop ends with the last row when the whole units fall short of the total.
TEST_F(LabelWindowPrint, AMovementGivesEachRowsArticleItsWholeUnits)
{
    Article silent = *find_by_code(Article::by_code, "A200");
    silent.print_label = YesNo::no;
    ASSERT_GT(db::put(silent, silent.header.id), 0);
    forget_reads_of(Article::archive);
    auto units = [](const char* text) { return Quantity::from_text(text, 3); };
    std::vector<MovementLabelRow> rows = {
        {"A100", units("2.5")}, {"A200", units("1")}, {"A300", units("1.5")}};
    ASSERT_EQ(print_movement_labels(StockMovement{}, rows), 0);
    EXPECT_EQ(labels(), (std::vector<std::string>{"A100", "A100", "A300"}));
}

} // namespace
} // namespace velto
