// What the game does when the disk, the save files or a script are not what it expects: a save
// that fails is told and retried, a first start that cannot write says so, a damaged pair can
// be put back, and the driver refuses scripts it cannot run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "engine/atomic_file.h"
#include "game/data/g.h"
#include "game/model/character.h"
#include "game/save/db_controller.h"
#include "game/shell/game_controller.h"
#include "tests/support/driver_run.h"
#include "tests/support/fresh_dir.h"
#include "tests/support/game_fixture.h"

namespace {

namespace fs = std::filesystem;
using gametest::DriverRun;
using Bytes = std::vector<uint8_t>;

constexpr const char* kMessage = "MessagePanel/ScrollView/Viewport/Text";
// A save is a pair: this main file and, under the next name, the integrity file that has to match
// it.
constexpr const char* kMain = "TavrinHollow.db";
constexpr const char* kHash = "Shop.db";

// The next write of this staging file fails as on a full disk: it leads to /dev/full.
void FailNextWrite(const fs::path& dir, const std::string& staging) {
    // create_symlink fails on a name that exists, while removing a missing file is no error, so
    // this works with or without a leftover.
    fs::remove(dir / staging);
    // Opening /dev/full succeeds and writing to it gives "no space left", so the failure comes in
    // the middle of the save and not at the open.
    fs::create_symlink("/dev/full", dir / staging);
}

// An unreadable file counts as empty, so a save file that vanished shows up as a difference from
// its earlier bytes.
Bytes Read(const fs::path& file) { return eng::ReadWholeFile(file).value_or(Bytes{}); }

}  // namespace

TEST(Faults, AFailedSaveIsToldOncePerKindKeepsTheOldPairAndIsRetried) {
    gametest::Game game;
    game.StartAndLoad();
    ASSERT_EQ(game.Press("MenuPanel/Buttons/MainButton"), "");  // the town tab saves
    const fs::path dir = game.DataDir();
    // Taken after a save that went through: these are the bytes a failed save has to leave alone.
    const Bytes main = Read(dir / kMain), hash = Read(dir / kHash);

    auto saveFailingOnce = [&] {
        FailNextWrite(dir, std::string(kMain) + ".tmp");
        // Hidden by hand, so that an active panel afterwards can only come from this save and not
        // from the message before it.
        game.App().GetScene().Root()->Find("MessagePanel")->SetActive(false);
        return game.Press("MenuPanel/Buttons/MainButton");
    };
    ASSERT_EQ(saveFailingOnce(), "");
    EXPECT_TRUE(game.Active("MessagePanel"));
    // The panel shows the text's key here, not its wording; the language test below switches that
    // off with keysAsTexts.
    EXPECT_EQ(game.Text(kMessage), "saveFailed.diskFull");
    EXPECT_TRUE(game.Log().Contains("the game could not be saved: cannot write TavrinHollow.db.tmp: No space left"));
    EXPECT_EQ(Read(dir / kMain), main);
    EXPECT_EQ(Read(dir / kHash), hash);
    // symlink_status looks at the name itself and does not follow a link, so even a dangling link
    // would count as left behind.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "Shop.db.pending")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / (std::string(kMain) + ".tmp"))));

    // The same failure again is not told again...
    ASSERT_EQ(saveFailingOnce(), "");
    EXPECT_FALSE(game.Active("MessagePanel"));
    // ...until a save has gone through.
    ASSERT_EQ(game.Press("MenuPanel/Buttons/MainButton"), "");
    // No link was planted for this press and the failed save had cleared its own away, so the
    // write succeeds, and the next failure counts as new.
    EXPECT_FALSE(game.Active("MessagePanel"));
    ASSERT_EQ(saveFailingOnce(), "");
    EXPECT_TRUE(game.Active("MessagePanel"));

    // The retried save made a good pair: the next start loads it.
    game.Restart();
    EXPECT_FALSE(game.App().Stopped());
}

