// The Run value's stored form, and writing, recognising and deleting a value under the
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
