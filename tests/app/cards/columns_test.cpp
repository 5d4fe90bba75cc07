/*
 * Checks how a record layout and its field descriptions become list columns, and how the chosen
 * columns outlive a restart. A walk pairs each field with its description and yields a path, a
 * caption and an offset; the same path must lead back to the field, because settings keep paths
 * and not offsets. Columns are built from the settings, changed through the chooser, saved into
 * shared column slots and built again. Descriptions, settings and the shown currency are global
 * state, so the tests fill or restore them around each step. Saving empties the column list, so it
 * must be followed by a build before columns are used again.
 */
#include "app/cards/card_descriptions.h"
#include "app/cards/columns.h"
#include "app/cards/list_fixture.h"
#include "app/cards/list_rows.h"
#include "app/shell/common_pool.h"
#include "app/shell/settings.h"
#include "records/bill.h"

namespace velto::testing {
namespace {

Tag tag(std::string_view text)
{
    return Tag::from_text(text);
}

std::string caption_of(const ListColumn& column)
{
    // The caption is read up to its first zero byte, so whatever follows in the array plays no
    // part in comparisons.
    return std::string(column.caption.data());
}

// A record with a plain field, an array of 3, a group kept once and a group
// repeated 3 times whose second member is an array of 2.
const FieldDesc layout[] = {
    {"CODE", 0, 6, 26, 1},
    {"DAYS", 3, 2, 32, 3},
    {"ADDR", field_group_mark | 1, 20, 38, 1},
    {"TOWN", 0, 20, 38, 1},
    {"ROWS", field_group_mark | 2, 12, 58, 3},
    {"RART", 0, 8, 58, 1},
    {"RQTY", 3, 2, 66, 2},
    {"LAST", 0, 4, 94, 1},
};

TEST(CardFields, EveryElementAndRepetitionIsDescribedWithItsPath)
{
    // The walk is not handed these descriptions. It reaches them through
    // card_descriptions_store().
    CardDescriptions descriptions;
    descriptions.add("CODE", 6, "Codice");
    for (int d = 1; d <= 3; ++d)
        descriptions.add("DAYS[" + std::to_string(d) + "]", 2, "Giorno " + std::to_string(d));
    descriptions.add("TOWN", 20, "Località");
    for (int r = 1; r <= 3; ++r) {
        descriptions.add("ROWS[" + std::to_string(r) + "].RART", 8, "Articolo");
        for (int q = 1; q <= 2; ++q)
            descriptions.add("ROWS[" + std::to_string(r) + "].RQTY[" + std::to_string(q) + "]", 4,
                             "Quantità");
    }
    // LAST has no description: it is passed over.

    std::vector<DescribedField> seen;
    // Returning 1 for each field makes the walk's sum equal to the number of calls.
    Result sum = walk_card_fields(layout, [&](const DescribedField& described) {
        seen.push_back(described);
        return 1;
    });
    // CODE gives 1, DAYS 3 and TOWN 1, and each of the three ROWS gives one article and two
    // quantities. The two group entries yield nothing themselves.
    ASSERT_EQ(sum, 1 + 3 + 1 + 3 * 3);
    ASSERT_EQ(seen.size(), 14u);
    EXPECT_EQ(seen[0].path, card_desc_path(tag("CODE"), 0, Tag(), 0));
    EXPECT_EQ(seen[0].path.length, 1);
    EXPECT_EQ(seen[0].caption, "Codice");
    EXPECT_EQ(seen[0].code, 6u);
    // An element of an array is named by its tag and an index counted from one. The second DAYS
    // lies one element of 2 bytes past 32, at 34.
    EXPECT_EQ(seen[2].path, (CardDescPath{2, {static_cast<int32_t>(tag("DAYS").value), 2}}));
    EXPECT_EQ(seen[2].field.offset, 34);
    EXPECT_EQ(seen[4].path.length, 1); // a group kept once names its fields alone

    // The repeated group: 3 articles and 6 quantities, each at its own offset.
    std::vector<std::pair<CardDescPath, uint16_t>> quantities;
    for (const DescribedField& described : seen)
        if (described.field.tag == tag("RQTY"))
            quantities.push_back({described.path, described.field.offset});
    ASSERT_EQ(quantities.size(), 6u);
    EXPECT_EQ(quantities[0].first, card_desc_path(tag("RQTY"), 1, tag("ROWS"), 1));
    EXPECT_EQ(quantities[5].first, card_desc_path(tag("RQTY"), 2, tag("ROWS"), 3));
    EXPECT_EQ(quantities[5].first.length, 4);
    // The second quantity of the third repetition starts at 66, skips two groups of 12 bytes and
    // one quantity of 2, and so lies at 92.
    EXPECT_EQ(quantities[5].second, 66 + 2 * 12 + 2);

    // Every path leads back to its element.
    for (const DescribedField& described : seen) {
        // Settings hold only the path, so a path that led to another offset would make a saved
        // column show the wrong field after a restart.
        auto located = locate_card_path(layout, described.path);
        ASSERT_TRUE(located);
        EXPECT_EQ(located->offset, described.field.offset);
    }
}

// The list's walk offers an amount pair once, whole, alone or in each repetition of a group: a column of
// one half would stay blank in the other currency. The path leads back to the whole pair.
TEST(CardFields, TheListsWalkOffersAnAmountPairWhole)
{
    const FieldDesc pairs[] = {
        {"CODE", 0, 6, 26, 1},
        {"AMNT", 11, 8, 32, 2},
        {"ROWS", field_group_mark | 1, 16, 48, 2},
        {"RAMT", 11, 8, 48, 2},
    };
    CardDescriptions descriptions;
    descriptions.add("CODE", 6, "Codice");
    // Only the halves are described, never the pair as such, so the list's walk has to take the
    // caption of the pair from them.
    descriptions.add("AMNT[1]", 0x20000 | 14, "Importo");
    descriptions.add("AMNT[2]", 0x20000 | 14, "Importo");
    for (int r = 1; r <= 2; ++r)
        for (int half = 1; half <= 2; ++half)
            descriptions.add("ROWS[" + std::to_string(r) + "].RAMT[" + std::to_string(half) + "]",
                             0x20000 | 14, "Rata");

    std::vector<DescribedField> halves, listed;
    // The plain walk gives CODE, two halves of AMNT and two halves in each of two repetitions: 7.
    // The list's walk gives each pair once: 1 + 1 + 2 = 4.
    ASSERT_EQ(walk_card_fields(pairs, [&](const DescribedField& d) { return halves.push_back(d), 1; }), 7);
    ASSERT_EQ(walk_list_fields(pairs, [&](const DescribedField& d) { return listed.push_back(d), 1; }), 4);
    EXPECT_EQ(halves[1].field.count, 1);
    // Index 0 stands for the whole pair, whereas 1 or 2 would name one half.
    EXPECT_EQ(listed[1].path, card_desc_path(tag("AMNT"), 0, Tag(), 0));
    EXPECT_EQ(listed[1].caption, "Importo");
    EXPECT_EQ(listed[3].path, card_desc_path(tag("RAMT"), 0, tag("ROWS"), 2));
    EXPECT_EQ(listed[3].caption, "Rata");
    for (const DescribedField& described : listed) {
        auto located = locate_card_path(pairs, described.path);
        ASSERT_TRUE(located);
        EXPECT_EQ(located->offset, described.field.offset);
        EXPECT_EQ(located->count, described.field.count);
    }
    // The second repetition starts 16 bytes after the first, at 64, and its count of 2 says that
    // both halves belong to the column.
    EXPECT_EQ(listed[3].field.offset, 48 + 16);
    EXPECT_EQ(listed[3].field.count, 2);
}

TEST(CardFields, WithoutDescriptionsTheWalkFails)
{
    // With no descriptions in place the walk must report an error. A sum of 0 would look like a
    // record that merely has no described fields.
    card_descriptions_store() = nullptr;
    EXPECT_TRUE(failed(walk_card_fields(layout, [](const DescribedField&) { return 1; })));
}

class Columns : public ListTest
{
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        descriptions.add("PCCD", 10, "Codice");
        descriptions.add("PCDE", 40, "Descrizione");
        descriptions.add("PCTC", 0x40000 | 12, "Tipologia");
        ColumnSettings& settings = column_settings();
        // A slot names the archive, its first column slot and how many follow. Here the ledger
        // accounts own column slots 0 and 1.
        settings.archives[0] = {LedgerAccount::tag, 0, 2};
        // A last value of 0 means that no format was chosen, so the column takes the one from the
        // description.
        settings.columns[0] = {1, "PCCD", {}, 0};
        settings.columns[1] = {1, "PCDE", {}, 0};
    }

