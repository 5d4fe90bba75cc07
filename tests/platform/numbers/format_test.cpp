#include "platform/numbers/format.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

TEST(Format, OurTypesInOrder)
{
    FixedText<6> code;
    ASSERT_EQ(code.assign("B001"), 0);
    EXPECT_EQ(format("{} al {}", Amount(122000, 2), DTMakeDayNumber(2026, 3, 10)), "1220,00 al 10/03/2026");
    EXPECT_EQ(format("{}: {} pezzi {{{}}}", code, Quantity(5, 0), Tag("DBBA")), "B001: 5 pezzi {DBBA}");
    EXPECT_EQ(format("{}{}", -3, std::string_view("x")), "-3x");
    EXPECT_EQ(format("nulla"), "nulla");
    // format("{} {}", 1) does not compile: one argument for two places.
}

} // namespace
} // namespace velto
