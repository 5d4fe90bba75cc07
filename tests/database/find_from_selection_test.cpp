// A find by a compiled selection answers what a plain walk of the archive in
// code order, judging each bank by hand, would.
#include "archive_fixture.h"
#include "business/record_filter.h"

#include <functional>
#include <random>

namespace velto::testing {
namespace {

using business::FilterCondition;
using business::FilterOperator;

// The third and fourth numbers chain as size and offset: 26 + 6 gives 32 and 32 + 40 gives 72, so
// the three fields lie back to back in the record. The conditions work on these raw positions
// while the hand-written predicates read Bank's members, so both sides judge the same bytes only
// while these numbers match Bank's layout.
constexpr FieldDesc code_field{Tag("BACD"), 0, 6, 26, 1};
constexpr FieldDesc description_field{Tag("BADE"), 0, 40, 32, 1};
constexpr FieldDesc town_field{Tag("BALO"), 3, 4, 72, 1};

// Turns typed text into the bytes a key holds. A negative result fails the test without stopping
// it, and the string is built from iterators, so zero bytes inside the key keep their place and
// count.
std::string stored(std::string_view typed, const FieldDesc& field)
{
    std::vector<uint8_t> key;
    EXPECT_GE(business::build_key_from_text(typed, key, field), 0) << typed;
    return {key.begin(), key.end()};
}

FilterCondition condition(FilterOperator op, const FieldDesc& field, std::string_view first,
                          std::string_view second = {})
{
    FilterCondition c;
    c.op = op;
    c.type = field.type();
    c.offset = field.offset;
    c.size = field.size;
    c.tag = field.tag;
    // A contains condition carries the text as typed, because it is looked for inside the field;
    // the other operators compare whole values and so need the stored form.
    c.first = op == FilterOperator::contains ? std::string(first) : stored(first, field);
    if (!second.empty())
        c.second = stored(second, field);
    return c;
}

// Fixed-width text is padded with blanks, so the length has to be given. For an all-blank field
// the search returns npos, npos + 1 wraps to 0 and the result is empty.
std::string trimmed(const char* text, size_t size)
{
    std::string out(text, size);
    return out.substr(0, out.find_last_not_of(' ') + 1);
}

std::string lower(std::string text)
{
    // The cast to unsigned char matters: std::tolower is undefined for a negative char other than
    // EOF.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class FindFromSelection : public ArchiveTest
{
protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        // A fixed seed gives the same banks on each run, so a failing case can be repeated.
        std::mt19937 random(20261228);
        const char* names[] = {"Banca Rossi", "Credito Brossi", "Cassa Verdi", "Banca del Monte", "ROSSINI"};
        for (int n = 0; n < 300; ++n) {
            char code[8];
            std::snprintf(code, sizeof code, "C%05d", static_cast<int>(random() % 1000));
            Bank b = bank(code, names[random() % 5]);
            // Towns run from -4 to 7, so the comparisons also meet negative numbers, 3 can occur
            // and 99 cannot.
            b.town = static_cast<int32_t>(random() % 12) - 4;
            (void)VDXPutRecordFromRecID(Bank::tag, 0, &b, sizeof b); // a repeated code is refused
        }
        ASSERT_EQ(DDSInit(&found_), 0);
    }
    void TearDown() override
    {
        DDSFree(&found_);
        ArchiveTest::TearDown();
    }

    // The banks in code order that pass, with their ranks from 1.
    std::vector<ListEntry> walked(const std::function<bool(const Bank&)>& passes)
    {
        // The rank grows with each bank read, not with each bank that passes: if the first and
        // third banks pass, their ranks are 1 and 3.
        std::vector<ListEntry> out;
        int32_t scan = VDXScanOpen(Bank::tag, 1);
        Bank b;
        KeyPosition position;
        for (int32_t rank = 1; VDXScanNextKey(Bank::tag, scan, &b, sizeof b, &position) == 0; ++rank)
            if (passes(b))
                out.push_back({position.id, rank});
        EXPECT_EQ(VDXScanClose(scan), 0);
        return out;
    }
    std::vector<ListEntry> selected(const std::vector<FilterCondition>& conditions, ListEntry* first)
    {
        business::SelectionFilter filter{{{Bank::tag, conditions}}};
        std::vector<uint8_t> block = business::write_selection_filter(filter);
        Result count =
            VDXFindFromSD(Bank::tag, block.data(), static_cast<int32_t>(block.size()), &found_, first);
        EXPECT_GE(count, 0);
        // An error comes back as a negative count, and the expectation above does not stop the
        // test; clamping to 0 keeps the cast from asking for an enormous vector.
        std::vector<ListEntry> out(static_cast<size_t>(std::max<int32_t>(count, 0)));
        if (count > 0) {
            EXPECT_GE(DDSReadData(&found_, 0, out.data(), static_cast<int32_t>(count * sizeof(ListEntry))),
                      0);
        }
        return out;
    }

    // Shared by the successive finds of a test, and read from offset 0, so each find has to leave
    // its own result at the start of the buffer.
    DDSBuffer found_{};
};

using Found = std::vector<std::pair<int32_t, int32_t>>; // id, rank

Found pairs(const std::vector<ListEntry>& entries)
{
    Found out;
    for (const ListEntry& e : entries)
        out.emplace_back(e.id, e.rank);
    return out;
}

TEST_F(FindFromSelection, AgreesWithAPlainWalk)
{
    struct Case
    {
        const char* name;
        std::vector<FilterCondition> conditions;
        std::function<bool(const Bank&)> passes;
    };
    std::vector<Case> cases = {
        {"a town equal to 3",
         {condition(FilterOperator::equal, town_field, "3")},
         [](const Bank& b) { return b.town == 3; }},
        {"codes in a range",
         {condition(FilterOperator::between, code_field, "C00100", "C00199")},
         [](const Bank& b) {
             // Codes are zero-padded to one width, so text order is also number order; both ends
             // of the range count.
             return std::string(b.code, 6) >= "C00100" && std::string(b.code, 6) <= "C00199";
         }},
        {"a name containing a text, in any case",
         {condition(FilterOperator::contains, description_field, "ross")},
         [](const Bank& b) {
             return lower(trimmed(b.description, sizeof b.description)).find("ross") != std::string::npos;
         }},
        {"every condition at once",
         {condition(FilterOperator::contains, description_field, "ROSS"),
          condition(FilterOperator::greater_or_equal, town_field, "2")},
         [](const Bank& b) {
             return b.town >= 2 &&
                    lower(trimmed(b.description, sizeof b.description)).find("ross") != std::string::npos;
         }},
        {"nothing passes",
         {condition(FilterOperator::equal, town_field, "99")},
         [](const Bank&) { return false; }},
    };
    for (const Case& c : cases) {
        // The impossible id -1 shows whether the find wrote to its output: it must hold the first
        // match, or still be -1 when nothing passes.
        ListEntry first{-1, -1};
        std::vector<ListEntry> expected = walked(c.passes);
        std::vector<ListEntry> found = selected(c.conditions, &first);
        EXPECT_EQ(pairs(found), pairs(expected)) << c.name;
        if (!expected.empty()) {
            EXPECT_EQ(pairs({first}), pairs({expected.front()})) << c.name;
            EXPECT_GT(expected.size(), 1u) << c.name << ": the fixture should let several through";
        } else {
            EXPECT_EQ(+first.id, -1) << c.name << ": left alone when nothing passes";
        }
    }
}

TEST_F(FindFromSelection, RefusesWhatIsNoSelection)
{
    const uint8_t garbage[] = {0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_EQ(VDXFindFromSD(Bank::tag, garbage, sizeof garbage, &found_, nullptr), db::bad_argument);
    EXPECT_EQ(VDXFindFromSD(Bank::tag, nullptr, 0, &found_, nullptr), db::bad_argument);
    // This block comes from the same writer that the successful finds use, and the tag is the part
    // under test; any negative result will do here.
    business::SelectionFilter none;
    std::vector<uint8_t> block = business::write_selection_filter(none);
    EXPECT_LT(VDXFindFromSD(Tag("ZZZZ"), block.data(), static_cast<int32_t>(block.size()), &found_, nullptr),
              0);
}

} // namespace
} // namespace velto::testing
