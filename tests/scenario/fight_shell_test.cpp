// Messages, toasts, sounds, the label and lifetime components and cache cleaning in the
// running game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/components.h"
#include "game/data/g.h"
#include "game/data/game_table.h"
#include "game/shell/components.h"
#include "game/shell/custom_audio.h"
#include "game/shell/game_controller.h"
#include "tests/support/game_fixture.h"

using gametest::Game;
namespace fs = std::filesystem;

namespace {

// Each test gets a new game, started and loaded before its body runs.
class ShellPiecesTest : public ::testing::Test {
protected:
    void SetUp() override { game.StartAndLoad(); }
    GameController& C() { return game.Controller(); }
    Game game;
};

TEST_F(ShellPiecesTest, MessageReplacesTheTextBehindOneBackdrop) {
    C().ShowMessage("first");
    C().ShowMessage("second");
    EXPECT_TRUE(game.Shown("MessagePanel"));
    EXPECT_TRUE(game.Shown("BgButton"));
    EXPECT_EQ(game.Text("MessagePanel/ScrollView/Viewport/Text"), "second");
    // One press must be enough: had the second message stacked its own panel or backdrop,
    // something would still be showing.
    EXPECT_EQ(game.Press("BgButton"), "");
    EXPECT_FALSE(game.Shown("MessagePanel"));
}

TEST_F(ShellPiecesTest, ToastsStackAndRemoveThemselves) {
    eng::Node* panel = game.Find("ToastPanel");
    // Toasts are counted relative to what the panel already holds.
    const int before = panel->ChildCount();
    C().DisplayToast("a");
    auto item = std::make_shared<Item>();
    // Taking the first item of the loaded table avoids tying the test to a particular id.
    item->mItemId = G::ItemInfos.begin()->first;
    item->mCount = 10;
    C().DisplayItemToast(*item);
    // An ASSERT, because the child index used below is only valid if both toasts were added.
    ASSERT_EQ(panel->ChildCount(), before + 2);
    const ItemInfo& info = G::ItemInfos.begin()->second;
    // With before at 0, child 0 is the plain toast and child 1 the item toast. Its text is the
    // colour's opening tag, the name, x10 and the closing tag.
    EXPECT_EQ(panel->Child(before + 1)->Get<eng::Text>("ToastText")->GetText(),
              G::T->colorInfos.at(info.color).colorStr + info.name + "x10</color>");
    game.Advance(1.0f);
    EXPECT_EQ(panel->ChildCount(), before + 2);
    // Both toasts are still there after 1 s and gone after 2.5 s in total, so they must remove
    // themselves in between.
    game.Advance(1.5f);
    EXPECT_EQ(panel->ChildCount(), before);
}

TEST_F(ShellPiecesTest, SoundsFollowTheSwitches) {
    CustomAudio& a = *G::A;
    G::effect = 0;
    // With effects off, the clip must stay whatever it was, so it is remembered and not assumed to
    // be empty.
    const std::string before = a.mEffect()->Clip();
    a.PlayEffect("Lost", true);
    EXPECT_EQ(a.mEffect()->Clip(), before);
    G::effect = 1;
    a.PlayEffect("Lost", true);
    EXPECT_EQ(a.mEffect()->Clip(), "Effects/Lost");
    // With true as second argument a new effect takes over the source's clip; the Button call
    // below passes false.
    a.PlayEffect("Win", true);
    EXPECT_EQ(a.mEffect()->Clip(), "Effects/Win");
    a.PlayEffect("Button", false);  // on top: the current clip stays
    EXPECT_EQ(a.mEffect()->Clip(), "Effects/Win");

    // Music has its own switch: effects are still on here, yet the request must leave the music
    // clip alone.
    G::music = 0;
    const std::string clip = a.mMusic()->Clip();
    a.PlayMusic("other");
    EXPECT_EQ(a.mMusic()->Clip(), clip);
    G::music = 1;
    a.PlayMusic("bg");
    EXPECT_EQ(a.mMusic()->Clip(), "Musics/bg");
    EXPECT_TRUE(a.mMusic()->IsPlaying());
}

// This test builds its own game, because the option for real texts must be set before the start
// that the fixture would already have done.
TEST(ShellPieces, LanguageTextWithAMissingKeyKeepsTheTextAndLogs) {
    gametest::GameOptions o;
    o.keysAsTexts = false;
    Game game(o);
    game.StartAndLoad();
    eng::Node* menu = game.Find("MenuPanel");
    eng::Node* title = menu->CreateChild("Title2");
    title->Add<eng::Text>()->SetText("keep");
    title->Add<LanguageText>()->Key = "no.such.key";
    // The key is looked up during this frame, so it has to be set before. Afterwards the component
    // is gone from the node even though the lookup failed, while the text component keeps its
    // words.
    game.Frame();
    EXPECT_EQ(title->Get<eng::Text>()->GetText(), "keep");
    EXPECT_EQ(title->Get<LanguageText>(), nullptr);
    EXPECT_TRUE(game.Log().Contains("MenuPanel/Title2'no.such.key' not exist"));
}

TEST_F(ShellPiecesTest, CacheCleaningKeepsSnapshotsAndNeverLeavesTheCache) {
    const fs::path cache = game.App().GetFolders().cache;
    const fs::path outside = game.DataDir() / "outside";
    fs::create_directories(cache / "Snapshots");
    fs::create_directories(cache / "sub" / "deep");
    fs::create_directories(outside);
    std::ofstream(cache / "a.txt") << "a";
    std::ofstream(cache / "Snapshots" / "s.txt") << "s";
    std::ofstream(cache / "sub" / "b.txt") << "b";
    std::ofstream(cache / "sub" / "deep" / "c.txt") << "c";
    std::ofstream(outside / "keep.txt") << "k";
    // On POSIX systems deleting a file needs write permission on its folder, not on the file, so a
    // read-only file must go too.
    fs::permissions(cache / "a.txt", fs::perms::owner_read);
    // One link lies directly in the cache and one in a subfolder, so both levels are tested.
    // Cleaning must remove the links without following them, or keep.txt would be lost.
    fs::create_directory_symlink(outside, cache / "link");
    fs::create_directory_symlink(outside, cache / "sub" / "link2");

    XFunction::DeleteAllFilesInCachesFolder();
    EXPECT_FALSE(fs::exists(cache / "a.txt"));
    EXPECT_FALSE(fs::exists(cache / "sub"));
    // is_symlink examines the link itself; the folder it points to still exists.
    EXPECT_FALSE(fs::is_symlink(cache / "link"));
    EXPECT_TRUE(fs::exists(cache / "Snapshots" / "s.txt"));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_TRUE(game.Log().Contains("skip Snapshots"));

    // A folder that is not inside the cache is left alone even when it is named directly.
    XFunction::DeleteAllFilesInFolder(outside.string());
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    // Snapshots are spared only when the whole cache is cleaned; naming their folder here does
    // empty it.
    XFunction::DeleteAllFilesInFolder((cache / "Snapshots").string());
    EXPECT_FALSE(fs::exists(cache / "Snapshots" / "s.txt"));
}

}  // namespace
