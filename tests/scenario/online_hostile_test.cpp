// Answers a hostile or broken server could send, from a fake server the test controls: each
// grants nothing, changes no file, hides the overlay and shows the message its rule gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>

#include "engine/atomic_file.h"
#include "engine/components.h"
#include "engine/crypto.h"
#include "engine/http_client.h"
#include "engine/tag_store.h"
#include "game/data/constants.h"
#include "game/data/g.h"
#include "game/data/records.h"
#include "game/model/character.h"
#include "game/online/server_messages.h"
#include "game/save/db_controller.h"
#include "game/save/save_types.h"
#include "game/shell/game_controller.h"
#include "tests/scenario/fake_server.h"
#include "tests/support/game_fixture.h"

using gametest::FakeReply;
using gametest::FakeServer;
using gametest::Game;

namespace {

// The tests read this text after an answer; a blank value means that no message was shown, because
// they blank it before sending.
const std::string kMessage = "MessagePanel/ScrollView/Viewport/Text";
using Json = nlohmann::ordered_json;

// The fields that well-formed answers here share. An empty result means no refusal, so what
// decides is the code and the fields a caller adds. The ordered JSON type keeps insertion order,
// so dumping the same object again gives the same text.
Json Envelope(const std::string& uid, int code) { return {{"uid", uid}, {"result", ""}, {"code", code}}; }

// Builds a well-formed gift answer worth 50 gold, then lets a case spoil single fields. With no
// amounts given the argument is null and its loop runs zero times.
Json Cdkey(const std::string& uid, const std::string& cdkey, const std::string& type, Json amounts = {}) {
    Json a = Envelope(uid, 2);
    a["cdkeyResult"] = "";
    a["cdkey"] = cdkey;
    a["type"] = type;
    for (const char* f : {"gameGold", "gameGoldExt", "itemId", "itemCount"}) a[f] = 0;
    a["gameGold"] = 50;
    // Overrides come last so that they win over the defaults: {"gameGold", -50} turns the 50 into
    // -50 and leaves the item fields at 0.
    for (auto& [k, v] : amounts.items()) a[k] = v;
    return a;
}

// A snapshot the game can fight, with one field replaced.
Json Opponent(const std::string& uid, const char* field = nullptr, Json value = nullptr) {
    // Needs a loaded player: hero, skills and totals are taken from G::P, so they are values this
    // game knows, and a refusal points to the one replaced field.
    Json a = Envelope(uid, 9);
    a["pid"] = 1;
    a["targetPid"] = 2;
    a["mLevel"] = 1;
    a["mHero"] = G::P->S.mHero;
    a["mName"] = "Rival";
    for (int i = 0; i < 3; ++i) a["mSkill" + std::to_string(i)] = G::P->mSkills[i];
    for (const char* t : kPkTotals) a[t] = G::P->GetInt(t);
    // Set after the totals are copied so that the baseline has life whatever the player's own
    // total is.
    a["mLife"] = 1;
    // Applied last, so it can replace any default above, including the life of 1. A null field
    // name leaves the baseline as it is.
    if (field) a[field] = value;
    return a;
}

// A restore answer whose pair matches its hash, made from the player's own files with one
// change that start-up could not read or the data does not hold.
Json RestoreOf(const std::string& uid, const std::function<void(eng::TagStore&, const std::string&)>& change) {
    // The order matters here: change the store, serialise it, then hash those exact bytes. A
    // change made after ToBytes would be missing from the answer, and a hash of other bytes would
    // stop the pair at the integrity check before the rule under test is reached. The player's
    // files are only read.
    const std::string& psw = G::D->encryptStr;
    eng::TagStore main = eng::TagStore::FromBytes(*eng::ReadWholeFile(G::D->MainPath()), "main");
    change(main, psw);
    const eng::Bytes bytes = main.ToBytes();
    eng::TagStore hash = eng::TagStore::FromBytes(*eng::ReadWholeFile(G::D->IntegrityPath()), "hash");
    // Replaces the sum in a copy of the player's own integrity store, written with the same
    // password, so that store keeps its usual form.
    hash.SetString("integrity", G::Md5Sum(bytes), psw);
    Json a = Envelope(uid, 7);
    a["db"] = eng::crypto::Base64Encode(bytes);
    a["validDb"] = eng::crypto::Base64Encode(hash.ToBytes());
    return a;
}

// The player record with one change.
std::function<void(eng::TagStore&, const std::string&)> PlayerWith(std::function<void(CharacterSave&)> edit,
                                                                   int recordVersion = SaveType_Character{}.codeVersion) {
    // Captures by copy because the returned function runs after PlayerWith has returned and its
    // parameters are gone.
    return [edit, recordVersion](eng::TagStore& main, const std::string& psw) {
        CharacterSave s = *main.GetRecord<CharacterSave>("tb_character", SaveType_Character{}, psw);
        edit(s);
        SaveType_Character writer;
        // The record is read with the game's own version and only written with the requested one,
        // so passing 99 affects the copy in the answer and not the reading of the player's file.
        writer.codeVersion = recordVersion;
        main.SetRecord("tb_character", s, writer, psw);
    };
}

// The bag with one more item, changed.
std::function<void(eng::TagStore&, const std::string&)> ItemWith(std::function<void(Item&)> edit) {
    return [edit](eng::TagStore& main, const std::string& psw) {
        // A main file without a stored bag yields an empty map, so the changed item is then the
        // only one.
        auto items = main.GetRecordMap<decltype(G::Items)>("tb_packet", SaveType_Item{}, psw).value_or(decltype(G::Items){});
        auto item = std::make_shared<Item>();
        item->mId = 999;
        edit(*item);
        // The key is taken after the edit, so map key and mId agree even if an edit changes the
        // id. An item already stored under that id would be replaced.
        items[item->mId] = item;
        main.SetRecordMap("tb_packet", items, SaveType_Item{}, psw);
    };
}

// One bad answer with its expected effect. The reply is a function, not a ready value, because the
// table is built before a game is loaded, while replies need the uid, the player and the save
// files of the running game.
struct HostileCase {
    const char* name;
    // Chooses the panel that Send uses: 2 is the gift code, 7 the restore, and any other value the
    // bout.
    int request;
    // The reply, given the server, the player's uid and the gift code typed.
    std::function<FakeReply(const FakeServer&, const std::string&, const std::string&)> reply;
    std::string message;  // what the message panel shows afterwards ("" = nothing)
    std::string logged;   // a line the log must hold, or ""
};

// Wraps an answer as a successful HTTP reply. Cases about the status or the raw body build their
// FakeReply themselves.
FakeReply Sealed(const FakeServer& s, const Json& a) { return {200, s.Seal(a)}; }

// The rows run in this order against one running game, so a row that changed the player or the
// files would also change the starting point of the rows after it.
const HostileCase kCases[] = {
    {"an answer of another request's code runs no handler", 2,
     [](const FakeServer& s, const std::string& uid, const std::string&) {
         // Code 4 answers a request that asked for code 2. The uid is right and the answer carries
         // 500 gold, so only the code mismatch can stop it, and the player sees no message, just
         // the log line.
         Json a = Envelope(uid, 4);
         a.update({{"sale", 0}, {"saleInfo", ""}, {"exist", 1}, {"orderId", "X1"}, {"gameGold", 500}, {"gameGoldExt", 0}});
         return Sealed(s, a);
     },
     "", "Unknow code"},
    {"a uid that differs only by case", 2,
     [](const FakeServer& s, const std::string& uid, const std::string& code) {
         // This differs from the real uid only if that uid holds a letter, which SetUp makes sure
         // of.
         std::string upper = uid;
         for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         return Sealed(s, Cdkey(upper, code, "normal"));
     },
     "Server send back error", ""},
    {"a non-empty result", 2,
     [](const FakeServer& s, const std::string& uid, const std::string& code) {
         // The gift is otherwise complete, so the text in result alone must keep the 50 gold from
         // being granted; that text is what the player sees.
         Json a = Cdkey(uid, code, "normal");
         a["result"] = "Come back later";
         return Sealed(s, a);
     },
     "Come back later", ""},
    {"a refusal without the rest of the envelope", 2,
     [](const FakeServer& s, const std::string&, const std::string&) {
         // A refusal may lack uid and code and still have its text shown. The next two cases mark
         // the limits: a wrong uid, or no uid with an empty result, gives the general error
         // instead.
         return Sealed(s, Json{{"result", "Wrong password"}});
     },
     "Wrong password", ""},
    {"a refusal for another player", 2,
     [](const FakeServer& s, const std::string&, const std::string&) {
         return Sealed(s, Json{{"uid", "someoneelse"}, {"result", "Wrong password"}});
     },
     "Server send back error", ""},
    {"no uid and no refusal", 2,
     [](const FakeServer& s, const std::string&, const std::string&) {
         return Sealed(s, Json{{"result", ""}, {"code", 2}});
     },
     "Server send back error", ""},
    {"only the text before the first end marker counts", 2,
     [](const FakeServer& s, const std::string& uid, const std::string& code) {
         // The part after the marker is a complete gift for this player. Seeing "first part" on
         // the panel shows that the first object was used and the gift was not.
         Json first = Envelope(uid, 2);
         first["result"] = "first part";
         return FakeReply{200, s.Seal(first.dump() + "--end-mark--" + Cdkey(uid, code, "normal").dump())};
     },
     "first part", ""},
    {"a body that is not Base64", 2,
     [](const FakeServer&, const std::string&, const std::string&) { return FakeReply{200, "not*base64!"}; }, "",
     "return error json"},
    {"an empty body", 2, [](const FakeServer&, const std::string&, const std::string&) { return FakeReply{200, ""}; },
     "Server Error", ""},
    {"an HTTP error status", 2,
     [](const FakeServer& s, const std::string& uid, const std::string& code) {
         // The body is a valid sealed gift, so the status alone has to decide.
         return FakeReply{500, s.Seal(Cdkey(uid, code, "normal"))};
     },
     "Network Error", "error is :HTTP status 500"},
    {"a missing field", 2,
     [](const FakeServer& s, const std::string& uid, const std::string& code) {
         Json a = Cdkey(uid, code, "normal");
         a.erase("type");
         return Sealed(s, a);
     },
     "Server send back error", ""},
    {"a mistyped field", 2,
     [](const FakeServer& s, const std::string& uid, const std::string& code) {
         // The amount is the text "50" where the other answers carry a number; it must be refused
         // and not converted.
         return Sealed(s, Cdkey(uid, code, "normal", {{"gameGold", "50"}}));
     },
     "Server send back error", ""},
    {"a negative amount", 2,
     [](const FakeServer& s, const std::string& uid, const std::string& code) {
         return Sealed(s, Cdkey(uid, code, "normal", {{"gameGold", -50}}));
     },
     "Server send back error", ""},
    {"negative mission points", 2,
     [](const FakeServer& s, const std::string& uid, const std::string& code) {
         // For the mission type the amount still travels in gameGold, which is why the test
         // compares mMissionPoint as well as the gold.
         return Sealed(s, Cdkey(uid, code, "mission", {{"gameGold", -30}}));
     },
     "Server send back error", ""},
    {"an unknown item id", 2,
     [](const FakeServer& s, const std::string& uid, const std::string& code) {
         // The default 50 gold stays in this answer, so granting one part before refusing the item
         // would show up in the gold check.
         return Sealed(s, Cdkey(uid, code, "item", {{"itemId", 987654}, {"itemCount", 1}}));
     },
     "Server send back error", ""},
    {"another gift code echoed", 2,
     [](const FakeServer& s, const std::string& uid, const std::string&) {
         // The uid matches but the echoed code is not the one typed, which has a message of its
         // own.
         return Sealed(s, Cdkey(uid, "SOMEOTHER", "normal"));
     },
     "Key error!", ""},
    {"a restore pair that fails the integrity check", 7,
     [](const FakeServer& s, const std::string& uid, const std::string&) {
         auto main = *eng::ReadWholeFile(G::D->MainPath());
         // An XOR with a non-zero value is certain to change the byte, so the unchanged integrity
         // file no longer matches this main file.
         main.back() ^= 0x5a;
         Json a = Envelope(uid, 7);
         a["db"] = eng::crypto::Base64Encode(main);
         a["validDb"] = eng::crypto::Base64Encode(*eng::ReadWholeFile(G::D->IntegrityPath()));
         return Sealed(s, a);
     },
     "Server send back error", "restore refused"},
    {"a restore pair that is not Base64", 7,
     [](const FakeServer& s, const std::string& uid, const std::string&) {
         Json a = Envelope(uid, 7);
         a["db"] = "@@@";
         a["validDb"] = "@@@";
         return Sealed(s, a);
     },
     "Server send back error", "restore refused"},
    // Pairs whose hash matches but that start-up could not load: each is refused whole.
    {"a restore pair with the bag stored as a text", 7,
     [](const FakeServer& s, const std::string& uid, const std::string&) {
         // RestoreOf hashes the changed store, so the pair passes the integrity check and the
         // refusal has to come from the check of stored kinds. The expected log line names the
         // tag, which tells this rule from the others that show the same message.
         return Sealed(s, RestoreOf(uid, [](eng::TagStore& m, const std::string& psw) { m.SetString("tb_packet", "bag", psw); }));
     },
     "Server send back error", "restore refused: tb_packet is not of the kind the game reads"},
    {"a restore pair with the language stored as a number", 7,
     [](const FakeServer& s, const std::string& uid, const std::string&) {
         return Sealed(s, RestoreOf(uid, [](eng::TagStore& m, const std::string& psw) { m.SetInt("language", 1, psw); }));
     },
     "Server send back error", "restore refused: language is not of the kind the game reads"},
    {"a restore pair with the books stored as texts", 7,
     [](const FakeServer& s, const std::string& uid, const std::string&) {
         return Sealed(s, RestoreOf(uid, [](eng::TagStore& m, const std::string& psw) {
                           const std::string books[] = {"0"};
                           m.SetStringList("tb_book", books, psw);
                       }));
     },
     "Server send back error", "restore refused: tb_book is not of the kind the game reads"},
    {"a restore pair with a player record newer than the game", 7,
     [](const FakeServer& s, const std::string& uid, const std::string&) {
         // The edit does nothing; the version number 99 is the only difference from the player's
         // own record.
         return Sealed(s, RestoreOf(uid, PlayerWith([](CharacterSave&) {}, 99)));
     },
     "Server send back error", "restore refused: "},
    {"a restore pair with a hero the data does not know", 7,
     [](const FakeServer& s, const std::string& uid, const std::string&) {
         return Sealed(s, RestoreOf(uid, PlayerWith([](CharacterSave& c) { c.mHero = "NoSuchHero"; })));
     },
     "Server send back error", "restore refused: unknown to this game: the player's hero \"NoSuchHero\""},
    {"a restore pair with an unknown title", 7,
     [](const FakeServer& s, const std::string& uid, const std::string&) {
         return Sealed(s, RestoreOf(uid, PlayerWith([](CharacterSave& c) { c.mTitle = 9999; })));
     },
     "Server send back error", "restore refused: unknown to this game: the player's title 9999"},
    {"a restore pair with an item of no known template", 7,
     [](const FakeServer& s, const std::string& uid, const std::string&) {
         return Sealed(s, RestoreOf(uid, ItemWith([](Item& i) { i.mItemId = 987654; })));
     },
     "Server send back error", "template 987654"},
    {"a restore pair with an unknown star code", 7,
     [](const FakeServer& s, const std::string& uid, const std::string&) {
         return Sealed(s, RestoreOf(uid, ItemWith([](Item& i) {
                               // A template id is set as well, so that the star is what gets
                               // refused; the expected log line names "zz" and not a template as
                               // in the case above.
                               i.mItemId = 29;
                               i.mStar1 = "zz";
                           })));
     },
     "Server send back error", "star \"zz\""},
    {"an opponent with an unknown hero", 9,
     [](const FakeServer& s, const std::string& uid, const std::string&) {
         return Sealed(s, Opponent(uid, "mHero", "NoSuchHero"));
     },
     "Server send back error", ""},
    {"an opponent without life", 9,
     [](const FakeServer& s, const std::string& uid, const std::string&) { return Sealed(s, Opponent(uid, "mLife", 0)); },
     "Server send back error", ""},
    {"an opponent above the level limit", 9,
     [](const FakeServer& s, const std::string& uid, const std::string&) {
         // All other fields keep their baseline values, and the log must state the range, so a
         // refusal for another reason would not pass.
         return Sealed(s, Opponent(uid, "mLevel", 10000000));
     },
     "Server send back error", "bout refused: mLevel 10000000 is outside 1 to 150"},
    {"an opponent with a negative total", 9,
     [](const FakeServer& s, const std::string& uid, const std::string&) { return Sealed(s, Opponent(uid, "mDef", -5)); },
     "Server send back error", ""},
};

// Connects a running game to the fake server and sends requests through the real panels, so
// button, overlay, network and handler all take part.
class OnlineHostile : public ::testing::Test {
protected:
    void SetUp() override {
        // A default answer that grants nothing. The server is set up before the game starts, so a
        // request made during start-up already goes to it.
        fake.Reply({200, ""});
        fake.PointGameAtIt();
        // A global flag outlives a single test, so it is put back before the game starts.
        G::ifBackupSuccess = false;
        game.StartAndLoad();
        ASSERT_EQ(game.Press("MenuPanel/Buttons/MainButton"), "");
        // About one uid in a hundred is all digits, and no uid differs from it only by case.
        std::string& uid = G::P->S.mUID;
        // For example, 48213907 becomes 4821390a. With digits only, the upper-case uid would equal
        // the real one and that case would send a valid gift.
        if (std::none_of(uid.begin(), uid.end(), [](unsigned char c) { return std::isalpha(c); })) uid.back() = 'a';
    }
    // Opens the panel, fills it in, presses the button and waits for the outcome. The code is used
    // by the gift request only. A failed ASSERT in here leaves this function but not the calling
    // test, which goes on with its own checks.
    void Send(int request, const std::string& code) {
        GameControllerCore& c = game.Controller();
        if (request == 2) {
            c.OpenOnePanel(c.cdkeyPanel);
            ASSERT_EQ(game.Type("CdkeyPanel/InputField", code), "");
            ASSERT_EQ(game.Press("CdkeyPanel/Button"), "");
        } else if (request == 7) {
            c.OpenOnePanel(c.backupPanel);
            ASSERT_EQ(game.Type("BackupPanel/AccountInputField", "player01"), "");
            ASSERT_EQ(game.Type("BackupPanel/PasswordInputField", "abc123"), "");
            ASSERT_EQ(game.Press("BackupPanel/RestoreButton"), "");
        } else {
            c.OpenOnePanel(c.pkPanel);
            // The number typed matches the targetPid of 2 that Opponent puts in its answer.
            ASSERT_EQ(game.Type("PkPanel/InputField", "2"), "");
            ASSERT_EQ(game.Press("PkPanel/PkButton"), "");
        }
        // Checked before the answer is processed: without it, the later check that the overlay is
        // hidden would also pass if it had never opened.
        EXPECT_TRUE(game.Shown("HttpPanel"));
        game.Settle();
        game.Frame();
    }
    // Declared before the game, so it is destroyed after it and is still there while the game
    // shuts down.
    FakeServer fake;
    Game game;
};

}  // namespace

