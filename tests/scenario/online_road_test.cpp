// The online road against the real server on a loopback port with a fresh database: the
// loading notice, gift codes, register/back up/restore, the board and a bout, credited
// orders, and what a player sees with no server at all.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/atomic_file.h"
#include "engine/components.h"
#include "engine/credentials.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/model/character.h"
#include "game/online/server_protocol.h"
#include "game/save/db_controller.h"
#include "game/shell/game_controller.h"
#include "tests/support/game_fixture.h"
#include "tests/support/server_process.h"

using gametest::Game;
using gametest::ServerProcess;

namespace {

// Node path of the message text. Refusals, server answers and the loading notice all end up here,
// so a check reads whatever was shown last.
const std::string kMessage = "MessagePanel/ScrollView/Viewport/Text";
// Index 0 is a filler, so the tab numbers 1 to 5 in the controller's hidden sequences index this
// array directly.
const char* kTabs[] = {"", "MenuPanel/Buttons/MainButton", "MenuPanel/Buttons/RoleButton",
                       "MenuPanel/Buttons/PacketButton", "MenuPanel/Buttons/MissionButton",
                       "MenuPanel/Buttons/OtherButton"};

// The backup flag is static and would carry over from an earlier Game in the same process.
// Clearing it makes the PK button lead to the backup panel again. A failed ASSERT here leaves only
// this helper, not the calling test.
void LoadToTown(Game& game) {
    G::ifBackupSuccess = false;
    game.StartAndLoad();
    ASSERT_EQ(game.Press(kTabs[1]), "");
}

// The hidden sequence of menu-tab presses that opens a panel.
template <size_t N>
void PressSequence(Game& game, const std::array<int, N>& tabs) {
    // The order matters: the panel opens on the press that completes the sequence, and each press
    // before it also acts as an ordinary tab press.
    for (int t : tabs) ASSERT_EQ(game.Press(kTabs[t]), "") << kTabs[t];
}

// Children are walked in order and each toast text overwrites the one before, so the newest
// remains. With no toast on screen the result is an empty string.
std::string LastToast(Game& game) {
    eng::Node* panel = game.Find("ToastPanel");
    std::string last;
    for (const auto& t : panel->Children())
        if (auto* text = t->Get<eng::Text>("ToastText")) last = text->GetText();
    return last;
}

// Types and presses, then waits for the answer.
void Send(Game& game, const std::string& button) {
    // Press returns an empty string when the press went through, so any other text fails here and
    // is printed with the button's path.
    ASSERT_EQ(game.Press(button), "") << button;
    game.Settle();
    game.Frame();
}

// Matches any part of a line across everything the log holds, so a negative check also covers what
// was logged before the latest step.
bool Logged(Game& game, const std::string& line) {
    for (const auto& l : game.Log().Lines())
        if (l.find(line) != std::string::npos) return true;
    return false;
}

// Only fills the three fields and sends nothing; the button pressed afterwards decides between
// sign-up, backup and restore. The password goes in twice because sign-up compares the two
// entries.
void Register(Game& game, const std::string& account, const std::string& password) {
    ASSERT_EQ(game.Type("BackupPanel/AccountInputField", account), "");
    ASSERT_EQ(game.Type("BackupPanel/PasswordInputField", password), "");
    ASSERT_EQ(game.Type("BackupPanel/ComfirmPasswordInputField", password), "");
}

}  // namespace