TEST(Faults, AFailedSaveReplacedByAnotherMessageComesBackWhenThatOneCloses) {
    gametest::Game game;
    game.StartAndLoad();
    FailNextWrite(game.DataDir(), std::string(kMain) + ".tmp");
    ASSERT_EQ(game.Press("MenuPanel/Buttons/MainButton"), "");
    ASSERT_EQ(game.Text(kMessage), "saveFailed.diskFull");
    // Both messages use the same panel, so this one overwrites the failure before the player has
    // closed it.
    game.Controller().ShowMessage("Network Error");
    game.Frame();
    EXPECT_EQ(game.Text(kMessage), "Network Error");
    // This click closes the network message, not the failure, which is therefore still owed to the
    // player and returns.
    game.Controller().OnClickBgButton();
    game.Frame();
    EXPECT_TRUE(game.Active("MessagePanel"));
    EXPECT_EQ(game.Text(kMessage), "saveFailed.diskFull");
    // Closed on the failure itself, it stays closed; once a save goes through, other messages close for good.
    game.Controller().OnClickBgButton();
    game.Frame();
    EXPECT_FALSE(game.Active("MessagePanel"));
    // The link went with the first failure, so this save succeeds and nothing is left to bring
    // back when the next message closes.
    ASSERT_EQ(game.Press("MenuPanel/Buttons/MainButton"), "");
    game.Controller().ShowMessage("Network Error");
    game.Controller().OnClickBgButton();
    game.Frame();
    EXPECT_FALSE(game.Active("MessagePanel"));
}

TEST(Faults, ASaveNamingWhatTheDataDoesNotHoldStopsTheStartSayingWhat) {
    gametest::Game game;
    game.StartAndLoad();
    // Changed in memory and then saved by the game itself, so the two files match and the start
    // gets as far as checking what the save names.
    G::P->S.mHero = "NoSuchHero";
    G::D->SaveTables();
    game.Restart(false);
    game.Load(5);
    ASSERT_TRUE(game.App().Stopped());
    EXPECT_EQ(game.App().StopMessage(), "the save holds what this game does not know: the player's hero \"NoSuchHero\"");
}

TEST(Faults, AFailedSaveIsToldInThePlayersLanguage) {
    gametest::Game game({.deviceLanguage = "zh", .keysAsTexts = false});
    game.StartAndLoad();
    FailNextWrite(game.DataDir(), std::string(kMain) + ".tmp");
    ASSERT_EQ(game.Press("MenuPanel/Buttons/MainButton"), "");
    // The Chinese words for a full disk are looked for as a fragment, so the rest of the sentence
    // is free to change.
    EXPECT_NE(game.Text(kMessage).find("磁盘已满"), std::string::npos) << game.Text(kMessage);
}

TEST(Faults, AFirstStartThatCannotWriteItsFilesSaysSoAndLeavesNothingBehind) {
    const fs::path dir = gametest::FreshDir("th-fullstart-");
    FailNextWrite(dir, std::string(kMain) + ".tmp");
    DriverRun r = gametest::RunDriver("wait 1\n", "--data-dir " + dir.string());
    // The driver's status tells the cases apart: 2 for a start or script it refuses, 3 for a game
    // that stopped on a mismatched pair, 0 for a good run.
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("cannot start: cannot create the save files: no space left on device"), std::string::npos)
        << r.out;
    // A half-written pair must not be mistaken for one altered outside the game.
    EXPECT_EQ(r.out.find("db have been change"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir / kMain));
    EXPECT_FALSE(fs::exists(dir / kHash));

    // Once the disk has room, the next start is a first start like any other.
    r = gametest::RunDriver("wait 3\nexpect mLevel 1\n", "--data-dir " + dir.string());
    // This also shows that the failed run removed the link to /dev/full: had it stayed, creating
    // the files would have failed again.
    EXPECT_EQ(r.status, 0) << r.out;
    fs::remove_all(dir);
}

TEST(Faults, AFirstStartThatCannotCopyKeepsAnIntegrityFileAlreadyThere) {
    const fs::path dir = gametest::FreshDir("th-copyover-");
    DriverRun r = gametest::RunDriver("wait 3\n", "--data-dir " + dir.string());
    ASSERT_EQ(r.status, 0) << r.out;
    const Bytes main = Read(dir / kMain), hash = Read(dir / kHash);
    // The main file out of place, a folder in its stead: the start is a first start that cannot copy.
    fs::rename(dir / kMain, dir / "moved.db");
    // A folder cannot be replaced by a file copy, so creating the main file fails while the
    // integrity file from the first run is still there.
    fs::create_directory(dir / kMain);
    r = gametest::RunDriver("wait 1\n", "--data-dir " + dir.string());
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("cannot start: cannot create the save files"), std::string::npos) << r.out;
    // It belongs to the main file that was moved away; overwritten or deleted, it would leave that
    // file without its match.
    EXPECT_EQ(Read(dir / kHash), hash);
    EXPECT_FALSE(fs::exists(dir / "Shop.db.pending"));

    // Put back, the pair is whole again.
    fs::remove(dir / kMain);
    // The folder has to be gone first, because a file cannot be renamed over a directory.
    fs::rename(dir / "moved.db", dir / kMain);
    r = gametest::RunDriver("wait 3\n", "--data-dir " + dir.string());
    EXPECT_EQ(r.status, 0) << r.out;
    // This run really starts and may save, so the size is compared and not the bytes.
    EXPECT_EQ(Read(dir / kMain).size(), main.size());
    fs::remove_all(dir);
}