TEST_F(OnlineHostile, EachBadAnswerGrantsNothingAndChangesNoFile) {
    int n = 0;
    for (const HostileCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each row types a code of its own, HOSTILE1 for the first, so a code remembered from one
        // row cannot influence the next.
        const std::string code = "HOSTILE" + std::to_string(++n);
        // The reply is built right before sending, so restore pairs are made from the files as
        // they are now.
        fake.Reply(c.reply(fake, G::P->S.mUID, code));
        // Clears the text of the previous row. Otherwise "first part" would still stand there when
        // the next row, the body that is not Base64, expects an empty message.
        game.Controller().ShowMessage("");
        const CharacterSave before = G::P->S;
        const size_t items = G::Items.size();
        const auto mainBytes = eng::ReadWholeFile(G::D->MainPath());
        const auto hashBytes = eng::ReadWholeFile(G::D->IntegrityPath());
        // Only lines added after this point count. Neighbouring restore rows expect similar log
        // texts, so an older line could otherwise satisfy a later row.
        const size_t logLines = game.Log().Lines().size();

        Send(c.request, code);

        EXPECT_FALSE(game.Shown("HttpPanel"));
        EXPECT_EQ(game.Text(kMessage), c.message);
        if (!c.logged.empty()) {
            bool found = false;
            for (size_t i = logLines; i < game.Log().Lines().size(); ++i)
                found = found || game.Log().Lines()[i].find(c.logged) != std::string::npos;
            EXPECT_TRUE(found) << "no log line with " << c.logged;
        }
        EXPECT_EQ(G::P->S.mGold, before.mGold);
        EXPECT_EQ(G::P->S.mGoldPay, before.mGoldPay);
        EXPECT_EQ(G::P->S.mMissionPoint, before.mMissionPoint);
        EXPECT_EQ(G::Items.size(), items);
        // Fails only when both hold: the fight type is 8, the value an accepted bout sets, and a
        // routine is still running.
        EXPECT_EQ(G::fightType == 8 && game.App().GetRoutines().Count() > 0, false) << "no bout started";
        // Comparing whole files also catches changes that the counters above do not cover, such as
        // a save that rewrites the same progress with different bytes.
        EXPECT_EQ(eng::ReadWholeFile(G::D->MainPath()), mainBytes);
        EXPECT_EQ(eng::ReadWholeFile(G::D->IntegrityPath()), hashBytes);
        // Fatal, unlike the checks above: once the game has stopped, the remaining rows would tell
        // nothing.
        ASSERT_TRUE(game.App().Running()) << game.App().StopMessage();
    }
}

