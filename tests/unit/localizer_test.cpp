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
