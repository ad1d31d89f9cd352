/*
 * Builds the key and IV once, in the constructor, then seals and opens bodies with them.
 * ReadMaterial loads the settings, Md5Ext turns their pass phrase into the password for the
 * character pool, and Assemble picks characters from that pool by position. Seal appends the end
 * marker; Open requires it and cuts there.
 */
#include "server/body_cipher.h"

#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/crypto.h"
#include "engine/tag_store.h"

namespace server {

namespace {

constexpr const char* kEndMark = "--end-mark--";
constexpr int kAesKeyRole = 2, kAesIvRole = 3;

struct Material {
    std::string passPhrase, letters;
    char lead = 0, trail = 0;
    std::vector<int> positions[5];
};

Material ReadMaterial(const std::filesystem::path& file) {
    std::ifstream in(file);
    // Parsing does not throw here: a missing file or bad JSON gives a discarded value, and the
    // first at() on it throws inside the try below.
    auto j = nlohmann::json::parse(in, nullptr, false);
    Material m;
    try {
        m.passPhrase = j.at("passPhrase").get<std::string>();
        m.letters = j.at("md5ExtLetters").get<std::string>();
        m.lead = j.at("leadCharacter").get<std::string>().at(0);
        m.trail = j.at("trailCharacter").get<std::string>().at(0);
        // Roles count from 1 and the array from 0, so role 2 is kept in positions[1]; all five
        // must be present.
        for (int role = 1; role <= 5; ++role) m.positions[role - 1] = j.at("positions").at(std::to_string(role)).get<std::vector<int>>();
    } catch (const std::exception&) {
        throw std::runtime_error("key settings unreadable: " + file.string());
    }
    if (m.letters.size() != 3) throw std::runtime_error("key settings unreadable: " + file.string());
    return m;
}

// Puts three letters around and into the 32 digits: letter, 7 digits, letter, 25 digits, letter,
// 35 characters in all.
std::string Md5Ext(const Material& m, const std::string& input) {
    std::string d = eng::crypto::Md5HexUpper(eng::crypto::AsBytes(input));
    return m.letters.substr(0, 1) + d.substr(0, 7) + m.letters.substr(1, 1) + d.substr(7) + m.letters.substr(2, 1);
}

// The lead and trail add two characters, so 14 positions give a 16-character result.
std::string Assemble(const Material& m, const std::string& pool, int role, const std::filesystem::path& file) {
    std::string key(1, m.lead);
    for (int p : m.positions[role - 1]) {
        if (p < 0 || static_cast<size_t>(p) >= pool.size()) throw std::runtime_error("key material too short: " + file.string());
        key.push_back(pool[static_cast<size_t>(p)]);
    }
    key.push_back(m.trail);
    return key;
}

}  // namespace

BodyCipher::BodyCipher(const std::filesystem::path& assetsDir) {
    const auto settings = assetsDir / "settings" / "keys.json";
    const auto poolFile = assetsDir / "resources" / "cultivate.bytes";
    Material m = ReadMaterial(settings);
    std::optional<std::string> pool;
    // A throw and an empty result end in the same error, which names only the file.
    try {
        pool = eng::TagStore::LoadResourceString(poolFile, "text", Md5Ext(m, m.passPhrase));
    } catch (const std::exception&) {
        pool.reset();
    }
    if (!pool) throw std::runtime_error("key material unreadable: " + poolFile.string());
    key_ = Assemble(m, *pool, kAesKeyRole, poolFile);
    iv_ = Assemble(m, *pool, kAesIvRole, poolFile);
}

std::string BodyCipher::Seal(const std::string& json) const {
    return eng::crypto::SealBase64(json + kEndMark, key_, iv_);
}

std::optional<std::string> BodyCipher::Open(const std::string& base64) const {
    auto text = eng::crypto::OpenBase64(base64, key_, iv_);
    if (!text) return std::nullopt;
    const size_t mark = text->find(kEndMark);
    if (mark == std::string::npos) return std::nullopt;
    return text->substr(0, mark);
}

}  // namespace server
