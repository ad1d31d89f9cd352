#pragma once
// Symmetric cipher and digests over OpenSSL's EVP interface; hex and Base64 by libsodium.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eng::crypto {

using Bytes = std::vector<uint8_t>;

inline std::span<const uint8_t> AsBytes(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}
inline std::string AsText(std::span<const uint8_t> b) {
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// AES-128-CBC. The last block is filled with zero bytes; a plain text that is already a
// multiple of 16 bytes gets no extra block. Key and IV must be 16 bytes each (otherwise
// std::invalid_argument).
Bytes AesCbcEncryptZeroPad(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                           std::span<const uint8_t> plain);
// The inverse; the padding zeros stay. Empty when the cipher length is not a multiple of 16
// (or the key or IV is not 16 bytes).
std::optional<Bytes> AesCbcDecryptKeepZeros(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                            std::span<const uint8_t> cipher);

std::array<uint8_t, 16> Md5(std::span<const uint8_t> data);
// 32 upper-case hexadecimal digits.
std::string Md5HexUpper(std::span<const uint8_t> data);
std::string HexUpper(std::span<const uint8_t> data);
std::string HexLower(std::span<const uint8_t> data);

std::array<uint8_t, 32> Sha256(std::span<const uint8_t> data);

// Standard alphabet with '=' padding.
std::string Base64Encode(std::span<const uint8_t> data);
// Strict: ASCII whitespace is skipped; any other character outside the alphabet (a NUL too), a
// wrong amount of padding, padding in the middle or non-zero trailing bits make it fail.
std::optional<Bytes> Base64Decode(std::string_view text);

// A text as the game and its server send it: AES-128-CBC with zero padding, as Base64.
std::string SealBase64(std::string_view text, std::string_view key, std::string_view iv);
// The inverse, the padding zeros kept; empty when the text is not Base64 or not whole blocks.
std::optional<std::string> OpenBase64(std::string_view base64, std::string_view key, std::string_view iv);

}  // namespace eng::crypto
