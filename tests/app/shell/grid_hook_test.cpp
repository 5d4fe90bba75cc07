// The program's grid hook: the entries of a list button come from the data
// dictionary's code list that the cell's coded-field rule names, and a
// refused field shows its numbered message.
#include "app/shell/dictionary.h"
#include "app/shell/grid_hook.h"
#include "database/results.h"
#include "platform/core/report.h"
#include "platform/core/text.h"
#include "platform/files/file_spec.h"
#include "platform/host/dialogs.h"
#include "platform/shell/resources.h"
#include "resources/shell/lists.h"
#include "resources/shell/messages.h"
#include "resources/tables/table_messages.h"
#include "storage/check/check.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace velto {
namespace {

// Plays the user at the dialogs: it keeps the text of each alert for the test to compare and gives
// back whatever answer the test has set, which is OK unless changed.
class Alerts : public host::AnswerSource
{
public:
    std::vector<std::string> shown;
    int32_t answer = host::alert_ok;
    int32_t alert(const host::AlertRequest& request) override
    {
        shown.push_back(request.text);
        return answer;
    }
    host::FileDialogAnswer ask_file(const host::FileDialogRequest&) override { return {}; }
};

// A pool as the compiler writes it: an empty word, then its rules at even offsets.
struct Pool
{
    std::string bytes = std::string(2, '\0');
    // Appends one rule, low byte of each word first, and returns the offset where it begins. As
    // the pool opens with an empty word, the first rule lands at 2 and offset 0 stays free to mean
    // that a cell has no rule.
    int32_t add(std::vector<uint16_t> words)
    {
        auto at = static_cast<int32_t>(bytes.size());
        for (uint16_t w : words)
            bytes += {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)};
        return at;
    }
};

class GridHook : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FileSpec spec;
        ASSERT_EQ(FAPathToFileSpec(&spec, VELTO_DICTIONARY, true), 0);
        ASSERT_EQ(open_data_dictionary_at(spec), 0);
        // A test may replace the program's own pool under the same tag and name, so its bytes are
        // copied here and registered again in the teardown. Without that, later tests would read
        // the rules of this one.
        if (const ProgramResource* program_pool = OSLoadResource(Tag("pool"), 0, nullptr))
            kept = program_pool->bytes;
        host::set_answer_source(&alerts);
    }
    void TearDown() override
    {
        // The source points to a member of this fixture, so it is withdrawn before the fixture is
        // destroyed.
        host::set_answer_source(nullptr);
        if (kept)
            register_program_resource(Tag("pool"), "#0", *kept);
        close_data_dictionary();
    }
    // Turns the hook's answer into plain texts. The answer is a pointer to a table carried in a
    // Param; null means no list and gives an empty vector, as does a table without entries.
    static std::vector<std::string> entries(Param answer)
    {
        std::vector<std::string> texts;
        auto* table = reinterpret_cast<IdTableRef*>(answer);
        // Positions count from 1, and a negative result from the read marks the end of the table.
        for (uint32_t position = 1; table; ++position) {
            char text[64] = {};
            int32_t length = 0;
            if (SDReadIdTableEntry(*table, position, &length, text, 63) < 0)
                break;
            // The length may include a closing zero byte, which is left out so that the texts
            // compare equal to plain strings.
            texts.emplace_back(
                text, static_cast<size_t>(length > 0 && text[length - 1] == 0 ? length - 1 : length));
        }
        return texts;
    }

    Alerts alerts;
    std::optional<std::string> kept;
};

TEST_F(GridHook, AListButtonDropsTheCodeListItsCellsRuleNames)
{
    Pool pool;
    // This rule has nine words and the next two have four each, so they begin at offsets 2, 20 and
    // 28 and the pool ends at 36.
    int32_t lookup = pool.add({1, uint16_t(-2014), 1, 'AB', 'DB', 1, 0, 'DE', 'BA'});
    int32_t yes_no = pool.add({2, uint16_t(-2014), code_list::YesNo, 0});
    int32_t missing = pool.add({2, uint16_t(-2014), 999, 0});
    register_program_resource(Tag("pool"), "#0", pool.bytes);

    struct Case
    {
        int32_t offset;
        std::vector<std::string> entries;
        const char* what;
    };
    // Only the first case may give entries. The last two offsets, 21 and 36, fall inside a rule
    // and just past the last byte; the hook must answer them with no list, not read words from
    // there.
    for (const Case& c : {Case{yes_no, {"No", utf8_to_cp1252("Sì")}, "a code list"},
                          Case{lookup, {}, "a look-up in an archive has no list"},
                          Case{missing, {}, "a list the dictionary lacks"}, Case{0, {}, "no rule"},
                          Case{yes_no + 1, {}, "not where a rule begins"},
                          Case{static_cast<int32_t>(pool.bytes.size()), {}, "past the pool"}})
        EXPECT_EQ(entries(grid_app_callback(nullptr, hook_list, c.offset, 0, 0)), c.entries) << c.what;
}

