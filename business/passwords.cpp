#include "business/passwords.h"

#include "platform/text/digest.h"

#include <algorithm>
#include <array>
#include <random>
#include <span>

namespace velto::business {

namespace {

constexpr size_t salt_size = 6;
constexpr size_t key_size = 16 - salt_size;
// Rounds of PBKDF2-HMAC-SHA256: each guess at a stored password costs as much.
// Passwords stored before with the older count are still read, and stored
// again with this one at their next correct entry.
constexpr uint32_t key_rounds = 600000;
constexpr uint32_t older_key_rounds = 20000;

using StoredPassword = std::array<unsigned char, 16>;

StoredPassword stored_password(const User& user)
{
    StoredPassword stored{};
    std::string_view bytes = user.password.stored();
    std::copy_n(bytes.begin(), std::min(bytes.size(), stored.size()), stored.begin());
    return stored;
}

void derive_key(std::string_view password, std::span<const unsigned char> salt, std::span<unsigned char> key,
                uint32_t rounds = key_rounds)
{
    pbkdf2_sha256(password, salt, rounds, key);
}

// Compares every byte, so that the time taken tells nothing of where they differ.
bool same_bytes(std::span<const unsigned char> a, std::span<const unsigned char> b)
{
    unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); ++i)
        difference |= a[i] ^ b[i];
    return difference == 0;
}

void store_password(User& user, std::string_view password, uint32_t rounds);

std::string_view without_trailing_blanks(std::string_view text)
{
    size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

} // namespace

bool has_password(const User& user)
{
    StoredPassword stored = stored_password(user);
    auto all = [&](unsigned char byte) {
        return std::all_of(stored.begin(), stored.end(), [&](auto b) { return b == byte; });
    };
    return !all(' ') && !all('\0');
}

void set_user_password(User& user, std::string_view password)
{
    store_password(user, password, key_rounds);
}

namespace {

void store_password(User& user, std::string_view password, uint32_t rounds)
{
    password = without_trailing_blanks(password);
    user.header.flags.set(RecordHeader::Flags::password_enciphered, !password.empty());
    if (password.empty()) {
        user.password.clear();
        return;
    }
    StoredPassword stored;
    std::random_device random;
    for (size_t i = 0; i < salt_size; ++i)
        stored[i] = static_cast<unsigned char>(random());
    derive_key(password, std::span(stored).first(salt_size), std::span(stored).subspan(salt_size), rounds);
    user.password.assign_cut({reinterpret_cast<const char*>(stored.data()), stored.size()});
}

} // namespace

// The stored form carries no mark of its strength: the key of the present count
// is tried first, then the older one's. Eighty bits of key make a match under
// the wrong count out of reach.
PasswordMatch check_user_password(const User& user, std::string_view password)
{
    password = without_trailing_blanks(password);
    if (!has_password(user))
        return password.empty() ? PasswordMatch::matches : PasswordMatch::differs;
    StoredPassword stored = stored_password(user);
    auto salt = std::span(stored).first(salt_size);
    auto kept = std::span(stored).subspan(salt_size);
    std::array<unsigned char, key_size> key;
    derive_key(password, salt, key);
    if (same_bytes(key, kept))
        return PasswordMatch::matches;
    derive_key(password, salt, key, older_key_rounds);
    return same_bytes(key, kept) ? PasswordMatch::matches_older_strength : PasswordMatch::differs;
}

bool user_password_matches(const User& user, std::string_view password)
{
    return check_user_password(user, password) != PasswordMatch::differs;
}

void set_user_password_of_older_strength(User& user, std::string_view password)
{
    store_password(user, password, older_key_rounds);
}

} // namespace velto::business
