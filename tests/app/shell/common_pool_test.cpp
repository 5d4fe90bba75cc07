// Coded fields through the dictionary's rules: a code shown as itself or as the
// description it names, a code list by its texts, an amount pair in the shown
// currency; and typing each of them back.
#include "app/shell/common_pool.h"
#include "app/shell/dictionary.h"
#include "app/shell/lookups.h"
#include "platform/core/report.h"
#include "platform/graphics/bytes.h"
#include "records/discount_class.h"
#include "records/ledger_account.h"
#include "resources/shell/messages.h"
#include "resources/texts.h"
#include "starter_fixture.h"
#include "storage/layout/field_text.h"

namespace velto::testing {
namespace {

// Rules as the resource compiler writes them, each at the offset after the one before.
class PoolBytes
{
public:
    // The leading zero word puts the first rule at offset 2, which leaves offset 0 free to mean a
    // field without a rule.
    PoolBytes() { word(0); }
    // A lookup rule takes three words and three longs, 18 bytes: the first one starts at 2 and the
    // next at 20.
    uint16_t lookup(int16_t code, Tag archive, int32_t key, Tag field)
    {
        return rule({1, static_cast<uint16_t>(code), 1},
                    {archive.value, static_cast<uint32_t>(key), field.value});
    }
    uint16_t code_list(int16_t code, int32_t list)
    {
        return rule({2, static_cast<uint16_t>(code)}, {static_cast<uint32_t>(list)});
    }
    uint16_t amount_pair(uint16_t lire_flags, uint16_t euro_flags)
    {
        return rule({3, 0, lire_flags, euro_flags}, {});
    }
    std::vector<uint8_t> bytes;

private:
    // Answers the offset where the rule begins, taken before anything is appended; that offset is
    // what the fields pass to the conversions. With the rules built in SetUp the offsets are 2,
    // 20, 38 and 46, as a code list takes 8 bytes. Rules can be appended later without moving the
    // earlier ones.
    uint16_t rule(std::initializer_list<uint16_t> words, std::initializer_list<uint32_t> longs)
    {
        auto at = static_cast<uint16_t>(bytes.size());
        for (uint16_t w : words)
            word(w);
        // The low word goes first, and word() puts the low byte first, so a long ends up as four
        // little-endian bytes.
        for (uint32_t l : longs)
            word(l & 0xFFFF), word(l >> 16);
        return at;
    }
    void word(uint16_t w)
    {
        bytes.push_back(static_cast<uint8_t>(w));
        bytes.push_back(static_cast<uint8_t>(w >> 8));
    }
};

// The field types passed to the conversions: 8 goes with the FixedText codes here, 9 with the
// binary numbers and the amount pairs.
constexpr uint16_t code_text = 8, code_number = 9;
constexpr uint8_t left = 0, right = 1;

class CommonPool : public StarterTest
{
protected:
    void SetUp() override
    {
        StarterTest::SetUp();
        EXPECT_EQ(db::Server::instance().describe(db::archive_desc(DiscountClass::archive)), 0);
        FileSpec spec;
        ASSERT_EQ(FAPathToFileSpec(&spec, VELTO_DICTIONARY, true), 0);
        ASSERT_EQ(open_data_dictionary_at(spec), 0);
        // The rules have to be complete before the pool is loaded from their bytes; the offsets
        // kept here then select a rule in each conversion.
        account = rules.lookup(msg::code_not_found, LedgerAccount::tag, 1, Tag("PCDE"));
        discount_class = rules.lookup(msg::code_not_found, DiscountClass::tag, 1, Tag("CSCF"));
        country = rules.code_list(msg::code_not_found, 2);
        pair = rules.amount_pair(0, 0);
        ASSERT_EQ(load_common_pool_from(rules.bytes), 0);
    }
    void TearDown() override
    {
        free_common_pool();
        // Drops any currency a test chose with set_shown_currency_euro, since that choice lives
        // outside the fixture and would change the amounts the next test sees.
        follow_working_currency();
        close_data_dictionary();
        StarterTest::TearDown();
    }

