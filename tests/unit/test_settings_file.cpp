#include "config/SettingsFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace std::string_literals;

TEST(ParseLeadingInt, ReadsTheLeadingNumberAndZeroWithoutDigits) {
    struct Case { const char* text; int value; bool fits; bool digits = true; };
    const Case cases[] = {
        {"250", 250, true}, {"-10", -10, true}, {"+7", 7, true}, {"  \t42", 42, true}, {"12abc", 12, true},
        {"abc", 0, true, false}, {"", 0, true, false}, {"-", 0, true, false}, {" +x", 0, true, false},
        {"0x1F", 0, true},
        {"2147483647", 2147483647, true}, {"-2147483648", -2147483647 - 1, true},
        {"0000000000002147483647", 2147483647, true},
        // Beyond 32 bits: the nearest value, never a wrapped one.
        {"2147483648", 2147483647, false}, {"4294967295", 2147483647, false},
        {"9999999999", 2147483647, false}, {"999999999999999999999999", 2147483647, false},
        {"-2147483649", -2147483647 - 1, false}, {"-99999999999", -2147483647 - 1, false},
    };
    for (const Case& c : cases) {
        bool fits = !c.fits, digits = !c.digits;
        EXPECT_EQ(c.value, ParseLeadingInt(c.text, &fits, &digits)) << '"' << c.text << '"';
        EXPECT_EQ(c.fits, fits) << '"' << c.text << '"';
        EXPECT_EQ(c.digits, digits) << '"' << c.text << '"';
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

// The number a stored value starts with, as the program takes it; 0 for a missing key.
int NumberOf(const SettingsFile& file, const char* section, const char* key) {
    const SettingsFile::Stored stored = file.Read(section, key);
    return stored.found ? ParseLeadingInt(stored.text.c_str()) : 0;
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

TEST_F(SettingsFileTest, MissingKeysAreNotFoundAndEmptyValuesAreFoundEmpty) {
    EXPECT_FALSE(file.Read("SETTINGS", "IN_AUTO_PAUSE").found);
    EXPECT_FALSE(file.Read("SETTINGS", "PATH_TEMPLATE").found);
    ASSERT_TRUE(gctest::WriteFileBytes(file.path, "[SETTINGS]\r\nPATH_TEMPLATE=\r\nAREA_LEFT=-10\r\n"));
    ASSERT_EQ(SettingsFile::Access::read, file.Open());
    const SettingsFile::Stored empty = file.Read("SETTINGS", "PATH_TEMPLATE");
    EXPECT_TRUE(empty.found);
    EXPECT_EQ("", empty.text);
    EXPECT_EQ(-10, NumberOf(file, "SETTINGS", "AREA_LEFT"));
}

TEST_F(SettingsFileTest, WritesReplaceValuesInPlaceAndKeepWhatTheProgramDoesNotKnow) {
    ASSERT_TRUE(gctest::WriteFileBytes(file.path,
                                       "[OTHER]\r\nx=1\r\n[SETTINGS]\r\nMY_NOTE=keep me\r\nAREA_LEFT=5\r\n"));
    EXPECT_TRUE(file.WriteInt("SETTINGS", "AREA_LEFT", -10));
    EXPECT_TRUE(file.WriteString("SETTINGS", "Снимать весь экран", "884"));
    std::string text = Contents();
    EXPECT_NE(std::string::npos, text.find("[OTHER]\r\nx=1\r\n")) << text;
    EXPECT_NE(std::string::npos, text.find("MY_NOTE=keep me\r\nAREA_LEFT=-10\r\nСнимать весь экран=884\r\n")) << text;
    ASSERT_EQ(SettingsFile::Access::read, file.Open());
    EXPECT_EQ(884, NumberOf(file, "SETTINGS", "Снимать весь экран"));
}

TEST_F(SettingsFileTest, LongValuesAreReadWhole) {
    const std::string text(5000, 'v');
    ASSERT_TRUE(gctest::WriteFileBytes(file.path, "[SETTINGS]\r\nPATH_TEMPLATE=" + text + "\r\n"));
    ASSERT_EQ(SettingsFile::Access::read, file.Open());
    EXPECT_EQ(text, file.Read("SETTINGS", "PATH_TEMPLATE").text);
}

// A key kept as the user wrote it: its line stays while the program would write its
// substitute; another value replaces the line for good.
TEST_F(SettingsFileTest, AKeptLineStaysWhileTheProgramWouldWriteItsSubstitute) {
    const std::string user = "[SETTINGS]\r\nСнимать весь экран = 12abc ; Shift+F7?\r\n";
    ASSERT_TRUE(gctest::WriteFileBytes(file.path, user));
    file.KeepAsWritten("Снимать весь экран", "12");
    EXPECT_TRUE(file.WriteInt("SETTINGS", "Снимать весь экран", 12));
    EXPECT_EQ(user, Contents());
    EXPECT_TRUE(file.IsKept("Снимать весь экран"));
    EXPECT_TRUE(file.WriteInt("SETTINGS", "Снимать весь экран", 884));
    EXPECT_EQ("[SETTINGS]\r\nСнимать весь экран=884\r\n", Contents());
    EXPECT_FALSE(file.IsKept("Снимать весь экран"));
    EXPECT_TRUE(file.WriteInt("SETTINGS", "Снимать весь экран", 12));
    ASSERT_EQ(SettingsFile::Access::read, file.Open());
    EXPECT_EQ("12", file.Read("SETTINGS", "Снимать весь экран").text);
}

// Lines as the profile functions take them: names in any case, blanks and one pair of
// quotes around the value dropped, the first section and the first key of a name.
TEST_F(SettingsFileTest, ReadsAsTheProfileFunctionsDo) {
    ASSERT_TRUE(gctest::WriteFileBytes(file.path, "AREA_LEFT=1\r\n[other]\nAREA_LEFT=2\n[ settings ]\r\n"
                                                  "  area_left =  \"-3\"  \r\nAREA_LEFT=4\r\nснимать ВЕСЬ экран=884\r"
                                                  "JUST A NOTE\r\nAREA_TOP\r\n[SETTINGS]\r\nAREA_RIGHT=9\r\n"));
    ASSERT_EQ(SettingsFile::Access::read, file.Open());
    EXPECT_EQ(-3, NumberOf(file, "SETTINGS", "AREA_LEFT"));
    EXPECT_EQ(884, NumberOf(file, "SETTINGS", "Снимать весь экран"));
    const SettingsFile::Stored noValue = file.Read("SETTINGS", "AREA_TOP");
    EXPECT_TRUE(noValue.found);
    EXPECT_EQ("", noValue.text);
    EXPECT_FALSE(file.Read("SETTINGS", "AREA_RIGHT").found) << "only the first section of a name counts";
    EXPECT_EQ(2, NumberOf(file, "OTHER", "AREA_LEFT"));
}

// The file is read once, at the start: later reads take the values from that copy. A
// write of many values reads the file anew (lines added meanwhile stay) and replaces it
// once, each value as a write of its own would leave it; a kept line stays.
TEST_F(SettingsFileTest, ReadOnceAndWrittenWholeForManyValues) {
    ASSERT_TRUE(gctest::WriteFileBytes(file.path, "[SETTINGS]\r\nAREA_LEFT=5\r\nAREA_TOP = 3x\r\n"));
    ASSERT_EQ(SettingsFile::Access::read, file.Open());
    ASSERT_TRUE(gctest::WriteFileBytes(file.path, "[SETTINGS]\r\nAREA_LEFT=6\r\nAREA_TOP = 3x\r\nNOTE=new\r\n"));
    EXPECT_EQ(5, NumberOf(file, "SETTINGS", "AREA_LEFT"));
    EXPECT_FALSE(file.Read("SETTINGS", "NOTE").found);

    file.KeepAsWritten("AREA_TOP", "3");
    EXPECT_TRUE(file.Write("SETTINGS", {{"AREA_LEFT", "-1"}, {"AREA_TOP", "3"}, {"Снимать весь экран", "884"},
                                        {"AREA_RIGHT", "7"}}));
    EXPECT_EQ("[SETTINGS]\r\nAREA_LEFT=-1\r\nAREA_TOP = 3x\r\nNOTE=new\r\nСнимать весь экран=884\r\nAREA_RIGHT=7\r\n",
              Contents());
    EXPECT_FALSE(gctest::FileExists(std::string(file.path) + ".new")) << "the new file was left beside";
}

// What a write leaves: the key's line replaced where it stands, a missing key after the
// section's last line, a missing section at the end; every other byte as it was.
TEST(WithValue, ChangesOnlyTheKeysLine) {
    struct Case { const char* label; std::string before; const char* key; std::string after; };
    const Case cases[] = {
        {"in place", "[SETTINGS]\r\n AREA_LEFT = 5 \r\nX=1\r\n", "AREA_LEFT", "[SETTINGS]\r\nAREA_LEFT=-7\r\nX=1\r\n"},
        {"a key without a value", "[SETTINGS]\nAREA_LEFT\n", "AREA_LEFT", "[SETTINGS]\nAREA_LEFT=-7\n"},
        {"at the section's end", "[SETTINGS]\r\nX=1\r\n\r\n[OTHER]\r\nY=2\r\n", "AREA_LEFT",
         "[SETTINGS]\r\nX=1\r\nAREA_LEFT=-7\r\n\r\n[OTHER]\r\nY=2\r\n"},
        {"after a last line without a break", "[SETTINGS]\r\nX=1", "AREA_LEFT", "[SETTINGS]\r\nX=1\r\nAREA_LEFT=-7\r\n"},
        {"a new section", "[OTHER]\r\nY=2", "AREA_LEFT", "[OTHER]\r\nY=2\r\n[SETTINGS]\r\nAREA_LEFT=-7\r\n"},
        {"a new file", "", "AREA_LEFT", "[SETTINGS]\r\nAREA_LEFT=-7\r\n"},
        {"a NUL in another line", "[SETTINGS]\r\nX=1\0002\r\nAREA_LEFT=5\r\n"s, "AREA_LEFT",
         "[SETTINGS]\r\nX=1\0002\r\nAREA_LEFT=-7\r\n"s},
        // UTF-8 stays UTF-8, the mark included: "Снимки" and U+4E2D.
        {"UTF-8", "\xEF\xBB\xBF[SETTINGS]\r\nP=C:\\\xD0\xA1\xD0\xBD\xD0\xB8\xD0\xBC\xD0\xBA\xD0\xB8\xE4\xB8\xAD\r\n",
         "Снимать весь экран",
         "\xEF\xBB\xBF[SETTINGS]\r\nP=C:\\\xD0\xA1\xD0\xBD\xD0\xB8\xD0\xBC\xD0\xBA\xD0\xB8\xE4\xB8\xAD\r\n"
         "\xD0\xA1\xD0\xBD\xD0\xB8\xD0\xBC\xD0\xB0\xD1\x82\xD1\x8C \xD0\xB2\xD0\xB5\xD1\x81\xD1\x8C "
         "\xD1\x8D\xD0\xBA\xD1\x80\xD0\xB0\xD0\xBD=-7\r\n"},
        {"the code page", "[SETTINGS]\r\nP=C:\\Снимки\r\n", "Снимать весь экран",
         "[SETTINGS]\r\nP=C:\\Снимки\r\nСнимать весь экран=-7\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.after, WithValue(c.before, "SETTINGS", c.key, "-7")) << c.label;
}

// A file saved as UTF-8 by an editor is read as UTF-8 in memory and never rewritten
// into another encoding; a value with characters the code page has not says so.
TEST_F(SettingsFileTest, AUtf8FileIsReadInMemoryAndStaysUtf8) {
    const std::string utf8 =
        "[SETTINGS]\r\n\xD0\xA1\xD0\xBD\xD0\xB8\xD0\xBC\xD0\xB0\xD1\x82\xD1\x8C \xD0\xB2\xD0\xB5\xD1\x81\xD1\x8C "
        "\xD1\x8D\xD0\xBA\xD1\x80\xD0\xB0\xD0\xBD=884\r\nPATH_TEMPLATE=C:\\\xD0\xA1\xD0\xBD\xD0\xB8\xD0\xBC"
        "\xD0\xBA\xD0\xB8\\\r\nNOTE=\xE4\xB8\xAD\r\n";
    for (const std::string& bytes : {utf8, "\xEF\xBB\xBF" + utf8}) {
        ASSERT_TRUE(gctest::WriteFileBytes(file.path, bytes));
        EXPECT_EQ(TextEncoding::utf8, EncodingOf(bytes));
        EXPECT_EQ(SettingsFile::Access::read, file.Open());
        EXPECT_EQ(884, NumberOf(file, "SETTINGS", "Снимать весь экран"));
        const SettingsFile::Stored folder = file.Read("SETTINGS", "PATH_TEMPLATE");
        EXPECT_TRUE(folder.lossless);
        EXPECT_EQ("C:\\Снимки\\", folder.text);
        const SettingsFile::Stored note = file.Read("SETTINGS", "NOTE");
        EXPECT_FALSE(note.lossless);
        EXPECT_EQ("?", note.text);
        EXPECT_EQ(bytes, Contents()) << "reading changed the file";
    }
    EXPECT_EQ(TextEncoding::codePage, EncodingOf("[SETTINGS]\r\nСнимать весь экран=884\r\n"));
    EXPECT_EQ(TextEncoding::codePage, EncodingOf("[SETTINGS]\r\nAREA_LEFT=5\r\n"));
}

// A file the program cannot read whole is the user's: reads give the defaults and no
// write touches it.
TEST_F(SettingsFileTest, AFileTooLargeOrUnreadableIsNeverWritten) {
    std::string large = "[SETTINGS]\r\nAREA_LEFT=5\r\nNOTE=" + std::string(settingsSizeLimit, 'n') + "\r\n";
    ASSERT_TRUE(gctest::WriteFileBytes(file.path, large));
    EXPECT_EQ(SettingsFile::Access::tooLarge, file.Open());
    EXPECT_EQ(ERROR_FILE_TOO_LARGE, GetLastError());
    EXPECT_TRUE(file.IsRefused());
    EXPECT_EQ(0, NumberOf(file, "SETTINGS", "AREA_LEFT"));
    EXPECT_TRUE(file.WriteInt("SETTINGS", "AREA_LEFT", 7));
    EXPECT_EQ(large.size(), Contents().size());
    EXPECT_EQ(0u, Contents().find("[SETTINGS]\r\nAREA_LEFT=5\r\n"));

    // The largest file read is the limit itself.
    SettingsFile limit;
    ASSERT_TRUE(limit.SetPath((scratch / "limit.ini").c_str()));
    const std::string head = "[SETTINGS]\r\nAREA_LEFT=5\r\nNOTE=";
    ASSERT_TRUE(gctest::WriteFileBytes(limit.path, head + std::string(settingsSizeLimit - head.size(), 'n')));
    EXPECT_EQ(SettingsFile::Access::read, limit.Open());
    EXPECT_EQ(5, NumberOf(limit, "SETTINGS", "AREA_LEFT"));

    SettingsFile folder;
    ASSERT_TRUE(folder.SetPath((scratch / "folder.ini").c_str()));
    ASSERT_TRUE(CreateDirectoryA(folder.path, nullptr));
    EXPECT_EQ(SettingsFile::Access::unreadable, folder.Open());
    EXPECT_TRUE(folder.IsRefused());
    EXPECT_TRUE(folder.WriteInt("SETTINGS", "AREA_LEFT", 7));
    EXPECT_TRUE(gctest::DirectoryExists(folder.path));

    SettingsFile missing;
    ASSERT_TRUE(missing.SetPath((scratch / "missing.ini").c_str()));
    EXPECT_EQ(SettingsFile::Access::missing, missing.Open());
    EXPECT_TRUE(missing.WriteInt("SETTINGS", "AREA_LEFT", 7));
    ASSERT_EQ(SettingsFile::Access::read, missing.Open());
    EXPECT_EQ(7, NumberOf(missing, "SETTINGS", "AREA_LEFT"));
    EXPECT_FALSE(gctest::FileExists(std::string(missing.path) + ".new")) << "the new file was left beside";
}

TEST_F(SettingsFileTest, APathThatDoesNotFitIsRefused) {
    std::string tooLong(MAX_PATH, 'p');
    SettingsFile other;
    EXPECT_FALSE(other.SetPath(tooLong.c_str()));
    EXPECT_STREQ("", other.path);
}

}  // namespace
