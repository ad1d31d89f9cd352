// The online road against the real server on a loopback port with a fresh database: the
// loading notice, gift codes, register/back up/restore, the board and a bout, credited
// orders, and what a player sees with no server at all.
#include <gtest/gtest.h>

#include <array>
#include <string>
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

const std::string kMessage = "MessagePanel/ScrollView/Viewport/Text";
const char* kTabs[] = {"", "MenuPanel/Buttons/MainButton", "MenuPanel/Buttons/RoleButton",
                       "MenuPanel/Buttons/PacketButton", "MenuPanel/Buttons/MissionButton",
                       "MenuPanel/Buttons/OtherButton"};

void LoadToTown(Game& game) {
    G::ifBackupSuccess = false;
    game.StartAndLoad();
    ASSERT_EQ(game.Press(kTabs[1]), "");
}

// The hidden sequence of menu-tab presses that opens a panel.
template <size_t N>
void PressSequence(Game& game, const std::array<int, N>& tabs) {
    for (int t : tabs) ASSERT_EQ(game.Press(kTabs[t]), "") << kTabs[t];
}

std::string LastToast(Game& game) {
    eng::Node* panel = game.Find("ToastPanel");
    std::string last;
    for (const auto& t : panel->Children())
        if (auto* text = t->Get<eng::Text>("ToastText")) last = text->GetText();
    return last;
}

// Types and presses, then waits for the answer.
void Send(Game& game, const std::string& button) {
    ASSERT_EQ(game.Press(button), "") << button;
    game.Settle();
    game.Frame();
}

bool Logged(Game& game, const std::string& line) {
    for (const auto& l : game.Log().Lines())
        if (l.find(line) != std::string::npos) return true;
    return false;
}

void Register(Game& game, const std::string& account, const std::string& password) {
    ASSERT_EQ(game.Type("BackupPanel/AccountInputField", account), "");
    ASSERT_EQ(game.Type("BackupPanel/PasswordInputField", password), "");
    ASSERT_EQ(game.Type("BackupPanel/ComfirmPasswordInputField", password), "");
}

}  // namespace

TEST(OnlineRoad, TheNoticeAtLoadingAndAGiftCodeThatWorksOnceOnOneDevice) {
    ServerProcess server;
    ASSERT_EQ(server.Operator({"set-notice", "--language", "en", "Welcome to the hollow"}), 0);
    ASSERT_EQ(server.Operator({"add-gift-code", "--code", "HOLLOW50", "--type", "normal", "--gold", "50"}), 0);
    server.PointGameAtIt();
    {
        Game game;
        LoadToTown(game);
        EXPECT_EQ(game.Text(kMessage), "Welcome to the hollow");
        const int gold = G::P->S.mGold;

        PressSequence(game, game.Controller().clickShowCdkey);
        ASSERT_TRUE(game.Shown("CdkeyPanel"));
        ASSERT_EQ(game.Type("CdkeyPanel/InputField", "HOLLOW50"), "");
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
        EXPECT_EQ(game.Text(kMessage), "yijinshiyongguole");
        EXPECT_EQ(G::P->S.mGold, gold + 50);

        // The grant was saved: it survives quitting.
        game.Restart();
        EXPECT_EQ(G::P->S.mGold, gold + 50);
    }
    {
        Game second;  // another device: the code's one use is gone
        LoadToTown(second);
        const int gold = G::P->S.mGold;
        PressSequence(second, second.Controller().clickShowCdkey);
        ASSERT_EQ(second.Type("CdkeyPanel/InputField", "HOLLOW50"), "");
        Send(second, "CdkeyPanel/Button");
        EXPECT_EQ(second.Text(kMessage), "This gift code has been used up.");
        EXPECT_EQ(G::P->S.mGold, gold);
    }
}

