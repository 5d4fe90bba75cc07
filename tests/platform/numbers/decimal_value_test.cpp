/*
 * Checks decimal numbers kept as a few stored bytes, comparing results by value, as text with a
 * decimal comma, and once byte by byte. Operators take no rounding argument, while the named
 * functions are told the scale and rounding of their result. A result that does not fit is
 * recorded by the OverflowWatch objects alive at that moment, which the tests read afterwards.
 */
#include "platform/numbers/decimal_value.h"

#include <functional>
#include <gtest/gtest.h>

namespace velto {
namespace {

TEST(DecimalValues, NaturalArithmeticOnStoredBytes)
{
    Amount total = Amount::from_text("12,50") + Amount(350, 2);
    EXPECT_EQ(total.text(), "16,00");
    EXPECT_EQ(total, Amount(16, 0));
    EXPECT_EQ((total - Amount(1601, 2)).text(), "-0,01");
    EXPECT_EQ((-total).sign(), -1);
    EXPECT_EQ(Amount(0, 2), -Amount(0, 2));
    EXPECT_LT(Amount(-2, 0), Amount(199, 2));
    // The first byte is the scale and the other seven hold the units, lowest byte first: 123456 is
    // 0x01E240, stored as 40 E2 01.
    EXPECT_EQ(Amount(123456, 2).bytes, (std::array<uint8_t, 8>{0x02, 0x40, 0xE2, 0x01, 0, 0, 0, 0}));

    // A signed zero from text is still zero.
    Amount negative_zero = Amount::from_text("-0,00");
    EXPECT_TRUE(negative_zero.is_zero());
    EXPECT_EQ(negative_zero.sign(), 0);
    EXPECT_EQ(negative_zero, Amount());
}

TEST(DecimalValues, LossyOperationsTakeScaleAndRounding)
{
    Amount net(10000, 2);
    Percent rate(22, 0);
    // The product, 2200, loses nothing at scale 4, so the order of the two roundings cannot
    // disturb the 22,00.
    Amount vat = divide(multiply(net, rate, 4, Rounding::toward_zero), Percent(100, 0), 2, Rounding::half_up);
    EXPECT_EQ(vat.text(), "22,00");
    EXPECT_EQ(divide(Amount(10, 0), Amount(3, 0), 2, Rounding::half_up).text(), "3,33");
    EXPECT_EQ(Amount::from_text("-1,251").with_scale(2, Rounding::away_from_zero).text(), "-1,26");
    Quantity pieces = Quantity::from_text("2,5");
    // 1,99 times 2,5 is 4,975, an exact half at scale 2, which half_up takes to 4,98.
    EXPECT_EQ(multiply(Amount(199, 2), pieces, 2, Rounding::half_up).text(), "4,98");
    EXPECT_EQ(add(Amount(1, 0), Amount(5, 1), 0, Rounding::half_up).text(), "2");

    AmountPair pair{Amount(193627, 0), Amount(100, 2)};
    AmountPair copy;
    std::memcpy(&copy, &pair, sizeof pair);
    EXPECT_EQ(copy, pair);
}

// Each path of the arithmetic (one scale, mixed scales, the wide sizes, products,
// quotients, rescaling, text and a cut copy) reports a result that does not fit.
TEST(DecimalValues, AResultThatDoesNotFitIsReported)
{
    // Seven signed bytes reach 2^55 - 1, or 360287970189639,67 at scale 2. This value is
    // 9999999999999999 units: three times that fits, four times does not.
    const Amount largest_typed = Amount::from_text("99999999999999,99");
    using Decimal12 = Decimal<12>;
    struct Case
    {
        const char* what;
        std::function<void()> work;
        bool overflows;
    };
    const Case cases[] = {
        {"three of the largest typed", [&] { (void)(largest_typed + largest_typed + largest_typed); }, false},
        {"four of the largest typed",
         [&] { (void)(largest_typed + largest_typed + largest_typed + largest_typed); }, true},
        {"down past the most negative",
         [&] { (void)(-largest_typed - largest_typed - largest_typed - largest_typed); }, true},
        {"mixed scales",
         [&] { (void)add(largest_typed, Amount::from_text("270000000000000,0"), 2, Rounding::half_up); },
         true},
        {"wide sizes", [] { (void)Decimal12::from_text("100000000000000000000000000"); }, false},
        {"wide sum",
         [] {
             // Eleven signed bytes beside the scale reach about 1,5 times 10^26, so this value
             // fits and its double does not.
             Decimal12 big = Decimal12::from_text("100000000000000000000000000");
             (void)(big + big);
         },
         true},
        {"product", [&] { (void)multiply(largest_typed, Amount(4, 0), 2, Rounding::half_up); }, true},
        {"small product", [&] { (void)multiply(largest_typed, Amount(3, 0), 2, Rounding::half_up); }, false},
        {"quotient", [&] { (void)divide(largest_typed, Amount::from_text("0,25"), 2, Rounding::half_up); },
         true},
        {"rescaled up", [&] { (void)largest_typed.with_scale(4, Rounding::half_up); }, true},
        {"text", [] { (void)Amount::from_text("1000000000000000000"); }, true},
        {"a very long text", [] { (void)Amount::from_text(std::string(80, '9')); }, true},
        {"cut to a quantity", [&] { (void)detail::resized<6>(largest_typed); }, true},
    };
    for (const Case& c : cases) {
        // A fresh watch for each row keeps one row's overflow out of the next.
        OverflowWatch watch;
        c.work();
        EXPECT_EQ(watch.overflowed(), c.overflows) << c.what;
    }
}

TEST(DecimalValues, AnInnerWatchSeesItsOwnScopeAndPassesItOn)
{
    OverflowWatch outer;
    {
        OverflowWatch inner;
        (void)(Amount::from_text("300000000000000") + Amount(1, 0));
        EXPECT_FALSE(inner.overflowed());
        (void)multiply(Amount::from_text("300000000000000"), Amount(1000, 0), 0, Rounding::half_up);
        EXPECT_TRUE(inner.overflowed());
    }
    EXPECT_TRUE(outer.overflowed());
    // A new watch starts clear even while an enclosing one already holds an overflow.
    OverflowWatch after;
    EXPECT_FALSE(after.overflowed());
}

} // namespace
} // namespace velto
