/*
 * Drives lookup, clearing, copying, transfer and byte-order flipping through a 34-byte card layout
 * built in memory. The fixture holds the layout block, the record bytes and the CardLayout that
 * joins them, so a change made through the layout shows up directly in data. The tests first find
 * fields, then change their bytes, then flip record and block there and back, and end with a block
 * whose inner offsets and count are wrong.
 */
#include "storage/layout/card_layout.h"
#include "storage/layout/record_flip.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <numeric>

namespace velto {
namespace {

constexpr uint16_t text_type = 0, integer_type = 3, date_type = 5, decimal_type = 11;

// A name, three quantities, and two rows of a day and an amount (sub-layout 0).
CardLayoutSpec order_spec()
{
    // Offsets in the sub-layout count from the start of the card, not of the row: 22 and 24 are
    // the first row's places, and the second row lies 6 bytes further, at 28 and 30.
    CardLayoutSpec rows{{{Tag("DAY "), date_type, 2, 22, 1}, {Tag("AMT "), decimal_type, 4, 24, 1}}, 34, {}};
    return {{{Tag("NAME"), text_type, 10, 0, 1},
             {Tag("QTY "), integer_type, 4, 10, 3},
             {Tag("ROWS"), field_group_mark | 0, 6, 22, 2}},
            34,
            {rows}};
}

class CardLayouts : public ::testing::Test
{
protected:
    // Members are built in the order they are declared, so block and data must stay above the
    // layout constructed from them.
    std::vector<uint8_t> block = make_card_layout(order_spec());
    std::array<uint8_t, 34> data{};
    CardLayout layout{block, 0, data.data()};
};

TEST_F(CardLayouts, FieldsByTagSubscriptAndGroup)
{
    CardFieldDesc desc;
    // Subscripts start at 1: the second 4-byte quantity is at 10 + 4 = 14. The result is the
    // field's position in its own layout, and QTY is the second field.
    const int32_t second_qty[] = {static_cast<int32_t>(Tag("QTY ").value), 2};
    EXPECT_EQ(RLFindCardField(layout, &desc, second_qty), 2);
    EXPECT_EQ(desc.offset, 14u);
    const int32_t fourth_qty[] = {static_cast<int32_t>(Tag("QTY ").value), 4};
    EXPECT_EQ(RLFindCardField(layout, &desc, fourth_qty), GEN_ERR_BAD_PARAM);
    // A repeated plain field needs its subscript, whereas the path to AMT below leaves out the row
    // and gets the first one.
    const int32_t no_subscript[] = {static_cast<int32_t>(Tag("QTY ").value)};
    EXPECT_EQ(RLFindCardField(layout, &desc, no_subscript), GEN_ERR_BAD_PARAM);
    const int32_t amount[] = {static_cast<int32_t>(Tag("ROWS").value),
                              static_cast<int32_t>(Tag("AMT ").value)};
    EXPECT_EQ(RLFindCardField(layout, &desc, amount), 2);
    EXPECT_EQ(desc.tag, Tag("AMT "));
    EXPECT_EQ(desc.offset, 24u);
    // After a group's tag, -1 asks for the group itself, which is field 3. At the head of a path,
    // as in refused, the same -1 is an error.
    const int32_t whole_group[] = {static_cast<int32_t>(Tag("ROWS").value), -1};
    EXPECT_EQ(RLFindCardField(layout, &desc, whole_group), 3);
    EXPECT_TRUE(desc.is_group());
    const int32_t refused[] = {-1};
    EXPECT_EQ(RLFindCardField(layout, &desc, refused), GEN_ERR_BAD_PARAM);
    const int32_t unknown[] = {static_cast<int32_t>(Tag("XXXX").value)};
    EXPECT_EQ(RLFindCardField(layout, &desc, unknown), GEN_ERR_NOT_FOUND);

    FieldRef ref;
    ASSERT_EQ(RLGetCardFieldRef(&ref, layout, Tag("NAME").value, 7), 0);
    EXPECT_EQ(ref.data, data.data());
    EXPECT_EQ(ref.size, 10u);
    EXPECT_EQ(ref.extra, 7);
    EXPECT_EQ(RLGetCardFieldRef(&ref, layout, 4, 0), GEN_ERR_BAD_PARAM);
    EXPECT_FALSE(RLGetCardSubLayout(layout, CardFieldDesc{Tag("ROWS"), field_group_mark | 1, 6, 22, 2}));
}

TEST_F(CardLayouts, ClearCopyAndTransfer)
{
    std::iota(data.begin(), data.end(), 1);
    RLClearCardRecord(layout);
    std::array<uint8_t, 34> cleared{};
    std::memset(cleared.data(), ' ', 10);
    EXPECT_EQ(data, cleared);

    const char name[] = "Rossi     ";
    std::memcpy(data.data(), name, 10);
    int32_t qty = -42;
    std::memcpy(data.data() + 14, &qty, 4);
    // The destination holds the quantities as text, in another order.
    std::vector<uint8_t> other_block =
        make_card_layout({{{Tag("QTY "), text_type, 5, 0, 2}, {Tag("NAME"), text_type, 4, 10, 1}}, 14, {}});
    std::array<char, 14> other;
    other.fill('.');
    CardLayout destination{other_block, 0, reinterpret_cast<uint8_t*>(other.data())};
    RLCopyCardFieldsByTag(layout, destination);
    EXPECT_EQ(std::string(other.data(), 14), "0    -42  Ross");

    // Here fields count from 0, so 1 is QTY. Its descriptor points at the first repetition; offset
    // 14 selects the -42 in the second.
    CardFieldDesc from = layout.field(1);
    FieldDesc to{Tag("QTY "), integer_type, 2, 0, 1};
    int16_t narrow = 0;
    from.offset = 14;
    EXPECT_EQ(RLTransferFieldEx(&from, data.data(), &to, reinterpret_cast<uint8_t*>(&narrow),
                                transfer_source_is_card),
              4);
    EXPECT_EQ(narrow, -42);
    std::array<uint8_t, 34> copied;
    std::iota(copied.begin(), copied.end(), 9);
    EXPECT_EQ(RLSetCardRecordData(copied.data(), layout), 34);
    EXPECT_EQ(data, copied);
}

TEST_F(CardLayouts, FlipsReachEveryRepetitionAndComeBack)
{
    std::iota(data.begin(), data.end(), 0);
    ASSERT_EQ(FlipCardRecord(layout, nullptr, flip_numbers), 0);
    EXPECT_EQ(data[0], 0);   // text stays
    EXPECT_EQ(data[10], 13); // first quantity reversed
    EXPECT_EQ(data[22], 23); // day of the first row
    EXPECT_EQ(data[28], 29); // day of the second row
    EXPECT_EQ(data[30], 30); // sign and scale stay
    EXPECT_EQ(data[31], 33); // amount of the second row
    ASSERT_EQ(FlipCardRecord(layout, nullptr, flip_numbers), 0);
    std::array<uint8_t, 34> counted;
    std::iota(counted.begin(), counted.end(), 0);
    EXPECT_EQ(data, counted);

    std::vector<uint8_t> stored = block;
    // The flag tells which order the block is in beforehand, because the count must be read the
    // right way round to walk the descriptors: true starts from the order the block was built in,
    // false from the reversed one.
    EXPECT_EQ(FlipCardLayout(stored, true), 3);
    EXPECT_EQ(stored[7], 3);       // the count, most significant byte first
    EXPECT_EQ(stored[64 + 9], 10); // the first size, likewise
    EXPECT_EQ(FlipCardLayout(stored, false), 3);
    EXPECT_EQ(stored, block);
}

TEST_F(CardLayouts, DamagedBlocksStayInside)
{
    // A tag index entry and a sub-layout offset that point outside the block.
    std::vector<uint8_t> damaged = block;
    // 0xFFFF0 is far past the end of this small block. It replaces the entry right after the three
    // descriptors and, by way of the table offset kept at byte 60 and counted from byte 64, the
    // first sub-layout offset.
    uint32_t outside = 0xFFFF0;
    std::memcpy(damaged.data() + 64 + 3 * card_desc_size, &outside, 4);
    uint32_t table;
    std::memcpy(&table, damaged.data() + 60, 4);
    std::memcpy(damaged.data() + 64 + table, &outside, 4);
    CardLayout bad{damaged, 0, data.data()};
    CardFieldDesc desc;
    const int32_t amount[] = {static_cast<int32_t>(Tag("ROWS").value),
                              static_cast<int32_t>(Tag("AMT ").value)};
    EXPECT_LT(RLFindCardField(bad, &desc, amount), 0);
    data.fill(1);
    RLClearCardRecord(bad);
    EXPECT_EQ(data[0], ' ');
    EXPECT_EQ(data[24], 1); // the group's rows have no layout: left alone
    EXPECT_EQ(FlipCardRecord(bad, nullptr, flip_numbers), 0);
    // A count larger than the block reads only the descriptors that are there.
    uint32_t many = 1000;
    std::memcpy(damaged.data() + 4, &many, 4);
    EXPECT_EQ(CardLayout(damaged, 0, data.data()).usable_fields(), (damaged.size() - 64) / card_desc_size);
}

} // namespace
} // namespace velto