TEST(OnlineRoad, RegisterBackUpAndRestoreOnASecondDevice) {
    ServerProcess server;
    server.PointGameAtIt();
    std::string firstUid;
    int firstGold = 0;
    {
        Game game;
        LoadToTown(game);
        firstUid = G::P->S.mUID;
        // Some progress to carry over.
        game.Controller().GainGoldAh(777);
        G::D->SaveTables();
        firstGold = G::P->S.mGold;

        G::P->S.mLevel = 20;  // the arena opens at level 20
        ASSERT_EQ(game.Press("MainPanel/PkButton"), "");  // no backup yet: the backup panel
        ASSERT_TRUE(game.Shown("BackupPanel"));
        Register(game, "player01", "Secret99");
        Send(game, "BackupPanel/SignupButton");
        EXPECT_EQ(game.Text(kMessage), "chengong");
        Send(game, "BackupPanel/SignupButton");
        EXPECT_EQ(game.Text(kMessage), "This account is already taken.");

        Send(game, "BackupPanel/BackupButton");
        EXPECT_EQ(game.Text(kMessage), "chengong");
        EXPECT_TRUE(G::ifBackupSuccess);
        EXPECT_EQ(game.App().GetPrefs().GetString("BackupAccount"), "player01");
        const auto credentials = CredentialFile(game.App());
        EXPECT_EQ(eng::CredentialStore(credentials).Get("BackupPassword"), "Secret99");
        EXPECT_EQ(std::filesystem::status(credentials).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        EXPECT_FALSE(Logged(game, "Secret99"));

        // A later run offers the stored account and password again (the password masked).
        game.Restart();
        EXPECT_EQ(game.Text("BackupPanel/AccountInputField"), "player01");
        EXPECT_EQ(game.Text("BackupPanel/PasswordInputField"), "Secret99");
        EXPECT_TRUE(game.Find("BackupPanel/PasswordInputField")->Get<eng::InputField>()->Password());
    }
    {
        Game second;
        LoadToTown(second);
        const std::string secondUid = G::P->S.mUID;
        ASSERT_NE(secondUid, firstUid);
        G::P->S.mLevel = 20;
        ASSERT_EQ(second.Press("MainPanel/PkButton"), "");
        Register(second, "player01", "WrongOne1");
        Send(second, "BackupPanel/RestoreButton");
        EXPECT_EQ(second.Text(kMessage), "Wrong account or password.");
        EXPECT_NE(G::P->S.mGold, firstGold);

        Register(second, "player01", "Secret99");
        ASSERT_EQ(second.Press("BackupPanel/RestoreButton"), "");
        second.Settle();
        // The answer reloads the scene: start-up and loading run again on the restored files.
        ASSERT_TRUE(second.Load());
        EXPECT_EQ(G::P->S.mGold, firstGold);
        EXPECT_EQ(G::P->S.mUID, secondUid) << "the restored progress keeps this device's identifier";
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
    game.Controller().ShowMessage("");
    Send(game, "CdkeyPanel/Button");
    EXPECT_EQ(game.Text(kMessage), "Network Error");
    G::P->S.mLevel = 20;
    ASSERT_EQ(game.Press(kTabs[1]), "");  // the town tab saves
    const auto bytes = eng::ReadWholeFile(G::D->MainPath());
    ASSERT_EQ(game.Press("MainPanel/PkButton"), "");
    Register(game, "player02", "abc123");
    for (const char* b : {"BackupPanel/SignupButton", "BackupPanel/BackupButton", "BackupPanel/RestoreButton"}) {
        game.Controller().ShowMessage("");
        Send(game, b);
        EXPECT_EQ(game.Text(kMessage), "Network Error") << b;
        EXPECT_FALSE(game.Shown("HttpPanel")) << b;
    }
    EXPECT_FALSE(G::ifBackupSuccess);
    EXPECT_EQ(G::P->S.mGold, gold);
    EXPECT_EQ(eng::ReadWholeFile(G::D->MainPath()), bytes);
    EXPECT_FALSE(G::D->CdkeyContains("ANYCODE"));
}
