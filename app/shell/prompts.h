#pragma once
// What the shell asks of the user: numbered messages, questions with a set of
// buttons, the login and new-password boxes. The windows install the boxes;
// until they do (and in tests), a message goes to the error reporter and a
// question gets the answer that goes on with nothing changed.

#include "platform/core/error.h"
#include "platform/core/tag.h"

#include <functional>
#include <string_view>

namespace velto {

class LoginForm;
class NewPasswordForm;
class NewArchiveForm;

// The answer a question gets when nobody can be asked: not "go on".
inline constexpr int32_t no_answer = 1;

struct Prompts
{
    std::function<void(Result code)> show_message;
    // The dictionary text `text` (a format, `detail` its argument) with the button set `buttons`.
    std::function<int32_t(Tag text, Tag buttons, std::string_view detail)> ask;
    std::function<int32_t(std::string_view text, Tag buttons)> ask_text;
    // Each runs its box until it ends: 0 done, 1 refused or cancelled.
    std::function<int32_t(LoginForm& form)> login;
    std::function<int32_t(NewPasswordForm& form)> new_password;
    std::function<int32_t(NewArchiveForm& form)> new_archive;
};

Prompts& prompts();
// Back to the boxes that ask nobody.
void reset_prompts();

void show_message(Result code);
// What a write or a delete got back from the archive. A refusal (a numbered
// message: the archive's tests and rules answer so) is shown as itself, a delete
// of postings the program cannot reverse yet as a function not available; any
// other failure is the store's, reported under `operation` with `what` (the
// operation in words) and what the archive says of the failure.
void show_write_failure(Result failure, Tag operation, std::string_view what);
int32_t ask_user(Tag text, Tag buttons, std::string_view detail = {});
// A question already written out, with the button set `buttons`.
int32_t ask_text(std::string_view text, Tag buttons);

} // namespace velto
