/*
 * Wraps OpenSSL's EVP calls and libsodium's text codecs in functions that take views and return
 * owned values. Sealing pads a text to whole blocks, encrypts it through CbcBlocks and encodes the
 * result as Base64; opening decodes, checks the sizes and decrypts through the same helper.
 * Encrypting and hashing throw on failure, while decrypting and decoding return an empty optional.
 */
#include "engine/crypto.h"

#include <openssl/evp.h>
#include <sodium.h>

#include <memory>
#include <stdexcept>

namespace eng::crypto {
namespace {

// As unique_ptr deleters, these two free the OpenSSL context on every way out, early returns and
// throws included.
struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct MdFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Runs AES-128-CBC without OpenSSL's own padding over whole blocks.
bool CbcBlocks(bool encrypt, std::span<const uint8_t> key, std::span<const uint8_t> iv,
               const uint8_t* in, size_t len, uint8_t* out) {
    // The callers pass a len that is a multiple of 16 and an out buffer of at least len bytes;
    // neither is checked here.
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return false;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
        return false;
    // With padding on, encryption would add a block that out has no room for, and decryption would
    // hold back the last block.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    int written = 0;
    size_t done = 0;
    // EVP takes int lengths; feed large inputs in slices.
    constexpr size_t kSlice = size_t{1} << 30;
    while (done < len) {
        size_t n = std::min(kSlice, len - done);
        if (EVP_CipherUpdate(ctx.get(), out + done, &written, in + done, static_cast<int>(n)) != 1) return false;
        done += static_cast<size_t>(written);
        // Whole blocks in give as many bytes out, and kSlice is itself a multiple of 16. A shorter
        // count would leave done off the block grid, or repeat the loop forever at zero.
        if (static_cast<size_t>(written) != n) return false;
    }
    int tail = 0;
    return EVP_CipherFinal_ex(ctx.get(), out + done, &tail) == 1 && tail == 0;
}

}  // namespace

Bytes AesCbcEncryptZeroPad(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                           std::span<const uint8_t> plain) {
    if (key.size() != 16 || iv.size() != 16) throw std::invalid_argument("AES-128 needs a 16-byte key and IV");
    // Rounds up to whole blocks: 20 bytes give 35 / 16 * 16 = 32, 16 stay 16, and 0 stays 0, which
    // skips the cipher.
    size_t padded = (plain.size() + 15) / 16 * 16;
    Bytes in(plain.begin(), plain.end());
    in.resize(padded, 0);
    Bytes out(padded);
    if (padded != 0 && !CbcBlocks(true, key, iv, in.data(), padded, out.data()))
        throw std::runtime_error("AES encryption failed");
    return out;
}

std::optional<Bytes> AesCbcDecryptKeepZeros(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                            std::span<const uint8_t> cipher) {
    // An empty cipher text passes and gives an empty result, not nullopt. A wrong key of the right
    // size is not noticed either: it just yields other bytes.
    if (key.size() != 16 || iv.size() != 16 || cipher.size() % 16 != 0) return std::nullopt;
    Bytes out(cipher.size());
    if (!cipher.empty() && !CbcBlocks(false, key, iv, cipher.data(), cipher.size(), out.data())) return std::nullopt;
    return out;
}

std::array<uint8_t, 16> Md5(std::span<const uint8_t> data) {
    std::array<uint8_t, 16> digest{};
    std::unique_ptr<EVP_MD_CTX, MdFree> ctx(EVP_MD_CTX_new());
    unsigned int len = 0;
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest.data(), &len) != 1 || len != digest.size())
        throw std::runtime_error("MD5 failed");
    return digest;
}

std::array<uint8_t, 32> Sha256(std::span<const uint8_t> data) {
    std::array<uint8_t, 32> digest{};
    std::unique_ptr<EVP_MD_CTX, MdFree> ctx(EVP_MD_CTX_new());
    unsigned int len = 0;
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest.data(), &len) != 1 || len != digest.size())
        throw std::runtime_error("SHA-256 failed");
    return digest;
}

std::string HexLower(std::span<const uint8_t> data) {
    // sodium_bin2hex also writes a terminating NUL, so 3 bytes need 7 characters, of which 6
    // remain.
    std::string s(data.size() * 2 + 1, '\0');
    sodium_bin2hex(s.data(), s.size(), data.data(), data.size());
    s.pop_back();  // the terminating NUL
    return s;
}

std::string HexUpper(std::span<const uint8_t> data) {
    std::string s = HexLower(data);
    for (char& c : s)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string Md5HexUpper(std::span<const uint8_t> data) {
    auto d = Md5(data);
    return HexUpper(d);
}

std::string Base64Encode(std::span<const uint8_t> data) {
    // The length macro counts the NUL: 3 bytes give 4 characters and a buffer of 5.
    std::string s(sodium_base64_ENCODED_LEN(data.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(s.data(), s.size(), data.data(), data.size(), sodium_base64_VARIANT_ORIGINAL);
    s.pop_back();  // the terminating NUL
    return s;
}

std::optional<Bytes> Base64Decode(std::string_view text) {
    // Two bytes the library does not refuse by itself: it looks an ignored character up with
    // strchr, which also finds the terminating NUL, and its alphabet test takes a byte above 127
    // (a negative char) for a digit.
    for (char c : text)
        if (c == '\0' || static_cast<unsigned char>(c) > 127) return std::nullopt;
    // An upper bound: each 4 characters give 3 bytes, and the extra 3 cover an incomplete group.
    // Skipped whitespace only makes the result shorter, so length sets the final size.
    Bytes out(text.size() / 4 * 3 + 3);
    size_t length = 0;
    // With nullptr for the end pointer, libsodium fails unless the whole text was consumed.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\n\r\f\v", &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    out.resize(length);
    return out;
}

// Throws std::invalid_argument when key or iv is not 16 bytes, where OpenBase64 returns nullopt.
std::string SealBase64(std::string_view text, std::string_view key, std::string_view iv) {
    return Base64Encode(AesCbcEncryptZeroPad(AsBytes(key), AsBytes(iv), AsBytes(text)));
}

std::optional<std::string> OpenBase64(std::string_view base64, std::string_view key, std::string_view iv) {
    auto cipher = Base64Decode(base64);
    if (!cipher) return std::nullopt;
    auto plain = AesCbcDecryptKeepZeros(AsBytes(key), AsBytes(iv), *cipher);
    if (!plain) return std::nullopt;
    // The caller must deal with the padding: "abc" sealed and opened again comes back as 16
    // characters, 13 of them NUL.
    return AsText(*plain);
}

}  // namespace eng::crypto
