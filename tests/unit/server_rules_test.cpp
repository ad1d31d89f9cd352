// The game server's rules on a fresh database: refusals for bad input (never a throw), accounts
// and wrong passwords, gift-code limits, the order rule that loses no credit, bouts reported once,
// the per-source buckets and the daily cap of paid wins. The clock is the test's.
#include <gtest/gtest.h>

#include <filesystem>

#include <sodium.h>

#include "server/body_cipher.h"
#include "server/rules.h"
#include "server/service.h"
#include "server/storage.h"
#include "tests/support/fresh_dir.h"
#include "tests/support/server_process.h"
#include "tests/support/test_database.h"

namespace {

using Json = nlohmann::json;

// Drives server::Rules through Answer, the way one decoded request reaches it, and checks the
// reply's text fields, where an empty result means success. Ask fills in the code, uid, language
// and source and sends the request through the fixture's rules, so a test lists just the fields it
// is about. All requests of a test share one storage and one clock, so what an earlier request
// left behind, such as a failure count or an open bout, decides the later answers. Tests that
// touch the storage directly put Begin and Commit around the access.
struct ServerRules : ::testing::Test {
    std::filesystem::path dir = gametest::FreshDir("th-rules-");
    // Declared before storage because OpenTestStorage receives it, and because members are
    // destroyed in reverse order, so the database outlives the storage that uses it.
    std::unique_ptr<gametest::PgDatabase> database;  // on a PostgreSQL run (TH_TEST_ENGINE)
    std::unique_ptr<server::Storage> storage = gametest::OpenTestStorage(dir, database);
    int64_t now = 1'800'000'000'000;  // a Wednesday, 2027-01-15 08:00 UTC
    // The save limit is tiny so that a 200-character string is already too large, and the bursts
    // are high so that the other tests never run into a bucket.
    server::RulesLimits limits = [] {
        server::RulesLimits l;
        l.maxSaveFileBytes = 64;
        l.hashBurst = l.giftBurst = 1000;  // the bucket test sets its own
        return l;
    }();
    // The clock lambda reads the member now on each call, so a test moves time by adding to now
    // without building new rules. The second, empty function is the snapshot check, which one test
    // below supplies.
    server::Rules rules{*storage, limits, {[this] { return now; }, {}}};

