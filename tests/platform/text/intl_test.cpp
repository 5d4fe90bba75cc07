/*
 * Checks that settings named by four-character codes can be read, changed and reset, and that the
 * accessor functions follow them.
 */
#include "platform/text/intl.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

TEST(IntlSettings, DefaultsSetAndReset)
{
    int32_t value = 0;
    ASSERT_EQ(UTGetIntlSetting("sepd", &value), 0);
    EXPECT_EQ(value, '/');
    ASSERT_EQ(UTGetIntlSetting("vers", &value), 0);
    EXPECT_EQ(value, 100);
    // "vers" can be read but not set.
    EXPECT_EQ(UTSetIntlSetting("vers", 5), GEN_ERR_BAD_PARAM);
    EXPECT_EQ(UTSetIntlSetting("nope", 5), GEN_ERR_BAD_PARAM);
    EXPECT_EQ(UTGetIntlSetting("nope", &value), GEN_ERR_BAD_PARAM);

    ASSERT_EQ(UTSetIntlSetting("decp", '.'), 0);
    // The digit in the code picks the class that precision_class(3) reads.
    ASSERT_EQ(UTSetIntlSetting("pcl3", 4), 0);
    EXPECT_EQ(decimal_point(), '.');
    EXPECT_EQ(precision_class(3), 4);
    // Restores the shared defaults for later tests too.
    UTResetIntlSettings();
    EXPECT_EQ(decimal_point(), ',');
    EXPECT_EQ(thousands_separator(), '.');
    EXPECT_EQ(time_separator(), ':');
    EXPECT_EQ(secret_mask_char(), '*');
    EXPECT_EQ(precision_class(3), 0);
}

} // namespace
} // namespace velto
