// A first hour of play in English, read as a player reads it: every text on the scene after
// every step (town panels, tabs, item details, fights, toasts) must be English prose, with no
// full-width marks or Chinese left over, no doubled spaces, no number glued to a word, no two
// names run together and no text key shown for its text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/components.h"
#include "engine/localizer.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "tests/support/game_fixture.h"

using gametest::Game;

namespace {

// The text without its rich-text tags; a tag stands as nothing between its neighbours.
std::string Plain(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '<') {
            const size_t end = s.find('>', i);
            const std::string tag = end == std::string::npos ? "" : s.substr(i + 1, end - i - 1);
            const std::string name = tag.substr(tag[0] == '/' ? 1 : 0, tag.find_first_of("=>") - (tag[0] == '/' ? 1 : 0));
            if (name == "color" || name == "size" || name == "b" || name == "i") {
                i = end;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// The first code point of the text outside Latin prose: CJK ideographs, CJK marks, full-width forms.
std::string WideChar(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (size_t k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        if ((cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
            (cp >= 0xFF00 && cp <= 0xFFEF))
            return s.substr(i, len);
        i += len;
    }
    return "";
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Why a reader trips over the text, or "" when it reads.
class Reader {
public:
    Reader() {
        for (const auto& f : std::filesystem::directory_iterator(TH_SOURCE_DIR "/assets/lang/en")) {
            if (f.path().filename() == "language.json") continue;
            std::ifstream in(f.path());
            const nlohmann::json texts = nlohmann::json::parse(in);
            for (auto it = texts.begin(); it != texts.end(); ++it)
                if (it.value().get<std::string>() != it.key()) keys_.insert(it.key());
        }
        // Names a list may hold: items, heroes, skills. A name made of one short word is left
        // out: such words also stand in prose.
        auto add = [this](const std::string& name) {
            if (name.size() > 3 && name != "n") names_.insert(name);
        };
        for (const auto& [id, info] : G::ItemInfos) add(info.name);
        for (const auto& [key, info] : G::HeroInfos) add(info.name);
        for (const auto& [key, info] : G::SkillInfos) add(info.name);
    }

    std::string Trip(const std::string& text) const {
        const std::string s = Plain(text);
        if (std::string w = WideChar(s); !w.empty()) return "holds \"" + w + "\"";
        for (size_t i = 1; i + 2 < s.size(); ++i)
            if (s[i] == ' ' && s[i + 1] == ' ' && s[i - 1] != ' ' && s[i - 1] != '\n' && s[i + 2] != ' ' &&
                s[i + 2] != '\n')
                return "a doubled space";
        for (size_t i = 0; i + 2 < s.size(); ++i) {
            if (!IsDigit(s[i]) || !IsLetter(s[i + 1]) || !IsLetter(s[i + 2])) continue;
            size_t end = i + 1;
            while (end < s.size() && IsLetter(s[end])) ++end;
            const std::string word = s.substr(i + 1, end - i - 1);
            if (word != "st" && word != "nd" && word != "rd" && word != "th" && word != "px")
                return "a number glued to \"" + word + "\"";
        }
        for (size_t i = 1; i + 1 < s.size(); ++i) {
            // "Attack:100", "Attack+3": a label glued to its value.
            if (IsLetter(s[i - 1]) && s[i] == ':' && (IsLetter(s[i + 1]) || IsDigit(s[i + 1])))
                return "a colon glued to \"" + s.substr(i + 1, 1) + "\"";
            if (IsLetter(s[i - 1]) && s[i] == '+' && IsDigit(s[i + 1])) return "a word glued to its \"+\"";
        }
        if (keys_.count(s)) return "a text key";
        for (const std::string& a : names_)
            for (size_t at = s.find(a); at != std::string::npos; at = s.find(a, at + 1))
                for (const std::string& b : names_)
                    if (s.compare(at + a.size(), 1 + b.size(), " " + b) == 0)
                        return "\"" + a + "\" and \"" + b + "\" run together";
        return "";
    }

private:
    std::set<std::string> keys_;
    std::set<std::string> names_;
};

// Every text of the scene, read once each; what trips a reader is kept with where it stood.
class Scan {
public:
    explicit Scan(Game& game) : game_(game) {}

    void operator()() {
        if (!reader_) reader_.emplace();
        Walk(*game_.Canvas(), "");
    }
    const std::map<std::string, std::string>& Faults() const { return faults_; }
    size_t Read() const { return read_.size(); }

private:
    void Walk(const eng::Node& n, const std::string& path) {
        const std::string here = path.empty() ? n.Name() : path + "/" + n.Name();
        if (!n.ActiveSelf()) return;  // what a player never sees is not read
        // Each language offers itself in its own script; the player's id is a code.
        if (here == "mainCanvas/LanguagePanel/ScrollView" || here == "mainCanvas/MenuPanel/Property/IdText") return;
        std::vector<std::string> texts;
        if (auto* t = n.Get<eng::Text>(); t && !t->Masked()) texts.push_back(t->GetText());
        if (auto* d = n.Get<eng::Dropdown>())
            for (const auto& o : d->Options()) texts.push_back(o);
        for (const std::string& t : texts) {
            if (!read_.insert(t).second) continue;
            if (std::string why = reader_->Trip(t); !why.empty()) faults_.emplace(t, why + " at " + here);
        }
        for (const auto& c : n.Children()) Walk(*c, here);
    }

    Game& game_;
    std::optional<Reader> reader_;
    std::set<std::string> read_;
    std::map<std::string, std::string> faults_;
};

const std::string kStages = "AdventurePanel/AdventureScrollView/Viewport/Content/";

// The furthest enemy the adventure offers.
std::string FurthestEnemy(Game& game) {
    std::string last = kStages + "1/0";
    for (int stage = 1; stage <= 40; ++stage)
        for (int k = 0; k < 10; ++k)
            if (game.Shown(kStages + IntToText(stage) + "/" + IntToText(k)))
                last = kStages + IntToText(stage) + "/" + IntToText(k);
    return last;
}

class EnglishFirstHour : public ::testing::Test {
protected:
    void SetUp() override {
        game_.StartAndLoad();
        scan_();
        ASSERT_EQ(game_.Press("MenuPanel/Buttons/MainButton"), "");
        scan_();
    }

    // A press and a moment to look at what it shows.
    void Look(const std::string& path) {
        game_.Press(path);
        game_.Advance(0.5f);
        scan_();
    }

    // Every tab of a panel's toggle groups, one after the other.
    void Tabs(const std::string& panel) {
        eng::Node* p = game_.Find(panel);
        if (!p) return;
        for (const auto& group : p->Children()) {
            if (group->Name().find("ToggleGroup") == std::string::npos) continue;
            for (const auto& tab : group->Children()) {
                if (!tab->Get<eng::Toggle>()) continue;
                game_.Toggle(panel + "/" + group->Name() + "/" + tab->Name(), true);
                game_.Advance(0.5f);
                scan_();
            }
        }
    }

    // The first rows of a list, each pressed (a toggle or a button) and looked at, then the
    // detail it opened closed again.
    void Rows(const std::string& content, size_t count = 3) {
        eng::Node* list = game_.Find(content);
        if (!list) return;
        std::vector<std::string> rows;
        for (const auto& row : list->Children())
            if (row->ActiveSelf() && rows.size() < count) rows.push_back(content + "/" + row->Name());
        for (const std::string& row : rows) {
            eng::Node* n = game_.Find(row);
            if (!n) continue;
            if (n->Get<eng::Toggle>())
                game_.Toggle(row, true);
            else
                game_.Press(row);
            game_.Advance(0.5f);
            scan_();
            if (game_.Shown("EDetailPanel/Buttons/EquipButton")) {
                game_.Press("EDetailPanel/Buttons/EquipButton");  // a weapon of another type is refused
                scan_();
            }
            for (const char* close : {"PopHideButton", "BgButton"})
                if (game_.Shown(close)) game_.Press(close);
        }
    }

    // Every town building and menu screen, with their tabs and first rows.
    void Town() {
        Look("MenuPanel/Buttons/MainButton");
        Look("MenuPanel/HelpButton");
        if (game_.Shown("BgButton")) game_.Press("BgButton");
        for (const char* b : {"AdventureButton", "DungeonButton", "TowerButton", "ShopButton", "AhButton",
                              "SmithyButton", "MountButton", "ManualButton", "ChestButton", "LevelGiftButton",
                              "MoreButton", "ExpeditionButton", "PkButton", "TipButton", "NoticeButton"}) {
            Look("MenuPanel/Buttons/MainButton");
            Look(std::string("MainPanel/") + b);
            Look("MenuPanel/HelpButton");
            if (game_.Shown("BgButton")) game_.Press("BgButton");
        }
        Look("MenuPanel/Buttons/MainButton");
        Look("MainPanel/ShopButton");
        Tabs("ShopPanel");
        Look("MenuPanel/Buttons/MainButton");
        Look("MainPanel/AhButton");
        Tabs("AhPanel");
        Look("MenuPanel/Buttons/MainButton");
        Look("MainPanel/SmithyButton");
        Tabs("SmithyPanel");
        Look("MenuPanel/Buttons/MainButton");
        Look("MainPanel/ManualButton");
        Tabs("ManualPanel");
        Look("MenuPanel/Buttons/MainButton");
        Look("MainPanel/MountButton");
        Look("MountPanel/OneButton");
        Look("MenuPanel/Buttons/MainButton");
        Look("MainPanel/DungeonButton");
        Tabs("DungeonPanel");
        Look("MenuPanel/Buttons/RoleButton");
        Look("RolePanel/RebornButton");
        if (game_.Shown("BgButton")) game_.Press("BgButton");
        Look("MenuPanel/Buttons/RoleButton");
        Look("RolePanel/RoleEnhanceButton");
        Look("MenuPanel/Buttons/PacketButton");
        Rows("PacketPanel/EquipmentScrollView/Viewport/Content");
        Look("PacketPanel/DecomposeButton");
        if (game_.Shown("BgButton")) game_.Press("BgButton");
        game_.Toggle("PacketPanel/PacketToggleGroup/PropToggle", true);
        Rows("PacketPanel/PropScrollView/Viewport/Content");
        game_.Toggle("PacketPanel/PacketToggleGroup/EquipmentToggle", true);
        Look("MenuPanel/Buttons/MissionButton");
        Tabs("MissionPanel");
        Look("MenuPanel/Buttons/OtherButton");
        Tabs("HeroPanel");
        game_.Toggle("HeroPanel/ToggleGroup/WToggle", true);
        Rows("HeroPanel/wScrollView/Viewport/Content");
    }

    // Fights on the furthest enemy for the given minutes, as a player who keeps fighting does,
    // reading the fight log and the toasts as they come.
    void Fight(int minutes) {
        Look("MenuPanel/Buttons/MainButton");
        Look("MainPanel/AdventureButton");
        for (int s = 0; s < minutes * 60; s += 2) {
            if (game_.Shown("AntiRobotPanel")) {
                game_.Type("AntiRobotPanel/InputField", IntToText(G::mathResult));
                game_.Press("AntiRobotPanel/Button");
            }
            if (!game_.Active("FightPanel") || game_.Shown("FightPanel/ExitButton")) {
                if (game_.Active("FightPanel")) game_.Press("FightPanel/ExitButton");
                game_.Press(FurthestEnemy(game_));
            }
            game_.Advance(2);
            scan_();
        }
        if (game_.Active("FightPanel")) game_.Press("FightPanel/ExitButton");
    }

    Game game_{{.deviceLanguage = "en", .keysAsTexts = false}};
    Scan scan_{game_};
};

TEST_F(EnglishFirstHour, EveryTextReadsAsEnglish) {
    Town();
    for (int round = 0; round < 6; ++round) {
        Fight(8);
        Town();
    }
    EXPECT_GE(G::P->S.mLevel, 8) << "the hour was spent fighting";
    EXPECT_GT(scan_.Read(), 300u) << "the scan read the scene";
    std::string list;
    for (const auto& [text, why] : scan_.Faults()) {
        std::string shown = text;
        for (size_t at = shown.find('\n'); at != std::string::npos; at = shown.find('\n', at)) shown.replace(at, 1, "\\n");
        list += "\n  \"" + shown + "\": " + why;
    }
    EXPECT_TRUE(scan_.Faults().empty()) << scan_.Faults().size() << " texts a reader trips over:" << list;
    const auto& missing = game_.App().GetLocalizer().AskedWithoutText();
    std::string keys;
    for (const auto& k : missing) keys += " " + k;
    EXPECT_TRUE(missing.empty()) << "keys without an English text:" << keys;
}

// The marks that join texts: English marks and spacing in English, the Chinese ones untouched.
TEST(EnglishMarks, JoiningMarksAreEnglishOnlyInEnglish) {
    Game game({.deviceLanguage = "en", .keysAsTexts = false});
    game.StartAndLoad();
    struct Case {
        const char* marks;
        const char* english;
    };
    const Case cases[] = {{"！", "!"}, {"：", ": "}, {"： ", ": "}, {":", ": "}, {"+", " +"},
                          {"【", "["}, {"】", "]"}, {"（", "("}, {"）", ")"}, {")：\n", "):\n"}};
    for (const Case& c : cases) EXPECT_EQ(Mark(c.marks), c.english) << c.marks;
    EXPECT_EQ(ListItem("Wooden Helm"), "[Wooden Helm] ");
    G::L->SwitchTo("zh");
    for (const Case& c : cases) EXPECT_EQ(Mark(c.marks), c.marks);
    EXPECT_EQ(ListItem("木盔"), "木盔 ");
}

// A toast or refusal names a thing as the bag, the tab or the list shows it.
TEST(EnglishNames, AToastNamesAThingAsItsTabOrTheBagDoes) {
    Game game({.deviceLanguage = "en", .keysAsTexts = false});
    game.StartAndLoad();
    EXPECT_EQ(L("shensoumiji"), G::ItemInfos.at(ITEMID::ShenSouMiJi).name);
    auto startsWith = [](const std::string& text, const std::string& name) { return text.rfind(name + " ", 0) == 0; };
    EXPECT_PRED2(startsWith, G::T->limitInfos.at(LIMIT::DungeonHard).toast, L("stages.hard"));
    // The hero tabs and the batch decompose choices are named by the items' colours.
    const std::pair<int, const char*> tabs[] = {{LIMIT::HeroG, "g"}, {LIMIT::HeroB, "b"}, {LIMIT::HeroP, "p"},
                                                {LIMIT::HeroO, "o"}, {LIMIT::HeroR, "r"}};
    for (const auto& [limit, color] : tabs)
        EXPECT_PRED2(startsWith, G::T->limitInfos.at(limit).toast, G::T->colorInfos.at(color).name);
    for (const char* color : {"w", "g", "b", "p", "o", "r"}) {
        std::string upper(color);
        upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
        EXPECT_EQ(L("items.batch" + upper).rfind(G::T->colorInfos.at(color).name, 0), 0u) << color;
    }
}

}  // namespace