    // What the field shows in `width` columns, and what the conversion answered.
    std::pair<Result, std::string> shown(uint16_t type, const void* field, size_t size, uint16_t rule,
                                         uint8_t flags, size_t width = 24)
    {
        // Starts as question marks, so a column the conversion fails to fill shows up in the
        // comparison instead of passing for a blank.
        std::string text(width, '?');
        Result result = commonpool_to_text(type, static_cast<const uint8_t*>(field), size, text.data(), width,
                                           rule, flags);
        return {result, text};
    }
    // The text is taken by reference because the conversion writes back into it what the field
    // shows afterwards. Its size is the width of the field, so the caller pads it to the columns
    // wanted.
    Result typed(uint16_t type, void* field, size_t size, std::string& text, uint16_t rule, uint8_t flags)
    {
        return commonpool_from_text(type, static_cast<uint8_t*>(field), size, text.data(), text.size(), rule,
                                    flags);
    }

    PoolBytes rules;
    uint16_t account = 0, discount_class = 0, country = 0, pair = 0;
};

TEST_F(CommonPool, ACodeShowsItselfOrWhatItNames)
{
    FixedText<10> code;
    code.assign_cut("05.02.001");
    // The result is the number of characters shown before the padding: 9 for the code, and 14 for
    // "IVA su vendite" below.
    EXPECT_EQ(shown(code_text, &code, 10, account, left), std::pair(Result{9}, key_text("05.02.001", 24)));
    EXPECT_EQ(shown(code_text, &code, 10, account, coded_show_description, 30),
              std::pair(Result{14}, key_text("IVA su vendite", 30)));
    code.assign_cut("99.99.999");
    EXPECT_EQ(shown(code_text, &code, 10, account, coded_show_description).first, msg::code_not_found);
    // The mark "#" is shown as the word "Diversi" instead of the description of an account.
    code.assign_cut("#");
    EXPECT_EQ(shown(code_text, &code, 10, account, coded_show_description).second, key_text("Diversi", 24));
    code.clear();
    // An empty code is no failure: the result is 0 and the columns are blanked.
    EXPECT_EQ(shown(code_text, &code, 10, account, coded_show_description),
              std::pair(Result{0}, std::string(24, ' ')));
    // The lookups of a rule name the archive, key and field it was built with; a code list refers
    // to no archive and gives an empty list.
    EXPECT_EQ(get_coded_field_lookups(account, 4),
              (std::vector<CodedLookup>{{LedgerAccount::tag, 1, Tag("PCDE")}}));
    EXPECT_TRUE(get_coded_field_lookups(country, 4).empty());
}

TEST_F(CommonPool, ATypedCodeMustNameARecord)
{
    FixedText<10> code;
    code.assign_cut("01.01.001");
    std::string text = key_text("99.99.999", 10);
    EXPECT_EQ(typed(code_text, &code, 10, text, account, left), msg::code_not_found);
    EXPECT_EQ(code, "01.01.001") << "a refused text changes nothing";
    // Twenty columns instead of ten, because the text must also have room for the 14 characters of
    // the description that replaces the code.
    text = key_text("05.02.001", 20);
    ASSERT_EQ(typed(code_text, &code, 10, text, account, coded_show_description), 0);
    EXPECT_EQ(code, "05.02.001");
    EXPECT_EQ(text, key_text("IVA su vendite", 20)) << "the description replaces the code";
    text = std::string(10, ' ');
    ASSERT_EQ(typed(code_text, &code, 10, text, account, left), 0);
    EXPECT_TRUE(code.empty()) << "a blank code is no code";
}

TEST_F(CommonPool, ANumberNamesARecordByItsNumber)
{
    DiscountClass own = blank_record<DiscountClass>();
    own.party_code.assign_cut("C99901");
    // The number of the new record is what the four-byte field holds; the party code is the
    // description this rule shows for it.
    int32_t number = add(own);
    ASSERT_GT(number, 0);
    uint8_t field[4] = {};
    store_le<int32_t>(field, 0, number);
    // Five blanks and the number fill the six columns, so the expectation holds for a number of
    // one digit.
    EXPECT_EQ(shown(code_number, field, 4, discount_class, right, 6).second,
              "     " + std::to_string(number));
    EXPECT_EQ(shown(code_number, field, 4, discount_class, coded_show_description, 8).second, "C99901  ");
    // Zero names no record and shows as blanks, like an empty text code.
    store_le<int32_t>(field, 0, 0);
    EXPECT_EQ(shown(code_number, field, 4, discount_class, coded_show_description).second,
              std::string(24, ' '));

    std::string text = "  99";
    EXPECT_EQ(typed(code_number, field, 4, text, discount_class, right), msg::code_not_found);
    // Numbers whose bytes read as blanks or as the several-records mark still have to name a record.
    ASSERT_LT(number, 32);
    // In little-endian bytes 32 is one blank followed by zeros, 35 is the "#" mark followed by
    // zeros, and 0x2020 is two blanks. A test for an empty or "#" field made on the bytes would
    // let them through, so both directions are tried: typing the number and showing it from a
    // stored field. The record added above has a number below 32, so it is none of these.
    for (int32_t missing : {32, 35, 0x2020}) {
        text = std::to_string(missing);
        EXPECT_EQ(typed(code_number, field, 4, text, discount_class, right), msg::code_not_found) << missing;
        uint8_t stored[4] = {};
        store_le<int32_t>(stored, 0, missing);
        EXPECT_EQ(shown(code_number, stored, 4, discount_class, coded_show_description).first,
                  msg::code_not_found)
            << missing;
    }
    // The refusals above left other contents in the text, so a number that does exist is typed
    // again, with leading blanks, and must reach the field.
    text = "   " + std::to_string(number);
    ASSERT_EQ(typed(code_number, field, 4, text, discount_class, right), 0);
    EXPECT_EQ(load_le<int32_t>(field, 0), number);
}

TEST_F(CommonPool, ACodeListIsTypedByTheBeginningOfItsText)
{
    uint8_t field[2] = {};
    // Lower case finds the entry too: "it" matches "IT", whose position 9 is stored in the field.
    std::string text = "it  ";
    ASSERT_EQ(typed(code_number, field, 2, text, country, left), 0);
    EXPECT_EQ(load_le<uint16_t>(field, 0), 9);
    EXPECT_EQ(text, "IT  ") << "the field shows the list's own text";
    text = "i   ";
    ASSERT_EQ(typed(code_number, field, 2, text, country, left), 0);
    // Both IE at 8 and IT at 9 begin with the letter typed, and the first of them in the list is
    // taken.
    EXPECT_EQ(load_le<uint16_t>(field, 0), 8) << "IE comes before IT";
    text = "xx  ";
    EXPECT_EQ(typed(code_number, field, 2, text, country, left), msg::code_not_found);
    // The refused "xx" left the 8 of the previous entry in the field, so IE is shown, here moved
    // to the right edge of the four columns.
    EXPECT_EQ(shown(code_number, field, 2, country, right, 4).second, "  IE");
    // This list shows nothing for zero; the next test covers a list that has a text there.
    store_le<uint16_t>(field, 0, 0);
    EXPECT_EQ(shown(code_number, field, 2, country, left, 4), std::pair(Result{0}, std::string("    ")));
}

// A list whose code 0 has a text (a price list's base: "Nessuna") shows it, and takes it typed or emptied.
TEST_F(CommonPool, ACodeListShowsItsTextForCodeZero)
{
    const CodeListText* list = nullptr;
    // The list is found by its shape, not by a fixed id: it needs an entry at position 0 and at
    // least one more to switch to. The loop runs to the end, so the last list that fits is used.
    for (const CodeListText& candidate : code_list_texts())
        if (candidate.entries.size() > 1 && candidate.entries.front().position == 0)
            list = &candidate;
    ASSERT_NE(list, nullptr);
    free_common_pool();
    // The new rule goes after those from SetUp and is not in the pool loaded there, which is why
    // the pool is freed first and loaded again from the longer bytes.
    uint16_t rule = rules.code_list(msg::code_not_found, list->id);
    ASSERT_EQ(load_common_pool_from(rules.bytes), 0);
    std::string none(list->entries.front().text), other(list->entries[1].text);
    // Pads to 24 columns, the default width of shown(), so the same strings serve for showing and
    // for typing.
    auto padded = [](std::string text) {
        text.resize(24, ' ');
        return text;
    };

    uint8_t field[2] = {};
    EXPECT_EQ(shown(code_number, field, 2, rule, left).second, padded(none));
    std::string text = padded(other);
    ASSERT_EQ(typed(code_number, field, 2, text, rule, left), 0);
    EXPECT_EQ(load_le<uint16_t>(field, 0), list->entries[1].position);
    for (std::string again : {none, std::string()}) {
        // The field is set back to the other entry before each round; otherwise the second round
        // would find the zero of the first and prove nothing.
        store_le<uint16_t>(field, 0, list->entries[1].position);
        text = padded(again);
        ASSERT_EQ(typed(code_number, field, 2, text, rule, left), 0) << again;
        EXPECT_EQ(load_le<uint16_t>(field, 0), 0) << again;
        EXPECT_EQ(text, padded(none)) << again;
    }
}

// The two halves of a pair are stored side by side, and the shown currency decides which of them
// is displayed and which one typing writes first.
TEST_F(CommonPool, AnAmountPairIsShownAndTypedInOneCurrency)
{
    // The halves match at 1936,27 lire to the euro: 1.000.000 / 1936,27 is 516,457, rounded to
    // 516,46. The second argument of Amount is the number of decimals, so 51646 with 2 is 516,46.
    AmountPair amounts{Amount(1000000, 0), Amount(51646, 2)};
    EXPECT_EQ(shown(code_number, &amounts, sizeof amounts, pair, right, 10).second, "    516,46");
    set_shown_currency_euro(false);
    EXPECT_EQ(shown(code_number, &amounts, sizeof amounts, pair, right, 10).second, " 1.000.000");
    EXPECT_EQ(shown(code_number, &amounts, sizeof amounts, pair, left, 10).second, "1000000   ")
        << "as it is edited: plain, as typed";

    set_shown_currency_euro(true);
    std::string text = "    516,46";
    ASSERT_EQ(typed(code_number, &amounts, sizeof amounts, text, pair, 0), 0);
    EXPECT_EQ(amounts.euro, Amount(51646, 2));
    // Typing the euro half computes the lire half anew, so the 1.000.000 it held before is
    // replaced and not kept.
    EXPECT_EQ(amounts.lire, Amount(1000006, 0)) << "516,46 x 1936,27, rounded to the lira";
}

TEST_F(CommonPool, AnAmountPairFollowsTheWorkingYearUntilACardChooses)
{
    AmountPair amounts{Amount(1000000, 0), Amount(51646, 2)};
    company_state().status.current_year_currency = 1; // a year kept in lire
    EXPECT_EQ(shown(code_number, &amounts, sizeof amounts, pair, right, 10).second, " 1.000.000");
    // A currency chosen explicitly wins over the one of the working year, which is still lire at
    // this point.
    set_shown_currency_euro(true);
    EXPECT_EQ(shown(code_number, &amounts, sizeof amounts, pair, right, 10).second, "    516,46");
    // Gives up the choice, so the next conversion reads the currency of the year again, now euro.
    follow_working_currency();
    company_state().status.current_year_currency = 2;
    EXPECT_EQ(shown(code_number, &amounts, sizeof amounts, pair, right, 10).second, "    516,46");
}

TEST_F(CommonPool, ACodedFieldBeforeThePoolIsLoadedStopsTheProgram)
{
    free_common_pool();
    std::string reported;
    // Throwing leaves the conversion at the point of the fatal report; if the reporter returned,
    // the conversion would go on without a pool. The message travels in the exception and is
    // picked up in the catch below.
    set_error_reporter([](Result, Tag, std::string_view text, int flags) -> Result {
        EXPECT_TRUE(flags & report_fatal);
        throw std::string(text);
    });
    FixedText<10> code;
    try {
        (void)shown(code_text, &code, 10, account, left);
    } catch (const std::string& text) {
        reported = text;
    }
    EXPECT_EQ(reported, "CommonPool non inizializzato");
    // Rule 0 is answered without looking into the pool, so plain fields convert even while none is
    // loaded.
    EXPECT_EQ(shown(code_text, &code, 10, 0, left).first, 0) << "a field without a rule needs no pool";
}

TEST_F(CommonPool, TheDictionaryGivesThePoolOfItsGrids)
{
    // Replaces the pool built by hand with the one kept in the open dictionary.
    free_common_pool();
    ASSERT_EQ(load_common_pool(), 0);
    FixedText<10> code;
    EXPECT_EQ(shown(code_text, &code, 10, 0, left).first, 0);
    // Without an open dictionary there is nothing to load the pool from, and the load answers a
    // negative result.
    close_data_dictionary();
    EXPECT_LT(load_common_pool(), 0);
}

} // namespace
} // namespace velto::testing