TEST_F(OnlineHostile, AHugeAnswerIsLoggedShortWithItsLength) {
    Json a = Envelope(G::P->S.mUID, 1);
    // 10 << 20 is 10,485,760 characters. The panel must receive all of them while the log line is
    // cut.
    a["notice"] = std::string(10 << 20, 'x');
    fake.Reply({200, fake.Seal(a)});
    const size_t logLines = game.Log().Lines().size();
    game.Controller().HttpPost(Code::Notice, {});
    game.Settle();
    game.Frame();
    EXPECT_EQ(game.Text(kMessage).size(), size_t{10 << 20});
    size_t found = 0;
    for (size_t i = logLines; i < game.Log().Lines().size(); ++i) {
        const std::string& line = game.Log().Lines()[i];
        if (line.find("request ok") == std::string::npos) continue;
        ++found;
        // The limit covers the whole line, including the words before the answer and the length
        // note after it.
        EXPECT_LT(line.size(), 4200u);
        // The noted length is that of the full JSON text, which is a little more than the notice
        // because of the other fields and the quotes.
        EXPECT_NE(line.find("... (" + std::to_string(a.dump().size()) + " chars)"), std::string::npos);
    }
    // Exactly one such line must exist; with none, the checks inside the loop would pass without
    // having run.
    EXPECT_EQ(found, 1u);
}

