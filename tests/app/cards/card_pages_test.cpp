// Detail rows a hundred to a page, templates laid over changed pages, and
// descriptive rows wrapped into their lines.

#include "app/cards/card_dialogs.h"
#include "app/cards/card_notes.h"
#include "app/cards/card_pages.h"
#include "app/cards/card_template_file.h"
#include "card_fixture.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

// Yields a card of 8-byte rows whose row buffer holds exactly one page, 100 rows, before
// prepare_paged_rows sets the paging up. The row length, the stride and the maximum length are all
// 8, so rows lie back to back.
ArchiveDesc paged_card()
{
    ArchiveDesc desc;
    desc.flags = ADF_PAGE1 | ADF_PAGE2 | ADF_ROWS | ADF_PAGED;
    desc.paged_row_len = desc.paged_row_stride = desc.max_row_len = 8;
    desc.row_len[0] = 8;
    desc.rows_buf.assign(100 * 8, 0);
    EXPECT_EQ(prepare_paged_rows(desc), 0);
    return desc;
}

TEST(CardPages, ThePagesHoldTheRowsOfTheRecord)
{
    struct Case
    {
        int32_t rows, pages;
    };
    // Pages round up and never fall below one: no rows still give a page, 100 rows just fill it,
    // row 101 opens a second, and 250 rows need three.
    for (Case c : {Case{0, 1}, Case{100, 1}, Case{101, 2}, Case{250, 3}}) {
        ArchiveDesc desc = paged_card();
        desc.row_count = c.rows;
        size_paged_rows(desc);
        EXPECT_EQ(desc.page_count, c.pages) << c.rows << " rows";
        // Room is made for whole pages, not just for the rows in use: 250 rows take three pages,
        // so at least 300 places.
        EXPECT_GE(desc.paged_capacity, c.pages * 100);
        EXPECT_GE(desc.rows_capacity, desc.paged_capacity) << "the rows to save fit as well";
    }
}

TEST(CardPages, AnAppendedPageIsShownEmpty)
{
    ArchiveDesc desc = paged_card();
    PageView view(desc);
    change_detail_page(desc, view, detail_page_append);
    EXPECT_EQ(desc.page_count, 2);
    // The page index counts from zero while the label counts from one, so index 1 reads as page 2
    // of 2.
    EXPECT_EQ(desc.page, 1);
    EXPECT_EQ(view.label, "Pagina 2/2");
    // The buttons are bits: 1 is append, 2 is back and 4 is forward. The last of two pages gives 1
    // + 2, the first gives 1 + 4.
    EXPECT_EQ(page_buttons(desc), 3) << "append and back";
    change_detail_page(desc, view, detail_page_previous);
    EXPECT_EQ(page_buttons(desc), 5) << "append and forward";
    change_detail_page(desc, view, detail_page_previous);
    EXPECT_EQ(desc.page, 0) << "no page before the first";
}

TEST(CardPages, RowsThatCannotGrowKeepThePageCount)
{
    ArchiveDesc desc = paged_card();
    desc.paged_row_stride = int32_t{1} << 30; // two hundred rows of this cannot be had
    PageView view(desc);
    // The failed append reports an error, so the reporter is replaced by one that only hands the
    // code back, and is reset straight after the call.
    set_error_reporter([](Result code, Tag, std::string_view, int) { return code; });
    change_detail_page(desc, view, detail_page_append);
    set_error_reporter(nullptr);
    // Count, current page and capacity must stay as they were together, or the card would point at
    // a page that has no memory behind it.
    EXPECT_EQ(desc.page_count, 1);
    EXPECT_EQ(desc.page, 0);
    EXPECT_EQ(desc.paged_capacity, 100);
}

