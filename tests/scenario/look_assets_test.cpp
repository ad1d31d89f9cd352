// Every picture and sound the game can ask for ships with it: the sprite paths of the item, hero,
// book and colour tables, of every "sprite" in the scene files and of every full "Sprites/..."
// literal in the game's code, and the clips of every PlayMusic/PlayEffect call, each have a file
// that the game finds and that the page is served.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "game/data/g.h"
#include "game/data/game_table.h"
#include "tests/support/game_fixture.h"

namespace {

namespace fs = std::filesystem;

// Pictures the rules name outright: the empty role slots and the forge and pop icons.
const char* const kNamedSprites[] = {
    "Sprites/Items/NullArmor", "Sprites/Items/NullHelmet", "Sprites/Items/NUllMount",
    "Sprites/Items/NullSeal",  "Sprites/Items/NullTreasure", "Sprites/Items/NullWeapon",
    "Sprites/Uis/money",       "Sprites/Uis/ShenQiSuiPian1", "Sprites/Uis/QiangHuaShi1",
    "Sprites/Uis/GaoJiQiangHuaShi1",
};
const char* const kNamedClips[] = {"Musics/bg", "Effects/Button", "Effects/Success", "Effects/Decompose",
                                   "Effects/Win", "Effects/Lost"};

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void CollectSprites(const nlohmann::json& j, std::set<std::string>& out) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "sprite" && it->is_string() && !it->get<std::string>().empty())
                out.insert(it->get<std::string>());
            else
                CollectSprites(*it, out);
        }
    } else if (j.is_array()) {
        for (const auto& v : j) CollectSprites(v, out);
    }
}

std::set<std::string> SceneSprites() {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(TH_SOURCE_DIR) / "assets/scene")) {
        if (e.path().extension() == ".json") CollectSprites(nlohmann::json::parse(ReadAll(e.path())), out);
    }
    return out;
}

// Sprite literals and the clips of PlayMusic/PlayEffect calls in the game's sources.
void CodeNames(std::set<std::string>& sprites, std::set<std::string>& clips) {
    const std::regex sprite(R"re("(Sprites/\w+/\w+)")re");
    const std::regex call(R"re(Play(Music|Effect)\("(\w+)")re");
    for (const auto& e : fs::recursive_directory_iterator(fs::path(TH_SOURCE_DIR) / "game")) {
        const auto ext = e.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        const std::string text = ReadAll(e.path());
        for (std::sregex_iterator m(text.begin(), text.end(), sprite), end; m != end; ++m) sprites.insert((*m)[1]);
        for (std::sregex_iterator m(text.begin(), text.end(), call), end; m != end; ++m)
            clips.insert(((*m)[1] == "Music" ? "Musics/" : "Effects/") + (*m)[2].str());
    }
}

bool Served(const std::string& folder, const std::string& path, std::initializer_list<const char*> exts) {
    for (const char* ext : exts) {
        if (fs::is_regular_file(fs::path(TH_BIN_DIR) / "assets/web" / folder / (path + ext))) return true;
    }
    return false;
}

}  // namespace

TEST(LookAssets, EverySpriteAndClipTheGameCanAskForHasAFile) {
    gametest::Game game;
    game.StartAndLoad();

    std::set<std::string> sprites = SceneSprites();
    std::set<std::string> clips(std::begin(kNamedClips), std::end(kNamedClips));
    sprites.insert(std::begin(kNamedSprites), std::end(kNamedSprites));
    CodeNames(sprites, clips);
    std::set<std::string> colours;
    for (const auto& [id, info] : G::ItemInfos) {
        sprites.insert("Sprites/Items/" + info.image);
        colours.insert(info.color);
    }
    for (const auto& [key, info] : G::HeroInfos) {
        sprites.insert("Sprites/Heros/" + info.image);
        colours.insert(info.color);
    }
    for (const auto& [key, info] : G::T->bookInfos) {
        sprites.insert("Sprites/Items/" + info.image);
        colours.insert(info.color);
    }
    for (const auto& [code, info] : G::T->colorInfos) colours.insert(code);
    for (const auto& c : colours) sprites.insert("Sprites/Colors/" + c);
    // Each skill's effect template is in the scene; its picture is then among the scene's sprites.
    for (const auto& [key, skill] : G::SkillInfos)
        EXPECT_NE(game.App().GetScene().Prefab("Prefabs/Skills/" + std::to_string(skill.pIndex)), nullptr) << key;

    const eng::Resources& res = game.App().GetResources();
    for (const auto& s : sprites) {
        EXPECT_TRUE(res.LoadSprite(s).exists) << "no picture for " << s;
        EXPECT_TRUE(Served("sprites", s, {".svg", ".png", ".webp", ".jpg"})) << "the page is not served " << s;
    }
    for (const auto& c : clips) {
        EXPECT_TRUE(res.LoadClip(c).exists) << "no clip for " << c;
        EXPECT_TRUE(Served("audio", c, {".ogg", ".mp3", ".wav"})) << "the page is not served " << c;
    }
    // The walk found the tables' rows, not an empty list that would pass anything.
    EXPECT_GT(sprites.size(), G::ItemInfos.size());
    EXPECT_TRUE(Served("fonts", "game-sans", {".otf"}));
}
