#pragma once
// Users of the archive and what they may do. The current user's record holds
// up to 256 command or archive tags, each with a word of rights; a tag not
// listed grants everything. Passwords are kept as a salted key derived from
// them, never as they were typed.

#include "app/shell/archive_desc.h"
#include "business/passwords.h"
#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "records/user.h"
#include "resources/shell/messages.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

// The rights of an archive; a command has only `enabled`.
enum class Right : int16_t
{
    add = 0x1,
    consult = 0x2,
    modify = 0x4,
    remove = 0x8,
    enabled = 0x1,
    all = 0xF,
};

inline constexpr Result login_cancelled = -7009;

// The archive a list or card window shows; any other value is taken as a tag.
Tag get_window_archive_tag(int32_t window_id);

// The tag's right word AND mask; -1 when the tag is not listed.
int32_t get_user_right(const User& user, Tag tag, int32_t mask);
// The current user's; these two show msg::right_missing on a refusal.
int32_t get_user_right(Tag tag, int32_t mask);
int32_t check_user_right(Tag tag, int32_t mask);
int32_t check_archive_right(int32_t window_id, int32_t mask);
// Saving a card needs `add` for a new record and `modify` for a stored one.
int32_t check_card_save_right(int32_t window_id, bool new_record);

// ---- Passwords: 16 bytes of salt and derived key; all blank or all zero is none.

using business::has_password;
using business::set_user_password;
using business::user_password_matches;
// The id of the user of that name and password, else -7103.
[[nodiscard]] Result authenticate_user(std::string_view name, std::string_view password);

// ---- The login box's logic; its window shows it and hands what was typed.

enum class LoginMode : int32_t
{
    archive_open = 0,
    administrator = 1,
    current_user = 2,
};

class LoginForm
{
public:
    static constexpr int max_failures = 3;

    LoginForm(LoginMode mode, std::string_view name);

    LoginMode mode() const { return mode_; }
    const std::string& name() const { return name_; }
    bool name_locked() const { return mode_ != LoginMode::archive_open; }
    // OK pressed: 0 logged in; 1 refused for the last time (the box ends with
    // `alert()`); -1 refused, try again.
    int32_t submit(std::string_view name, std::string_view password);
    std::string alert() const;
    int32_t user_id() const { return user_id_; }

private:
    LoginMode mode_;
    std::string name_;
    int failures_ = 0;
    int32_t user_id_ = 0;
};

class NewPasswordForm
{
public:
    // 0, or msg::passwords_differ when the confirmation differs.
    Result submit(std::string_view password, std::string_view confirmation);
    const std::string& password() const { return password_; }

private:
    std::string password_;
};

// 0 logged in, 1 refused or cancelled. At archive open the first user is
// taken; when that user has a password, it is asked for.
int32_t login_user(LoginMode mode);
// The command SWPU: the rights are off for the administrator until the archive closes.
int32_t switch_user_mode();
bool administrator_mode();
// The rights apply again: the archive closed.
void end_administrator_mode();
// The command CHPW.
[[nodiscard]] Result change_password();
// 0 with the new password, 1 cancelled.
int32_t ask_new_password(std::string& password);

// ---- Field options: 16-byte entries in the notes of the user's record

std::vector<FieldOption> parse_field_options(std::string_view notes);
std::string field_options_notes(std::span<const FieldOption> options);
// Those of the user record `user_id` into `options`: 0, or the failed read with `options` empty,
// which must not pass for a user without restrictions.
[[nodiscard]] Result read_field_options(int32_t user_id, std::vector<FieldOption>& options);
// The logged-in user's, grouped by archive; the failed read is the answer, with none loaded.
[[nodiscard]] Result load_user_field_options();

// The name the administrator logs in with.
void set_administrator_name(std::string_view name);

} // namespace velto
