#pragma once
// SHA-256, its HMAC, and PBKDF2 over it: what keeps a password that must be
// checked but never read back.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace velto {

using Sha256Digest = std::array<unsigned char, 32>;

Sha256Digest sha256(std::span<const unsigned char> data);
Sha256Digest hmac_sha256(std::span<const unsigned char> key, std::span<const unsigned char> data);
// Fills `out` with the key derived from the password and salt.
void pbkdf2_sha256(std::string_view password, std::span<const unsigned char> salt, uint32_t iterations,
                   std::span<unsigned char> out);

} // namespace velto