    ~ServerRules() override {
        // The storage is closed before its folder is deleted. The error_code overload keeps a
        // failed removal from throwing out of the destructor.
        storage.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Takes the fields by value, so a caller can send the same Json again. It overwrites code, uid
    // and languageCode, which is why tests of a missing or wrong uid call Answer themselves.
    nlohmann::ordered_json Ask(int code, Json fields, const std::string& uid = "abc123", const std::string& lang = "en",
                               const std::string& source = "127.0.0.1") {
        fields["code"] = code;
        fields["uid"] = uid;
        fields["languageCode"] = lang;
        return rules.Answer(fields, source);
    }
    static std::string Result(const nlohmann::ordered_json& a) { return a["result"].get<std::string>(); }
    // Returns void because ASSERT_TRUE leaves the function with a plain return.
    void AddCode(server::GiftCode g) {
        storage->Begin();
        ASSERT_TRUE(storage->AddGiftCode(g));
        storage->Commit();
    }
    // Target 0 enters the board without an opponent and works on an empty board; any other target
    // has to be the number of a known player.
    static Json Snapshot(int targetPid) { return gametest::BoutSnapshot(targetPid, {.name = "n", .totals = 10}); }
};

}  // namespace

TEST_F(ServerRules, BadInputIsRefusedInTheRequestsLanguage) {
    const std::string bad = "The request could not be read.";
    struct Case {
        const char* name;
        Json request;
        std::string result;
    };
    // Each request goes to Answer as it stands, since Ask would supply the very fields that are
    // missing here. The first one is a JSON null, and the pid "1" is text where a number is
    // needed.
    const Case cases[] = {
        {"nothing parsed", nullptr, bad},
        {"not an object", Json::array({1, 2}), bad},
        {"no uid", {{"code", 1}}, bad},
        {"uid with markup", {{"code", 1}, {"uid", "<b>x</b>"}}, bad},
        {"uid of the wrong kind", {{"code", 1}, {"uid", 12345}}, bad},
        {"unknown code", {{"code", 42}, {"uid", "abc123"}}, "Unknown request."},
        {"no gift code", {{"code", 2}, {"uid", "abc123"}}, bad},
        {"gift code of the wrong kind", {{"code", 2}, {"uid", "abc123"}, {"cdkey", 7}}, bad},
        {"amount of the wrong kind", {{"code", 10}, {"uid", "abc123"}, {"pkVersion", 1}, {"pid", "1"}, {"targetPid", 2}, {"fightResult", "win"}}, bad},
        {"a result that is neither", {{"code", 10}, {"uid", "abc123"}, {"pkVersion", 1}, {"pid", 1}, {"targetPid", 2}, {"fightResult", "draw"}}, bad},
        {"Chinese", {{"code", 42}, {"uid", "abc123"}, {"languageCode", "zh"}}, "未知的请求。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = rules.Answer(c.request);
        EXPECT_EQ(Result(a), c.result);
        // Holds even for the null request, so a reply carries both fields with the right kinds
        // whatever came in.
        EXPECT_TRUE(a["uid"].is_string());
        EXPECT_TRUE(a["code"].is_number_integer());
    }
    // A body that does not decrypt still gets an answer the game can read.
    server::BodyCipher cipher(std::filesystem::path(TH_BIN_DIR) / "assets");
    server::Service service(&rules, cipher);
    std::string line;
    // Handle returns an encrypted body, so the same cipher has to open it before the refusal
    // inside can be parsed.
    auto answer = cipher.Open(service.Handle("not*base64", "127.0.0.1", line));
    ASSERT_TRUE(answer);
    EXPECT_EQ(Json::parse(*answer)["result"], bad);
}

TEST_F(ServerRules, AccountsBackupsAndWrongPasswords) {
    EXPECT_EQ(Result(Ask(5, {{"account", "short"}, {"password", "abc123"}})), "The account needs 6 to 64 characters.");
    // Four characters but twelve bytes in UTF-8: a length taken in bytes would pass the minimum of
    // 6, so this pins the count to characters.
    EXPECT_EQ(Result(Ask(5, {{"account", "赵云子龙"}, {"password", "abc123"}})), "The account needs 6 to 64 characters.");
    std::string longName;  // 64 characters of three bytes each
    // 32 rounds of two characters give 64, the longest account allowed; one more character below
    // makes 65 and is refused.
    for (int i = 0; i < 32; ++i) longName += "赵云";
    EXPECT_EQ(Result(Ask(5, {{"account", longName}, {"password", "abc123"}})), "");
    EXPECT_EQ(Result(Ask(5, {{"account", longName + "云"}, {"password", "abc123"}})),
              "The account needs 6 to 64 characters.");
    EXPECT_EQ(Result(Ask(5, {{"account", "player01"}, {"password", "abc_123"}})),
              "The password needs 6 to 128 letters and digits.");
    EXPECT_EQ(Result(Ask(5, {{"account", "player01"}, {"password", "abc12"}})),
              "The password needs 6 to 128 letters and digits.");
    EXPECT_EQ(Result(Ask(5, {{"account", "player01"}, {"password", "abc123"}})), "");
    EXPECT_EQ(Result(Ask(5, {{"account", "player01"}, {"password", "other1"}})), "This account is already taken.");

    Json backup = {{"account", "player01"}, {"password", "abc123"}, {"level", 5}, {"vipLevel", 1}, {"gold", 10},
                   {"goldPay", 0}, {"goldAd", 0}, {"goldExchange", 0}, {"goldAh", 10}, {"db", "QUJD"}, {"validDb", "REVG"}};
    // The password is checked first, so this answer also means that it was right. Later tests use
    // the same text as the sign of an accepted password.
    EXPECT_EQ(Result(Ask(7, {{"account", "player01"}, {"password", "abc123"}})), "This account has no backup yet.");
    EXPECT_EQ(Result(Ask(6, backup)), "");
    auto restored = Ask(7, {{"account", "player01"}, {"password", "abc123"}});
    EXPECT_EQ(restored["db"], "QUJD");
    EXPECT_EQ(restored["validDb"], "REVG");

    Json tooBig = backup;
    // 200 base64 characters stand for 150 bytes, over the fixture's limit of 64.
    tooBig["db"] = std::string(200, 'A');
    EXPECT_EQ(Result(Ask(6, tooBig)), "The backup is too large.");
    Json notBase64 = backup;
    notBase64["db"] = "@@@@";
    EXPECT_EQ(Result(Ask(6, notBase64)), "The request could not be read.");

}

TEST_F(ServerRules, WrongPasswordsSlowTheGuesserButNotTheOwner) {
    ASSERT_EQ(Result(Ask(5, {{"account", "player01"}, {"password", "abc123"}})), "");
    ASSERT_EQ(Result(Ask(5, {{"account", "player02"}, {"password", "abc123"}})), "");
    // Restoring is the request that tries a password here. Everything but account, password and
    // source stays fixed, so the answers differ by the back-off state alone.
    auto restore = [&](const char* account, const char* password, const char* source) {
        return Result(Ask(7, {{"account", account}, {"password", password}}, "abc123", "en", source));
    };
    const std::string wrong = "Wrong account or password.", waitAccount =
        "Too many wrong passwords for this account. Please wait and try again.",
        waitSource = "Too many wrong passwords from your address. Please wait and try again.";
    // Three wrong passwords are free; the fourth makes the account and the guessing source wait.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(restore("player01", "wrong1", "10.0.0.9"), wrong);
    // Both the account and this source are waiting now, and the account's message is the one
    // given.
    EXPECT_EQ(restore("player01", "abc123", "10.0.0.9"), waitAccount) << "the guesser's source waits, right or not";
    // player02 has no failures of its own, so the source's wait is what shows.
    EXPECT_EQ(restore("player02", "wrong1", "10.0.0.9"), waitSource) << "and so do its guesses at other accounts";
    // During the account's wait each other source gets one guess, counted; then it waits too.
    EXPECT_EQ(restore("player01", "wrong1", "10.0.0.20"), wrong);
    EXPECT_EQ(restore("player01", "wrong1", "10.0.0.20"), waitAccount);
    // Success also clears the account's failures. That is why this same account answers the
    // guesser below with the source's message and no longer with its own.
    EXPECT_EQ(restore("player01", "abc123", "10.0.0.1"), "This account has no backup yet.")
        << "the owner's right password from a clean source opens the waiting account";
    // The guessing source's own wait doubles with each failure after its wait.
    now += 2000;
    // The source's first wait is over after 2000 ms, so this guess is checked, and being the
    // source's fifth failure it starts a longer wait.
    EXPECT_EQ(restore("player01", "wrong1", "10.0.0.9"), wrong);
    EXPECT_EQ(restore("player01", "wrong1", "10.0.0.9"), waitSource);
    now += 3000;
    EXPECT_EQ(restore("player01", "wrong1", "10.0.0.9"), waitSource);
    // 4000 ms have now passed since the fifth failure, and the wait is over. The two attempts
    // refused meanwhile did not extend it, or this guess would still be turned away.
    now += 1000;
    EXPECT_EQ(restore("player01", "wrong1", "10.0.0.9"), wrong);
    // An hour after its last failure a source is forgotten.
    now += 3'600'000;
    EXPECT_EQ(restore("player02", "abc123", "10.0.0.9"), "This account has no backup yet.");
}

TEST_F(ServerRules, OldHashesStillOpenTheirAccountAndAreRenewed) {
    // A hash of the earlier, dearer cost (64 MiB), as stored accounts have it.
    char old[crypto_pwhash_STRBYTES];
    // The 6 is the length of the password without its terminating zero. The call writes a
    // zero-terminated text holding the salt and cost along with the hash, so it can be stored as
    // it is.
    ASSERT_EQ(crypto_pwhash_str(old, "abc123", 6, crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE), 0);
    ASSERT_TRUE(server::HashNeedsRenewal(old));
    storage->Begin();
    storage->AddAccount("oldplayer", old);
    storage->Commit();
    // One restore with the right password is enough to replace the stored hash, even though there
    // is no backup to return.
    EXPECT_EQ(Result(Ask(7, {{"account", "oldplayer"}, {"password", "abc123"}})), "This account has no backup yet.");
    storage->Begin();
    const std::string renewed = *storage->PasswordHash("oldplayer");
    storage->Commit();
    // A new salt alone would make the text differ, so the next two checks matter: the new hash has
    // the current cost and still fits the same password.
    EXPECT_NE(renewed, old);
    EXPECT_FALSE(server::HashNeedsRenewal(renewed));
    EXPECT_TRUE(server::VerifyPassword(renewed, "abc123"));
}

TEST_F(ServerRules, EachSourceHasItsBucketOfHashesAndOfGiftCodes) {
    limits.hashBurst = 3;
    limits.hashPerSecond = 1;
    limits.giftBurst = 2;
    limits.giftPerSecond = 0.5;
    // A second set of rules with the tight limits, on the same storage and clock. The requests
    // below must go through it, not through Ask, which uses the fixture's generous rules.
    server::Rules strict{*storage, limits, {[this] { return now; }, {}}};
    auto ask = [&](int code, Json fields, const std::string& source) {
        fields["code"] = code;
        fields["uid"] = "abc123";
        return strict.Answer(fields, source);
    };
    const std::string tooMany = "Too many requests from your address. Please wait a minute and try again.";
    // Unknown accounts cost a token too and read like a wrong password. The names differ and three
    // failures are free, so no back-off gets in the way of the bucket.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Result(ask(7, {{"account", "nobody" + std::to_string(i)}, {"password", "x"}}, "10.0.0.9")),
                  "Wrong account or password.");
    // Creating an account draws on the same bucket as restoring, and the three tokens are gone.
    EXPECT_EQ(Result(ask(5, {{"account", "player09"}, {"password", "abc123"}}, "10.0.0.9")), tooMany);
    EXPECT_EQ(Result(ask(5, {{"account", "player09"}, {"password", "abc123"}}, "10.0.0.1")), "") << "another source";
    // At one token a second, 1000 ms bring back exactly the one token that the next request takes.
    now += 1000;
    EXPECT_EQ(Result(ask(5, {{"account", "player10"}, {"password", "abc123"}}, "10.0.0.9")), "") << "refilled";

    // This source's hash bucket is empty again, yet both guesses are looked up: gift codes have a
    // bucket of their own, here with two tokens.
    EXPECT_EQ(ask(2, {{"cdkey", "GUESS1"}}, "10.0.0.9")["cdkeyResult"], "This gift code does not exist or has been used up.");
    EXPECT_EQ(ask(2, {{"cdkey", "GUESS2"}}, "10.0.0.9")["cdkeyResult"], "This gift code does not exist or has been used up.");
    EXPECT_EQ(ask(2, {{"cdkey", "GUESS3"}}, "10.0.0.9")["cdkeyResult"], tooMany);
    EXPECT_EQ(ask(2, {{"cdkey", "GUESS3"}}, "10.0.0.1")["cdkeyResult"], "This gift code does not exist or has been used up.");
}

TEST_F(ServerRules, GiftCodesHaveTheirLimitsAndEndDates) {
    // The seventh value is the number of uses a code has, and the last is its end date, where an
    // empty text means none.
    server::GiftCode once{"ONCE", "normal", 50, 0, 0, 0, 1, 0, ""};
    server::GiftCode twice{"TWICE", "item", 0, 0, 101, 2, 2, 0, ""};
    server::GiftCode old{"OLD", "normal", 50, 0, 0, 0, 5, 0, "2001-01-01"};
    AddCode(once);
    AddCode(twice);
    AddCode(old);
    auto a = Ask(2, {{"cdkey", "ONCE"}});
    EXPECT_EQ(a["cdkeyResult"], "");
    EXPECT_EQ(a["cdkey"], "ONCE");
    EXPECT_EQ(a["type"], "normal");
    EXPECT_EQ(a["gameGold"], 50);
    // Asked by another player, so it is the spent single use that refuses, not the rule of one use
    // per player.
    EXPECT_EQ(Ask(2, {{"cdkey", "ONCE"}}, "other9")["cdkeyResult"], "This gift code does not exist or has been used up.")
        << "a used-up code reads as one that never was";
    EXPECT_EQ(Ask(2, {{"cdkey", "TWICE"}})["itemId"], 101);
    // TWICE still has one use left, so this refusal comes from the rule that a player uses a code
    // once.
    EXPECT_EQ(Ask(2, {{"cdkey", "TWICE"}})["cdkeyResult"], "You have already used this gift code.");
    // OLD has all five uses left; its date in 2001 lies before the test's clock in 2027.
    EXPECT_EQ(Ask(2, {{"cdkey", "OLD"}})["cdkeyResult"], "This gift code has expired.");
    auto unknown = Ask(2, {{"cdkey", "NOPE"}});
    EXPECT_EQ(unknown["cdkeyResult"], "This gift code does not exist or has been used up.");
    EXPECT_EQ(unknown["cdkey"], "NOPE");
    EXPECT_EQ(unknown["gameGold"], 0);
}

TEST_F(ServerRules, OrdersComeAgainLeastAnsweredFirstSoNoneIsLost) {
    EXPECT_EQ(Ask(4, Json::object())["exist"], 0);
    storage->Begin();
    storage->AddOrder("A", "abc123", 600, 60);
    storage->AddOrder("B", "abc123", 300, 0);
    // Belongs to another uid, so it must not turn up in the answers below.
    storage->AddOrder("C", "someone", 1, 0);
    storage->Commit();
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        auto a = Ask(4, Json::object());
        EXPECT_EQ(a["exist"], 1);
        seen.push_back(a["orderId"].get<std::string>());
    }
    // A is answered first, then B as the one with no answers yet; at one each the turn goes back
    // to A, then B. Being answered does not remove an order, so a lost reply is made good by a
    // later one.
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "A", "B"}));
    EXPECT_EQ(Ask(3, {{"receipt", "r"}})["errorStr"], "Store purchases are not available here.");
}

