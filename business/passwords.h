#pragma once
// A user's password is never kept: the record's 16-byte field holds a random
// salt and a key derived from it and the password. The shell sets and checks
// it; the store does the same with a password sent as typed.

#include "records/user.h"

#include <string_view>

namespace velto::business {

bool has_password(const User& user);
// Stores the derived form and marks the field as no longer the typed text; an empty password clears it.
void set_user_password(User& user, std::string_view password);
// An empty password matches a user without one. Trailing blanks of the typed text do not count.
bool user_password_matches(const User& user, std::string_view password);

// A match of a form stored with fewer rounds than new ones get: it should be stored again.
enum class PasswordMatch
{
    differs,
    matches,
    matches_older_strength,
};
PasswordMatch check_user_password(const User& user, std::string_view password);
// The form that earlier versions stored, for the tests of their archives.
void set_user_password_of_older_strength(User& user, std::string_view password);

} // namespace velto::business
