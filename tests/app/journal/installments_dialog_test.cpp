// What the preset-instalments dialog works out before it hands the table back:
// the total, what the dated instalments leave of it, and when that stops "Accetta".
#include "../../business/fixtures.h"
#include "app/journal/installments_dialog.h"
#include "resources/payments/open_items.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

using business::testing::day;
using business::testing::euro_company;
using business::testing::pair;

// Every preset stands for a document of 1000,00 plus 220,00 VAT, so the cases are measured against
// 1220,00. Slots past the given instalments stay value-initialised, and the list must fit the
// table, since std::copy checks no bounds.
PresetInstallments preset_of(std::initializer_list<Installment> instalments)
{
    PresetInstallments preset{};
    preset.taxable = pair("0", "1000,00");
    preset.vat = pair("0", "220,00");
    std::copy(instalments.begin(), instalments.end(), preset.table.begin());
    return preset;
}

TEST(PresetInstallments, OnlyDatedInstalmentsCoverTheTotal)
{
    struct Case
    {
        const char* name;
        PresetInstallments preset;
        const char* imbalance;
        bool accepted;
    };
    // The imbalance is the total less the dated amounts: 1220,00 - 500,00 - 610,00 leaves 110,00,
    // an undated 610,00 is not subtracted, and 1300,00 gives -80,00. An excess is refused just as
    // a shortfall is.
    const Case cases[] = {
        {"two halves",
         preset_of({{day(9, 4, 2026), pair("0", "610,00")}, {day(9, 5, 2026), pair("0", "610,00")}}), "0,00",
         true},
        {"one short",
         preset_of({{day(9, 4, 2026), pair("0", "500,00")}, {day(9, 5, 2026), pair("0", "610,00")}}),
         "110,00", false},
        {"an amount without a date",
         preset_of({{day(9, 4, 2026), pair("0", "610,00")}, {{}, pair("0", "610,00")}}), "610,00", false},
        {"more than the total", preset_of({{day(9, 4, 2026), pair("0", "1300,00")}}), "-80,00", false},
    };
    for (const Case& c : cases) {
        // The cases are const and the update writes into its argument, so each works on a copy.
        PresetInstallments preset = c.preset;
        // Fills total and imbalance, which preset_of leaves unset.
        update_preset_totals(euro_company(), preset);
        EXPECT_EQ(preset.total.euro, business::testing::money("1220,00")) << c.name;
        EXPECT_EQ(preset.imbalance.euro, business::testing::money(c.imbalance)) << c.name;
        EXPECT_EQ(check_preset_balance(euro_company(), preset),
                  c.accepted ? Result{0} : msg::installments_unbalanced)
            << c.name;
    }
}

TEST(PresetInstallments, AnUndatedInstalmentLosesItsAmount)
{
    // Both amounts are equal, so only the missing date can make their outcomes differ.
    PresetInstallments preset =
        preset_of({{day(9, 4, 2026), pair("0", "610,00")}, {{}, pair("0", "610,00")}});
    drop_undated_amounts(preset);
    EXPECT_EQ(preset.table[0].amount.euro, business::testing::money("610,00"));
    EXPECT_TRUE(preset.table[1].amount.euro.is_zero());
}

} // namespace
} // namespace velto::testing
