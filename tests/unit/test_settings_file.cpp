#include "config/SettingsFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(ParseLeadingInt, ReadsTheLeadingNumberAndZeroWithoutDigits) {
    struct Case { const char* text; int value; bool fits; };
    const Case cases[] = {
        {"250", 250, true}, {"-10", -10, true}, {"+7", 7, true}, {"  \t42", 42, true}, {"12abc", 12, true},
        {"abc", 0, true}, {"", 0, true}, {"-", 0, true}, {"0x1F", 0, true},
        {"2147483647", 2147483647, true}, {"-2147483648", -2147483647 - 1, true},
        {"0000000000002147483647", 2147483647, true},
        // Beyond 32 bits: the nearest value, never a wrapped one.
        {"2147483648", 2147483647, false}, {"4294967295", 2147483647, false},
        {"9999999999", 2147483647, false}, {"999999999999999999999999", 2147483647, false},
        {"-2147483649", -2147483647 - 1, false}, {"-99999999999", -2147483647 - 1, false},
    };
    for (const Case& c : cases) {
        bool fits = !c.fits;
        EXPECT_EQ(c.value, ParseLeadingInt(c.text, &fits)) << '"' << c.text << '"';
        EXPECT_EQ(c.fits, fits) << '"' << c.text << '"';
    }
}

TEST(IsValidUtf8, TakesWellFormedSequencesOnly) {
    struct Case { const char* bytes; bool valid; };
    const Case cases[] = {
        {"", true}, {"ascii=1", true}, {"\xD0\xA1\xD0\xBD", true},             // "Сн"
        {"\xE2\x80\x94", true}, {"\xF0\x9F\x98\x80", true},                  // dash, U+1F600
        {"\xD1\xED\xE8\xEC\xE0\xF2\xFC", false},                          // "Снимать" in CP1251
        {"\xC0\xAF", false}, {"\xE0\x80\xAF", false},                       // overlong
        {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false},             // surrogate, > U+10FFFF
        {"\xD0", false}, {"\x80", false},                                    // cut, stray continuation
    };
    for (const Case& c : cases) EXPECT_EQ(c.valid, IsValidUtf8(c.bytes)) << c.bytes;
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

TEST_F(SettingsFileTest, LongValuesAreReadWhole) {
    const std::string text(5000, 'v');
    ASSERT_TRUE(gctest::WriteFileBytes(file.path, "[SETTINGS]\r\nPATH_TEMPLATE=" + text + "\r\n"));
    EXPECT_EQ(text, file.ReadText("SETTINGS", "PATH_TEMPLATE", ""));
    EXPECT_EQ("250", file.ReadText("SETTINGS", "IN_AUTO_PAUSE", "250"));
}

// A value kept as the user wrote it is written back while the program would write its
// substitute; another value replaces it for good.
TEST_F(SettingsFileTest, AKeptTextIsWrittenInsteadOfItsSubstitute) {
    file.KeepAsWritten("Снимать весь экран", "70000", "0");
    EXPECT_TRUE(file.WriteInt("SETTINGS", "Снимать весь экран", 0));
    EXPECT_EQ("70000", file.ReadText("SETTINGS", "Снимать весь экран", ""));
    EXPECT_TRUE(file.WriteInt("SETTINGS", "Снимать весь экран", 884));
    EXPECT_EQ("884", file.ReadText("SETTINGS", "Снимать весь экран", ""));
    EXPECT_EQ(nullptr, file.KeptText("Снимать весь экран"));
    EXPECT_TRUE(file.WriteInt("SETTINGS", "Снимать весь экран", 0));
    EXPECT_EQ("0", file.ReadText("SETTINGS", "Снимать весь экран", ""));
}

// Files as editors save them: UTF-8 with and without the mark becomes the code page's
// bytes; a file in the code page, or ASCII, is left alone.
TEST_F(SettingsFileTest, AUtf8FileIsRewrittenInTheCodePage) {
    const std::string codePage = "[SETTINGS]\r\nСнимать весь экран=884\r\nPATH_TEMPLATE=C:\\Снимки\\\r\n";
    const std::string utf8 =
        "[SETTINGS]\r\n\xD0\xA1\xD0\xBD\xD0\xB8\xD0\xBC\xD0\xB0\xD1\x82\xD1\x8C \xD0\xB2\xD0\xB5\xD1\x81\xD1\x8C "
        "\xD1\x8D\xD0\xBA\xD1\x80\xD0\xB0\xD0\xBD=884\r\nPATH_TEMPLATE=C:\\\xD0\xA1\xD0\xBD\xD0\xB8\xD0\xBC"
        "\xD0\xBA\xD0\xB8\\\r\n";
    struct Case { const char* label; std::string bytes; SettingsFile::Encoding encoding; std::string after; };
    const Case cases[] = {
        {"UTF-8", utf8, SettingsFile::Encoding::utf8, codePage},
        {"UTF-8 with the mark", "\xEF\xBB\xBF" + utf8, SettingsFile::Encoding::utf8, codePage},
        {"a character outside the code page", utf8 + "NOTE=\xE4\xB8\xAD\r\n", SettingsFile::Encoding::utf8Lossy,
         codePage + "NOTE=?\r\n"},
        {"the code page", codePage, SettingsFile::Encoding::codePage, codePage},
        {"ASCII", "[SETTINGS]\r\nAREA_LEFT=5\r\n", SettingsFile::Encoding::codePage, "[SETTINGS]\r\nAREA_LEFT=5\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(gctest::WriteFileBytes(file.path, c.bytes));
        EXPECT_EQ(c.encoding, file.ConvertFromUtf8());
        EXPECT_EQ(c.after, Contents());
        EXPECT_EQ(884 * (c.after == codePage || c.encoding == SettingsFile::Encoding::utf8Lossy),
                  file.ReadInt("SETTINGS", "Снимать весь экран", "0"));
    }
}

TEST_F(SettingsFileTest, APathThatDoesNotFitIsRefused) {
    std::string tooLong(MAX_PATH, 'p');
    SettingsFile other;
    EXPECT_FALSE(other.SetPath(tooLong.c_str()));
    EXPECT_STREQ("", other.path);
}

}  // namespace