TEST(OnlineRoad, TheNoticeAtLoadingAndAGiftCodeThatWorksOnceOnOneDevice) {
    ServerProcess server;
    // The notice and the code must be on the server before the game loads, since the notice is
    // asked for during loading.
    ASSERT_EQ(server.Operator({"set-notice", "--language", "en", "Welcome to the hollow"}), 0);
    ASSERT_EQ(server.Operator({"add-gift-code", "--code", "HOLLOW50", "--type", "normal", "--gold", "50"}), 0);
    // Must come before the game loads, or the loading request would not reach this server.
    server.PointGameAtIt();
    {
        Game game;
        LoadToTown(game);
        EXPECT_EQ(game.Text(kMessage), "Welcome to the hollow");
        const int gold = G::P->S.mGold;

        PressSequence(game, game.Controller().clickShowCdkey);
        ASSERT_TRUE(game.Shown("CdkeyPanel"));
        ASSERT_EQ(game.Type("CdkeyPanel/InputField", "HOLLOW50"), "");
        // Press is used instead of Send because Send waits for the answer, and the overlay would
        // be gone before it could be checked.
        ASSERT_EQ(game.Press("CdkeyPanel/Button"), "");
        EXPECT_TRUE(game.Shown("HttpPanel")) << "the overlay covers the screen while the request is under way";
        game.Settle();
        game.Frame();
        EXPECT_FALSE(game.Shown("HttpPanel"));
        EXPECT_EQ(LastToast(game), "zhuanshix50");
        EXPECT_EQ(G::P->S.mGold, gold + 50);
        EXPECT_FALSE(Logged(game, "HOLLOW50")) << "gift codes stay out of the log";

        // Used here: refused without asking the server.
        Send(game, "CdkeyPanel/Button");
        // The code is not typed again; the field still holds it. This text differs from the
        // server's refusal further down, which tells a local refusal from a remote one.
        EXPECT_EQ(game.Text(kMessage), "yijinshiyongguole");
        EXPECT_EQ(G::P->S.mGold, gold + 50);

        // The grant was saved: it survives quitting.
        game.Restart();
        EXPECT_EQ(G::P->S.mGold, gold + 50);
    }
    {
        Game second;  // another device: the code's one use is gone
        LoadToTown(second);
        // G::P now belongs to the second game, so its own starting gold is the baseline.
        const int gold = G::P->S.mGold;
        PressSequence(second, second.Controller().clickShowCdkey);
        ASSERT_EQ(second.Type("CdkeyPanel/InputField", "HOLLOW50"), "");
        Send(second, "CdkeyPanel/Button");
        EXPECT_EQ(second.Text(kMessage), "This gift code does not exist or has been used up.");
        EXPECT_EQ(G::P->S.mGold, gold);
    }
}

