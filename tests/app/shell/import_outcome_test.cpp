/*
 * Tests the text side of an import: paths that name a field, the captions and codes stored under
 * those paths, and the list of outcomes shown for the imported records. A path built from tags and
 * indexes is the key by which a card description is found in a store. Each outcome becomes an
 * entry with four columns of fixed width, while the counters keep totals by outcome.
 */
#include "app/shell/import_outcome.h"
#include "records/agreement_row.h"
#include "records/article.h"
#include "storage/keystore/directory.h"
#include "storage/keystore/key_list.h"

#include <cstring>
#include <gtest/gtest.h>

namespace velto {
namespace {

TEST(CardDescriptions, PathsOfIndexesAndTags)
{
    std::string path;
    const uint32_t seven[] = {7};
    // The result counts the closing null too: "[7]" is three characters and gives 4, "ABCD.EFGH"
    // is nine and gives 10.
    EXPECT_EQ(build_key_store_path(seven, path, 64), 4);
    EXPECT_EQ(path, "[7]");
    const uint32_t tags[] = {Tag("ABCD").value, Tag("EFGH").value};
    EXPECT_EQ(build_key_store_path(tags, path, 64), 10);
    EXPECT_EQ(path, "ABCD.EFGH");
    // An index follows its tag in brackets without a dot, while a further tag takes one. The path
    // has 15 characters and needs 16 places, so the limit of 12 below is refused.
    const uint32_t mixed[] = {Tag("MGPR").value, 2, 1, Tag("DESC").value};
    ASSERT_GT(build_key_store_path(mixed, path, 64), 0);
    EXPECT_EQ(path, "MGPR[2][1].DESC");
    EXPECT_EQ(build_key_store_path(mixed, path, 12), GEN_ERR_BUFFER_TOO_SMALL);
}

TEST(CardDescriptions, CaptionAndFormatFromTheStore)
{
    SDStore store;
    ASSERT_EQ(SDInitStore(store, 0, 0), 0);
    // Creating returns the new number: the directory is 1, the key list made inside it is 2, and
    // the value goes into list 2.
    ASSERT_EQ(SDCreateDirectory(store, 2, 0, "Info", 0), 1);
    ASSERT_EQ(SDCreateKeyList(store, 3, 1, "CardDesc", 0, value_format::text, value_format::prefix16, 0, 0),
              2);
    // The value is a code in four bytes, high byte first, then the caption: 4 + 12 = 16. The
    // length is given because the zero bytes would end a plain string.
    ASSERT_EQ(SDAddKeyValue(store, 2, "DBBA.BACD", 0, "\0\0\0\6Codice Banca", 16), 0);
    CardDescHandle handle;
    ASSERT_EQ(open_card_desc(handle, store), 0);
    uint32_t code = 0;
    std::string caption = "unchanged";
    const uint32_t bank_code[] = {Tag("DBBA").value, Tag("BACD").value};
    ASSERT_EQ(get_card_desc_text(handle, bank_code, &code, &caption), 0);
    EXPECT_EQ(code, 6u);
    EXPECT_EQ(caption, "Codice Banca");
    caption = "unchanged";
    // A path without a value gives a negative result and leaves the caller's caption as it was.
    const uint32_t missing[] = {Tag("DBBA").value, Tag("XXXX").value};
    EXPECT_LT(get_card_desc_text(handle, missing, &code, &caption), 0);
    EXPECT_EQ(caption, "unchanged");
    SDCloseStore(store);
}

TEST(ImportOutcomes, EntriesAreCountedByOutcome)
{
    ImportOutcomes outcomes;
    init_import_outcome(outcomes);
    Article article{};
    article.code.assign_cut("ART001");
    article.description.assign_cut("Cartuccia inchiostro nero per stampanti");
    auto bytes = std::span(reinterpret_cast<const uint8_t*>(&article), sizeof article);
    add_import_outcome(outcomes, 1, Article::tag, bytes, {}, true, 5, 0);
    add_import_outcome(outcomes, 3, Article::tag, bytes, {}, false, 0, 0);
    add_import_outcome(outcomes, -2017, Article::tag, bytes, {}, true, 0, -2017);
    // Outcome n is counted in place n - 1, so 1 and 3 fill the first and third. The error -2017
    // enters the list but none of the counters.
    EXPECT_EQ(outcomes.counters, (std::array<int32_t, 6>{1, 0, 1, 0, 0, 0}));
    ASSERT_EQ(outcomes.entries.size(), 3u);
    // Codes are padded to 16 characters and descriptions cut to 20, so that the columns line up.
    EXPECT_EQ(outcomes.entries[0].texts[0], "ART001          ");
    EXPECT_EQ(outcomes.entries[0].texts[1], "Cartuccia inchiostro");
    EXPECT_EQ(outcomes.entries[2].detail, 1u);
    EXPECT_EQ(import_outcome_text(-2017), "Errore        ");

    // An agreement row lists its article and, in the last column, its number.
    AgreementRow row{};
    row.article_code.assign_cut("ART002");
    row.row_number = 12;
    add_import_outcome(outcomes, 2, Tag("DBRQ"),
                       std::span(reinterpret_cast<const uint8_t*>(&row), sizeof row), {}, false, 0, 0);
    EXPECT_EQ(outcomes.entries[3].texts,
              (std::array<std::string, 4>{"ART002          ", std::string(20, ' '), std::string(20, ' '),
                                          "12              "}));
    EXPECT_EQ(import_outcome_text(4), "Non modificato");
}

} // namespace
} // namespace velto
