// Item creation: every owned or previewed item is born here, with its random parts (quality,
// quality bonus, star level and star properties) drawn once.
#include "engine/log.h"
#include "engine/random.h"
#include "game/data/game_table.h"
#include "game/data/numbers.h"
#include "game/shell/game_controller.h"

int GameControllerCore::ChooseByProbs(const std::vector<float>& probs) {
    // Nothing to choose from: no draw is spent.
    if (probs.empty()) return -1;
    float total = 0;
    for (float p : probs) total += p;
    float r = total * eng::Random::Instance().Value01();
    for (size_t i = 0; i < probs.size(); ++i) {
        if (r < probs[i]) return static_cast<int>(i);
        r -= probs[i];
    }
    // u = 1, all weights 0, or rounding left r at the end: the last index, whatever its weight.
    return static_cast<int>(probs.size()) - 1;
}

std::shared_ptr<Item> GameControllerCore::CreateItem(int itemId, int count, int star,
                                                     const std::string& quality) {
    auto item = std::make_shared<Item>();
    item->mItemId = itemId;
    auto it = G::ItemInfos.find(itemId);
    if (it == G::ItemInfos.end()) {
        eng::Log("CreateItem: no item " + IntToText(itemId));
        return item;
    }
    const ItemInfo& info = it->second;
    if (info.type == "p") {
        item->mCount = count;
        return item;
    }
    item->mCount = 1;
    if (info.type == "t") return item;  // treasures keep quality "c", no bonus, no stars

    if (quality == "c" || quality == "g" || quality == "f" || quality == "b")
        item->mQuality = quality;
    else
        item->mQuality = RandomQuality();
    item->mQualityExt = RandomQualityExt(*item);

    if (info.color != "r") return item;
    if (star >= 1 && star <= 4)
        item->mStarLevel = star;
    else
        item->mStarLevel = 1 + ChooseByProbs({400, 300, 150, 150});
    // Each star is drawn after the previous one is stored, so they differ.
    item->mStar1 = RandomStarType(*item);
    if (item->mStarLevel >= 2) item->mStar2 = RandomStarType(*item);
    if (item->mStarLevel >= 3) item->mStar3 = RandomStarType(*item);
    if (item->mStarLevel >= 4) item->mStar4 = RandomStarType(*item);
    return item;
}

std::string GameControllerCore::RandomQuality() {
    std::vector<std::string> keys;
    std::vector<float> weights;
    for (const auto& [code, q] : G::T->qualityInfos) {
        keys.push_back(code);
        weights.push_back(q.prob);
    }
    int k = ChooseByProbs(weights);
    return k < 0 ? "c" : keys[k];
}

int GameControllerCore::RandomQualityExt(const Item& item) {
    float u = eng::Random::Instance().Value01();
    int k = ChooseByProbs({500, 300, 200});
    float factor = k == 0 ? 0.5f : (k == 1 ? 0.7f : 1.0f);
    float v = u * factor;
    v = v * static_cast<float>(MaxQualityExt(item));
    return CeilToInt(v);
}

std::string GameControllerCore::RandomStarType(const Item& item) {
    std::vector<std::string> keys;
    std::vector<float> weights;
    for (const auto& [code, value] : G::T->starPInfos) {
        (void)value;
        bool carried = code == item.mStar1 || code == item.mStar2 || code == item.mStar3 ||
                       code == item.mStar4 || code == item.mStar5;
        keys.push_back(code);
        weights.push_back(carried ? 0.0f : 100.0f);
    }
    int k = ChooseByProbs(weights);
    // A draw of exactly 1 lands on the last code whatever its weight: the code must still be
    // one the item does not carry, so it falls back to the last such code.
    while (k >= 0 && weights[k] == 0.0f) --k;
    return k < 0 ? "n" : keys[k];
}

int GameControllerCore::MaxQualityExt(const Item& item) {
    auto q = G::T->qualityInfos.find(item.mQuality);
    if (q == G::T->qualityInfos.end()) return 0;
    float v = q->second.gain * static_cast<float>(GetBasePropertyValue(item.mItemId));
    return CeilToInt(v);
}
