/*
 * Checks a coroutine built on a saved resume point, and the printing and optional program end of a
 * tool error. Exchange keeps the slot between calls, and step() switches on it to go on where the
 * last call stopped. The error test swaps in an exit handler that throws, so the test can see the
 * exit code and carry on.
 */
#include "platform/core/report.h"
#include "platform/text/resume_point.h"
#include "platform/text/tool_error.h"

#include <gtest/gtest.h>
#include <string>

namespace velto {
namespace {

// A coroutine that asks for two answers, waiting for each over several steps.
struct Exchange
{
    ResumeSlot resume;
    int answers = 0;
    std::string log;
};

// Numbering starts at 1 to stay apart from resume_start, the point of a cleared slot.
enum ExchangePoint : ResumePoint
{
    waiting_first = 1,
    waiting_second,
    finished,
};

// Returns the point now reached. UTSaveResumePoint stores the point and hands it back, so saving
// and returning are one statement.
ResumePoint step(Exchange& exchange, bool answered)
{
    switch (exchange.resume.point) {
    case resume_start:
        exchange.log += "ask1 ";
        return UTSaveResumePoint(&exchange.resume, waiting_first);
    case waiting_first:
        // Nothing is saved or logged while waiting, so repeated calls do not ask again.
        if (!answered)
            return waiting_first;
        exchange.log += "ask2 ";
        return UTSaveResumePoint(&exchange.resume, waiting_second);
    case waiting_second:
        if (!answered)
            return waiting_second;
        exchange.log += "done";
        return UTSaveResumePoint(&exchange.resume, finished);
    default:
        return finished;
    }
}

TEST(ResumePoint, CoroutineGoesOnWhereItStopped)
{
    Exchange exchange;
    EXPECT_EQ(step(exchange, false), waiting_first);
    EXPECT_EQ(step(exchange, false), waiting_first);
    EXPECT_EQ(step(exchange, true), waiting_second);
    EXPECT_EQ(step(exchange, true), finished);
    EXPECT_EQ(step(exchange, true), finished);
    EXPECT_EQ(exchange.log, "ask1 ask2 done");
    exchange.resume = {};
    EXPECT_EQ(step(exchange, false), waiting_first); // a cleared slot starts again
}

struct FatalExitCalled
{
    int code;
};

TEST(ToolError, PrintsAndEndsWhenAsked)
{
    ::testing::internal::CaptureStdout();
    UTToolError(GEN_ERR_BAD_PARAM, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Tool Error: " + std::to_string(GEN_ERR_BAD_PARAM) + "\n");

    // The exception leaves UTToolError in place of ending the process. The handler must have no
    // captures to serve as a plain function.
    set_fatal_exit([](int code) { throw FatalExitCalled{code}; });
    ::testing::internal::CaptureStdout();
    try {
        UTToolError(GEN_ERR_NO_MEMORY, tool_error_exit);
        ADD_FAILURE() << "the program should have ended";
    } catch (const FatalExitCalled& exit) {
        EXPECT_EQ(exit.code, GEN_ERR_NO_MEMORY);
    }
    // Read only after the catch: the message is printed before the exit handler runs.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Tool Error: -8388610\n");
    // The handler is shared, so it must not stay behind for later tests.
    set_fatal_exit(nullptr);
}

} // namespace
} // namespace velto
