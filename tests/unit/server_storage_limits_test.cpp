// The storage's limit rows (password back-off, token buckets, capped counts), the same for every
// engine: each engine is one entry of the Engines list, opened fresh for each test.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "server/storage.h"
#include "tests/support/fresh_dir.h"
#include "tests/support/test_database.h"

namespace {

// Runs the same limit tests on SQLite and PostgreSQL by way of a small table of functions that
// open a storage. The fixture opens the engine it was given, skips the test when there is none,
// and closes the storage before its database and folder go. Times are plain numbers passed into
// each call, so no test waits for a clock.
struct Engine {
    const char* name;
    // A fresh, empty storage (null where the engine cannot be had); the folder is a new
    // temporary one the test removes, a database one it drops.
    std::function<std::unique_ptr<server::Storage>(const std::filesystem::path& dir,
                                                   std::unique_ptr<gametest::PgDatabase>& db)>
        open;
};

const Engine kSqlite{"sqlite", [](const std::filesystem::path& dir, std::unique_ptr<gametest::PgDatabase>&) {
                         return server::OpenSqliteStorage((dir / "server.db").string());
                     }};
// The empty pointer is spelled with its full type because both returns of the lambda must agree.
// The database goes into the caller's db, so it lives on while the storage uses it.
const Engine kPostgres{"postgresql", [](const std::filesystem::path&, std::unique_ptr<gametest::PgDatabase>& db) {
                           if (!gametest::PostgresUnavailable().empty()) return std::unique_ptr<server::Storage>();
                           db = std::make_unique<gametest::PgDatabase>();
                           return server::OpenPostgresStorage(db->Uri(), 2, true);
                       }};

struct StorageLimits : ::testing::TestWithParam<Engine> {
    std::filesystem::path dir = gametest::FreshDir("th-limits-");
    std::unique_ptr<gametest::PgDatabase> db;
    std::unique_ptr<server::Storage> s = GetParam().open(dir, db);
    // The skip belongs in SetUp, where it keeps the test body from running and using a null
    // storage.
    void SetUp() override {
        if (!s) GTEST_SKIP() << "PostgreSQL: " << gametest::PostgresUnavailable();
    }
    ~StorageLimits() override {
        s.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Runs f in one transaction and passes on its result. f has to return a value, which is why
    // the blocks that just write end in return 0.
    template <class F>
    auto Tx(F&& f) {
        s->Begin();
        auto r = f();
        s->Commit();
        return r;
    }
};

}  // namespace

TEST_P(StorageLimits, BackoffIsKeptUntilItExpires) {
    EXPECT_EQ(Tx([&] { return s->GetBackoff("account:a", 1000).failures; }), 0);
    Tx([&] {
        s->PutBackoff("account:a", {4, 5000}, 10000);
        return 0;
    });
    // The wait ended at 5000, but the failure count lasts until the row expires at 10000: 9999
    // still finds it, 10000 does not.
    auto b = Tx([&] { return s->GetBackoff("account:a", 9999); });
    EXPECT_EQ(b.failures, 4);
    EXPECT_EQ(b.waitUntilMs, 5000);
    EXPECT_EQ(Tx([&] { return s->GetBackoff("source:a", 9999).failures; }), 0) << "keys are apart";
    EXPECT_EQ(Tx([&] { return s->GetBackoff("account:a", 10000).failures; }), 0) << "expired";
    Tx([&] {
        s->PutBackoff("account:b", {1, 0}, 10000);
        s->ClearBackoff("account:b");
        return 0;
    });
    EXPECT_EQ(Tx([&] { return s->GetBackoff("account:b", 0).failures; }), 0);
}

TEST_P(StorageLimits, BucketGivesItsBurstThenItsRate) {
    int taken = 0;
    for (int i = 0; i < 10; ++i) taken += Tx([&] { return s->TakeToken("hash:1.2.3.4", 0, 2.0, 5.0); });
    EXPECT_EQ(taken, 5) << "a full bucket gives its burst";
    // 400 ms at 2 tokens a second make 0.8, too little for a take. The refused try costs nothing,
    // so at 500 ms the bucket holds a whole token.
    EXPECT_FALSE(Tx([&] { return s->TakeToken("hash:1.2.3.4", 400, 2.0, 5.0); })) << "0.8 token";
    EXPECT_TRUE(Tx([&] { return s->TakeToken("hash:1.2.3.4", 500, 2.0, 5.0); })) << "one token after 0.5 s";
    EXPECT_TRUE(Tx([&] { return s->TakeToken("hash:5.6.7.8", 500, 2.0, 5.0); })) << "buckets are apart";
    taken = 0;
    // 99.5 seconds would bring 199 tokens, but the bucket holds no more than 5.
    for (int i = 0; i < 10; ++i) taken += Tx([&] { return s->TakeToken("hash:1.2.3.4", 100000, 2.0, 5.0); });
    EXPECT_EQ(taken, 5) << "a bucket refills to its burst, not beyond";
}

TEST_P(StorageLimits, CountStopsAtItsLimitUntilItExpires) {
    int counted = 0;
    for (int i = 0; i < 15; ++i) counted += Tx([&] { return s->CountUse("wins:7:day", 10, 100 + i, 1000); });
    EXPECT_EQ(counted, 10);
    // The row still expires at 1000, although this call passes 5000; at 1000 the count starts
    // again.
    EXPECT_FALSE(Tx([&] { return s->CountUse("wins:7:day", 10, 999, 5000); })) << "the first use set the expiry";
    EXPECT_TRUE(Tx([&] { return s->CountUse("wins:7:day", 10, 1000, 5000); })) << "expired, counted anew";
    EXPECT_TRUE(Tx([&] { return s->CountUse("wins:8:day", 10, 1000, 5000); }));
}

TEST_P(StorageLimits, PurgeRemovesOnlyExpiredRows) {
    Tx([&] {
        s->PutBackoff("account:old", {3, 0}, 100);
        s->PutBackoff("account:new", {3, 0}, 1000);
        s->PurgeExpired(500);
        return 0;
    });
    // Read at time 0, before either expiry, so a missing row can be due to the purge alone.
    EXPECT_EQ(Tx([&] { return s->GetBackoff("account:old", 0).failures; }), 0);
    EXPECT_EQ(Tx([&] { return s->GetBackoff("account:new", 0).failures; }), 3);
}

// The engine's name becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Engines, StorageLimits, ::testing::Values(kSqlite, kPostgres),
                         [](const ::testing::TestParamInfo<Engine>& i) { return std::string(i.param.name); });