TEST_F(ServerRules, ABoutIsReportedOnceByThePlayerWhoOpenedIt) {
    EXPECT_EQ(Ask(9, Snapshot(0), "rival1")["pid"], 1);
    EXPECT_EQ(Result(Ask(9, Snapshot(7), "player1")), "There is no player with that number.");
    auto begin = Ask(9, Snapshot(1), "player1");
    ASSERT_EQ(Result(begin), "");
    EXPECT_EQ(begin["pid"], 2);
    EXPECT_EQ(begin["targetPid"], 1);
    Json win = {{"pkVersion", 1}, {"pid", 2}, {"targetPid", 1}, {"fightResult", "win"}};
    // Number 2 belongs to player1, so rival1 cannot report for it.
    EXPECT_EQ(Result(Ask(10, win, "rival1")), "That number is not yours.");
    // A bout must last at least 1000 ms: at 999 the report is refused, and the bout stays open for
    // the report one millisecond later.
    now += 999;
    EXPECT_EQ(Result(Ask(10, win, "player1")), "That bout cannot be over yet.");
    now += 1;
    EXPECT_EQ(Result(Ask(10, win, "player1")), "");
    EXPECT_EQ(Result(Ask(10, win, "player1")), "There is no open bout against that player.");
    // Reading the board also hands over the reward for the win, so a second read finds nothing to
    // pay.
    auto board = Ask(8, {{"pkVersion", 1}}, "player1");
    EXPECT_EQ(board["rewardType"], "normal");
    EXPECT_EQ(board["rewardCount"], 20);
    EXPECT_EQ(Ask(8, {{"pkVersion", 1}}, "player1")["rewardType"], "n") << "paid once";
    Json bad = Snapshot(1);
    bad["mLife"] = "lots";
    EXPECT_EQ(Result(Ask(9, bad, "player1")), "The request could not be read.");
    // Bouts opened ahead cannot be reported together: a new one drops the open one.
    ASSERT_EQ(Result(Ask(9, Snapshot(1), "player1")), "");
    ASSERT_EQ(Result(Ask(9, Snapshot(1), "player1")), "");
    now += 5000;
    EXPECT_EQ(Result(Ask(10, win, "player1")), "");
    EXPECT_EQ(Result(Ask(10, win, "player1")), "There is no open bout against that player.");
}

