/*
 * Holds SHA-256, HMAC-SHA-256 and PBKDF2 to known answers. Text goes through bytes() into the
 * function under test, and hex() turns the raw result into lower-case digits to set beside the
 * expected string. No state is shared, so the tests can run in any order.
 */
#include "platform/text/digest.h"

#include <gtest/gtest.h>
#include <string>

namespace velto {
namespace {

// Only borrows the text. A temporary string passed here must last until the digest call is done,
// which holds while both stand in one full expression.
std::span<const unsigned char> bytes(std::string_view text)
{
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

std::string hex(std::span<const unsigned char> data)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    // The high half comes first: 0xBA becomes "ba".
    for (unsigned char byte : data)
        out += {digits[byte >> 4], digits[byte & 15]};
    return out;
}

TEST(Digest, Sha256OfThePublishedVectors)
{
    struct Case
    {
        std::string text, digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the first padding block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hex(sha256(bytes(c.text))), c.digest) << c.text.size();
}

TEST(Digest, HmacAndPbkdf2OfThePublishedVectors)
{
    EXPECT_EQ(hex(hmac_sha256(bytes("Jefe"), bytes("what do ya want for nothing?"))),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // A key longer than a block is hashed before it is padded.
    EXPECT_EQ(hex(hmac_sha256(bytes(std::string(131, '\xaa')),
                              bytes("Test Using Larger Than Block-Size Key - Hash Key First"))),
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
    unsigned char key[32];
    pbkdf2_sha256("password", bytes("salt"), 1, key);
    EXPECT_EQ(hex(key), "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
    pbkdf2_sha256("password", bytes("salt"), 4096, key);
    EXPECT_EQ(hex(key), "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
    // Forty bytes take two 32-byte SHA-256 blocks, the second cut to its first 8, so this goes
    // past the single block that filled the 32-byte key above.
    unsigned char longer[40];
    pbkdf2_sha256("passwordPASSWORDpassword", bytes("saltSALTsaltSALTsaltSALTsaltSALTsalt"), 4096, longer);
    EXPECT_EQ(hex(longer),
              "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9");
}

} // namespace
} // namespace velto
