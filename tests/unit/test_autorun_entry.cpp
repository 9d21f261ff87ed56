// The Run value's command and how it is recognised, and writing, moving and deleting it in
// the registry: Run keys of the test's own under a scratch key stand for the user's and
// the machine-wide one, opened as a user with or without the right to write them.
#include "config/AutorunEntry.h"

#include <gtest/gtest.h>

namespace {

TEST(AutorunEntry, TheStartFolderIsReadFromDir) {
    struct Case {
        const char* commandLine;
        const char* folder;
    } cases[] = {
        {"\"C:\\Программы Glint\\glintcatcher.exe\" /dir \"C:\\Мои снимки\"", "C:\\Мои снимки"},
        // Other arguments around it; the switch in any letter case.
        {"\"C:\\Glint\\glintcatcher.exe\" /tray /DIR \"D:\\a b\" /x", "D:\\a b"},
        {"C:\\Glint\\glintcatcher.exe /dir D:\\shots", "D:\\shots"},
        // The root of a drive: the backslash before the closing quote is the folder's.
        {"\"C:\\Glint\\glintcatcher.exe\" /dir \"E:\\\"", "E:\\"},
        // No switch, a switch with nothing after it, the program's own path with "/dir" in it.
        {"\"C:\\Glint\\glintcatcher.exe\"", ""},
        {"\"C:\\Glint\\glintcatcher.exe\" /dir", ""},
        {"\"C:\\a /dir \\glintcatcher.exe\"", ""},
        {"\"C:\\Glint\\glintcatcher.exe\" /directory x", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.folder, autorun::StartFolderOf(c.commandLine)) << c.commandLine;
}

TEST(AutorunEntry, TheCommandNamesTheProgramByItsQuotedPathAndIsRecognisedInAnyLetterCase) {
    const autorun::Program program = {"C:\\Program Files\\Glint\\glintcatcher.exe", "C:\\Мои снимки"};
    const std::string command = autorun::StartCommand(program);
    EXPECT_EQ("\"C:\\Program Files\\Glint\\glintcatcher.exe\" /dir \"C:\\Мои снимки\"", command);
    EXPECT_EQ(program.folder, autorun::StartFolderOf(command.c_str()));

    struct Case {
        const char* stored;
        bool startsProgram;
    } cases[] = {
        {"\"C:\\Program Files\\Glint\\glintcatcher.exe\" /dir \"C:\\Мои снимки\"", true},
        {"\"c:\\program files\\glint\\GLINTCATCHER.EXE\" /DIR \"c:\\мои снимки\"", true},
        // An older version kept the command line's other arguments.
        {"\"C:\\Program Files\\Glint\\glintcatcher.exe\" /tray /dir \"C:\\Мои снимки\"", true},
        // Another folder, none, another program, a bare name the shell would search the PATH for.
        {"\"C:\\Program Files\\Glint\\glintcatcher.exe\" /dir \"C:\\Другие\"", false},
        {"\"C:\\Program Files\\Glint\\glintcatcher.exe\"", false},
        {"\"C:\\Program Files\\Glint\\glintcatcher.exe.bak\" /dir \"C:\\Мои снимки\"", false},
        {"glintcatcher /dir \"C:\\Мои снимки\"", false},
        // Unquoted, the path with a space is two arguments: C:\Program would start.
        {"C:\\Program Files\\Glint\\glintcatcher.exe /dir \"C:\\Мои снимки\"", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.startsProgram, autorun::StartsProgram(c.stored, program)) << c.stored;
}

const char valueName[] = "Glintcatcher unit test";
const char scratchKey[] = "Software\\Glintcatcher unit test";
const char runKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr REGSAM readOnly = KEY_QUERY_VALUE;
constexpr REGSAM readWrite = KEY_QUERY_VALUE | KEY_SET_VALUE;

// Two roots of the test's own, "user" and "machine", each with a Run key.
class RunKeysOfTheTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegDeleteTreeA(HKEY_CURRENT_USER, scratchKey);
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(scratchKey) + "\\user").c_str(), 0,
                                                 nullptr, 0, KEY_ALL_ACCESS, nullptr, &userRoot, nullptr));
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(scratchKey) + "\\machine").c_str(), 0,
                                                 nullptr, 0, KEY_ALL_ACCESS, nullptr, &machineRoot, nullptr));
        for (HKEY root : {userRoot, machineRoot}) {
            HKEY run = nullptr;
            ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, runKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &run, nullptr));
            RegCloseKey(run);
        }
    }
    void TearDown() override {
        if (userRoot) RegCloseKey(userRoot);
        if (machineRoot) RegCloseKey(machineRoot);
        RegDeleteTreeA(HKEY_CURRENT_USER, scratchKey);
    }

    static std::string Value(HKEY root) {
        char data[1024] = {};
        DWORD size = sizeof data - 1;
        LONG status = RegGetValueA(root, runKey, valueName, RRF_RT_REG_SZ, nullptr, data, &size);
        return status == ERROR_SUCCESS ? std::string(data) : "(none)";
    }
    static void Store(HKEY root, const std::string& command) {
        ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(root, runKey, valueName, REG_SZ, command.c_str(),
                                                 DWORD(command.size() + 1)));
    }
    // The keys as a user who may write both, or the machine-wide one only read.
    autorun::RunKeys Keys(REGSAM machineAccess = readWrite) const {
        return autorun::RunKeys(userRoot, readWrite, machineRoot, machineAccess);
    }

    const autorun::Program program = {"C:\\Glint\\glintcatcher.exe", "C:\\Снимки"};
    const std::string command = autorun::StartCommand(program);
    HKEY userRoot = nullptr;
    HKEY machineRoot = nullptr;
};

