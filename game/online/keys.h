#pragma once
// Keys assembled at run time from the key material that ships with the game (a settings file
// and the encrypted "cultivate.bytes" character pool), and the cipher of request and answer
// bodies. No key or piece of key material is ever written to the log.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The 16-character key of a role (1 save password, 2 body key, 3 body IV, 4 reserved,
// 5 data tables). Any other role is the fatal stop "unknow key index".
std::string GetKey(int index);
// The lead character, the pool characters at the 14 positions, the trail character.
std::string DecodeHighKey(std::span<const int> position);
// The password of the key-material resources (35 characters).
std::string GetBasicKey();
// First letter + 7 digest digits + second letter + 25 digest digits + third letter.
std::string Md5Ext(std::string_view input);

// Base64 of AES-128-CBC over the UTF-8 bytes, zero padding.
std::string Encrypt(std::string_view toEncrypt, std::string_view key, std::string_view iv);
// The decrypted text with its padding NULs kept; empty when the text is not Base64, the cipher
// is not whole blocks, or the key or IV is not 16 bytes.
std::optional<std::string> Decrypt(std::string_view toDecrypt, std::string_view key, std::string_view iv);

// The key-material settings, read once from SaveFolders::KeySettings() (again when that path
// changes). A missing or malformed file is the fatal stop.
struct KeyMaterial {
    std::string passPhrase;
    std::string md5ExtLetters;  // three letters
    char leadCharacter = 0;
    char trailCharacter = 0;
    std::vector<int> positions[5];  // roles 1 to 5, 14 entries each
};
const KeyMaterial& GetKeyMaterial();

// Texts of the key-material resources "cultivate.bytes" and "manual.bytes" (tag "text").
std::string LoadKeyResourceText(const std::string& resourceName);
