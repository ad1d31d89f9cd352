// The role panel: the player's totals as lines, the worn book, the hero and its skills, and
// the six equipment slots. Callers recompute the totals before refreshing it.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/components.h"
#include "engine/localizer.h"
#include "game/data/common.h"
#include "game/data/constants.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/shell/game_controller.h"
#include "game/shell/wiring.h"

namespace {

// One property line: the text key, the total it shows and whether it is a percent. A null key
// is an empty line; a weapon type marks the four lines of the weapon advantage.
struct PropertyLine {
    const char* key;
    // A pointer to a member, not a value: it is applied to the player at each refresh, so the
    // table itself holds no state. It is null on empty lines and on the weapon lines, which must
    // be told apart before it is used.
    int Character::*field;
    // Only appends a percent sign; the number is printed as stored, without scaling.
    bool percent;
    // Compared with the hero's wType. Lines that leave it out get null and take their value from
    // field.
    const char* weaponType = nullptr;
};
// The order here is the order on screen. UpdateRolePanel pairs entry i with rolePanelLabels[i],
// and that cache is rebuilt only on a change of language.
const PropertyLine kLines[] = {
    {"shenming", &Character::mLife, false},
    {"gongji", &Character::mAtk, false},
    {"fanyu", &Character::mDef, false},
    {"baoji", &Character::mCrt, false},
    {"baosan", &Character::mCrtDamage, false},
    {"shenminghuifu", &Character::mRegeneration, false},
    {nullptr, nullptr, false},
    {"jichushenmingjia", &Character::mBasicLifeRate, true},
    {"jichugongjijia", &Character::mBasicAtkRate, true},
    {"jichufanyujia", &Character::mBasicDefRate, true},
    {"baojilv", &Character::mCrtRate, true},
    {"baosanlv", &Character::mCrtDamageRate, true},
    {"shengminghuifulv", &Character::mRegenerationRate, true},
    {nullptr, nullptr, false},
    {"jinyanhuode", &Character::mExpRate, true},
    {"wupingdiaoluo", &Character::mItemDropRate, true},
    {"jinbidiaoluo", &Character::mMoneyDropRate, true},
    {"jinengfadonggailv", &Character::mSkillRate, true},
    {"zhandousudu", &Character::mFightSpeedRate, true},
    {"zhandoucishu", &Character::mFightCount, false},
    {"fuhuocishu", &Character::mReliveCount, false},
    {nullptr, nullptr, false},
    {"duidirenzengjiasanhai", &Character::mDamageIncreaseRate, true},
    {"jianshaosoudaode", &Character::mDamageReduceRate, true},
    {"duidaoxizengjia", nullptr, true, "q"},
    {"duigongxizengjia", nullptr, true, "d"},
    {"duijianxizengjia", nullptr, true, "g"},
    {"duiqiangxizengjia", nullptr, true, "j"},
    {nullptr, nullptr, false},
    {"shenjiangchuxian", &Character::mHideRate, true},
    {"qilinchuxian", &Character::mHideQiLinRate, true},
    {"xuanwuchuxian", &Character::mHideXuanWuRate, true},
    {"zhuquechuxian", &Character::mHideZhuQueRate, true},
    {"baihuchuxian", &Character::mHideBaiHuRate, true},
    {"qinlongchuxian", &Character::mHideQingLongRate, true},
    {nullptr, nullptr, false},
    {"xiulianchenggong", &Character::mRoleEnhanceRate, true},
};

// Empty-slot pictures by slot letter.
const std::pair<const char*, const char*> kEmptySlots[] = {
    {"a", "NullArmor"}, {"h", "NullHelmet"}, {"m", "NUllMount"},
    {"s", "NullSeal"},  {"t", "NullTreasure"}, {"w", "NullWeapon"},
};

// The weapon advantage in whole percent ("30" for 0.3), formatted once per rate.
const std::string& WeaponBonusText() {
    // The negative start value differs from any real rate, so the first call formats the text.
    static float rate = -1.0f;
    static std::string text;
    // An exact comparison is enough, because rate is a plain copy of the value it is compared
    // with.
    if (G::COMMON->WeaponRate != rate) {
        rate = G::COMMON->WeaponRate;
        text = F0(rate * 100.0f);
    }
    return text;
}

// Node names under an equipment toggle. Index 0 is the star every red item shows; indexes 1 to 4
// depend on the item's star level.
const char* const kStars[] = {"mStar1", "mStar2", "mStar3", "mStar4", "mStar5"};

}  // namespace

