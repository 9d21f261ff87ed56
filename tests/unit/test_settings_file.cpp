#include "config/SettingsFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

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
        // A mark in front of the code page: the section is still found behind it.
        {"the code page behind a UTF-8 mark", "\xEF\xBB\xBF[SETTINGS]\r\nP=Снимки\r\n", "P",
         "\xEF\xBB\xBF[SETTINGS]\r\nP=-7\r\n"},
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

// UTF-16 code units as bytes behind the mark: for characters the code page has not.
std::string Units(std::initializer_list<unsigned> units, bool bigEndian) {
    std::string bytes;
    for (unsigned unit : units) {
        bytes += char(bigEndian ? unit >> 8 : unit & 0xFF);
        bytes += char(bigEndian ? unit & 0xFF : unit >> 8);
    }
    return bytes;
}

// A file Notepad saved as "Unicode" (LE) or "Unicode big endian" is read as the code page
// file is, and every write leaves it UTF-16 with its mark: the other lines, characters
// beyond the code page among them, stay as they were.
TEST_F(SettingsFileTest, AUtf16FileIsReadAndStaysUtf16) {
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "UTF-16 BE" : "UTF-16 LE");
        const std::string head = gctest::Utf16Of("; мои настройки\r\n[SETTINGS]\r\nСнимать весь экран=884\r\n"
                                       "PATH_TEMPLATE=C:\\Снимки\\$YER\\img$TTL.\r\nAREA_LEFT = \"-5\"\r\nNOTE=",
                                       big);
        // U+4E2D and U+1F600 (a surrogate pair): no place in the code page.
        const std::string user = head + Units({0x4E2D, 0xD83D, 0xDE00}, big) + gctest::Utf16Of("\r\n[OTHER]\r\nX=1\r\n", big).substr(2);
        ASSERT_TRUE(gctest::WriteFileBytes(file.path, user));
        EXPECT_EQ(big ? TextEncoding::utf16be : TextEncoding::utf16le, EncodingOf(user));
        ASSERT_EQ(SettingsFile::Access::read, file.Open());
        EXPECT_FALSE(file.IsRefused());
        EXPECT_EQ(884, NumberOf(file, "SETTINGS", "Снимать весь экран"));
        const SettingsFile::Stored folder = file.Read("SETTINGS", "PATH_TEMPLATE");
        EXPECT_TRUE(folder.lossless);
        EXPECT_EQ("C:\\Снимки\\$YER\\img$TTL.", folder.text);
        EXPECT_EQ(-5, NumberOf(file, "SETTINGS", "AREA_LEFT"));
        const SettingsFile::Stored note = file.Read("SETTINGS", "NOTE");
        EXPECT_TRUE(note.found);
        EXPECT_FALSE(note.lossless);
        EXPECT_EQ(1, NumberOf(file, "OTHER", "X"));
        EXPECT_EQ(user, Contents()) << "reading changed the file";

        EXPECT_TRUE(file.Write("SETTINGS", {{"Снимать весь экран", "374"}, {"AREA_TOP", "7"}}));
        const std::string expected =
            gctest::Utf16Of("; мои настройки\r\n[SETTINGS]\r\nСнимать весь экран=374\r\n"
                  "PATH_TEMPLATE=C:\\Снимки\\$YER\\img$TTL.\r\nAREA_LEFT = \"-5\"\r\nNOTE=", big) +
            Units({0x4E2D, 0xD83D, 0xDE00}, big) + gctest::Utf16Of("\r\nAREA_TOP=7\r\n[OTHER]\r\nX=1\r\n", big).substr(2);
        const std::string written = Contents();
        EXPECT_EQ(expected, written);
        EXPECT_EQ(big ? TextEncoding::utf16be : TextEncoding::utf16le, EncodingOf(written));
        ASSERT_EQ(SettingsFile::Access::read, file.Open());
        EXPECT_EQ(374, NumberOf(file, "SETTINGS", "Снимать весь экран"));
        EXPECT_EQ(7, NumberOf(file, "SETTINGS", "AREA_TOP"));
        EXPECT_EQ(std::string::npos, written.find("Снимать")) << "code page text in a UTF-16 file";
    }
}

