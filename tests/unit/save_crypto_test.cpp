/*
 * Compares the AES, MD5, Base64 and form-encoding helpers with fixed results, down to the letter
 * case of hex digits. The tests are independent and share only a small hex parser for keys and
 * blocks. Refusal takes two forms: malformed ciphertext or Base64 gives an empty optional, while a
 * key of the wrong length throws.
 */
#include "engine/crypto.h"
#include "engine/http_client.h"

#include <gtest/gtest.h>

using namespace eng::crypto;

namespace {
// Takes two digits per byte, so "2b7e" becomes 0x2b, 0x7e. The input needs an even number of
// digits: a lone last digit would become a byte of its own.
Bytes Hex(std::string_view h) {
    Bytes b;
    for (size_t i = 0; i < h.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
    return b;
}
}  // namespace

TEST(SaveCrypto, AesMatchesPublishedVectorAndPadsWithZeros) {
    Bytes key = Hex("2b7e151628aed2a6abf7158809cf4f3c");
    Bytes iv = Hex("000102030405060708090a0b0c0d0e0f");
    Bytes plain = Hex("6bc1bee22e409f96e93d7e117393172a");
    EXPECT_EQ(HexUpper(AesCbcEncryptZeroPad(key, iv, plain)), "7649ABAC8119B246CEE98E9B12E9197D");

    // Exactly one block: no extra block. 17 bytes: two blocks, the zeros stay after decrypting.
    EXPECT_EQ(AesCbcEncryptZeroPad(key, iv, plain).size(), 16u);
    Bytes seventeen(17, 'x');
    Bytes c = AesCbcEncryptZeroPad(key, iv, seventeen);
    ASSERT_EQ(c.size(), 32u);
    auto back = AesCbcDecryptKeepZeros(key, iv, c);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 32u);
    EXPECT_TRUE(std::equal(seventeen.begin(), seventeen.end(), back->begin()));
    // 17 bytes pad to 32, so the last 15 are zeros; the ciphertext doesn't record the real length.
    EXPECT_TRUE(std::all_of(back->begin() + 17, back->end(), [](uint8_t b) { return b == 0; }));

    EXPECT_TRUE(AesCbcEncryptZeroPad(key, iv, {}).empty());
    // 15 and 33 are not multiples of the 16-byte block.
    EXPECT_FALSE(AesCbcDecryptKeepZeros(key, iv, Bytes(15, 1)));
    EXPECT_FALSE(AesCbcDecryptKeepZeros(key, iv, Bytes(33, 1)));
    EXPECT_THROW(AesCbcEncryptZeroPad(Bytes(15, 0), iv, plain), std::invalid_argument);
}

TEST(SaveCrypto, Md5IsUpperCaseHex) {
    EXPECT_EQ(Md5HexUpper({}), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(Md5HexUpper(AsBytes("abc")), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(HexLower(Bytes{0x00, 0x9f, 0xa0, 0xff}), "009fa0ff");
}

// The request body is a Base64 text: its '+', '/' and '=' go as %XX, the rest as it is.
TEST(SaveCrypto, FormEncodingOfARequest) {
    EXPECT_EQ(eng::FormEncode("Zm9v+/Ym=="), "Zm9v%2B%2FYm%3D%3D");
    // A space becomes %20, not '+', and the non-ASCII byte is escaped by its value.
    EXPECT_EQ(eng::FormEncode("a b&c=\xE4-_.~"), "a%20b%26c%3D%E4-_.~");
}

TEST(SaveCrypto, Base64RoundTripsAndDecodesStrictly) {
    // Lengths 0 to 6 cover endings with no, two and one '='.
    for (std::string s : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
        auto enc = Base64Encode(AsBytes(s));
        auto dec = Base64Decode(enc);
        ASSERT_TRUE(dec) << s;
        EXPECT_EQ(AsText(*dec), s);
    }
    EXPECT_EQ(Base64Encode(AsBytes("foobar")), "Zm9vYmFy");
    EXPECT_EQ(Base64Encode(AsBytes("fo")), "Zm8=");
    // Whitespace anywhere, padding included, is skipped.
    for (auto [text, plain] : {std::pair{"Zm9v\r\nYmFy ", "foobar"}, {"\vZm9v\f", "foo"}, {"Zm8 =\t", "fo"},
                               {"Z g = =", "f"}, {" \n", ""}})
        EXPECT_EQ(AsText(Base64Decode(text).value_or(Bytes{'?'})), plain) << text;
    using namespace std::string_view_literals;
    // "Zh==" fails because 'h' is 33, binary 100001, and its low four bits belong to no byte; 'g'
    // is 32 and leaves them zero. The sv suffix keeps embedded NULs in the view.
    for (std::string_view bad : {"Zm9"sv, "Zm=v"sv, "Z==="sv, "Zm8=Zm8="sv, "Zm9-"sv, "Zm9_"sv, "Zm9="sv, "Zh=="sv,
                                 "===="sv, "Zm8=="sv, "Zm9vYg"sv, "Zm9v="sv, "Zm8=\n="sv, "Zm\x80v"sv, "Zm9v\xC3\xA4"sv,
                                 "Zm\0v"sv, "Zm8=\0"sv})
        EXPECT_FALSE(Base64Decode(bad)) << bad;
}
