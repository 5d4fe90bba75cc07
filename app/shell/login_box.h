#pragma once
// The user and password box, and the box that asks a new password twice.
// Passwords are typed in masked fields, handed to the users' logic and
// wiped; they are never shown, logged or kept.

#include <cstdint>

namespace velto {

class LoginForm;
class NewPasswordForm;

// 0 logged in, 1 refused (after the third wrong try) or cancelled.
int32_t run_login_box(LoginForm& form);
// 0 with the new password in the form, 1 cancelled.
int32_t run_new_password_box(NewPasswordForm& form);

// The two boxes answer `prompts()`.
void install_login_boxes();

} // namespace velto
