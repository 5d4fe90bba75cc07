/*
 * Sends each message and question of the shell through one replaceable set of callbacks. Until
 * windows install theirs, the set reports messages as errors and answers questions with
 * `no_answer`; the asking functions also fall back to that answer when a callback is empty.
 */
#include "app/shell/prompts.h"

#include "app/shell/commands.h"
#include "app/shell/dictionary.h"
#include "app/shell/messages.h"
#include "app/shell/text_questions.h"
#include "database/results.h"
#include "platform/core/report.h"

#include <string>

namespace velto {

namespace {

// `new_archive` stays empty here, so whoever calls it must test it first; calling an empty
// `std::function` throws.
Prompts unattended()
{
    Prompts none;
    none.show_message = [](Result code) { (void)report_error(code, Tag("MESG"), "", 0); };
    none.ask = [](Tag, Tag, std::string_view) { return no_answer; };
    none.ask_text = [](std::string_view, Tag) { return no_answer; };
    none.login = [](LoginForm&) { return 1; };
    none.new_password = [](NewPasswordForm&) { return 1; };
    return none;
}

} // namespace

Prompts& prompts()
{
    static Prompts current = unattended();
    return current;
}

void reset_prompts()
{
    prompts() = unattended();
}

void show_message(Result code)
{
    if (prompts().show_message)
        prompts().show_message(code);
}

void show_write_failure(Result failure, Tag operation, std::string_view what)
{
    if (is_numbered_message(failure)) {
        show_message(failure);
        return;
    }
    // A delete whose postings cannot be reversed yet is a function still to come, not a fault.
    if (failure == db::posting_not_available) {
        (void)command_not_available();
        return;
    }
    // Joins the caller's words and the archive's cause with one space, or uses the cause alone
    // when `what` is empty.
    std::string closing(what);
    if (std::string_view cause = db::result_text(failure); !cause.empty())
        closing += (closing.empty() ? "" : " ") + std::string(cause);
    (void)report_error(failure, operation, closing, 0);
}

int32_t ask_user(Tag text, Tag buttons, std::string_view detail)
{
    return prompts().ask ? prompts().ask(text, buttons, detail) : no_answer;
}

} // namespace velto

namespace velto {

int32_t ask_text(std::string_view text, Tag buttons)
{
    return prompts().ask_text ? prompts().ask_text(text, buttons) : no_answer;
}

} // namespace velto

namespace velto {

// A key without a dictionary text is asked with the key's own characters.
int32_t ask_user(TextKey text, Tag buttons)
{
    return ask_text(dictionary_text(text).value_or(Tag(text.key).text()), buttons);
}

} // namespace velto