// The bytes a write leaves in a UTF-16 file: the key's line replaced, a new one added, a
// file of the mark alone given the section; nothing in another encoding.
TEST(WithValue, KeepsUtf16) {
    for (const bool big : {false, true}) {
        struct Case { const char* label; std::string before; const char* key; std::string after; };
        const Case cases[] = {
            {"in place", gctest::Utf16Of("[SETTINGS]\r\nСнимать весь экран=884\r\nX=1\r\n", big), "Снимать весь экран",
             gctest::Utf16Of("[SETTINGS]\r\nСнимать весь экран=-7\r\nX=1\r\n", big)},
            {"a new key", gctest::Utf16Of("[SETTINGS]\r\nX=1", big), "Снимать область",
             gctest::Utf16Of("[SETTINGS]\r\nX=1\r\nСнимать область=-7\r\n", big)},
            {"the mark alone", gctest::Utf16Of("", big), "AREA_LEFT", gctest::Utf16Of("[SETTINGS]\r\nAREA_LEFT=-7\r\n", big)},
        };
        for (const Case& c : cases)
            EXPECT_EQ(c.after, WithValue(c.before, "SETTINGS", c.key, "-7")) << c.label << (big ? " BE" : " LE");
    }
}

// What the program cannot take as a text of settings is refused whole, as a file too
// large is: read as missing, never written, not even by the counter after a picture.
TEST_F(SettingsFileTest, UndecodableUtf16AndBinaryFilesAreRefusedAndNeverWritten) {
    struct Case { const char* label; std::string bytes; SettingsFile::Access access; };
    const std::string le = gctest::Utf16Of("[SETTINGS]\r\nAREA_LEFT=5\r\n", false);
    const std::string be = gctest::Utf16Of("[SETTINGS]\r\nAREA_LEFT=5\r\n", true);
    std::string png = "\x89PNG\r\n\x1A\n"s + std::string("\0\0\0\rIHDR\0\0\0\x10", 12) + "\r\n[SETTINGS]\r\nAREA_LEFT=5\r\n";
    const Case cases[] = {
        {"UTF-16 LE, an odd byte", le + "x", SettingsFile::Access::undecodable},
        {"UTF-16 BE, an odd byte", be.substr(0, be.size() - 1), SettingsFile::Access::undecodable},
        {"a high surrogate alone", le + Units({0xD83D, 'x'}, false), SettingsFile::Access::undecodable},
        {"a low surrogate alone", be + Units({0xDE00}, true), SettingsFile::Access::undecodable},
        {"a high surrogate at the end", le + Units({0xD83D}, false), SettingsFile::Access::undecodable},
        {"NUL bytes", std::string(4096, '\0'), SettingsFile::Access::binary},
        {"a NUL byte in the header", "[SETTINGS\0]\r\nAREA_LEFT=5\r\n"s, SettingsFile::Access::binary},
        {"a NUL byte in a key", "[SETTINGS]\r\nAREA\0_LEFT=5\r\n"s, SettingsFile::Access::binary},
        {"UTF-16 without its mark", le.substr(2), SettingsFile::Access::binary},
        {"a picture", png, SettingsFile::Access::binary},
        {"UTF-16 of NUL characters", "\xFF\xFE"s + std::string(64, '\0'), SettingsFile::Access::binary},
        {"control bytes above any header", "\x01\x02\x03=\x04\r\n[SETTINGS]\r\nAREA_LEFT=5\r\n",
         SettingsFile::Access::binary},
    };
    for (const Case& c : cases) {
        SettingsFile refused;
        ASSERT_TRUE(refused.SetPath(file.path));
        ASSERT_TRUE(gctest::WriteFileBytes(refused.path, c.bytes));
        EXPECT_EQ(c.access, refused.Open()) << c.label;
        EXPECT_EQ(ERROR_INVALID_DATA, GetLastError()) << c.label;
        EXPECT_TRUE(refused.IsRefused()) << c.label;
        EXPECT_FALSE(refused.Read("SETTINGS", "AREA_LEFT").found) << c.label;
        EXPECT_TRUE(refused.Findings("SETTINGS", {"AREA_LEFT"}).empty()) << c.label;
        EXPECT_TRUE(refused.WriteInt("SETTINGS", "TOTAL_PICTURES", 3)) << c.label;
        EXPECT_TRUE(refused.Write("SETTINGS", {{"AREA_LEFT", "6"}, {"PATH_TEMPLATE", "C:\\"}})) << c.label;
        EXPECT_EQ(c.bytes, Contents()) << c.label << ": the refused file was written";
        if (c.access == SettingsFile::Access::undecodable) {
            EXPECT_EQ(c.bytes, WithValue(c.bytes, "SETTINGS", "AREA_LEFT", "6")) << c.label;
        }
    }

    // Control characters in a value are the user's mistake in that value, said as such:
    // the file is read.
    for (const std::string& value : {"1\0002"s, "\x01\x7F\x80\xFE"s}) {
        ASSERT_TRUE(gctest::WriteFileBytes(file.path, "[SETTINGS]\r\nCORRECT_BOTTOM=" + value + "\r\n"));
        EXPECT_EQ(SettingsFile::Access::read, file.Open());
        EXPECT_EQ(value, file.Read("SETTINGS", "CORRECT_BOTTOM").text);
    }

    // A file that turned binary after the start is not written either; the write says so.
    ASSERT_TRUE(gctest::WriteFileBytes(file.path, "[SETTINGS]\r\nAREA_LEFT=5\r\n"));
    ASSERT_EQ(SettingsFile::Access::read, file.Open());
    ASSERT_TRUE(gctest::WriteFileBytes(file.path, std::string(100, '\0')));
    EXPECT_FALSE(file.WriteInt("SETTINGS", "TOTAL_PICTURES", 3));
    EXPECT_EQ(ERROR_INVALID_DATA, GetLastError());
    EXPECT_EQ(std::string(100, '\0'), Contents());
}

