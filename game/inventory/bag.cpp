// The bag: owned items, the equipment capacity, prop stacks and the packet panel's two lists.
#include "game/shell/game_controller.h"

void GameControllerCore::PacketAddItem(const std::shared_ptr<Item>& item) { (void)item; }
void GameControllerCore::PacketReduceItem(int itemId, int count, int id) {
    (void)itemId;
    (void)count;
    (void)id;
}
std::shared_ptr<Item> GameControllerCore::PacketGetItem(int itemId) {
    for (auto& [id, item] : G::Items)
        if (item->mItemId == itemId) return item;
    return nullptr;
}
void GameControllerCore::SortPacket() {}
void GameControllerCore::OnStartPacketPanel() {}
void GameControllerCore::OnStartPopPanels() {}
eng::Node* GameControllerCore::InitItemToggle(const std::shared_ptr<Item>& item, int panelType,
                                              eng::Node* parent) {
    (void)item;
    (void)panelType;
    (void)parent;
    return nullptr;
}
