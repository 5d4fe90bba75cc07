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
constexpr uint32_t key_rounds = 20000;

using StoredPassword = std::array<unsigned char, 16>;

StoredPassword stored_password(const User& user)
{
    StoredPassword stored{};
    std::string_view bytes = user.password.stored();
    std::copy_n(bytes.begin(), std::min(bytes.size(), stored.size()), stored.begin());
    return stored;
}

void derive_key(std::string_view password, std::span<const unsigned char> salt, std::span<unsigned char> key)
{
    pbkdf2_sha256(password, salt, key_rounds, key);
}

// Compares every byte, so that the time taken tells nothing of where they differ.
bool same_bytes(std::span<const unsigned char> a, std::span<const unsigned char> b)
{
    unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); ++i)
        difference |= a[i] ^ b[i];
    return difference == 0;
}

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
    derive_key(password, std::span(stored).first(salt_size), std::span(stored).subspan(salt_size));
    user.password.assign_cut({reinterpret_cast<const char*>(stored.data()), stored.size()});
}

bool user_password_matches(const User& user, std::string_view password)
{
    password = without_trailing_blanks(password);
    if (!has_password(user))
        return password.empty();
    StoredPassword stored = stored_password(user);
    std::array<unsigned char, key_size> key;
    derive_key(password, std::span(stored).first(salt_size), key);
    return same_bytes(key, std::span(stored).subspan(salt_size));
}

} // namespace velto::business
