#pragma once
// The request and answer bodies' cipher, with the key and IV assembled from the same key
// settings and character pool that ship with the game (the server reads the game's assets).
#include <filesystem>
#include <optional>
#include <string>

namespace server {

class BodyCipher {
public:
    // Reads settings/keys.json and resources/cultivate.bytes under assetsDir; throws
    // std::runtime_error (naming the file, never a key) when either cannot be read.
    explicit BodyCipher(const std::filesystem::path& assetsDir);
    // The answer text followed by the end marker, encrypted, as Base64.
    std::string Seal(const std::string& json) const;
    // The request text before the first end marker; empty when the body is not Base64, not
    // whole blocks, or has no marker.
    std::optional<std::string> Open(const std::string& base64) const;

private:
    std::string key_, iv_;
};

}  // namespace server