    std::vector<std::string> captions() const
    {
        std::vector<std::string> shown;
        for (const ListColumn& column : desc->columns)
            shown.push_back(caption_of(column));
        return shown;
    }

    // The company closes, the program ends and starts again, the company opens.
    void restart()
    {
        // This is the column slot where saving begins.
        int32_t next = 0;
        save_list_columns(*desc, next);
        RFFile profile;
        ASSERT_EQ(open_profile(profile, {}), 0);
        ASSERT_EQ(write_column_settings(profile, column_settings()), 0);
        ASSERT_EQ(RFClosePrefsFile(profile), 0);
        // The settings in memory are wiped so that the columns built below can come only from the
        // profile file.
        column_settings() = ColumnSettings{};
        ASSERT_EQ(open_profile(profile, {}), 0);
        ASSERT_EQ(read_column_settings(profile, column_settings()), 0);
        ASSERT_EQ(RFClosePrefsFile(profile), 0);
        build_list_columns(*desc);
    }

    CardDescriptions descriptions;
};

TEST_F(Columns, ChosenColumnsSurviveARestart)
{
    build_list_columns(*desc);
    ASSERT_EQ(captions(), (std::vector<std::string>{"Codice", "Descrizione"}));
    EXPECT_EQ(desc->columns[1].field.offset, 36);
    EXPECT_EQ(desc->columns[1].format, 40); // the description's width

    {
        ColumnChooser chooser(*desc);
        ASSERT_EQ(chooser.fields().size(), 3u);
        // Fields and columns are counted from one. Adding field 3 puts Tipologia last; removing
        // column 2 takes Descrizione out, which moves Tipologia to index 1, where the next call
        // sets its width to 8.
        chooser.add_field(3);
        EXPECT_EQ(chooser.remove_column(2), 1);
        ASSERT_TRUE(apply_column_options(desc->columns[1], 8, 1));
    }
    EXPECT_TRUE(desc->fields.empty()); // only while the chooser is open
    ASSERT_EQ(captions(), (std::vector<std::string>{"Codice", "Tipologia"}));

    restart();
    // The file keeps the chosen width, while the offset 78 is found again from the field's path.
    ASSERT_EQ(captions(), (std::vector<std::string>{"Codice", "Tipologia"}));
    EXPECT_EQ(desc->columns[1].format & 0xFF, 8);
    EXPECT_EQ(desc->columns[1].field.offset, 78);
}

TEST_F(Columns, SettingsThatNoLongerNameAFieldLoseTheColumn)
{
    ColumnSettings& settings = column_settings();
    settings.archives[0].columns = 3;
    // The column that cannot be found is dropped and the next one closes the gap, so two of the
    // three remain and PCTC lands at index 1.
    settings.columns[1] = {1, "PCXX", {}, 0}; // described no more
    settings.columns[2] = {1, "PCTC", {}, 7}; // its own width kept
    build_list_columns(*desc);
    ASSERT_EQ(captions(), (std::vector<std::string>{"Codice", "Tipologia"}));
    // A stored format replaces the whole described one, 0x40000 | 12, not just its width.
    EXPECT_EQ(desc->columns[1].format, 7);
}

TEST_F(Columns, AnArchiveTheSettingsDoNotKnowShowsItsRecordsColumnsAndKeepsTheChoice)
{
    column_settings() = ColumnSettings{};
    column_settings().archives[0] = {Tag("TBAI"), 0, 1}; // another archive's slot stays its own
    column_settings().columns[0] = {1, "AICD", {}, 0};
    build_list_columns(*desc);
    ASSERT_EQ(captions(), (std::vector<std::string>{"Codice", "Descrizione"}));
    EXPECT_GE(desc->columns[0].format & 0xFF, 6) << "as wide as its heading";
    // Building the default columns also claims the next free slot for this archive. Its columns
    // start at 1, right after the single one owned by the archive in slot 0, whose choice must not
    // be overwritten.
    ASSERT_EQ(column_settings_index(LedgerAccount::tag), 1);
    EXPECT_EQ(column_settings().archives[1].first_column, 1);
    EXPECT_EQ(column_settings().columns[0].tag, Tag("AICD"));

    {
        ColumnChooser chooser(*desc);
        chooser.add_field(3);
    }
    restart();
    EXPECT_EQ(captions(), (std::vector<std::string>{"Codice", "Descrizione", "Tipologia"}));
}

TEST_F(Columns, SavingStopsWhenTheSlotsAreUsedUp)
{
    build_list_columns(*desc);
    // One column slot is left for two columns. The first column is stored in it, the second is
    // dropped, and the archive's count says 1 so that a later build does not read past the last
    // slot.
    int32_t next = static_cast<int32_t>(ColumnSettings::column_count) - 1;
    save_list_columns(*desc, next);
    EXPECT_EQ(column_settings().archives[0].columns, 1);
    EXPECT_EQ(column_settings().archives[0].first_column, ColumnSettings::column_count - 1);
    EXPECT_EQ(column_settings().columns.back().tag, Tag("PCCD"));
    // The list is emptied even when not all of it could be saved.
    EXPECT_TRUE(desc->columns.empty());
}

TEST(ColumnChooserButtons, FixedColumnsStayAndOnlyTheOthersCanChange)
{
    struct Case
    {
        Tag archive;
        size_t fixed;
    };
    for (const Case& c : {Case{"DBPA", 4}, Case{"DBLO", 3}, Case{"DBDR", 2}, Case{"DBCF", 1}}) {
        SCOPED_TRACE(c.archive.text());
        ArchiveDesc desc;
        desc.tag = c.archive;
        desc.fields.resize(1); // walked already
        desc.columns.resize(6);
        ColumnChooser chooser(desc);
        // The last fixed column and the first free one differ by 63 - 51 = 12, that is, the bits 4
        // and 8, which are off for a fixed column.
        EXPECT_EQ(chooser.enabled_buttons(static_cast<int32_t>(c.fixed)), 51u);
        EXPECT_EQ(chooser.enabled_buttons(static_cast<int32_t>(c.fixed) + 1), 63u);
        // Removing a fixed column does nothing and returns the same position. For DBPA, asking for
        // column 4 gives 4 and all six columns stay.
        EXPECT_EQ(chooser.remove_column(static_cast<int32_t>(c.fixed)), static_cast<int32_t>(c.fixed));
        EXPECT_EQ(desc.columns.size(), 6u);
        chooser.keep_fixed_columns();
        EXPECT_EQ(desc.columns.size(), c.fixed);
        // The chooser remembers the columns it started with, so cancelling brings back all six
        // after the cut to the fixed ones.
        chooser.cancel();
        EXPECT_EQ(desc.columns.size(), 6u);
    }
}

// A bill's amount named alone shows the half of the currency that amounts are shown in.
TEST_F(Columns, AnAmountPairColumnShowsTheShownCurrency)
{
    EXPECT_EQ(db::Server::instance().describe(db::archive_desc(Bill::archive)), 0);
    register_archive_proc(Bill::tag, describe_only);
    // The fixture has already opened the company. It is closed and opened again so that the bills,
    // described and registered just above, are among its archives.
    ASSERT_EQ(unload_archive(), 0);
    ASSERT_EQ(open(), 0);
    ArchiveDesc* bills = get_archive_desc(Bill::tag);
    ASSERT_NE(bills, nullptr);
    descriptions.add("EFIM[1]", 0x20000 | 14, "Importo effetto");
    descriptions.add("EFIM[2]", 0x20000 | 14, "Importo effetto");
    // The bills' column goes to slot 2 because the ledger accounts hold 0 and 1.
    column_settings().archives[1] = {Bill::tag, 2, 1};
    column_settings().columns[2] = {1, "EFIM", {}, 0};
    build_list_columns(*bills);
    ASSERT_EQ(bills->columns.size(), 1u);

    Bill bill{};
    // The halves carry different figures and decimals, 236225 with none and 12200 with two, so the
    // printed text shows which half was read.
    bill.amount = AmountPair{Amount(236225, 0), Amount(12200, 2)};
    // The columns are read at each call, so the same helper serves after every rebuild. The row
    // must not be blank: the search would give npos and substr would throw.
    auto row = [&] {
        std::string shown =
            format_list_row(bills->columns, {reinterpret_cast<const unsigned char*>(&bill), sizeof bill})
                .text;
        size_t first = shown.find_first_not_of(' ');
        return shown.substr(first, shown.find_last_not_of(' ') + 1 - first);
    };
    set_shown_currency_euro(true);
    EXPECT_EQ(row(), "122,00");
    set_shown_currency_euro(false);
    EXPECT_EQ(row(), "236225");
    follow_working_currency();

    // Kept in the settings as the company closes, and read back, it is still the whole pair.
    int32_t next = 2;
    save_list_columns(*bills, next);
    build_list_columns(*bills);
    ASSERT_EQ(bills->columns.size(), 1u);
    set_shown_currency_euro(true);
    EXPECT_EQ(row(), "122,00");

    // The chooser offers it once, whole, and so it comes back from the settings too.
    {
        ColumnChooser chooser(*bills);
        auto offered = std::ranges::count_if(
            chooser.fields(), [](const ListColumn& c) { return caption_of(c) == "Importo effetto"; });
        ASSERT_EQ(offered, 1);
        auto pair = std::ranges::find_if(
            chooser.fields(), [](const ListColumn& c) { return caption_of(c) == "Importo effetto"; });
        chooser.keep_fixed_columns();
        // The old column is removed first, so the single one counted below can only be the one
        // picked in the chooser.
        bills->columns.clear();
        // The distance from the start counts from zero and add_field from one, hence the added 1.
        chooser.add_field(static_cast<int32_t>(pair - chooser.fields().begin()) + 1);
    }
    ASSERT_EQ(bills->columns.size(), 1u);
    EXPECT_EQ(row(), "122,00");
    next = 2;
    save_list_columns(*bills, next);
    build_list_columns(*bills);
    ASSERT_EQ(bills->columns.size(), 1u);
    EXPECT_EQ(row(), "122,00");
    set_shown_currency_euro(false);
    EXPECT_EQ(row(), "236225");
    follow_working_currency();
}

TEST(ColumnOptions, AWidthBelowOneChangesNothing)
{
    ListColumn coded;
    coded.field = FieldDesc{"CFPG", static_cast<uint16_t>(FieldType::coded_text), 4, 26, 1};
    coded.format = 0x20000 | 6;
    // A refused width leaves the option unapplied too, so the format keeps both its flag and its
    // width of 6.
    EXPECT_FALSE(apply_column_options(coded, 0, 2));
    EXPECT_EQ(coded.format, 0x20000 | 6);
    ASSERT_TRUE(apply_column_options(coded, 12, 2));
    // Only the width and the option bit change: 6 becomes 12 and the 0x20000 already in the format
    // is kept.
    EXPECT_EQ(coded.format, 0x20000 | list_column_coded_option | 12);
    EXPECT_EQ(column_option(coded), 2);
    ASSERT_TRUE(apply_column_options(coded, 12, 1));
    EXPECT_EQ(column_option(coded), 1);

    ListColumn plain;
    plain.field = FieldDesc{"CFRS", 0, 40, 26, 1};
    ASSERT_TRUE(apply_column_options(plain, 30, 2));
    EXPECT_EQ(plain.format, 30); // only coded fields have the option
    EXPECT_FALSE(column_has_coded_option(plain));
}

} // namespace
} // namespace velto::testing
