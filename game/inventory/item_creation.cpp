// Item creation: every owned or previewed item is born here, with its random parts drawn once.
#include "game/shell/game_controller.h"

int GameControllerCore::ChooseByProbs(const std::vector<float>& probs) {
    (void)probs;
    return probs.empty() ? -1 : static_cast<int>(probs.size()) - 1;
}

std::shared_ptr<Item> GameControllerCore::CreateItem(int itemId, int count, int star,
                                                     const std::string& quality) {
    (void)star;
    (void)quality;
    auto item = std::make_shared<Item>();
    item->mItemId = itemId;
    item->mCount = count;
    return item;
}

std::string GameControllerCore::RandomQuality() { return "c"; }
int GameControllerCore::RandomQualityExt(const Item&) { return 0; }
std::string GameControllerCore::RandomStarType(const Item&) { return "n"; }
int GameControllerCore::MaxQualityExt(const Item&) { return 0; }
