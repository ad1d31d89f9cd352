#include "engine/localizer.h"

#include <gtest/gtest.h>

TEST(Localizer, ShippedLanguagesLoadInOrder) {
    eng::Localizer l;
    l.Load(TH_SOURCE_DIR "/assets/lang");
    ASSERT_GE(l.Supported().size(), 2u);
    EXPECT_EQ(l.Supported()[0].code, "en");
    EXPECT_EQ(l.Supported()[1].code, "zh");
    EXPECT_EQ(l.Text("no.such.key"), "");
    l.SetKeysAsTexts(true);
    EXPECT_EQ(l.Text("no.such.key"), "no.such.key");
}

TEST(Localizer, OnlyTheLanguageInUseIsRead) {
    eng::Localizer l;
    l.Load(TH_SOURCE_DIR "/assets/lang");
    // The list and the names are there before any texts are read.
    EXPECT_EQ(l.Supported()[1].englishName, "Chinese (Simplified)");
    EXPECT_FALSE(l.IsLoaded("en"));
    EXPECT_FALSE(l.IsLoaded("zh"));
    l.SwitchTo("zh");
    EXPECT_TRUE(l.IsLoaded("zh"));
    EXPECT_FALSE(l.IsLoaded("en"));
    const std::string zh = l.Text("huode");
    EXPECT_FALSE(zh.empty());
    l.SwitchTo("en");
    EXPECT_TRUE(l.IsLoaded("en"));
    EXPECT_NE(l.Text("huode"), zh);
    l.SwitchTo("xx");  // unknown: the current one stays
    EXPECT_EQ(l.Current().code, "en");
}