TEST_F(ServerRules, ANameIsOneShortLineOfText) {
    const std::string badName = "A name on the board is one line of 1 to 16 characters.";
    // The names of 16 and 17 characters mark the limit, again counted in characters, as 16 of
    // these take 48 bytes. A newline, an escape character and a broken byte are each refused
    // whatever the length.
    const struct {
        std::string name, result;
    } cases[] = {
        {"Zhao Yun", ""},
        {"赵云子龙赵云子龙赵云子龙赵云子龙", ""},
        {"赵云子龙赵云子龙赵云子龙赵云子龙赵", badName},
        {"", badName},
        {"Zhao\n1. (1) Lv150", badName},  // a forged board line
        {"Zhao\x1b[2J", badName},
        {"Zhao\xff", badName},  // not UTF-8
    };
    for (const auto& c : cases) {
        Json j = Snapshot(0);
        j["mName"] = c.name;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Result(Ask(9, j, "player1")), c.result);
    }
}

TEST_F(ServerRules, PaidWinsStopAtTheDailyCapAndComeBackTheNextDay) {
    ASSERT_EQ(Result(Ask(9, Snapshot(0), "rival1")), "");
    Json win = {{"pkVersion", 1}, {"pid", 2}, {"targetPid", 1}, {"fightResult", "win"}};
    // One whole paid round: open, wait out the minimum time, report, collect. It uses EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    auto fight = [&] {
        EXPECT_EQ(Result(Ask(9, Snapshot(1), "player1")), "");
        now += 1000;
        EXPECT_EQ(Result(Ask(10, win, "player1")), "");
        return Ask(8, {{"pkVersion", 1}}, "player1")["rewardCount"].get<int>();
    };
    int paid = 0;
    for (int i = 0; i < 12; ++i) paid += fight();
    // Ten of the twelve wins pay 20 each, 200 in all. The rounds take 12 seconds from 08:00 UTC,
    // so they stay within one day.
    EXPECT_EQ(paid, 10 * 20);
    now += 86'400'000;
    EXPECT_EQ(fight(), 20);
    storage->Begin();
    // Twelve wins on the first day and one on the next make 13.
    EXPECT_EQ(storage->PkPlayerByPid(2)->wins, 13) << "wins past the cap still count on the board";
    storage->Commit();
}

TEST_F(ServerRules, ASnapshotOutsideTheGameIsRefusedAndNotStored) {
    // The check returns a reason, or an empty text to accept. The player gets a fixed sentence
    // instead of that reason.
    server::Rules checked{*storage, limits,
                          {[this] { return now; },
                           [](const Json& s) { return s["mLevel"].get<int>() > 150 ? std::string("mLevel too high") : ""; }}};
    Json j = Snapshot(0);
    j["code"] = 9;
    j["uid"] = "player1";
    j["mLevel"] = 10'000'000;
    EXPECT_EQ(Result(checked.Answer(j, "127.0.0.1")), "Your fighter is outside what the game allows.");
    storage->Begin();
    // The refusal comes before anything is written: player1 has no row on the board.
    EXPECT_EQ(storage->PkPlayerCount(), 0);
    storage->Commit();
    // The check refuses levels above 150, so 150 itself passes.
    j["mLevel"] = 150;
    EXPECT_EQ(Result(checked.Answer(j, "127.0.0.1")), "");
}
