// The tables' field checks over a real company: what each refuses, what it
// fills in and which fields it locks.
#include "../cards/card_fixture.h"
#include "app/cards/card_state.h"
#include "app/tables/tables_area.h"
#include "records/cost_centre.h"
#include "records/discount_code.h"
#include "records/fee_causal.h"
#include "records/party_group.h"
#include "records/warehouse_causal.h"
#include "records/zone.h"
#include "ui/grid/grid_item.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

bool same(const Percent& a, const Percent& b)
{
    return subtract(a, b, 2, Rounding::half_up).is_zero();
}

class TableChecksTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        for (const ArchiveLayout& layout : {Zone::archive, WarehouseCausal::archive, DiscountCode::archive,
                                            CostCentre::archive, FeeCausal::archive, PartyGroup::archive})
            db::Server::instance().describe(db::archive_desc(layout));
        register_tables_area();
        ASSERT_EQ(open(), 0);
        Zone north = blank_record<Zone>();
        north.code.assign_cut("N1");
        ASSERT_GT(db::put(north, 0), 0);
        PartyGroup group = blank_record<PartyGroup>();
        group.code.assign_cut("01");
        set_member(group, &PartyGroup::kind, PartyGroup::Kind::group);
        ASSERT_GT(db::put(group, 0), 0);
    }
    void TearDown() override
    {
        for (ArchiveDesc* desc : attached)
            detach_card_view(*desc);
        ShellTest::TearDown();
    }

    // The page as the grid holds it: an operation on one field, or the preset (0) and final check (-1).
    template <class R>
    Result operate(R& page, Tag field, int32_t operation)
    {
        ArchiveDesc* desc = card(R::tag);
        return card_page_operation(*desc, 1, record_image(page), field, operation);
    }
    ArchiveDesc* card(Tag tag)
    {
        ArchiveDesc* desc = get_archive_desc(tag);
        EXPECT_NE(desc, nullptr);
        if (std::find(attached.begin(), attached.end(), desc) == attached.end()) {
            attach_card_view(*desc, &view);
            attached.push_back(desc);
        }
        return desc;
    }
    // Whether the last option the card set on the field locks it.
    std::optional<bool> locked(Tag field) const
    {
        for (auto it = view.options.rbegin(); it != view.options.rend(); ++it)
            if (it->field == field)
                return (it->value & field_opt_set) != 0;
        return std::nullopt;
    }

    ArchiveDesc unused; // the view answers no page operations here
    PageView view{unused};
    std::vector<ArchiveDesc*> attached;
};

TEST_F(TableChecksTest, a_code_already_in_the_table_refuses_a_new_record)
{
    Zone zone = blank_record<Zone>();
    zone.code.assign_cut("N1");
    EXPECT_EQ(operate(zone, Tag("ZOCD"), 1), -2018);
    zone.code.assign_cut("S1");
    EXPECT_EQ(operate(zone, Tag("ZOCD"), 1), 0);
}

TEST_F(TableChecksTest, a_subgroup_names_a_group_on_file_by_its_first_two_characters)
{
    struct Case
    {
        const char* code;
        Result answer;
    };
    for (Case c : {Case{"01AB", 0}, Case{"03", -2073}, Case{"09AB", -2110}, Case{"01", -2018}}) {
        PartyGroup subgroup = blank_record<PartyGroup>();
        subgroup.code.assign_cut(c.code);
        set_member(subgroup, &PartyGroup::kind, PartyGroup::Kind::subgroup);
        EXPECT_EQ(operate(subgroup, Tag("CGCD"), 1), c.answer) << c.code;
        if (c.answer == -2073 || c.answer == -2110) { // refused before the server is asked
            EXPECT_EQ(operate(subgroup, Tag(), -1), c.answer) << c.code;
        }
    }
    PartyGroup group = blank_record<PartyGroup>();
    group.code.assign_cut("02");
    EXPECT_EQ(operate(group, Tag(), 0), 0);
    EXPECT_EQ(get_member(group, &PartyGroup::kind), PartyGroup::Kind::group);
    EXPECT_EQ(operate(group, Tag("CGCD"), 1), 0);
}

TEST_F(TableChecksTest, a_warehouse_causal_type_says_whether_its_notes_are_invoiced)
{
    struct Case
    {
        uint16_t type;
        uint16_t invoiced;
    };
    for (Case c : {Case{7, 2}, Case{6, 2}, Case{8, 2}, Case{5, 1}, Case{12, 1}, Case{13, 0}, Case{0, 0}}) {
        WarehouseCausal causal = blank_record<WarehouseCausal>();
        set_member(causal, &WarehouseCausal::type, static_cast<WarehouseCausal::Type>(c.type));
        EXPECT_EQ(operate(causal, Tag("CMTP"), 1), 0);
        EXPECT_EQ(static_cast<uint16_t>(get_member(causal, &WarehouseCausal::to_be_invoiced)), c.invoiced)
            << "type " << c.type;
    }
}

TEST_F(TableChecksTest, a_discount_code_may_not_begin_with_a_digit)
{
    DiscountCode discount = blank_record<DiscountCode>();
    discount.code.assign_cut("1A");
    EXPECT_EQ(operate(discount, Tag("SCCD"), 1), -2115);
    discount.code.assign_cut("A1");
    EXPECT_EQ(operate(discount, Tag("SCCD"), 1), 0);
}

TEST_F(TableChecksTest, warehouses_are_never_saved_from_their_card)
{
    Warehouse warehouse = blank_record<Warehouse>();
    warehouse.code.assign_cut("02");
    EXPECT_EQ(operate(warehouse, Tag(), -1), -2309);
    EXPECT_EQ(operate(warehouse, Tag(), -2), -2309);
}

TEST_F(TableChecksTest, a_new_fee_causal_starts_at_full_taxable_and_locks_inps_until_managed)
{
    FeeCausal fee = blank_record<FeeCausal>();
    EXPECT_EQ(operate(fee, Tag(), 0), 0);
    EXPECT_TRUE(same(get_member(fee, &FeeCausal::taxable_percentage), Percent(100, 0)));
    EXPECT_TRUE(same(get_member(fee, &FeeCausal::inps_taxable_percentage), Percent(95, 0)));
    EXPECT_EQ(locked(Tag("QCPI")), true);
    EXPECT_EQ(locked(Tag("QCPP")), true);

    set_member(fee, &FeeCausal::inps_managed, YesNo::yes);
    EXPECT_EQ(operate(fee, Tag("QCGI"), 1), 0);
    EXPECT_EQ(locked(Tag("QCPI")), false);
    EXPECT_EQ(locked(Tag("QCPP")), false);
}

TEST_F(TableChecksTest, a_new_cost_centre_is_a_direct_cost)
{
    CostCentre centre = blank_record<CostCentre>();
    set_member(centre, &CostCentre::cost_type, CostCentre::CostType::indirect);
    EXPECT_EQ(operate(centre, Tag(), 0), 0);
    EXPECT_EQ(get_member(centre, &CostCentre::cost_type), CostCentre::CostType::direct);
}

} // namespace
} // namespace velto::testing