TEST_F(OnlineHostile, AnOpponentsNameWithTagsIsShownAsPlainText) {
    fake.Reply({200, fake.Seal(Opponent(G::P->S.mUID, "mName", "<size=500>Evil</size>"))});
    Send(9, "");
    // The baseline opponent with only its name changed is accepted, which also shows that the bout
    // refusals in the table come from their replaced field.
    EXPECT_EQ(G::fightType, 8);
    // Both angle brackets become their full-width forms, so the name stays readable but no longer
    // contains a tag.
    EXPECT_EQ(G::E->S.mName, "＜size=500＞Evil＜/size＞");
    EXPECT_EQ(game.Text("PkPanel/PidText"), "1");
}

TEST_F(OnlineHostile, ARequestWithoutAnswerTimesOutAsANetworkError) {
    // The limit is static and shared by later tests, so the old value is kept to be put back.
    const int saved = eng::HttpSettings::timeoutSeconds;
    eng::HttpSettings::timeoutSeconds = 1;
    // The third value holds the reply back for longer than the one-second limit.
    fake.Reply({200, "", 2500});
    game.Controller().ShowMessage("");
    Send(2, "SLOWCODE");
    // Restored before the checks. A failed ASSERT inside Send returns only from Send, so this line
    // is reached in that case too.
    eng::HttpSettings::timeoutSeconds = saved;
    EXPECT_FALSE(game.Shown("HttpPanel"));
    EXPECT_EQ(game.Text(kMessage), "Network Error");
    // A code that got no answer must not be recorded by the player's save data.
    EXPECT_FALSE(G::D->CdkeyContains("SLOWCODE"));
}

