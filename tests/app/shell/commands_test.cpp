/*
 * Runs commands through the registry and checks which of three outcomes follows: the handler runs,
 * a missing right is shown, or a box says the function is not available. The fixture replaces the
 * program's services with its own, so refusals land in one list and alert texts in another, and
 * each test reads both to tell the outcomes apart. The last test puts write failures through the
 * same boxes, with an error reporter that counts what reaches it.
 */
#include "app/shell/commands.h"
#include "app/shell/prompts.h"
#include "database/results.h"
#include "platform/core/report.h"
#include "platform/core/text.h"
#include "platform/host/dialogs.h"
#include "resources/shell/messages.h"

#include <gtest/gtest.h>
#include <vector>

namespace velto {
namespace {

using namespace velto::literals;

// Notes every box shown and answers OK.
class NotedAlerts : public host::AnswerSource
{
public:
    int32_t alert(const host::AlertRequest& request) override
    {
        texts.push_back(request.text);
        return 1;
    }
    host::FileDialogAnswer ask_file(const host::FileDialogRequest&) override { return {}; }
    std::vector<std::string> texts;
};

class Commands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host::set_answer_source(&alerts);
        CommandServices services;
        // Grants every right except the one for BILV, which follows may_print_balance and so is
        // refused until a test sets that flag.
        services.user_right = [this](Tag tag, int32_t) { return tag != Tag("BILV") || may_print_balance; };
        services.show_message = [this](Result message) {
            shown.push_back(message);
            return message;
        };
        set_command_services(services);
    }
    void TearDown() override
    {
        // The handlers capture locals of the test body by reference, so they must leave the
        // registry before another test could dispatch the same tag.
        for (Tag tag : {Tag("DBBA"), Tag("BILV"), Tag("ALLE")})
            unregister_command(tag);
        set_command_services({});
        // The answer source is a raw pointer to a member of this fixture and must not outlive it.
        host::set_answer_source(nullptr);
    }

    NotedAlerts alerts;
    std::vector<Result> shown;
    bool may_print_balance = false;
};

TEST_F(Commands, EveryoneMayRunTheFirstKindWithoutARight)
{
    int ran = 0;
    // The comma expression counts the run and then returns 0, the result of a command that went
    // well.
    register_command(Tag("DBBA"), CommandGate::everyone, [&] { return ++ran, 0; });
    dispatch_menu_command(Tag("DBBA"), Tag("DBBA"), 0, 0);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(shown.empty());
}

TEST_F(Commands, ARightIsCheckedBeforeTheCommandRuns)
{
    int ran = 0;
    register_command(Tag("BILV"), CommandGate::needs_right, [&] { return ++ran, 0; });
    EXPECT_EQ(run_command(Tag("BILV")), msg::right_missing);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(shown, (std::vector<Result>{msg::right_missing}));
    may_print_balance = true;
    EXPECT_EQ(run_command(Tag("BILV")), 0);
    EXPECT_EQ(ran, 1);
}

TEST_F(Commands, AnUnbuiltCommandIsNotAvailable)
{
    EXPECT_FALSE(is_command_registered(Tag("ALLE")));
    dispatch_menu_command(Tag("ALLE"), Tag("ALLE"), 0, 0);
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.texts[0], "Funzione non disponibile in questa versione.");
    EXPECT_TRUE(shown.empty());
}

TEST_F(Commands, ADeleteOfPostingsIsNotAvailableRatherThanAFault)
{
    // Static because the reporter is a lambda without captures and could not reach a local
    // counter; it is reset by hand in case the test is repeated in one process.
    static int reports = 0;
    reports = 0;
    set_error_reporter([](Result, Tag, std::string_view, int) -> Result { return ++reports, 0; });
    show_write_failure(db::posting_not_available, Tag("DELE"), "La scheda non è stata cancellata."_w);
    EXPECT_EQ(alerts.texts, (std::vector<std::string>{"Funzione non disponibile in questa versione."}));
    EXPECT_EQ(reports, 0);
    show_write_failure(db::storage_failure, Tag("DELE"), "La scheda non è stata cancellata."_w);
    EXPECT_EQ(reports, 1) << "a fault of the store is still reported";
    set_error_reporter(nullptr);
}

} // namespace
} // namespace velto
