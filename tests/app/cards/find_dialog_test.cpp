/*
 * Checks how key texts become find keys and how finds run against the chart of accounts. A search
 * goes from build_key_table through find_records to apply_find_result. Several matches turn the
 * list into a selection, while a single match is left in the shared pending_record and the list
 * stays as it was.
 */
#include "app/cards/find_dialog.h"
#include "app/cards/list_fixture.h"
#include "app/cards/list_rows.h"

namespace velto::testing {
namespace {

TEST(FindKeys, AKeyTextCarriesItsModesCheckAndFlags)
{
    // A leading '!' opens a four-character prefix, and the name starts right after it:
    // "!2f0Codice" leaves "Codice".
    FindKey full = parse_key_text("!2f0Codice");
    EXPECT_EQ(full.modes, uint32_t{find_full_key});
    EXPECT_EQ(full.check_kind, 0x303);
    EXPECT_FALSE(full.always_partial);
    EXPECT_EQ(full.name, "Codice");
    // With one mode on offer the second argument changes nothing. The forced key below offers two,
    // and there true picks find_partial_anywhere.
    EXPECT_EQ(initial_find_mode(full, false), find_full_key);
    EXPECT_EQ(initial_find_mode(full, true), find_full_key);

    FindKey forced = parse_key_text("!5b1Ragione sociale");
    EXPECT_EQ(forced.modes, uint32_t{find_partial | find_partial_anywhere});
    EXPECT_EQ(forced.check_kind, 0x101);
    EXPECT_TRUE(forced.always_partial);
    EXPECT_EQ(initial_find_mode(forced, false), find_partial);
    EXPECT_EQ(initial_find_mode(forced, true), find_partial_anywhere);

    FindKey plain = parse_key_text("Descrizione");
    EXPECT_EQ(plain.modes, 7u);
    EXPECT_EQ(plain.check_kind, 0);
    EXPECT_EQ(plain.name, "Descrizione");
}

using Find = ListTest;

TEST_F(Find, FindNarrowsTheListAndRestoresIt)
{
    std::vector<FindKey> keys = build_key_table(*desc);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].field.tag, Tag("PCCD"));
    EXPECT_EQ(keys[1].field.tag, Tag("PCDE"));
    // Kept before the find is applied, because apply_find_result overwrites list_count with the
    // number found.
    int32_t all = desc->list_count;

    // "01.01" begins six codes: the account and its five sub-accounts.
    FindResult found = find_records(desc->tag, 1, keys[0], find_partial, "01.01     ");
    // Blanks after the typed code are not matched; taken literally they would shut out
    // "01.01.005".
    ASSERT_EQ(found.entries.size(), 6u);
    ASSERT_TRUE(apply_find_result(*desc, 1, found));
    EXPECT_EQ(desc->sel_count, 6);
    EXPECT_EQ(desc->list_count, 6);
    EXPECT_EQ(list_count_text(desc->list_count, 9), "        6");
    EXPECT_EQ(code_at(1), "01.01");
    EXPECT_EQ(code_at(6), "01.01.005");
    EXPECT_EQ(read_list_record(*desc, 7), -1);

    // All records: the whole archive again.
    drop_list_selection(*desc);
    // -1 means no selection, whereas 0 would be a selection without records.
    EXPECT_EQ(desc->sel_count, -1);
    EXPECT_EQ(desc->list_count, all);
    EXPECT_EQ(code_at(7), expected[6].code.str());
}

TEST_F(Find, OneRecordIsShownAtOnceAndNoneLeavesTheListAlone)
{
    std::vector<FindKey> keys = build_key_table(*desc);
    // The pending record is shared state that outlives a test, so a leftover could satisfy the
    // check below.
    pending_record().reset();

    FindResult one = find_records(desc->tag, 1, keys[0], find_full_key, "01.02.001");
    ASSERT_EQ(one.entries.size(), 1u);
    ASSERT_TRUE(apply_find_result(*desc, 1, one));
    ASSERT_TRUE(pending_record());
    EXPECT_EQ(pending_record()->desc, desc);
    // The entry's rank is a position in the whole list, so it can be read there directly.
    EXPECT_EQ(code_at(pending_record()->entry.rank), "01.02.001");
    EXPECT_EQ(desc->sel_count, -1); // the list stays whole

    // "01.0" only begins codes and equals none, and a blank text finds nothing rather than
    // everything.
    for (auto [mode, text] :
         {std::pair{find_full_key, "01.0"}, {find_full_key, "99"}, {find_partial, "   "}}) {
        FindResult none = find_records(desc->tag, 1, keys[0], mode, text);
        EXPECT_TRUE(none.entries.empty()) << text;
        EXPECT_FALSE(apply_find_result(*desc, 1, none));
    }

    // A key always searched as its beginning finds the account's sub-accounts too.
    FindKey forced = keys[0];
    forced.always_partial = true;
    EXPECT_EQ(find_records(desc->tag, 1, forced, find_full_key, "01.02").entries.size(), 3u);
    pending_record().reset();
}

} // namespace
} // namespace velto::testing