namespace {

// Saves the game in memory as soon as the main file changes, as a fight's save would.
eng::Routine SaveOnceTheFileChanges(std::filesystem::path main, std::optional<eng::Bytes> before) {
    // The lambda refers to the coroutine's parameters. These were taken by value and live in its
    // frame, so the references stay valid while it is suspended between checks.
    co_await eng::WaitUntil([&main, &before] { return eng::ReadWholeFile(main) != before; });
    G::D->SaveTables();
}

}  // namespace

// Between the restored pair replacing the files and the reload, nothing saves the old progress
// over it: the routines still under way (a fight, another answer) stop with the restore.
TEST_F(OnlineHostile, NothingSavesOverARestoredPairBeforeTheReload) {
    // Two saves make the outcomes distinguishable: the pair kept for the restore holds 1234 gold,
    // while memory and the files then hold 5. Both files are read after the same save, so their
    // hash matches.
    G::P->S.mGold = 1234;
    G::D->SaveTables();
    const auto restoredMain = eng::ReadWholeFile(G::D->MainPath());
    const auto restoredHash = eng::ReadWholeFile(G::D->IntegrityPath());
    G::P->S.mGold = 5;
    G::D->SaveTables();
    Json a = Envelope(G::P->S.mUID, 7);
    a["db"] = eng::crypto::Base64Encode(*restoredMain);
    a["validDb"] = eng::crypto::Base64Encode(*restoredHash);
    fake.Reply({200, fake.Seal(a)});

    GameControllerCore& c = game.Controller();
    c.OpenOnePanel(c.backupPanel);
    ASSERT_EQ(game.Type("BackupPanel/AccountInputField", "player01"), "");
    ASSERT_EQ(game.Type("BackupPanel/PasswordInputField", "abc123"), "");
    // The steps are written out instead of calling Send, because the routine has to start after
    // the press and before the answer is processed.
    ASSERT_EQ(game.Press("BackupPanel/RestoreButton"), "");
    // The comparison bytes are read now, with 5 gold in the file, so the routine wakes when the
    // restored pair replaces them. If it were still allowed to run, it would write the 5 gold
    // back.
    game.App().GetRoutines().Start(SaveOnceTheFileChanges(G::D->MainPath(), eng::ReadWholeFile(G::D->MainPath())));
    game.Settle();
    ASSERT_TRUE(game.Load());
    EXPECT_EQ(G::P->S.mGold, 1234);
    // Compared inside EXPECT_TRUE so that a failure prints this sentence and not the bytes of both
    // files.
    EXPECT_TRUE(eng::ReadWholeFile(G::D->MainPath()) == restoredMain) << "the restored file stays as it came";
}
