/*
 * Exercises the editor that holds a user's rights per archive and per field. Archive rights travel
 * from the editor's rows to the user record and back, while field rights live in a separate list
 * of entries that the caller owns and passes to each call. Choosing a row both stores the fields
 * in view and loads those of the new row, so the order of the select calls matters.
 */
#include "app/shell/users.h"
#include "app/tables/user_rights.h"
#include "records/record_support.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

const Tag vat_codes{"TBAI"}, banks{"DBBA"}, backup{"EBKP"};

std::vector<FieldRightRow> two_fields(Tag archive)
{
    if (archive == vat_codes)
        return {{"Codice", Tag("AICD")}, {"Percentuale IVA", Tag("AIPE")}};
    return {{"Codice Banca", Tag("BACD")}};
}

RightsEditor editor()
{
    // The last flag is false for the row that is a command and has no field rights of its own.
    return RightsEditor({{"Aliquote IVA", vat_codes, all_rights, true},
                         {"Banche", banks, all_rights, true},
                         {"Backup eseguito", backup, all_rights, false}});
}

TEST(UserRights, FieldValuesGoToTheEntriesWhenAnotherArchiveIsChosen)
{
    RightsEditor rights = editor();
    std::vector<FieldOption> entries;
    rights.select(1, entries, two_fields);
    // Rows and fields are chosen counting from 1, but fields() is indexed from 0: field 2 here is
    // fields()[1], AIPE.
    rights.set_field_value(2, field_hidden);
    rights.select(3, entries, two_fields);
    // AICD was left at standard, so only one of the two fields gives an entry.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].archive, vat_codes);
    EXPECT_EQ(entries[0].field, Tag("AIPE"));
    EXPECT_EQ(entries[0].value, field_hidden);
    EXPECT_EQ(rights.fields().size(), 2u) << "a command keeps the archive's fields in view";

    rights.select(2, entries, two_fields);
    EXPECT_EQ(entries.size(), 1u) << "nothing is stored for a command";
    rights.select(1, entries, two_fields);
    EXPECT_EQ(rights.fields()[1].value, field_hidden) << "shown again from the entries";
    rights.set_field_value(2, field_standard);
    // No other row is chosen after this change, so it has to be stored explicitly.
    rights.store_field_rights(entries);
    EXPECT_TRUE(entries.empty()) << "back to standard leaves no entry";
}

TEST(UserRights, TheRowsReachTheUserRecordAndComeBack)
{
    RightsEditor rights = editor();
    std::vector<FieldOption> entries;
    rights.select(2, entries, two_fields);
    rights.set_rights(int32_t(Right::consult));
    User user{};
    rights.store_in(user);
    EXPECT_EQ(get_user_right(user, banks, all_rights), int32_t(Right::consult));
    EXPECT_EQ(get_user_right(user, vat_codes, all_rights), all_rights);
    EXPECT_EQ(get_member(user, &User::right_tags)[3], 0) << "the list ends after the rows";

    // A fresh editor starts with all_rights on each row, so consult can only have come from the
    // record.
    RightsEditor shown = editor();
    shown.apply_user(user);
    EXPECT_EQ(shown.rows()[1].rights, int32_t(Right::consult));
}

TEST(UserRights, AtMost256RowsAreStored)
{
    std::vector<RightsRow> many;
    for (uint32_t i = 0; i < 300; ++i)
        many.push_back({"x", Tag(0x41414141u + i), 0, false});
    RightsEditor rights(many);
    User user{};
    auto tags = get_member(user, &User::right_tags);
    // Filling with -1 first ensures that neither an untouched slot nor a zero end mark could pass
    // for the last row's tag.
    tags.fill(-1);
    set_member(user, &User::right_tags, tags);
    rights.store_in(user);
    EXPECT_EQ(static_cast<uint32_t>(get_member(user, &User::right_tags)[255]), 0x41414141u + 255)
        << "no end mark: all 256 are rows";
}

TEST(UserRights, TheCompanyEntryIsKeptOnceAndTheNotesRoundTrip)
{
    std::vector<FieldOption> entries{{vat_codes, user_page_tag, Tag("AIPE"), field_read_only}};
    put_option_entry(entries, {user_company_tag, user_page_tag, user_company_tag, 2});
    // Same three tags as the entry before, so the value 2 becomes 3 and the count stays at two.
    put_option_entry(entries, {user_company_tag, user_page_tag, user_company_tag, 3});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(user_company_entry(entries), 3);

    std::string notes = field_options_notes(entries);
    EXPECT_EQ(notes.size(), 32u) << "16 bytes an entry";
    std::vector<FieldOption> read = parse_field_options(notes);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].field, Tag("AIPE"));
    EXPECT_EQ(read[0].value, field_read_only);
    EXPECT_EQ(field_right(read, vat_codes, Tag("AIPE")), field_read_only);
    // AICD has no entry, which reads as standard.
    EXPECT_EQ(field_right(read, vat_codes, Tag("AICD")), field_standard);
}

} // namespace
} // namespace velto
