/*
 * Checks where list and card windows open, and how the lists of codes are built, searched and
 * dropped. The placement tests work on plain rectangles, read as left, top, right, bottom: one is
 * stored by member number, read back against the client area and passed to the function that
 * settles the final place. The list tests call build_code_lists first, then go both ways between a
 * code and its position, which counts from 1.
 */
#include "app/shell/placements.h"
#include "app/shell/window_openers.h"
#include "starter_fixture.h"

namespace velto {
namespace {

const Rect client{0, 0, 1024, 700};
const Rect described{0, 0, 600, 400};

TEST(WindowPlaces, AListOpensWhereItWasLeftOrInTheNextCascadePlace)
{
    init_window_placements();
    store_window_placement(14, {100, 120, 700, 520});
    store_window_placement(3, {100, 10, 700, 400});   // its corner under the top strip
    store_window_placement(4, {-300, 100, 300, 400}); // off the screen
    store_window_placement(5, {50, 60, 1400, 900});   // larger than the screen

    EXPECT_EQ(list_window_rect(described, saved_window_rect(14, client), client, 0),
              (Rect{100, 120, 700, 520}));
    // Member 6 has nothing stored and ends up like the two unusable places. The described 600 by
    // 400 keeps its size and moves by 30 and 65 for cascade place 2.
    for (int32_t member : {3, 4, 6}) {
        EXPECT_FALSE(saved_window_rect(member, client)) << member;
        EXPECT_EQ(list_window_rect(described, saved_window_rect(member, client), client, 2),
                  (Rect{30, 65, 630, 465}))
            << member;
    }
    // The corner is kept and only the size is cut, to 1010 by 696, so the right edge is 50 + 1010
    // = 1060, beyond the client's 1024.
    EXPECT_EQ(list_window_rect(described, saved_window_rect(5, client), client, 0),
              (Rect{50, 60, 1060, 756}));
}

TEST(WindowPlaces, ACardKeepsInsideTheDesktop)
{
    EXPECT_EQ(card_window_rect(described, std::nullopt, client), described);
    // A card stops 4 short of the client's edge: 300 - 4 = 296 here, 1024 - 4 = 1020 below.
    EXPECT_EQ(card_window_rect(described, std::nullopt, {200, 0, 1024, 300}), (Rect{200, 0, 800, 296}));
    EXPECT_EQ(card_window_rect(described, Rect{600, 100, 1200, 500}, client), (Rect{600, 100, 1020, 500}));
}

using SelectorLists = testing::StarterTest;

TEST_F(SelectorLists, ListsAreBuiltFromTheirArchives)
{
    ASSERT_EQ(build_code_lists(), 0);
    std::string warehouse = get_code_list_code(Tag("lmag"), 1);
    EXPECT_EQ(warehouse.size(), 2 + 1 + 40 + 10u);
    EXPECT_EQ(warehouse.substr(0, 3), "01 ");
    EXPECT_EQ(get_code_list_index(Tag("lmag"), "01"), 1);
    // Zero means that the list exists but lacks the code; a negative answer means that there is no
    // such list.
    EXPECT_EQ(get_code_list_index(Tag("lmag"), "77"), 0);
    EXPECT_EQ(get_code_list_index(Tag("lmag"), "0"), 0) << "a code is two characters, not a beginning";
    EXPECT_LT(get_code_list_index(Tag("lxyz"), "01"), 0) << "no such list";
    EXPECT_EQ(get_code_list_code(Tag("lmag"), 0), "");
    EXPECT_NE(get_code_list_code(Tag("lazi"), 1).find("Ferramenta Rossi"), std::string::npos);

    // Document types go to the list of their kind only.
    for (Tag list : {Tag("l_td"), Tag("l_to"), Tag("l_ta"), Tag("l_tp")})
        for (int32_t position = 1; !get_code_list_code(list, position).empty(); ++position) {
            std::string code = get_code_list_code(list, position).substr(0, 2);
            for (Tag other : {Tag("l_td"), Tag("l_to"), Tag("l_ta"), Tag("l_tp")}) {
                if (other != list) {
                    EXPECT_EQ(get_code_list_index(other, code), 0) << code;
                }
            }
        }
    ASSERT_FALSE(get_code_list_code(Tag("l_td"), 1).empty());
    std::string document_type = get_code_list_code(Tag("l_td"), 1).substr(0, 2);
    // The cast to unsigned char is needed because tolower is undefined for negative values.
    for (char& c : document_type)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(get_code_list_index(Tag("l_td"), document_type), 1) << "codes compare in either case";
    EXPECT_FALSE(get_code_list_code(Tag("latt"), 1).empty());
    EXPECT_TRUE(get_code_list_code(Tag("latt"), 2).empty()); // one activity
}

TEST_F(SelectorLists, ClosingTheCompanyDropsItsLists)
{
    ASSERT_EQ(build_code_lists(), 0);
    ASSERT_EQ(get_code_list_index(Tag("lmag"), "01"), 1);
    ASSERT_EQ(close_archive(), 0);
    // Negative rather than 0: the list itself is gone, not just the code.
    EXPECT_LT(get_code_list_index(Tag("lmag"), "01"), 0);
    EXPECT_EQ(get_code_list_code(Tag("lazi"), 1), "");
}

} // namespace
} // namespace velto