// Totals are computed before the panel is first filled, since UpdateRolePanel only prints what the
// character holds.
void GameControllerCore::OnStartRolePanel() {
    UpdateProperty(TARGET::Player);
    // mBook is read at the press, so a book changed later needs no new handler.
    OnClick(rolePanel, "BookButton", [this] { OnClickBookItemButton(G::P->S.mBook, true); });
    OnClick(rolePanel, "HeroButton", [] {});
    OnClick(rolePanel, "RebornButton", [this] { OnClickRebornButton(); });
    UpdateRolePanel();
}

// Appends one line to the end of the property list: type 0 shows str, type 1 is an empty line,
// other types add nothing. It needs propertyTextP and the scroll content to exist.
void GameControllerCore::AddPText(const std::string& str, int type) {
    if (type != 0 && type != 1) return;
    eng::Node* content = rolePanel->Find("ScrollView/Viewport/Content");
    eng::Node* line = app.GetScene().Instantiate(*propertyTextP, content);
    line->localScale = {1, 1, 1};
    if (auto* t = line->Get<eng::Text>()) t->SetText(type == 0 ? str : "");
}

// Rebuilds everything the panel shows from the current character: first all line texts, then the
// list nodes, the book, the hero with its skills, and the equipment slots. It can be called as
// often as needed, because lines are reused where possible and toggle handlers are replaced.
void GameControllerCore::UpdateRolePanel() {
    if (!rolePanel || !propertyTextP) return;  // before loading wired the panel
    const Character& p = *G::P;
    const CharacterSave& s = p.S;
    const HeroInfo& hero = G::HeroInfos.at(s.mHero);

    const std::string& language = G::L->Current().code;
    // Labels are translated once per language. A null key still adds an empty label, which keeps
    // the indexes in step with kLines.
    if (rolePanelLabels.empty() || rolePanelLanguage != language) {
        rolePanelLabels.clear();
        for (const PropertyLine& l : kLines) rolePanelLabels.push_back(l.key ? L(l.key) + Mark(":") : "");
        rolePanelLanguage = language;
    }
    std::vector<std::string> texts;
    // Room for the 37 table lines and the three added after the loop, 40 in all.
    texts.reserve(std::size(kLines) + 3);
    const std::string& weaponBonus = WeaponBonusText();
    for (size_t i = 0; i < std::size(kLines); ++i) {
        const PropertyLine& l = kLines[i];
        if (!l.key) {
            texts.emplace_back();
            continue;
        }
        std::string value;
        // Must be tested before field is used, which is null on these lines. With a rate of 0.3
        // and a hero of type "q", the "q" line reads 30% and the other three read 0%.
        if (l.weaponType)
            value = hero.wType == l.weaponType ? weaponBonus : "0";
        else
            value = IntToText(p.*l.field);
        texts.push_back(rolePanelLabels[i] + value + (l.percent ? "%" : ""));
    }
    texts.push_back(L("重生次数:") + WordGap() + IntToText(s.mRebornCount));
    texts.push_back(L("修炼上限:") + WordGap() + IntToText(s.mRebornUpCount) + L("重"));
    texts.emplace_back();

    // The list always holds these lines: while its lines of the last refresh are all still
    // there, they take the new texts in place; otherwise the list is made afresh.
    eng::Node* content = rolePanel->Find("ScrollView/Viewport/Content");
    const auto& lines = content->Children();
    // Destroyed lines remain children until they are removed, so the count alone is not enough.
    // After a rebuild in the same frame there may be 40 marked and 40 new lines; 80 differs from
    // 40 and the list is made again.
    bool reuse = lines.size() == texts.size();
    for (const auto& line : lines) reuse = reuse && !line->MarkedForDestroy();
    if (reuse) {
        for (size_t i = 0; i < texts.size(); ++i)
            if (auto* t = lines[i]->Get<eng::Text>()) t->SetText(texts[i]);
    } else {
        // Destroying only marks a line, so the children can be walked while doing it.
        for (const auto& line : lines) line->Destroy();
        for (const std::string& t : texts) AddPText(t, 0);
    }

    // No worn book (0) leaves the button as it was.
    auto book = G::T->bookInfos.find(s.mBook);
    if (book != G::T->bookInfos.end()) {
        SetSprite(rolePanel, "BookButton/BookImage", loadItemImage(book->second.image));
        SetSprite(rolePanel, "BookButton/ColorImage",
                  app.GetResources().LoadSprite("Sprites/Colors/" + book->second.color));
        SetText(rolePanel, "BookButton/EnhanceText", "+" + IntToText(G::D->GetBookEnhance(s.mBook)));
    }

    std::string skills = L("JiNeng") + ":\n";
    for (size_t k = 0; k < hero.skill.size(); ++k) {
        const std::string& key = hero.skill[k];
        // "n" marks a skill slot without a skill. It is skipped, but k still counts it.
        if (key == "n") continue;
        // A key without a row in the skill table is shown as the key itself.
        const SkillInfo* skill = G::SkillInfos.Find(key);
        std::string name = skill ? skill->name : key;
        // A red hero's first slot is always in plain colour and the later ones stay grey until the
        // awake level: with that level at 50, a level 49 player sees them grey and a level 50
        // player sees them plain.
        if (hero.color == "r" && k >= 1 && s.mLevel < G::COMMON->redHeroAwakeLevel) name = Gray(name);
        skills += "[" + name + "]\n";
    }
    SetText(rolePanel, "HeroButton/Text", skills);
    SetSprite(rolePanel, "HeroButton/HeroImage", loadHeroImage(hero.image));
    SetSprite(rolePanel, "HeroButton/ColorImage", app.GetResources().LoadSprite("Sprites/Colors/" + hero.color));
    SetText(rolePanel, "HeroButton/NameText",
            GetStr(hero.name, hero.color) + WordGap() + Black("[" + G::T->wTypeInfos.at(hero.wType).name + "]"));

    // The slot letter is also the name of its node under rolePanel, and every letter in mainPInfos
    // needs such a node with an EquipToggle.
    for (const auto& [letter, property] : G::T->mainPInfos) {
        eng::Node* slot = rolePanel->Find(letter);
        eng::Node* toggleNode = slot->Find("EquipToggle");
        auto* toggle = toggleNode->Get<eng::Toggle>();
        // Done before the empty-slot test, so an emptied slot loses its handler too. Without it
        // each refresh would add another handler, and one press would run them all, old items
        // included.
        toggle->RemoveAllOnValueChanged();
        const std::shared_ptr<Item> item = GetEquipItem(letter);
        if (!item) {
            // An empty slot hides the toggle and puts its placeholder picture on the slot's own
            // image.
            toggleNode->SetActive(false);
            for (const auto& [l, picture] : kEmptySlots)
                if (letter == l) if (auto* img = slot->Get<eng::Image>()) img->SetSprite(loadItemImage(picture));
            continue;
        }
        const ItemInfo& info = G::ItemInfos.at(item->mItemId);
        toggleNode->SetActive(true);
        // Slot "t" takes the quality name of row "b" whatever the item's own quality says.
        const std::string quality = G::T->qualityInfos.at(letter == "t" ? "b" : item->mQuality).name;
        SetText(toggleNode, "LevelText", quality + " Lv" + IntToText(info.level));
        SetText(toggleNode, "EnhanceText", "+" + IntToText(item->mEnhance));
        // Looked up with find, so an enchant level without a row gives an empty text.
        auto grade = G::T->enchantLInfos.find(item->mEnchantLevel);
        SetText(toggleNode, "EnchantText", grade == G::T->enchantLInfos.end() ? "" : grade->second.colorStr);
        SetSprite(toggleNode, "ItemImage", loadItemImage(info.image));
        SetSprite(toggleNode, "ColorImage", app.GetResources().LoadSprite("Sprites/Colors/" + info.color));
        // The star nodes are reused from the item shown before, so all go off first.
        for (const char* star : kStars) toggleNode->Find(star)->SetActive(false);
        if (info.color == "r" && letter != "t") {
            toggleNode->Find("mStar1")->SetActive(true);
            const std::string* slots[] = {&item->mStar2, &item->mStar3, &item->mStar4, &item->mStar5};
            // Star k needs both a star level of at least k and a filled slot. With mStarLevel 2,
            // mStar2 filled and mStar3 "n", the nodes mStar1 and mStar2 light up and mStar3 stays
            // off.
            for (int k = 1; k <= 4; ++k)
                if (item->mStarLevel >= k && *slots[k - 1] != "n") toggleNode->Find(kStars[k])->SetActive(true);
        }
        // The captured pointer keeps the item alive until the next refresh drops this handler. The
        // bool is ignored, so switching on and switching off both run it.
        toggle->AddOnValueChanged([this, item](bool) {
            // OnClickItemToggle is told only which panel was pressed, so the chosen item has to be
            // in G::CS before the call.
            G::CS->itemId = item->mItemId;
            G::CS->id = item->mId;
            G::CS->itemInfo = G::ItemInfos.at(item->mItemId);
            G::CS->item = item;
            OnClickItemToggle(PANEL_TYPE::Role);
        });
    }
}
