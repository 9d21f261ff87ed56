// The Run value's stored form and its start folder, and writing, recognising and deleting a value under the
// machine-wide Run key of the real registry (a test value of its own).
#include "config/AutorunEntry.h"

#include <gtest/gtest.h>

namespace {

TEST(AutorunEntry, OnlyAnUnquotedProgramPathWithSpacesGetsQuotes) {
    const char program[] = "C:\\Program Files\\Glint\\glintcatcher.exe";
    struct Case {
        const char* commandLine;
        const char* programPath;
        const char* stored;
    } cases[] = {
        {"C:\\Program Files\\Glint\\glintcatcher.exe", program, "\"C:\\Program Files\\Glint\\glintcatcher.exe\""},
        {"C:\\Program Files\\Glint\\glintcatcher.exe /tray", program,
         "\"C:\\Program Files\\Glint\\glintcatcher.exe\" /tray"},
        // The command line names the program in other letter case: still the program.
        {"c:\\program files\\glint\\GLINTCATCHER.EXE", program, "\"c:\\program files\\glint\\GLINTCATCHER.EXE\""},
        {"\"C:\\Program Files\\Glint\\glintcatcher.exe\" /tray", program,
         "\"C:\\Program Files\\Glint\\glintcatcher.exe\" /tray"},
        {"C:\\Tools\\glintcatcher.exe /a b", "C:\\Tools\\glintcatcher.exe", "C:\\Tools\\glintcatcher.exe /a b"},
        // A command line that does not begin with the program's path is left alone.
        {"glintcatcher.exe", program, "glintcatcher.exe"},
        {"C:\\Program Files\\Glint\\glintcatcher.exe.bak", program, "C:\\Program Files\\Glint\\glintcatcher.exe.bak"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.stored, autorun::StoredForm(c.commandLine, c.programPath)) << c.commandLine;
}

TEST(AutorunEntry, TheStartFolderIsReadFromDirAndTakenOutAgain) {
    struct Case {
        const char* commandLine;
        const char* folder;   // StartFolderOf
        const char* without;  // WithoutStartFolder
    } cases[] = {
        {"\"C:\\Программы Glint\\glintcatcher.exe\" /dir \"C:\\Мои снимки\"", "C:\\Мои снимки",
         "\"C:\\Программы Glint\\glintcatcher.exe\""},
        // Other arguments stay where they were; the switch in any letter case.
        {"\"C:\\Glint\\glintcatcher.exe\" /tray /DIR \"D:\\a b\" /x", "D:\\a b", "\"C:\\Glint\\glintcatcher.exe\" /tray /x"},
        {"C:\\Glint\\glintcatcher.exe /dir D:\\shots", "D:\\shots", "C:\\Glint\\glintcatcher.exe"},
        // The root of a drive: the backslash before the closing quote is the folder's.
        {"\"C:\\Glint\\glintcatcher.exe\" /dir \"E:\\\"", "E:\\", "\"C:\\Glint\\glintcatcher.exe\""},
        // No switch, a switch with nothing after it, the program's own path with "/dir" in it.
        {"\"C:\\Glint\\glintcatcher.exe\"", "", "\"C:\\Glint\\glintcatcher.exe\""},
        {"\"C:\\Glint\\glintcatcher.exe\" /dir", "", "\"C:\\Glint\\glintcatcher.exe\""},
        {"\"C:\\a /dir \\glintcatcher.exe\"", "", "\"C:\\a /dir \\glintcatcher.exe\""},
        {"\"C:\\Glint\\glintcatcher.exe\" /directory x", "", "\"C:\\Glint\\glintcatcher.exe\" /directory x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.folder, autorun::StartFolderOf(c.commandLine)) << c.commandLine;
        EXPECT_EQ(c.without, autorun::WithoutStartFolder(c.commandLine)) << c.commandLine;
    }
    // What the value gets reads back as the same folder and the same command.
    const std::string stored = autorun::WithStartFolder("\"C:\\Glint\\glintcatcher.exe\" /tray", "C:\\Мои снимки");
    EXPECT_EQ("\"C:\\Glint\\glintcatcher.exe\" /tray /dir \"C:\\Мои снимки\"", stored);
    EXPECT_EQ("C:\\Мои снимки", autorun::StartFolderOf(stored.c_str()));
    EXPECT_EQ("\"C:\\Glint\\glintcatcher.exe\" /tray", autorun::WithoutStartFolder(stored.c_str()));
}

TEST(AutorunEntry, WrittenValueMatchesByteForByteAndDeletingTwiceIsNoError) {
    const char name[] = "Glintcatcher unit test";
    const std::string command = "\"C:\\Glint\\glintcatcher.exe\" /x";
    ASSERT_EQ(ERROR_SUCCESS, autorun::Write(name, command));
    EXPECT_TRUE(autorun::Matches(name, command));
    EXPECT_FALSE(autorun::Matches(name, "\"C:\\GLINT\\glintcatcher.exe\" /x"));
    EXPECT_FALSE(autorun::Matches(name, "\"C:\\Glint\\glintcatcher.exe\""));
    EXPECT_FALSE(autorun::Matches(name, command + " more"));
    EXPECT_EQ(ERROR_SUCCESS, autorun::Delete(name));
    EXPECT_FALSE(autorun::Matches(name, command));
    EXPECT_EQ(ERROR_SUCCESS, autorun::Delete(name));
}

}  // namespace
