#pragma once
// The rows both engines select into the structs of storage.h: each struct's columns in the order
// they are selected, and the struct read from such a row. `Row` gives the row's column c as
// Text(c) and Int(c).
#include "server/storage.h"

namespace server {

inline constexpr const char* kBackupColumns =
    "backup_uid, level, vip_level, gold, gold_pay, gold_ad, gold_exchange, gold_ah, db, valid_db";
inline constexpr const char* kGiftCodeColumns =
    "code, type, game_gold, game_gold_ext, item_id, item_count, use_limit, uses, end_date";
inline constexpr const char* kPkColumns = "pid, uid, name, level, snapshot, wins, losses, pending_reward";

template <class Row>
Backup ReadBackup(const Row& r) {
    Backup b;
    b.uid = r.Text(0);
    b.level = r.Int(1);
    b.vipLevel = r.Int(2);
    b.gold = r.Int(3);
    b.goldPay = r.Int(4);
    b.goldAd = r.Int(5);
    b.goldExchange = r.Int(6);
    b.goldAh = r.Int(7);
    b.db = r.Text(8);
    b.validDb = r.Text(9);
    return b;
}

template <class Row>
GiftCode ReadGiftCode(const Row& r) {
    GiftCode g;
    g.code = r.Text(0);
    g.type = r.Text(1);
    g.gameGold = r.Int(2);
    g.gameGoldExt = r.Int(3);
    g.itemId = r.Int(4);
    g.itemCount = r.Int(5);
    g.useLimit = r.Int(6);
    g.uses = r.Int(7);
    g.endDate = r.Text(8);
    return g;
}

template <class Row>
PkPlayer ReadPk(const Row& r) {
    PkPlayer p;
    p.pid = r.Int(0);
    p.uid = r.Text(1);
    p.name = r.Text(2);
    p.level = r.Int(3);
    p.snapshot = r.Text(4);
    p.wins = r.Int(5);
    p.losses = r.Int(6);
    p.pendingReward = r.Int(7);
    return p;
}

}  // namespace server
