/*
 * Builds the game's keys on demand and passes request and answer bodies to the cipher. GetKey
 * picks a role's positions, DecodeHighKey looks them up in the character pool, and
 * LoadKeyResourceText opens that pool with the password GetBasicKey derives from the pass phrase.
 * All of them draw on one cached KeyMaterial, and unusable material ends in G::Freeze.
 */
#include "game/online/keys.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/crypto.h"
#include "engine/tag_store.h"
#include "game/data/g.h"
#include "game/save/resource_texts.h"
#include "game/save/save_folders.h"

namespace {

constexpr size_t kPositions = 14;
constexpr const char* kMaterialStop = "key material cannot be read";

// The material together with the path it was read from, so that a changed path can be noticed.
struct Cache {
    std::filesystem::path from;
    std::optional<KeyMaterial> material;
};
Cache& TheCache() {
    static Cache c;
    return c;
}

// Refuses NUL and anything outside ASCII, so one key character is exactly one byte and 16
// characters make 16 bytes.
bool SingleByte(char c) { return c != 0 && static_cast<unsigned char>(c) < 0x80; }

// Returns either complete material or nothing; a partly filled record never leaves this function.
std::optional<KeyMaterial> ReadMaterial(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // With exceptions turned off, a syntax error yields a discarded value, which the next line
    // tests.
    auto j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    KeyMaterial m;
    auto text = [&](const char* name) -> std::optional<std::string> {
        auto it = j.find(name);
        if (it == j.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    auto pass = text("passPhrase"), letters = text("md5ExtLetters"), lead = text("leadCharacter"),
         trail = text("trailCharacter");
    if (!pass || !letters || !lead || !trail || pass->empty() || letters->size() != 3 || lead->size() != 1 ||
        trail->size() != 1 || !SingleByte((*lead)[0]) || !SingleByte((*trail)[0]))
        return std::nullopt;
    for (char c : *letters)
        if (!SingleByte(c)) return std::nullopt;
    m.passPhrase = *pass;
    m.md5ExtLetters = *letters;
    m.leadCharacter = (*lead)[0];
    m.trailCharacter = (*trail)[0];
    auto pos = j.find("positions");
    if (pos == j.end() || !pos->is_object()) return std::nullopt;
    // Roles are the object keys "1" to "5" in the file but indexes 0 to 4 in memory.
    for (int role = 1; role <= 5; ++role) {
        auto t = pos->find(std::to_string(role));
        if (t == pos->end() || !t->is_array() || t->size() != kPositions) return std::nullopt;
        for (const auto& p : *t) {
            // The upper limit only guarantees that the value fits an int; DecodeHighKey checks it
            // against the pool's real length.
            if (!p.is_number_integer() || p.get<long long>() < 0 || p.get<long long>() > 1000000) return std::nullopt;
            m.positions[role - 1].push_back(p.get<int>());
        }
    }
    return m;
}

}  // namespace

const KeyMaterial& GetKeyMaterial() {
    Cache& c = TheCache();
    std::filesystem::path file = SaveFolders::KeySettings();
    // References handed out earlier point into this cache, so they should not be kept across a
    // change of path.
    if (!c.material || c.from != file) {
        c.material = ReadMaterial(file);
        c.from = file;
        if (!c.material) G::Freeze(kMaterialStop);
    }
    return *c.material;
}

std::string LoadKeyResourceText(const std::string& resourceName) {
    std::optional<std::string> text;
    try {
        text = eng::TagStore::LoadResourceString(SaveFolders::Resources() / (resourceName + ".bytes"), kResourceTextTag,
                                                 GetBasicKey());
    } catch (const eng::StoreError&) {
        text.reset();
    }
    // A resource without the text and a store error both end in the same stop.
    if (!text) G::Freeze(kMaterialStop);
    return *text;
}

std::string Md5Ext(std::string_view input) {
    const std::string& l = GetKeyMaterial().md5ExtLetters;
    std::string d = G::Md5Sum(std::string(input));
    // With letters "xyz" and a digest starting "0123456789", the result starts "x0123456y789" and
    // ends in "z": 1 + 7 + 1 + 25 + 1 = 35 characters.
    return l.substr(0, 1) + d.substr(0, 7) + l.substr(1, 1) + d.substr(7) + l.substr(2, 1);
}

std::string GetBasicKey() { return Md5Ext(GetKeyMaterial().passPhrase); }

std::string DecodeHighKey(std::span<const int> position) {
    const KeyMaterial& m = GetKeyMaterial();
    // Loaded anew on every call: nothing of the pool stays in memory between keys.
    std::string pool = LoadKeyResourceText("cultivate");
    // One lead character, 14 from the pool and one trail character give the 16 bytes AES-128
    // needs.
    std::string key(1, m.leadCharacter);
    for (int p : position) {
        if (p < 0 || static_cast<size_t>(p) >= pool.size() || !SingleByte(pool[static_cast<size_t>(p)]))
            G::Freeze(kMaterialStop);
        key.push_back(pool[static_cast<size_t>(p)]);
    }
    key.push_back(m.trailCharacter);
    return key;
}

std::string GetKey(int index) {
    // Must come before the subtraction below, since index 0 would read in front of the array.
    if (index < 1 || index > 5) G::Freeze("unknow key index");
    return DecodeHighKey(GetKeyMaterial().positions[index - 1]);
}

std::string Encrypt(std::string_view toEncrypt, std::string_view key, std::string_view iv) {
    return eng::crypto::SealBase64(toEncrypt, key, iv);
}

// The padding NULs stay in the result; the protocol routine loses them by cutting the text at its
// end mark.
std::optional<std::string> Decrypt(std::string_view toDecrypt, std::string_view key, std::string_view iv) {
    return eng::crypto::OpenBase64(toDecrypt, key, iv);
}
