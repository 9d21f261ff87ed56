#include "config/SettingsFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(ParseLeadingInt, ReadsTheLeadingNumberAndZeroWithoutDigits) {
    struct Case { const char* text; int value; };
    const Case cases[] = {
        {"250", 250}, {"-10", -10}, {"+7", 7}, {"  \t42", 42}, {"12abc", 12}, {"abc", 0}, {"", 0},
        {"-", 0}, {"0x1F", 0}, {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"4294967295", -1},  // wraps to 32 bits as the stored members do
    };
    for (const Case& c : cases) EXPECT_EQ(c.value, ParseLeadingInt(c.text)) << '"' << c.text << '"';
}

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(file.SetPath((scratch / "settings.ini").c_str())); }
    std::string Contents() {
        std::vector<unsigned char> b = gctest::ReadFileBytes(file.path);
        return std::string(b.begin(), b.end());
    }
    gctest::ScratchDir scratch{"settingsfile"};
    SettingsFile file;
};

TEST_F(SettingsFileTest, MissingKeysGiveTheirDefaultsAndEmptyValuesGiveNull) {
    EXPECT_EQ(250, file.ReadInt("SETTINGS", "IN_AUTO_PAUSE", "250"));
    EXPECT_EQ(nullptr, file.ReadString("SETTINGS", "PATH_TEMPLATE", ""));
    EXPECT_STREQ("Value not defined", file.ReadString("SETTINGS", "PATH_TEMPLATE", nullptr));
    ASSERT_TRUE(gctest::WriteFileBytes(file.path, "[SETTINGS]\r\nPATH_TEMPLATE=\r\nAREA_LEFT=-10\r\n"));
    EXPECT_EQ(nullptr, file.ReadString("SETTINGS", "PATH_TEMPLATE", ""));
    EXPECT_EQ(-10, file.ReadInt("SETTINGS", "AREA_LEFT", "0"));
}

TEST_F(SettingsFileTest, WritesReplaceValuesInPlaceAndKeepWhatTheProgramDoesNotKnow) {
    ASSERT_TRUE(gctest::WriteFileBytes(file.path,
                                       "[OTHER]\r\nx=1\r\n[SETTINGS]\r\nMY_NOTE=keep me\r\nAREA_LEFT=5\r\n"));
    EXPECT_TRUE(file.WriteInt("SETTINGS", "AREA_LEFT", -10));
    EXPECT_TRUE(file.WriteString("SETTINGS", "Снимать весь экран", "884"));
    std::string text = Contents();
    EXPECT_NE(std::string::npos, text.find("[OTHER]\r\nx=1\r\n")) << text;
    EXPECT_NE(std::string::npos, text.find("MY_NOTE=keep me\r\nAREA_LEFT=-10\r\nСнимать весь экран=884\r\n")) << text;
    EXPECT_EQ(884, file.ReadInt("SETTINGS", "Снимать весь экран", "0"));
}

TEST_F(SettingsFileTest, APathThatDoesNotFitIsRefused) {
    std::string tooLong(MAX_PATH, 'p');
    SettingsFile other;
    EXPECT_FALSE(other.SetPath(tooLong.c_str()));
    EXPECT_STREQ("", other.path);
}

}  // namespace