// The profile functions drop one pair of quotes around a value; the program never writes
// them, so the value as written is kept for the rule of values not as it writes them.
TEST_F(SettingsFileTest, AQuotedValueIsTakenWithoutItsQuotesAndKnownAsWritten) {
    struct Case { const char* line; const char* text; const char* asWritten; };
    const Case cases[] = {
        {"V = \"5\" ", "5", "\"5\""}, {"V='5'", "5", "'5'"}, {"V=\"C:\\shots\\\"", "C:\\shots\\", "\"C:\\shots\\\""},
        {"V=\"5'", "\"5'", "\"5'"}, {"V=\"\"5\"\"", "\"5\"", "\"\"5\"\""}, {"V=\"", "\"", "\""}, {"V=5", "5", "5"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(gctest::WriteFileBytes(file.path, std::string("[SETTINGS]\r\n") + c.line + "\r\n"));
        ASSERT_EQ(SettingsFile::Access::read, file.Open());
        const SettingsFile::Stored stored = file.Read("SETTINGS", "V");
        EXPECT_EQ(c.text, stored.text) << c.line;
        EXPECT_EQ(c.asWritten, stored.asWritten) << c.line;
    }
}

// Lines no read takes, each with its line for error.log: a repeated key (the first one
// counts), a repeated section (the first one counts), a key above every header. Keys the
// program does not read, and comments, are not its business.
TEST_F(SettingsFileTest, LinesThatNoReadTakesAreFound) {
    struct Case {
        const char* label;
        std::string bytes;
        std::vector<SettingsFile::Finding> findings;
        const char* used;  // AREA_LEFT as read
    };
    const Case cases[] = {
        {"a repeated key", "[SETTINGS]\r\nAREA_LEFT=5\r\nAREA_TOP=1\r\narea_left = \"7\"\r\nNOTE=a\r\nNOTE=b\r\n",
         {{"AREA_LEFT", 4, "AREA_LEFT=\"7\" — ключ повторён (строка 4), взято значение из строки 2"}}, "5"},
        {"a key three times", "[SETTINGS]\nAREA_LEFT=5\nAREA_LEFT=6\nAREA_LEFT=7\x01\n",
         {{"AREA_LEFT", 3, "AREA_LEFT=6 — ключ повторён (строка 3), взято значение из строки 2"},
          {"AREA_LEFT", 4, "AREA_LEFT=7\\x01 — ключ повторён (строка 4), взято значение из строки 2"}},
         "5"},
        {"a repeated section", "[SETTINGS]\r\nAREA_LEFT=5\r\n[OTHER]\r\nAREA_LEFT=6\r\n[ settings ]\r\nAREA_LEFT=7\r\n",
         {{"SETTINGS", 5, "[SETTINGS] — раздел повторён (строка 5), его ключи не прочитаны, взят раздел из строки 1"}},
         "5"},
        {"keys above every header", "; comment\r\nAREA_LEFT=1\r\nNOTE=x\r\nСнимать весь экран=884\r\n[SETTINGS]\r\n",
         {{"AREA_LEFT", 2, "AREA_LEFT=1 — вне раздела (строка 2, до первого заголовка раздела), не прочитано"},
          {"Снимать весь экран", 4,
           "Снимать весь экран=884 — вне раздела (строка 4, до первого заголовка раздела), не прочитано"}},
         nullptr},
        {"UTF-16", gctest::Utf16Of("[SETTINGS]\r\nСнимать весь экран=884\r\nСнимать весь экран=374\r\n", false),
         {{"Снимать весь экран", 3, "Снимать весь экран=374 — ключ повторён (строка 3), взято значение из строки 2"}},
         nullptr},
        {"nothing to say", "[OTHER]\r\nAREA_LEFT=1\r\nAREA_LEFT=2\r\n[SETTINGS]\r\nAREA_LEFT=3\r\n[OTHER]\r\n", {},
         "3"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(gctest::WriteFileBytes(file.path, c.bytes));
        ASSERT_EQ(SettingsFile::Access::read, file.Open()) << c.label;
        const std::vector<SettingsFile::Finding> found =
            file.Findings("SETTINGS", {"AREA_LEFT", "AREA_TOP", "Снимать весь экран"});
        ASSERT_EQ(c.findings.size(), found.size()) << c.label;
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(c.findings[i].key, found[i].key) << c.label;
            EXPECT_EQ(c.findings[i].line, found[i].line) << c.label;
            EXPECT_EQ(c.findings[i].text, found[i].text) << c.label;
        }
        EXPECT_EQ(c.used != nullptr, file.Read("SETTINGS", "AREA_LEFT").found) << c.label;
        if (c.used) {
            EXPECT_EQ(c.used, file.Read("SETTINGS", "AREA_LEFT").text) << c.label;
        }
        // The user's lines stay: a write changes the first line of the key alone.
        EXPECT_TRUE(file.WriteInt("SETTINGS", "AREA_TOP", 1));
        EXPECT_EQ(WithValue(c.bytes, "SETTINGS", "AREA_TOP", "1"), Contents()) << c.label;
    }
}

// Another program holding the file (no sharing) makes a write fail and say why; the
// file is untouched, and the next write after it lets go succeeds.
TEST_F(SettingsFileTest, AWriteWhileAnotherProgramHoldsTheFileFailsWithItsReason) {
    const std::string user = "[SETTINGS]\r\nTOTAL_PICTURES=4\r\n";
    ASSERT_TRUE(gctest::WriteFileBytes(file.path, user));
    ASSERT_EQ(SettingsFile::Access::read, file.Open());
    HANDLE holder = CreateFileA(file.path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    SetLastError(0);
    EXPECT_FALSE(file.WriteInt("SETTINGS", "TOTAL_PICTURES", 5));
    EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
    CloseHandle(holder);
    EXPECT_EQ(user, Contents());
    EXPECT_TRUE(file.WriteInt("SETTINGS", "TOTAL_PICTURES", 5));
    EXPECT_EQ("[SETTINGS]\r\nTOTAL_PICTURES=5\r\n", Contents());
}

TEST_F(SettingsFileTest, APathThatDoesNotFitIsRefused) {
    std::string tooLong(MAX_PATH, 'p');
    SettingsFile other;
    EXPECT_FALSE(other.SetPath(tooLong.c_str()));
    EXPECT_STREQ("", other.path);
}

}  // namespace