TEST_F(GridHook, ARefusedFieldShowsItsMessageAndKeepsTheCaret)
{
    EXPECT_EQ(grid_app_callback(nullptr, hook_error, msg::code_not_found, 0, 0), 1);
    EXPECT_EQ(alerts.shown, (std::vector<std::string>{"Codice non trovato."}));
}

// A value the field's own check refuses is said in words, never as the check's number.
TEST_F(GridHook, EachRefusalOfATypedValueSaysWhy)
{
    struct Case
    {
        Result refusal;
        std::string_view says;
    };
    for (const Case& c : {Case{CK_ERR_TOO_LARGE, "troppo grande per questo campo"},
                          Case{CK_ERR_BELOW_DECIMALS, "si ridurrebbe a zero"},
                          Case{CK_ERR_BAD_DATE, "data valida"}, Case{CK_ERR_NOT_DIGITS, "solo cifre"}}) {
        // The alerts add up over the loop, so without this the check for exactly one would fail
        // from the second refusal on.
        alerts.shown.clear();
        EXPECT_EQ(grid_app_callback(nullptr, hook_error, c.refusal, 0, 0), 1) << "the caret stays";
        ASSERT_EQ(alerts.shown.size(), 1u) << c.refusal;
        EXPECT_NE(alerts.shown[0].find(c.says), std::string::npos) << c.refusal << ": " << alerts.shown[0];
    }
}

// The grid keeps the field on a positive answer: a warning the user accepts lets it go.
TEST_F(GridHook, AWarningKeepsTheFieldOnlyWhenTheUserDoesNotGoOn)
{
    constexpr Result warning = msg::account_other_side;
    // The alert source still answers OK here, which is what accepting the warning means.
    EXPECT_EQ(grid_app_callback(nullptr, hook_error, warning, 0, 0), 0) << "accepted";
    alerts.answer = host::alert_cancel;
    EXPECT_EQ(grid_app_callback(nullptr, hook_error, warning, 0, 0), 1) << "cancelled";
    // The answer is still cancel at this point. The earlier test shows the same message with OK
    // and also gets 1, so a refusal does not depend on what the user presses.
    EXPECT_EQ(grid_app_callback(nullptr, hook_error, msg::code_not_found, 0, 0), 1) << "a refusal stays one";
}

TEST_F(GridHook, AFieldWhoseCheckCouldNotReadIsKeptWithTheStoresReport)
{
    // The reporter below is a lambda without captures, so it can reach this vector only because it
    // is static. Being static, it also keeps its contents if the test is repeated, hence the
    // clear.
    static std::vector<Tag> reports;
    reports.clear();
    set_error_reporter([](Result, Tag context, std::string_view, int) -> Result {
        reports.push_back(context);
        return 0;
    });
    EXPECT_EQ(grid_app_callback(nullptr, hook_error, db::storage_failure, 0, 0), 1);
    // Taken away before the checks, so that no later report is added to this test's vector.
    set_error_reporter(nullptr);
    EXPECT_TRUE(alerts.shown.empty()) << "no message the dictionary does not have";
    EXPECT_EQ(reports, std::vector<Tag>{Tag("CHEK")});
}

// A label as the grid draws it: its cell's width, blank-padded.
std::string renamed(int32_t layout, std::string label, const ProgramConfig& config)
{
    // Expects text already in code page 1252, where an accented letter is one byte; in UTF-8 the
    // padding to 20 would come out one blank short for each such letter.
    label.resize(20, ' ');
    (void)rename_grid_label(layout, label, config);
    // Drops the padding again so that cases can be written without it. For an all-blank label the
    // search gives npos, and npos + 1 wraps to 0, which yields an empty text.
    return label.substr(0, label.find_last_not_of(' ') + 1);
}

TEST(GridLabels, EachEditionRenamesOnlyItsOwnLayout)
{
    ProgramConfig plain{};
    ProgramConfig partner{};
    partner.extra_flags.set_bits(0x10);
    ProgramConfig customer{};
    customer.flags.set(ProgramConfig::Flags::customer_edition);
    struct Case
    {
        int32_t layout;
        const char* label;
        const ProgramConfig* config;
        std::string shown;
    };
    // Each edition is tried on both layouts: the partner's names appear only on 239 and the
    // customer's only on 107. Anything else must come back unchanged, as must every label under
    // the plain configuration tried here.
    const Case cases[] = {
        {239, "Profondità", &partner, "Qta Master"},
        {239, "Codice Revivudu", &partner, "Barcode Master"},
        {239, "Profondità", &plain, "Profondità"},
        {107, "Profondità", &partner, "Profondità"},
        {107, "Rif. Aggiuntivo 1", &customer, "Referente"},
        {107, "Esito Positivo 2?", &customer, "Rich.Collaudo?"}, // not taken for "Esito Positivo?"
        {107, "Esito Positivo?", &customer, "Sospeso?"},
        {239, "Rif. Aggiuntivo 1", &customer, "Rif. Aggiuntivo 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(renamed(c.layout, utf8_to_cp1252(c.label), *c.config), utf8_to_cp1252(c.shown)) << c.label;
}

} // namespace
} // namespace velto
