#include "app/shell/login_box.h"

#include "app/shell/box_window.h"
#include "app/shell/grid_fields.h"
#include "app/shell/message_boxes.h"
#include "app/shell/prompts.h"
#include "app/shell/users.h"
#include "platform/host/desktop.h"
#include "resources/shell/boxes.h"
#include "resources/shell/messages.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"
#include "ui/grid/grid_item.h"

#include <algorithm>

namespace velto {

namespace {

constexpr Tag page("FM01");
constexpr Tag buttons_item("butt");
// Both boxes' bars hold OK, then Annulla.
constexpr uint32_t ok_button = item::login_box::lgok_button;
constexpr uint32_t cancel_button = item::login_box::lgan_button;
static_assert(item::new_password_box::npok_button == ok_button &&
              item::new_password_box::npan_button == cancel_button);
constexpr int32_t done = 0;
constexpr int32_t given_up = 1;

// A password leaves no copy behind in memory it no longer needs.
void wipe(std::string& secret)
{
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
}

// Collects what is being typed into the grid's fields.
void collect(WindowId window, FormRecord* form)
{
    FormDataResult refused;
    (void)FMGetFormData(window, form, &refused);
}

// Answers the buttons and the close box the same way for both boxes.
template <typename Ok>
int32_t on_button(WindowId window, FormRecord* form, Tag tag, int32_t event, Param p2, Ok ok)
{
    if (event == form_event_close) {
        (void)FMSetFormResult(form, given_up);
        return 1;
    }
    if (event != form_event_action || tag != buttons_item)
        return 0;
    if (p2 == cancel_button)
        (void)FMSetFormResult(form, given_up);
    else if (p2 == ok_button) {
        collect(window, form);
        ok(window, form);
    }
    return 0;
}

// ---- Login

void login_ok(WindowId window, FormRecord* form, LoginForm& login)
{
    std::string name = grid_text(window, form, page, LoginPage::user_name);
    std::string password = grid_text(window, form, page, LoginPage::password);
    int32_t outcome = login.submit(name, password);
    wipe(password);
    // The grid's own copy goes too, whatever the outcome.
    set_grid_text(window, form, page, LoginPage::password, "");
    if (outcome == 0) {
        (void)FMSetFormResult(form, done);
    } else if (outcome > 0) {
        (void)run_message_box(login.alert(), 1, buttons::ok);
        (void)FMSetFormResult(form, given_up);
    } else {
        host::desktop()->beep();
        focus_grid_field(window, form, page, LoginPage::password);
    }
}

int32_t login_proc(WindowId window, FormRecord* form, FormItem*, Tag tag, int32_t event, Param, Param p2)
{
    auto* login = reinterpret_cast<LoginForm*>(form->user_value);
    return on_button(window, form, tag, event, p2,
                     [login](WindowId w, FormRecord* f) { login_ok(w, f, *login); });
}

Tag mode_text(LoginMode mode)
{
    switch (mode) {
    case LoginMode::administrator:
        return item::login_box::t001;
    case LoginMode::current_user:
        return item::login_box::t002;
    default:
        return item::login_box::t000;
    }
}

void show_login(WindowId window, FormRecord* form, const LoginForm& login)
{
    for (Tag text : {item::login_box::t000, item::login_box::t001, item::login_box::t002})
        (void)FMSendItemMessage(window, form, text, text == mode_text(login.mode()) ? WShow : WHide, 0, 0);
    set_grid_text(window, form, page, LoginPage::user_name, login.name());
    if (login.name_locked())
        (void)FMSendItemMessage(window, form, page, WMFORM_MSG_FIELD_OPT | WFlagUpdate, LoginPage::user_name,
                                field_opt_set | cell_skip);
    bool named = login.name_locked() || !login.name().empty();
    focus_grid_field(window, form, page, named ? LoginPage::password : LoginPage::user_name);
}

// ---- New password

void new_password_ok(WindowId window, FormRecord* form, NewPasswordForm& asked)
{
    std::string password = grid_text(window, form, page, NewPasswordPage::password);
    std::string confirmation = grid_text(window, form, page, NewPasswordPage::confirmation);
    Result checked = asked.submit(password, confirmation);
    wipe(password);
    wipe(confirmation);
    set_grid_text(window, form, page, NewPasswordPage::confirmation, "");
    set_grid_text(window, form, page, NewPasswordPage::password, "");
    if (succeeded(checked)) {
        (void)FMSetFormResult(form, done);
        return;
    }
    show_message(checked);
    focus_grid_field(window, form, page, NewPasswordPage::password);
}

int32_t new_password_proc(WindowId window, FormRecord* form, FormItem*, Tag tag, int32_t event, Param,
                          Param p2)
{
    auto* asked = reinterpret_cast<NewPasswordForm*>(form->user_value);
    return on_button(window, form, tag, event, p2,
                     [asked](WindowId w, FormRecord* f) { new_password_ok(w, f, *asked); });
}

} // namespace

int32_t run_login_box(LoginForm& login)
{
    return run_modal_box({window::login_box, {}, 80, login_proc, param_of(&login)}, given_up,
                         [&](WindowId window, FormRecord* form) { show_login(window, form, login); });
}

int32_t run_new_password_box(NewPasswordForm& asked)
{
    return run_modal_box({window::new_password_box, {}, 80, new_password_proc, param_of(&asked)}, given_up,
                         [](WindowId window, FormRecord* form) {
                             focus_grid_field(window, form, page, NewPasswordPage::password);
                         });
}

void install_login_boxes()
{
    prompts().login = run_login_box;
    prompts().new_password = run_new_password_box;
}

} // namespace velto
