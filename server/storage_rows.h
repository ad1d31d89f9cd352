#pragma once
// What both engines share: the rows they select into the structs of storage.h (each struct's
// columns in the order they are selected, and the struct read from such a row; `Row` gives the
// row's column c as Text(c) and Int(c)), and the token bucket's arithmetic.
#include <algorithm>
#include <cstdint>
#include <optional>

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

// A bucket's row: its tokens when it was last written, and when.
struct BucketRow {
    double tokens;
    int64_t updatedMs;
};
// One take from a bucket of `burst` tokens that fills at `perSecond`: the tokens left, whether
// one was taken, and when it is full again (its row may go then).
struct BucketTake {
    double tokens;
    bool taken;
    int64_t fullMs;
};
// A bucket without a row is full.
inline BucketTake TakeFromBucket(const std::optional<BucketRow>& row, int64_t nowMs, double perSecond, double burst) {
    double tokens = burst;
    if (row)
        tokens = std::min(burst, row->tokens + static_cast<double>(std::max<int64_t>(0, nowMs - row->updatedMs)) *
                                                   perSecond / 1000.0);
    const bool taken = tokens >= 1.0;
    if (taken) tokens -= 1.0;
    return {tokens, taken, nowMs + static_cast<int64_t>((burst - tokens) / perSecond * 1000.0) + 1};
}

}  // namespace server