TEST(Faults, ADamagedHashFileRewritesNothingAndPuttingItBackRecovers) {
    const fs::path dir = gametest::FreshDir("th-mismatch-");
    DriverRun r = gametest::RunDriver("wait 3\n", "--data-dir " + dir.string());
    ASSERT_EQ(r.status, 0) << r.out;
    const Bytes main = Read(dir / kMain), hash = Read(dir / kHash);
    Bytes damaged = hash;
    // One flipped bit in the middle keeps the length the same, so only a check of the content can
    // notice it.
    damaged[damaged.size() / 2] ^= 0x01;
    eng::WriteFileAtomic(dir / kHash, damaged);

    r = gametest::RunDriver("wait 3\n", "--data-dir " + dir.string());
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("stopped: db have been change outside game!"), std::string::npos) << r.out;
    EXPECT_EQ(Read(dir / kMain), main);
    // The damaged file stays as it was too: the game neither repairs it nor makes a new one to fit
    // the main file.
    EXPECT_EQ(Read(dir / kHash), damaged);

    // Restoring this one file is enough only because the refused start left the main file
    // untouched.
    eng::WriteFileAtomic(dir / kHash, hash);
    r = gametest::RunDriver("wait 3\nexpect mLevel 1\n", "--data-dir " + dir.string());
    EXPECT_EQ(r.status, 0) << r.out;
    fs::remove_all(dir);
}

TEST(Faults, TheLogFileIsTheUsersAlone) {
    const fs::path dir = gametest::FreshDir("th-logmode-");
    DriverRun r = gametest::RunDriver("wait 1\n", "--data-dir " + dir.string());
    ASSERT_EQ(r.status, 0) << r.out;
    struct stat st {};
    ASSERT_EQ(::stat((dir / "tavrinhollow.log").c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions. 0600 is read and write for the
    // owner alone; a file created with the common umask of 022 would typically show 0644 and fail
    // here.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    fs::remove_all(dir);
}

TEST(Faults, TheDriverRefusesScriptsItCannotRun) {
    // The name labels a failure through SCOPED_TRACE; output is a fragment that has to appear in
    // what the driver prints.
    struct Case {
        const char* name;
        std::string script;
        std::string output;
    };
    // The C library's number parsing accepts inf, nan and hexadecimal, reading 0x10 as 16 and
    // 0x1p3 as 8, so a successful conversion alone is not enough to let a value through. The case
    // with a press before the wait checks that the line number counts from the top of the script.
    const Case cases[] = {
        {"a wait beyond a game year", "wait 1e30\n", "line 1: wait SECONDS"},
        {"a negative wait", "wait -1\n", "line 1: wait SECONDS"},
        {"an endless wait", "wait inf\n", "line 1: wait SECONDS"},
        {"not a number", "wait nan\n", "line 1: wait SECONDS"},
        {"hexadecimal", "press MenuPanel/AddButton\nwait 0x10\n", "line 2: wait SECONDS"},
        {"a hexadecimal slider value", "slide MenuPanel/Slider 0x1p3\n", "line 1: slide PATH VALUE"},
        {"a step longer than any real one", "print " + std::string(70000, 'a') + "\n", "line 1: longer than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DriverRun r = gametest::RunDriver(c.script, "--demo");
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find(c.output), std::string::npos) << r.out;
    }
    const fs::path dir = gametest::FreshDir("th-script-dir-");
    // A folder can be opened for reading on Linux and fails only when read, so it has a message of
    // its own, apart from the missing file below.
    DriverRun r = gametest::RunDriverWith("--demo --script " + dir.string());
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("it is a folder"), std::string::npos) << r.out;
    r = gametest::RunDriverWith("--demo --script " + (dir / "missing.txt").string());
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("No such file"), std::string::npos) << r.out;
    // /dev/zero never ends and holds no line break, so the length limit has to apply while the
    // line is being read; waiting for its end would never finish.
    r = gametest::RunDriverWith("--demo --script /dev/zero");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("line 1: longer than"), std::string::npos) << r.out;
    fs::remove_all(dir);
}