TEST(CardTemplates, AChangedPageTakesTheStoredFieldsByTag)
{
    struct Old
    {
        char code[6];
        char town[20];
    };
    // The offsets 0 and 6 describe Old exactly, since a struct of char arrays has no padding. The
    // page image is therefore 26 bytes.
    static constexpr FieldDesc old_fields[] = {{Tag("BACD"), 0x0000, 6, 0, 1},
                                               {Tag("BALO"), 0x0000, 20, 6, 1}};
    Old old{};
    std::memcpy(old.code, "B00001", 6);
    std::memset(old.town, ' ', sizeof old.town);
    std::memcpy(old.town, "Treviso", 7);
    TemplatePage stored{{std::begin(old_fields), std::end(old_fields)}, {}};
    stored.data.assign(reinterpret_cast<uint8_t*>(&old), reinterpret_cast<uint8_t*>(&old) + sizeof old);
    std::vector<TemplatePage> pages = parse_card_template(build_card_template({stored}));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].fields, stored.fields);

    Bank page{};
    RLClearRecord(record_image(page));
    // Bank begins with its record header, so its code does not lie at offset 0 as in the old page.
    // The values arrive only if fields are matched by tag and not by position.
    fill_page_from_template(record_image(page), pages[0]);
    EXPECT_EQ(page.code, "B00001");
    EXPECT_EQ(page.town, "Treviso");
}

DescriptionBlock lines_of(std::initializer_list<std::pair<size_t, std::string_view>> lines)
{
    DescriptionBlock block;
    block.fill(' ');
    for (auto [line, text] : lines)
        std::copy(text.begin(), text.end(), block.begin() + static_cast<std::ptrdiff_t>(line * 40));
    return block;
}

std::string line_of(const DescriptionBlock& block, size_t line)
{
    std::string text(block.data() + line * 40, 40);
    // On a blank line the search gives npos, and npos + 1 wraps to 0, so the result is an empty
    // string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(DescriptionRows, AWordThatWouldCrossTheLineEndStartsTheNext)
{
    // With the space, WORD would end at column 42, past the 40 allowed, so the whole word moves
    // down.
    DescriptionBlock wrapped = wrap_description(std::string(37, 'A') + " WORD next");
    EXPECT_EQ(line_of(wrapped, 0), std::string(37, 'A'));
    EXPECT_EQ(line_of(wrapped, 1), "WORD next");

    wrapped = wrap_description(std::string(45, 'X'));
    EXPECT_EQ(line_of(wrapped, 0), std::string(40, 'X')) << "a word longer than a line is cut";
    EXPECT_EQ(line_of(wrapped, 1), "XXXXX");

    std::string long_text;
    // Each word has seven letters, so five of them with four spaces take 39 columns. A hundred
    // words would need twenty lines, and the last 25 words fall away.
    for (int i = 0; i < 100; ++i)
        long_text += "parola" + std::to_string(i % 10) + " ";
    wrapped = wrap_description(long_text);
    EXPECT_EQ(description_lines_used(wrapped), 15u) << "what passes fifteen lines is dropped";
}

TEST(DescriptionRows, TheFreeTextKeepsEveryLineToTheLast)
{
    DescriptionBlock lines = lines_of({{0, "Prima riga"}, {2, "dopo una vuota"}, {14, "ultima riga"}});
    std::string text = join_description(lines);
    // The empty line between the texts leaves a single space, not two. The joined text is 37
    // characters long, so wrapping it again needs only the first line.
    EXPECT_EQ(text, "Prima riga dopo una vuota ultima riga");
    DescriptionBlock again = wrap_description(text);
    EXPECT_EQ(line_of(again, 0), "Prima riga dopo una vuota ultima riga") << "nothing is lost on save";
}

TEST(DescriptionRows, SupplierOrdersPrintOnlyOnOrderAndPriceList)
{
    EXPECT_TRUE(print_flag_allowed(Tag("DBAQ"), print_on_order));
    EXPECT_TRUE(print_flag_allowed(Tag("DBAQ"), print_on_price_list));
    EXPECT_FALSE(print_flag_allowed(Tag("DBAQ"), print_on_delivery_note));
    EXPECT_FALSE(print_flag_allowed(Tag("DBAQ"), print_on_invoice));
    EXPECT_TRUE(print_flag_allowed(Tag("DBOR"), print_on_invoice));
    // Toggling a flag that is already set clears it.
    EXPECT_EQ(toggle_print_flag(print_on_order, print_on_order), 0u);
}

} // namespace
} // namespace velto::testing