TEST(OnlineRoad, RegisterBackUpAndRestoreOnASecondDevice) {
    ServerProcess server;
    server.PointGameAtIt();
    // These outlive the first game's block because G::P and G::D follow the running game; the
    // second device compares against the copies.
    std::string firstUid;
    int firstGold = 0;
    {
        Game game;
        LoadToTown(game);
        firstUid = G::P->S.mUID;
        // Some progress to carry over.
        game.Controller().GainGoldAh(777);
        // Writes the gained gold to disk before the backup is made, and the total to compare with
        // is read after the gain.
        G::D->SaveTables();
        firstGold = G::P->S.mGold;

        G::P->S.mLevel = 20;  // the arena opens at level 20
        ASSERT_EQ(game.Press("MainPanel/PkButton"), "");  // no backup yet: the backup panel
        ASSERT_TRUE(game.Shown("BackupPanel"));
        Register(game, "player01", "Secret99");
        Send(game, "BackupPanel/SignupButton");
        EXPECT_EQ(game.Text(kMessage), "chengong");
        // The same fields are sent again. The refusal shows that the first sign-up was really
        // stored on the server.
        Send(game, "BackupPanel/SignupButton");
        EXPECT_EQ(game.Text(kMessage), "This account is already taken.");

        Send(game, "BackupPanel/BackupButton");
        EXPECT_EQ(game.Text(kMessage), "chengong");
        EXPECT_TRUE(G::ifBackupSuccess);
        EXPECT_EQ(game.App().GetPrefs().GetString("BackupAccount"), "player01");
        // The account name is kept in the preferences while the password goes to a separate
        // credential file.
        const auto credentials = CredentialFile(game.App());
        EXPECT_EQ(eng::CredentialStore(credentials).Get("BackupPassword"), "Secret99");
        // The mask keeps the nine read, write and execute bits, which must equal 0600: the owner
        // may read and write, group and others have nothing.
        EXPECT_EQ(std::filesystem::status(credentials).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        EXPECT_FALSE(Logged(game, "Secret99"));

        // A later run offers the stored account and password again (the password masked).
        game.Restart();
        EXPECT_EQ(game.Text("BackupPanel/AccountInputField"), "player01");
        EXPECT_EQ(game.Text("BackupPanel/PasswordInputField"), "Secret99");
        // The check above reads the real password from the field, so masking concerns only how it
        // is displayed.
        EXPECT_TRUE(game.Find("BackupPanel/PasswordInputField")->Get<eng::InputField>()->Password());
    }
    {
        Game second;
        LoadToTown(second);
        const std::string secondUid = G::P->S.mUID;
        // If both devices had the same identifier, the later checks that a restore keeps this
        // device's own would prove nothing.
        ASSERT_NE(secondUid, firstUid);
        G::P->S.mLevel = 20;
        ASSERT_EQ(second.Press("MainPanel/PkButton"), "");
        Register(second, "player01", "WrongOne1");
        Send(second, "BackupPanel/RestoreButton");
        EXPECT_EQ(second.Text(kMessage), "Wrong account or password.");
        // This device never gained the 777 gold, so its total still differs after the refused
        // restore. That also gives the equality check after the real restore its meaning.
        EXPECT_NE(G::P->S.mGold, firstGold);

        Register(second, "player01", "Secret99");
        // Send is not used because the answer reloads the scene, so loading has to be run to its
        // end before anything is checked.
        ASSERT_EQ(second.Press("BackupPanel/RestoreButton"), "");
        second.Settle();
        // The answer reloads the scene: start-up and loading run again on the restored files.
        ASSERT_TRUE(second.Load());
        EXPECT_EQ(G::P->S.mGold, firstGold);
        EXPECT_EQ(G::P->S.mUID, secondUid) << "the restored progress keeps this device's identifier";
        // A second start reads the files again, showing that the restored gold and the kept
        // identifier are on disk and not just in memory.
        second.Restart();
        EXPECT_EQ(G::P->S.mGold, firstGold);
        EXPECT_EQ(G::P->S.mUID, secondUid);
    }
}

TEST(OnlineRoad, NoServerMeansNetworkErrorAndNothingChanges) {
    ServerProcess::PointGameNowhere();
    Game game;
    LoadToTown(game);
    EXPECT_EQ(game.Text(kMessage), "Network Error") << "the loading notice";
    const int gold = G::P->S.mGold;

    PressSequence(game, game.Controller().clickShowCdkey);
    ASSERT_EQ(game.Type("CdkeyPanel/InputField", "ANYCODE"), "");
    // Loading already left "Network Error" on screen. Without clearing it, the next check would
    // pass on the old text.
    game.Controller().ShowMessage("");
    Send(game, "CdkeyPanel/Button");
    EXPECT_EQ(game.Text(kMessage), "Network Error");
    G::P->S.mLevel = 20;
    ASSERT_EQ(game.Press(kTabs[1]), "");  // the town tab saves
    // Taken after the town tab has saved level 20, so any later difference in the file would come
    // from the failed requests.
    const auto bytes = eng::ReadWholeFile(G::D->MainPath());
    ASSERT_EQ(game.Press("MainPanel/PkButton"), "");
    Register(game, "player02", "abc123");
    for (const char* b : {"BackupPanel/SignupButton", "BackupPanel/BackupButton", "BackupPanel/RestoreButton"}) {
        // Cleared before each button, so that every request has to produce its own error.
        game.Controller().ShowMessage("");
        Send(game, b);
        EXPECT_EQ(game.Text(kMessage), "Network Error") << b;
        EXPECT_FALSE(game.Shown("HttpPanel")) << b;
    }
    EXPECT_FALSE(G::ifBackupSuccess);
    EXPECT_EQ(G::P->S.mGold, gold);
    // Compares the whole save file byte for byte, which also catches changes the gold check would
    // miss.
    EXPECT_EQ(eng::ReadWholeFile(G::D->MainPath()), bytes);
    // A failed request must not mark the code as used, or this device would refuse it locally once
    // a server is reachable.
    EXPECT_FALSE(G::D->CdkeyContains("ANYCODE"));
}

namespace {

// Level 20 passes the arena's gate, and with no backup in this run the PK button opens the backup
// panel. The helper ends back in town with the flag set, so the caller's next PK press reaches the
// board. The sign-up answer is not checked here, only the backup's result.
void BackUp(Game& game, const std::string& account) {
    G::P->S.mLevel = 20;
    ASSERT_EQ(game.Press(kTabs[1]), "");
    ASSERT_EQ(game.Press("MainPanel/PkButton"), "");
    Register(game, account, "Secret99");
    Send(game, "BackupPanel/SignupButton");
    Send(game, "BackupPanel/BackupButton");
    ASSERT_TRUE(G::ifBackupSuccess);
    ASSERT_EQ(game.Press(kTabs[1]), "");
}

}  // namespace

TEST(OnlineRoad, TheBoardABoutAgainstAStoredSnapshotAndItsReward) {
    ServerProcess server;
    server.PointGameAtIt();
    {
        // The rival plays first and takes number 1; the player's game starts after this one is
        // destroyed and takes number 2.
        Game rival;
        LoadToTown(rival);
        BackUp(rival, "rival001");
        Send(rival, "MainPanel/PkButton");  // the board, and the panel
        ASSERT_TRUE(rival.Shown("PkPanel"));
        EXPECT_NE(rival.Text("PkPanel/ScrollView/Viewport/Text").find("Fight once"), std::string::npos);
        // A weak, slow snapshot on the board; no target: no bout.
        G::P->mLife = 1;
        G::P->mAtk = 0;
        G::P->mFightSpeedRate = 0;
        // The target field is empty, which is sent as target 0: the snapshot is stored and no bout
        // opens.
        Send(rival, "PkPanel/PkButton");
        EXPECT_EQ(rival.Text("PkPanel/PidText"), "1");
        EXPECT_NE(rival.Text("PkPanel/ScrollView/Viewport/Text").find("Your number: 1"), std::string::npos);
    }
    Game game;
    LoadToTown(game);
    BackUp(game, "player01");
    Send(game, "MainPanel/PkButton");
    // Read after the backup and just before the bout, so the differences below come from the win
    // alone.
    const int points = G::P->S.mMissionPoint, gold = G::P->S.mGold;
    ASSERT_EQ(game.Type("PkPanel/InputField", "1"), "");
    Send(game, "PkPanel/PkButton");
    ASSERT_EQ(G::fightType, 8) << "a bout against the stored snapshot";
    EXPECT_EQ(G::pkTargetPid, 1);
    EXPECT_EQ(G::pkPid, 2);
    // The server takes no report sooner than a second after the bout opened; the game's clock
    // here runs faster than the wall's.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // Plays up to 60 game seconds, one at a time, and settles after each so a report's answer can
    // arrive. It stops once the points change; without a win it runs out and the next check fails.
    for (int i = 0; i < 60 && G::P->S.mMissionPoint == points; ++i) {
        game.Advance(1);
        game.Settle();
    }
    game.Settle();
    game.Frame();
    EXPECT_EQ(G::P->S.mMissionPoint, points + 10) << "the win was reported";
    EXPECT_EQ(G::P->S.mGold, gold + 20) << "the board's reward for a win";
    EXPECT_NE(game.Text("PkPanel/ScrollView/Viewport/Text").find("1 wins"), std::string::npos);
    std::string board;
    // Asks the server itself, so the win is confirmed on its side as well as in the game.
    ASSERT_EQ(server.Operator({"list-board"}, &board), 0);
    EXPECT_NE(board.find("number 2"), std::string::npos);
    EXPECT_NE(board.find("wins 1"), std::string::npos);
    // A bout is reported once: the same report again is refused.
    game.Controller().HttpPost(Code::PkEnd, {{"pkVersion", 1}, {"pid", 2}, {"targetPid", 1}, {"fightResult", "win"}});
    game.Settle();
    game.Frame();
    EXPECT_EQ(game.Text(kMessage), "There is no open bout against that player.");
    // The refused report adds nothing: the points stay at one win's 10.
    EXPECT_EQ(G::P->S.mMissionPoint, points + 10);
    // Kept on disk.
    game.Restart();
    EXPECT_EQ(G::P->S.mMissionPoint, points + 10);
    EXPECT_EQ(G::P->S.mGold, gold + 20);
}

TEST(OnlineRoad, ACreditedOrderArrivesOnce) {
    ServerProcess server;
    server.PointGameAtIt();
    Game game;
    LoadToTown(game);
    // A copy, not a reference, because G::P->S changes when the order arrives and again on
    // restart.
    const CharacterSave before = G::P->S;
    ASSERT_EQ(server.Operator({"credit-order", "--uid", before.mUID, "--order-id", "ORD-1", "--gold", "600",
                               "--gold-ext", "60"}),
              0);
    // The shop's recharge tab asks for waiting orders.
    game.Controller().HttpPost(Code::CheckPay, nlohmann::ordered_json::object());
    game.Settle();
    game.Frame();
    // Only the 600 bought counts as paid gold, while the balance also gets the 60 extra: 600 + 60
    // = 660.
    EXPECT_EQ(G::P->S.mGoldPay, before.mGoldPay + 600);
    EXPECT_EQ(G::P->S.mGold, before.mGold + 660);
    EXPECT_GT(G::P->S.mVipLevel, before.mVipLevel);
    EXPECT_EQ(LastToast(game), "vip zhuanshix600\nzhuanshix60");

    game.Restart();  // saved at once, with the order id
    EXPECT_EQ(G::P->S.mGold, before.mGold + 660);
    EXPECT_TRUE(G::D->PayIdContains("ORD-1"));
    // Asks again after the restart, so the repeat has to be recognised by the order id read from
    // disk.
    game.Controller().HttpPost(Code::CheckPay, nlohmann::ordered_json::object());
    game.Settle();
    game.Frame();
    EXPECT_TRUE(Logged(game, "pay orderId used"));
    EXPECT_EQ(G::P->S.mGold, before.mGold + 660);
}

// Inputs the panels refuse themselves: a message, and nothing sent.
TEST(OnlinePanels, LocalRefusalsSendNothing) {
    // No server is started here, so a request that does go out ends in "Network Error". That text
    // marks the cases that passed the local checks.
    Game game;
    LoadToTown(game);
    GameControllerCore& c = game.Controller();
    struct Case {
        const char* button;
        const char* account;
        const char* password;
        const char* confirm;
        const char* message;  // nullptr: the request is sent
    };
    // Sign-up needs at least six characters, counted as characters and not bytes: five letters are
    // refused, six Chinese characters pass. Backup and restore accept the five-letter account and
    // ignore the empty confirmation. A space or underscore in the password is refused wherever it
    // is tried.
    const Case cases[] = {
        {"SignupButton", "", "abc123", "abc123", "bunengweikong"},
        {"SignupButton", "abcde", "abc123", "abc123", "zhanghaochangdubuzu"},
        {"SignupButton", "赵云子龙", "abc123", "abc123", "zhanghaochangdubuzu"},  // 4 characters, 12 bytes
        {"SignupButton", "常山赵子龙也", "abc123", "abc123", nullptr},
        {"SignupButton", "abcdef", "abc 123", "abc 123", "mimazhineng"},
        {"SignupButton", "abcdef", "abc_123", "abc_123", "mimazhineng"},
        {"SignupButton", "abcdef", "abc123", "abc124", "mimabuyizhi"},
        {"SignupButton", "abcdef", "abc123", "", "bunengweikong"},
        {"BackupButton", "abcde", "abc123", "", nullptr},
        {"BackupButton", "abcdef", "abc_123", "", "mimazhineng"},
        {"BackupButton", "abcdef", "", "", "bunengweikong"},
        {"RestoreButton", "abcdef", "abc 123", "", "mimazhineng"},
        {"RestoreButton", "abcde", "abc123", "", nullptr},
    };
    // Opened directly through the controller, which skips the level gate and the town's PK button.
    c.OpenOnePanel(c.backupPanel);
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.button) + " " + k.account + "/" + k.password);
        ASSERT_EQ(game.Type("BackupPanel/AccountInputField", k.account), "");
        ASSERT_EQ(game.Type("BackupPanel/PasswordInputField", k.password), "");
        ASSERT_EQ(game.Type("BackupPanel/ComfirmPasswordInputField", k.confirm), "");
        // Remembers where the log ends so that only lines added by this press are searched; a
        // request from an earlier case would otherwise count.
        const size_t lines = game.Log().Lines().size();
        c.ShowMessage("");
        Send(game, std::string("BackupPanel/") + k.button);
        bool sent = false;
        for (size_t i = lines; i < game.Log().Lines().size(); ++i)
            sent = sent || game.Log().Lines()[i].rfind("HttpPost data=", 0) == 0;
        // Sent and refused must match the table exactly: a refusal with the right message still
        // fails if a request went out.
        EXPECT_EQ(sent, k.message == nullptr);
        EXPECT_EQ(game.Text(kMessage), k.message ? k.message : "Network Error");
    }

    // The server address: a host (or IPv4 address) and an optional port, nothing else.
    const std::string host = G::serverIp;
    c.OpenOnePanel(c.ipPanel);
    // Covers empty input, a path, a user part, a space, stray symbols, ports outside 1 to 65535,
    // and labels that are empty or start with a hyphen. Each must leave the address as it was.
    for (const char* bad : {"", "evil.example/x?", "a@b", "host name", "h#", "1.2.3.4:0", "h:70000", "-a.b", "a..b"}) {
        SCOPED_TRACE(bad);
        ASSERT_EQ(game.Type("IpPanel/InputField", bad), "");
        c.ShowMessage("");
        ASSERT_EQ(game.Press("IpPanel/Button"), "");
        EXPECT_EQ(game.Text(kMessage), "bunengweikong");
        EXPECT_EQ(G::serverIp, host);
    }
    // The surrounding spaces are trimmed before the address is stored, leaving "localhost:8443".
    ASSERT_EQ(game.Type("IpPanel/InputField", " localhost:8443 "), "");
    ASSERT_EQ(game.Press("IpPanel/Button"), "");
    EXPECT_EQ(game.Text(kMessage), "chengong!!!");
    EXPECT_EQ(G::serverIp, "localhost:8443");

    // A target that is not a whole number sends nothing; an empty one sends 0.
    G::serverIp = host;
    c.OpenOnePanel(c.pkPanel);
    ASSERT_EQ(game.Type("PkPanel/InputField", "abc"), "");
    const size_t lines = game.Log().Lines().size();
    ASSERT_EQ(game.Press("PkPanel/PkButton"), "");
    // The log must not grow at all, which is stricter than looking for a request line.
    EXPECT_EQ(game.Log().Lines().size(), lines);
    ASSERT_EQ(game.Type("PkPanel/InputField", ""), "");
    ASSERT_EQ(game.Press("PkPanel/PkButton"), "");
    game.Settle();
    bool zero = false;
    // The target is looked for in the logged request as a bare number, not a quoted string.
    for (const auto& l : game.Log().Lines()) zero = zero || l.find("\"targetPid\":0") != std::string::npos;
    EXPECT_TRUE(zero);
}