TEST_F(RunKeysOfTheTest, TheValueIsWrittenToTheUsersKeyRecognisedAndDeletedTwiceWithoutError) {
    EXPECT_FALSE(autorun::IsSet(Keys(), valueName, program));
    autorun::Outcome enabled = autorun::Enable(Keys(), valueName, program);
    EXPECT_EQ(ERROR_SUCCESS, enabled.user);
    EXPECT_EQ(ERROR_SUCCESS, enabled.machine);
    EXPECT_EQ(command, Value(userRoot));
    EXPECT_EQ("(none)", Value(machineRoot));
    EXPECT_TRUE(autorun::IsSet(Keys(), valueName, program));
    // Another folder of the same program is not this setting.
    EXPECT_FALSE(autorun::IsSet(Keys(), valueName, {program.path, "C:\\Другие"}));

    for (int round = 0; round < 2; ++round) {
        autorun::Outcome disabled = autorun::Disable(Keys(), valueName, program);
        EXPECT_EQ(ERROR_SUCCESS, disabled.user) << "round " << round;
        EXPECT_EQ(ERROR_SUCCESS, disabled.machine) << "round " << round;
        EXPECT_EQ("(none)", Value(userRoot));
    }
    EXPECT_FALSE(autorun::IsSet(Keys(), valueName, program));
}

TEST_F(RunKeysOfTheTest, AnOlderMachineWideValueCountsAsSetMovesToTheUserAndGoesWhenCleared) {
    // As an older version stored it: the command line, the path in other letters.
    const std::string older = "\"c:\\glint\\GLINTCATCHER.exe\" /dir \"C:\\Снимки\"";
    Store(machineRoot, older);
    EXPECT_TRUE(autorun::IsSet(Keys(), valueName, program));
    autorun::Outcome enabled = autorun::Enable(Keys(), valueName, program);
    EXPECT_EQ(ERROR_SUCCESS, enabled.user);
    EXPECT_EQ(ERROR_SUCCESS, enabled.machine);
    EXPECT_EQ(command, Value(userRoot));
    EXPECT_EQ("(none)", Value(machineRoot));

    Store(machineRoot, older);
    autorun::Outcome disabled = autorun::Disable(Keys(), valueName, program);
    EXPECT_EQ(ERROR_SUCCESS, disabled.user);
    EXPECT_EQ(ERROR_SUCCESS, disabled.machine);
    EXPECT_EQ("(none)", Value(userRoot));
    EXPECT_EQ("(none)", Value(machineRoot));
}

TEST_F(RunKeysOfTheTest, AMachineWideValueForAnotherFolderIsAnotherUsersAndStays) {
    const std::string otherUsers = autorun::StartCommand({program.path, "C:\\Users\\Other\\Снимки"});
    Store(machineRoot, otherUsers);
    EXPECT_FALSE(autorun::IsSet(Keys(), valueName, program));
    EXPECT_EQ(ERROR_SUCCESS, autorun::Enable(Keys(), valueName, program).machine);
    EXPECT_EQ(command, Value(userRoot));
    EXPECT_EQ(otherUsers, Value(machineRoot));
    EXPECT_EQ(ERROR_SUCCESS, autorun::Disable(Keys(), valueName, program).machine);
    EXPECT_EQ(otherUsers, Value(machineRoot));
}

TEST_F(RunKeysOfTheTest, AMachineWideValueThatMayNotBeRemovedIsReportedAndStaysTheOnlyOne) {
    Store(machineRoot, command);
    EXPECT_TRUE(autorun::IsSet(Keys(readOnly), valueName, program));

    autorun::Outcome enabled = autorun::Enable(Keys(readOnly), valueName, program);
    EXPECT_EQ(ERROR_SUCCESS, enabled.user);
    EXPECT_EQ(ERROR_ACCESS_DENIED, enabled.machine);
    EXPECT_EQ(command, Value(machineRoot));
    // The machine-wide value starts the program; a second one would start it twice.
    EXPECT_EQ("(none)", Value(userRoot));

    autorun::Outcome disabled = autorun::Disable(Keys(readOnly), valueName, program);
    EXPECT_EQ(ERROR_SUCCESS, disabled.user);
    EXPECT_EQ(ERROR_ACCESS_DENIED, disabled.machine);
    EXPECT_EQ(command, Value(machineRoot));
}

TEST_F(RunKeysOfTheTest, AUserKeyThatCannotBeWrittenOrOpenedIsReported) {
    const autorun::RunKeys readOnlyUser(userRoot, readOnly, machineRoot, readWrite);
    EXPECT_EQ(ERROR_ACCESS_DENIED, autorun::Enable(readOnlyUser, valueName, program).user);
    EXPECT_EQ("(none)", Value(userRoot));
    Store(userRoot, command);
    EXPECT_EQ(ERROR_ACCESS_DENIED, autorun::Disable(readOnlyUser, valueName, program).user);
    EXPECT_EQ(command, Value(userRoot));

    // A root without a Run key: the key cannot be opened.
    HKEY bare = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(scratchKey) + "\\bare").c_str(), 0,
                                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &bare, nullptr));
    const autorun::RunKeys unopened(bare, readWrite, machineRoot, readWrite);
    EXPECT_FALSE(autorun::IsSet(unopened, valueName, program));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, autorun::Enable(unopened, valueName, program).user);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, autorun::Disable(unopened, valueName, program).user);
    RegCloseKey(bare);
}

}  // namespace
