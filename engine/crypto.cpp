/*
 * Wraps OpenSSL's AES-128-CBC, MD5 and SHA-256 and adds hex and Base64 text forms. Both AES
 * functions check sizes, then share one block routine that leaves padding to them. Encryption and
 * hashing throw on failure, while decryption and Base64 decoding return nullopt for input they
 * reject.
 */
#include "engine/crypto.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace eng::crypto {
namespace {

// Lets unique_ptr free the context on every early return.
struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct MdFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Runs AES-128-CBC without OpenSSL's own padding over whole blocks.
bool CbcBlocks(bool encrypt, std::span<const uint8_t> key, std::span<const uint8_t> iv,
               const uint8_t* in, size_t len, uint8_t* out) {
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return false;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
        return false;
    // With padding on, decryption would hold back the last block and strip it, and the size checks
    // below would fail.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    int written = 0;
    size_t done = 0;
    // EVP takes int lengths; feed large inputs in slices.
    constexpr size_t kSlice = size_t{1} << 30;
    while (done < len) {
        // A slice is a multiple of 16, so each update returns as much as it takes. The context
        // carries the chaining across slices: 2^30 + 32 bytes go as 2^30 and then 32.
        size_t n = std::min(kSlice, len - done);
        if (EVP_CipherUpdate(ctx.get(), out + done, &written, in + done, static_cast<int>(n)) != 1) return false;
        done += static_cast<size_t>(written);
        if (static_cast<size_t>(written) != n) return false;
    }
    int tail = 0;
    // Whole blocks leave nothing for the final call, so output here counts as failure.
    return EVP_CipherFinal_ex(ctx.get(), out + done, &tail) == 1 && tail == 0;
}

constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kB64: 'a' is 26, '0' is 52. '=' gives -1, so the decoder handles it first.
int B64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool IsAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

Bytes AesCbcEncryptZeroPad(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                           std::span<const uint8_t> plain) {
    if (key.size() != 16 || iv.size() != 16) throw std::invalid_argument("AES-128 needs a 16-byte key and IV");
    // Rounds up to whole blocks: 17 bytes become 32, 16 stay 16, and empty input gives empty
    // output. The length is not recorded, so added zeros look like zeros of the plain text.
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
    if (key.size() != 16 || iv.size() != 16 || cipher.size() % 16 != 0) return std::nullopt;
    Bytes out(cipher.size());
    if (!cipher.empty() && !CbcBlocks(false, key, iv, cipher.data(), cipher.size(), out.data())) return std::nullopt;
    // Trailing zeros stay in the result because they cannot be told from data; a caller that knows
    // the length must trim.
    return out;
}

std::array<uint8_t, 16> Md5(std::span<const uint8_t> data) {
    std::array<uint8_t, 16> digest{};
    std::unique_ptr<EVP_MD_CTX, MdFree> ctx(EVP_MD_CTX_new());
    unsigned int len = 0;
    // The chain stops at the first failing step, and the length check confirms that the digest
    // fills the array.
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

std::string HexUpper(std::span<const uint8_t> data) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(data.size() * 2);
    for (uint8_t b : data) {
        // The high half goes first: 0x4F gives "4F".
        s.push_back(kHex[b >> 4]);
        s.push_back(kHex[b & 15]);
    }
    return s;
}

std::string Md5HexUpper(std::span<const uint8_t> data) {
    auto d = Md5(data);
    return HexUpper(d);
}

std::string Base64Encode(std::span<const uint8_t> data) {
    std::string s;
    s.reserve((data.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        // Three bytes form 24 bits, cut into four 6-bit indexes: "Man" is 0x4D616E, giving 19, 22,
        // 5, 46 and so "TWFu". The top index needs no mask as nothing lies above bit 23.
        uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
        s.push_back(kB64[v >> 18]);
        s.push_back(kB64[(v >> 12) & 63]);
        s.push_back(kB64[(v >> 6) & 63]);
        s.push_back(kB64[v & 63]);
    }
    size_t rest = data.size() - i;
    // Leftover bytes are filled up with zero bits: "M" gives "TQ==" and "Ma" gives "TWE=".
    if (rest == 1) {
        uint32_t v = uint32_t{data[i]} << 16;
        s.push_back(kB64[v >> 18]);
        s.push_back(kB64[(v >> 12) & 63]);
        s += "==";
    } else if (rest == 2) {
        uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8);
        s.push_back(kB64[v >> 18]);
        s.push_back(kB64[(v >> 12) & 63]);
        s.push_back(kB64[(v >> 6) & 63]);
        s.push_back('=');
    }
    return s;
}

std::optional<Bytes> Base64Decode(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (!IsAsciiSpace(c)) clean.push_back(c);
    // Whitespace is gone by now, so line-wrapped text passes. Empty text decodes to empty bytes,
    // not nullopt.
    if (clean.size() % 4 != 0) return std::nullopt;
    Bytes out;
    out.reserve(clean.size() / 4 * 3);
    for (size_t i = 0; i < clean.size(); i += 4) {
        bool last = i + 4 == clean.size();
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = clean[i + k];
            if (c == '=') {
                // Padding only in the last group, only in its last two places, and nothing after it.
                if (!last || k < 2) return std::nullopt;
                ++pad;
                v[k] = 0;
            } else {
                // Data after padding is refused, as in "TQ=x".
                if (pad > 0) return std::nullopt;
                v[k] = B64Value(c);
                if (v[k] < 0) return std::nullopt;
            }
        }
        uint32_t n = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
        out.push_back(uint8_t(n >> 16));
        // Each '=' stands for one byte less: two leave one byte, one leaves two.
        if (pad < 2) out.push_back(uint8_t(n >> 8));
        if (pad < 1) out.push_back(uint8_t(n));
        // Bits that the padding drops must be zero, so each text has one decoding.
        if (pad == 1 && (v[2] & 3) != 0) return std::nullopt;
        // "TQ==" passes because Q is 16, whose low four bits are zero; "TR==" would give the same
        // byte but R is 17, so it is refused.
        if (pad == 2 && (v[1] & 15) != 0) return std::nullopt;
    }
    return out;
}

}  // namespace eng::crypto
