/*
 * Checks that keys are assembled the same way each time, that the body cipher returns its text
 * with the padding, and that key material stays out of the log. The fixture supplies a fresh
 * folder and controller, and its ExpectStop resets the fatal stop so a test can go on after one.
 */
#include <gtest/gtest.h>

#include "engine/crypto.h"
#include "engine/log.h"
#include "save_fixture.h"

TEST_F(SaveStoreTest, KeysHaveTheirFormAndUnknownRolesStop) {
    const KeyMaterial& m = GetKeyMaterial();
    for (int role = 1; role <= 5; ++role) {
        std::string k = GetKey(role);
        ASSERT_EQ(k.size(), 16u) << role;
        EXPECT_EQ(k.front(), m.leadCharacter);
        EXPECT_EQ(k.back(), m.trailCharacter);
        EXPECT_EQ(GetKey(role), k);  // assembled again, the same
    }
    EXPECT_NE(GetKey(1), GetKey(5));
    ExpectStop([] { GetKey(0); }, "unknow key index");
    ExpectStop([] { GetKey(6); }, "unknow key index");

    std::string ext = Md5Ext("QRW_LOCK");
    ASSERT_EQ(ext.size(), 35u);
    // The 32 digest characters are mixed with three extra ones at positions 0, 8 and 34, so 7 + 25
    // characters are cut out around them.
    std::string digest = ext.substr(1, 7) + ext.substr(9, 25);
    EXPECT_EQ(digest, G::Md5Sum(std::string_view("QRW_LOCK")));
    EXPECT_EQ(GetBasicKey(), ext);
    EXPECT_EQ(G::Md5Sum(std::vector<uint8_t>{}), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(G::Md5Sum(std::string_view("abc")), G::Md5Sum(std::vector<uint8_t>{'a', 'b', 'c'}));
    EXPECT_FALSE(LoadKeyResourceText("manual").empty());
}

TEST_F(SaveStoreTest, BodyCipherKeepsPaddingZerosAndFailsCleanly) {
    std::string key = GetKey(2), iv = GetKey(3);
    for (size_t len : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 100u}) {
        std::string text(len, 'a');
        auto back = Decrypt(Encrypt(text, key, iv), key, iv);
        ASSERT_TRUE(back) << len;
        ASSERT_GE(back->size(), len);
        EXPECT_EQ(back->substr(0, len), text);
        size_t nuls = back->size() - len;
        EXPECT_LE(nuls, 15u);
        // Length 17 gives 16 - 1 = 15 zeros. The outer remainder turns 16 into 0 for whole blocks.
        EXPECT_EQ(nuls, (16 - len % 16) % 16) << len;
        EXPECT_EQ(back->find_first_not_of('\0', len), std::string::npos);
    }
    std::string utf8 = "\xe5\x88\x98\xe5\xa4\x87 --end-mark--";
    EXPECT_EQ(Decrypt(Encrypt(utf8, key, iv), key, iv)->substr(0, utf8.size()), utf8);
    EXPECT_FALSE(Decrypt("not base64!", key, iv));
    // 20 bytes are valid Base64 content but not whole cipher blocks.
    EXPECT_FALSE(Decrypt(eng::crypto::Base64Encode(std::vector<uint8_t>(20, 1)), key, iv));
}

TEST_F(SaveStoreTest, NoLogLineCarriesKeyMaterial) {
    // The capture must begin before start-up, or lines logged there would go unchecked.
    eng::LogCapture log;
    StartFresh();
    G::D->SaveTables();
    ExpectStop([] { GetKey(9); }, "unknow key index");
    std::vector<std::string> secrets{GetBasicKey(), G::D->encryptStr, GetKey(2), GetKey(3), GetKey(5),
                                     GetKeyMaterial().passPhrase};
    for (const auto& line : log.Lines())
        for (const auto& s : secrets) EXPECT_EQ(line.find(s), std::string::npos) << line;
}
