#include "app/cards/list_fixture.h"
#include "app/cards/list_rows.h"

namespace velto::testing {
namespace {

TEST(ListForms, EachFormTagNamesItsArchive)
{
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"FMCF", "DBCF"}, {"KOSK", "DBSK"}, {"MXSK", "DBSK"}, {"MXAI", "TBAI"}, {"TBAI", "TBAI"},
        {"TBXF", "TBXF"}, {"FMAI", ""},     {"TBCF", ""},     {"XXXX", ""},     {"KOAI", ""},
    };
    for (const auto& [form, archive] : cases)
        EXPECT_EQ(archive_of_form_tag(Tag::from_text(form)),
                  archive.empty() ? Tag() : Tag::from_text(archive))
            << form;
}

using ListRows = ListTest;

TEST_F(ListRows, ARowShowsOnlyTheColumnsThatFit)
{
    show_code_and_description();
    ASSERT_EQ(read_list_record(*desc, 1), 0);
    std::span<const unsigned char> record(list_record(*desc), static_cast<size_t>(desc->max_master_len));
    ListRowText row = format_list_row(desc->columns, record);
    EXPECT_EQ(row.text, " 01          Immobilizzazioni                        ");
    EXPECT_FALSE(row.deleted);

    // Four descriptions of 40 and the code make 1 + 10 + 4 * 42 = 179; a fifth would pass 253... but not a
    // sixth.
    std::vector<ListColumn> wide(7, desc->columns[1]);
    row = format_list_row(wide, record);
    EXPECT_EQ(row.text.size(), 1 + 40 + 5 * 42u);
    EXPECT_LE(row.text.size(), max_list_row);

    RecordHeader header;
    std::memcpy(&header, list_record(*desc), sizeof header);
    header.flags.set(RecordHeader::Flags::marked_for_deletion);
    std::memcpy(list_record(*desc), &header, sizeof header);
    EXPECT_TRUE(format_list_row(desc->columns, record).deleted);
}

TEST_F(ListRows, TypingInTheListFindsIt)
{
    load_sort_field(*desc);
    auto type = [&](std::string_view text, Ticks at) {
        for (char c : text)
            list_search_key(*desc, c, at);
    };
    struct Case
    {
        std::string_view typed;
        std::string found; // code at the position found, empty for none
    };
    const Case cases[] = {
        {"01,01", "01.01"},       // a comma on the keypad is the point of account codes
        {"01.02.0", "01.02.001"}, // the first whose key begins with it
        {"99", ""},
    };
    for (const Case& c : cases) {
        type(c.typed, 100);
        EXPECT_FALSE(list_search_due(120)) << c.typed; // still typing
        ASSERT_TRUE(list_search_due(131)) << c.typed;
        int32_t position = list_search_locate(*desc);
        EXPECT_FALSE(list_search_due(1000));
        if (c.found.empty()) {
            EXPECT_EQ(position, 0);
            continue;
        }
        ASSERT_GT(position, 0) << c.typed;
        EXPECT_EQ(code_at(position), c.found);
    }

    // The 33rd character starts the buffer again with itself.
    type(std::string(32, 'x') + "a", 200);
    EXPECT_EQ(list_search().typed, "A");
    list_search().typed.clear();
}

TEST_F(ListRows, TheHeaderSortsByAKeyOrInMemory)
{
    show_code_and_description();
    ListColumn amount = column_of(FieldDesc{Tag("PCTC"), 3, 2, 78, 1}, 4); // the master type has no key
    desc->columns.push_back(amount);
    load_sort_field(*desc);
    EXPECT_EQ(desc->sort_field.tag, Tag("PCCD"));

    // Without a selection a column sorts only through a key of its own.
    EXPECT_EQ(header_sort_kind(*desc, 3), HeaderSort::none);
    EXPECT_FALSE(sort_by_header(*desc, 3));
    EXPECT_FALSE(sort_by_header(*desc, 4));
    ASSERT_TRUE(sort_by_header(*desc, 2));
    EXPECT_EQ(desc->key_no, 2);
    EXPECT_EQ(desc->sort_column, 2);
    EXPECT_EQ(code_at(1), expected_by_description().front().code.str());

    // With a selection any column sorts it in memory.
    set_list_key(*desc, 1);
    for (int32_t position : {7, 2, 30})
        desc->selection.push_back({get_list_record_id(*desc, position), 0});
    desc->sel_count = 3;
    EXPECT_EQ(header_sort_kind(*desc, 3), HeaderSort::in_memory);
    ASSERT_TRUE(sort_by_header(*desc, 2));
    std::vector<std::string> shown;
    for (int32_t position = 1; position <= 3; ++position) {
        auto account = db::find_by_id<LedgerAccount>(get_list_record_id(*desc, position));
        ASSERT_TRUE(account);
        shown.push_back(account->description.str());
    }
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(desc->sort_column, 2);

    // Deleting the second takes it out of the sorted copy only.
    desc->list_pos = 2;
    int32_t second = current_list_record_id(*desc);
    ASSERT_EQ(remove_selection_entry(*desc), 0);
    EXPECT_EQ(desc->sel_count, 2);
    EXPECT_NE(get_list_record_id(*desc, 2), second);

    drop_list_selection(*desc);
    EXPECT_EQ(desc->sel_count, -1);
    EXPECT_FALSE(desc->sorted);
    EXPECT_EQ(desc->list_count, static_cast<int32_t>(expected.size()));
}

TEST_F(ListRows, AChangeOfTheArchiveCallsForARecount)
{
    recount_list(*desc);
    ASSERT_EQ(read_list_record(*desc, 1), 0); // a read notes the change word it saw
    EXPECT_FALSE(list_recount_due(*desc, 1000, false));

    LedgerAccount added = blank_record<LedgerAccount>();
    added.code.assign_cut("00");
    added.level = LedgerAccount::Level::master;
    ASSERT_GT(add(added), 0);
    ASSERT_EQ(request_company_archives(company_state().archives), 0);
    EXPECT_TRUE(list_recount_due(*desc, 1000, false));
    EXPECT_FALSE(list_recount_due(*desc, desc->last_refresh + 30, false)); // not twice a second

    desc->sel_count = 0; // a selection is shown: only a forced recount
    EXPECT_FALSE(list_recount_due(*desc, 1000, false));
    EXPECT_TRUE(list_recount_due(*desc, 1000, true));
    desc->sel_count = -1;

    recount_list(*desc);
    EXPECT_EQ(desc->list_count, static_cast<int32_t>(expected.size()) + 1);
    EXPECT_EQ(code_at(1), "00");
    EXPECT_FALSE(list_recount_due(*desc, 1000, false));
}

TEST(ListCounts, CountersCarryThousandsDots)
{
    EXPECT_EQ(list_count_text(0, 9), "        0");
    EXPECT_EQ(list_count_text(999, 9), "      999");
    EXPECT_EQ(list_count_text(1000, 9), "    1.000");
    EXPECT_EQ(list_count_text(1234567, 9), "1.234.567");
    EXPECT_EQ(list_count_text(12345, 5), "12.345");
}

} // namespace
} // namespace velto::testing
