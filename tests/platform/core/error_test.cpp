/*
 * Checks the splitting of packed error codes and the nested recovery frames. A frame's run returns
 * false when the block raised an error, which the frame then holds for reading or for passing
 * outward; a fatal error leaves run as an exception instead.
 */
#include "platform/core/error.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

struct DecodeCase
{
    uint32_t code;
    int32_t number;
    uint32_t package;
    const char* name;
};

TEST(ErrorCodes, DecodeNamesNumberAndPackage)
{
    // The package is what the mask 0x7F800000 keeps, and the low 23 bits are the signed number:
    // 0xFAFFFFFE gives 0x7A800000 and 0x7FFFFE, which is -2.
    const DecodeCase cases[] = {
        {0xFF7FFFFF, -1, 0x7F000000, "Fq2 General"},
        {static_cast<uint32_t>(-2250), -2250, 0x7F800000, "Local OS"},
        {0xFAFFFFFE, -2, 0x7A800000, "Thread Package"},
        {static_cast<uint32_t>(package_error(Package::file_access, -38)), -38, 0x7D000000,
         "File Access Package"},
        {5, 5, 0, ""},
    };
    for (const DecodeCase& c : cases) {
        int32_t number = 0;
        // Starts at 99 so that the last case proves a package of 0 is really written.
        uint32_t package = 99;
        char name[32];
        EXPECT_EQ(SHDecodeError(static_cast<Result>(c.code), &number, &package, name), c.number);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(package, c.package);
        EXPECT_STREQ(name, c.name);
    }
    // Each output may be null; the number still comes back as the result.
    EXPECT_EQ(SHDecodeError(GEN_ERR_NOT_CONNECTED, nullptr, nullptr, nullptr), -33);
}

TEST(RecoveryFrames, ReraiseReachesTheOuterBlockUnchanged)
{
    ErrorFrame outer('OUTR');
    bool outer_ok = outer.run([] {
        ErrorFrame inner('INNR');
        bool inner_ok = inner.run([] { SHRaiseError(GEN_ERR_DAMAGED, 42); });
        EXPECT_FALSE(inner_ok);
        EXPECT_EQ(SHWasErrorRaised(), 1);
        // The inner block's id stays current after its run has ended, until the outer frame
        // catches the error.
        EXPECT_EQ(SHGetTryId(), int32_t('INNR'));
        SHReraiseError(inner);
    });
    EXPECT_FALSE(outer_ok);
    EXPECT_EQ(outer.raised_error(), GEN_ERR_DAMAGED);
    EXPECT_EQ(outer.raised_value(), 42);
    EXPECT_EQ(SHGetTryId(), int32_t('OUTR'));
}

TEST(RecoveryFrames, RetryRunsTheBlockAgainAndFatalPassesEveryBlock)
{
    ErrorFrame frame(1);
    int runs = 0;
    EXPECT_TRUE(frame.run([&] {
        if (++runs < 3)
            SHRetryTry(frame);
    }));
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(frame.state(), 3);

    EXPECT_THROW(frame.run([] { SHRaiseFatal(GEN_ERR_NO_MEMORY, 0); }), FatalError);
    EXPECT_EQ(SHWasErrorRaised(), 0);
}

} // namespace
} // namespace velto
