// settings.ini: what a start reads from the current directory's file, what exit writes
// back, and how hotkeys that cannot be registered at start-up are logged and kept.
// Driven from outside the real program.
#include "driver/Driver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace gce2e;

namespace {

const int slotCount = 9;
// Hotkey keys, slot by slot.
const char* const hotkeyKeys[slotCount] = {
    "Снимать активное окно",     "Снимать активное дочернее окно", "Снимать клиентскую область",
    "Снимать весь экран",        "Снимать область",                "Снимать окно под курсором",
    "Выделять область",          "Начать автосъёмку",              "Остановить автосъёмку",
};
const char loadLabel[] = "LoadSettingsFromFile:";

struct Setting {
    std::string key;
    std::string value;
};
using Settings = std::vector<Setting>;

// Every key in the order of the file that a start without one writes, with the values
// written then: the template the user never set stays empty.
Settings Defaults(const std::string&) {
    Settings all;
    for (const char* key : hotkeyKeys) all.push_back({key, "0"});
    const Settings rest = {
        {"AREA_LEFT", "0"},           {"AREA_TOP", "0"},
        {"AREA_RIGHT", "0"},          {"AREA_BOTTOM", "0"},
        {"ON_DBL_SHOW_MAIN", "1"},    {"TOTAL_PICTURES", "0"},
        {"IN_AUTO_PAUSE", "250"},     {"CHECK_MENU", "0"},
        {"AUTO_ACTION", "1"},         {"CAPTURE_WITH_CURSOR", "1"},
        {"CAPTURE_VIDEO", "0"},       {"SHOW_WHERE_SAVE_MENU", "0"},
        {"COMPRESSION_TYPE", "1"},    {"JPG_QUALITY", "100"},
        {"PATH_TEMPLATE", ""},
        {"COORECT_LEFT", "0"},        {"CORRECT_TOP", "0"},
        {"CORRECT_RIGHT", "0"},       {"CORRECT_BOTTOM", "0"},
        {"CAPTURE_DELAY", "0"},       {"NOTIFY_ON_SAVE", "1"},
        {"COPY_ON_SAVE", "0"},
    };
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

// The value of a key that the list holds.
std::string& ValueOf(Settings& settings, const std::string& key) {
    for (Setting& s : settings)
        if (s.key == key) return s.value;
    ADD_FAILURE() << "no key " << key;
    static std::string none;
    return none;
}

// Lines as the profile functions write them.
std::string Lines(const Settings& settings) {
    std::string text;
    for (const Setting& s : settings) text += s.key + "=" + s.value + "\r\n";
    return text;
}

std::string SettingsFile(const Settings& settings) {
    return "[SETTINGS]\r\n" + Lines(settings);
}


::testing::AssertionResult SameBytes(const std::string& expected, const std::string& seen) {
    if (expected == seen) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << expected.size() << " bytes:\n"
                                         << ShowLineBreaks(expected) << "\nseen " << seen.size() << " bytes:\n"
                                         << ShowLineBreaks(seen);
}

WORD ControlForm(const char* code) {
    return WORD(std::atoi(code));
}

// "Выход" from the tray menu of a process that the fixture did not start.
long ExitThroughTheTrayMenuOf(AppProcess& process) {
    const std::vector<MenuEntry> tray = ProgramMenu(134, 0);
    if (tray.empty()) return -1;
    SetCursorPos(restingPoint.x, restingPoint.y);
    SendTrayMouseTo(process.MainWindow(), WM_RBUTTONDOWN, restingPoint);
    if (!WaitForPopupMenu(process.Id())) return -1;
    ChooseByKeyboard(tray, tray.size() - 1);
    return process.WaitForExit();
}

using SettingsFileTest = GlintcatcherApp;

TEST_F(SettingsFileTest, WithoutAFileExitWritesEveryKeyWithItsDefault) {
    ASSERT_FALSE(HasFile("settings.ini"));
    ASSERT_TRUE(Start());
    EXPECT_EQ(0, ExitThroughTrayMenu());

    EXPECT_TRUE(SameBytes(SettingsFile(Defaults(Folder())), ReadFile("settings.ini")));
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
}

TEST_F(SettingsFileTest, ValuesAsTheProgramWritesThemAreTakenSilentlyAndForeignLinesStay) {
    struct Case {
        const char* key;
        const char* stored;
        const char* written;
    };
    const Case cases[] = {
        {hotkeyKeys[0], "0", "0"},
        {"AREA_LEFT", "-10", "-10"},
        {"AREA_TOP", " 7 ", "7"},                   // blanks around a value are no part of it
        {"AREA_RIGHT", "300", "300"},
        {"ON_DBL_SHOW_MAIN", "0", "0"},
        {"TOTAL_PICTURES", "\t42", "42"},
        {"IN_AUTO_PAUSE", "100", "100"},
        {"CHECK_MENU", "1", "1"},
        {"AUTO_ACTION", "3", "3"},
        {"CAPTURE_WITH_CURSOR", "0", "0"},
        {"SHOW_WHERE_SAVE_MENU", "1", "1"},
        {"COMPRESSION_TYPE", "2", "2"},
        {"JPG_QUALITY", "0", "0"},
        {"PATH_TEMPLATE", "", ""},                  // empty: the current directory, whichever it is
        {"COORECT_LEFT", "-3", "-3"},
        {"CORRECT_TOP", "-2147483648", "-2147483648"},
        {"CORRECT_RIGHT", "1", "1"},
        {"CORRECT_BOTTOM", "2147483647", "2147483647"},
        {"CAPTURE_DELAY", "30", "30"},
        {"NOTIFY_ON_SAVE", "0", "0"},
        {"COPY_ON_SAVE", "1", "1"},
    };
    Settings stored = Defaults(Folder()), written = stored;
    for (const Case& c : cases) {
        ValueOf(stored, c.key) = c.stored;
        ValueOf(written, c.key) = c.written;
    }
    // A key the program does not know, among its own.
    const Setting foreign = {"VERSION", "3.1"};
    stored.insert(stored.begin() + slotCount, foreign);
    written.insert(written.begin() + slotCount, foreign);
    // Keys of other sections, one of them with a name of the program's.
    const std::string before = "[FIRST]\r\nAREA_LEFT=99\r\n", after = "[OTHER]\r\nx=1\r\n";
    WriteSettings(before + SettingsFile(stored) + after);

    ASSERT_TRUE(Start());
    EXPECT_EQ(0, ExitThroughTrayMenu());

    EXPECT_TRUE(SameBytes(before + SettingsFile(written) + after, ReadFile("settings.ini")));
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
}

TEST_F(SettingsFileTest, HotkeysAreRegisteredAndWrittenBackAsStored) {
    struct Case {
        int slot;
        const char* stored;  // control form
        const char* written;
    };
    const Case cases[] = {
        {3, "884", "884"},    // Ctrl+Shift+F5
        {5, "1107", "1107"},  // Alt+S
        {6, "2084", "2084"},  // Home, extended
        {4, "2094", "2094"},  // Delete, extended
        {7, "294", "294"},    // Shift+Up, not extended
        {8, "1915", "1915"},  // Ctrl+Alt+Shift+F12
    };
    Settings stored = Defaults(Folder()), written = stored;
    for (const Case& c : cases) {
        ASSERT_TRUE(CanRegisterHotkey(FromControlForm(ControlForm(c.stored))))
            << Describe(FromControlForm(ControlForm(c.stored))) << " is taken before the program starts";
        ValueOf(stored, hotkeyKeys[c.slot]) = c.stored;
        ValueOf(written, hotkeyKeys[c.slot]) = c.written;
    }
    // A template is kept as text: its tokens are not expanded into what is written.
    const std::string pattern = PathOf("shots\\$YER-$MTH\\img$TTL.");
    ValueOf(stored, "PATH_TEMPLATE") = ValueOf(written, "PATH_TEMPLATE") = pattern;
    WriteSettings(SettingsFile(stored));

    ASSERT_TRUE(Start());
    for (const Case& c : cases) {
        const KeyCombination combination = FromControlForm(ControlForm(c.stored));
        EXPECT_FALSE(CanRegisterHotkey(combination))
            << "the program did not register " << Describe(combination) << " of slot " << c.slot;
    }
    EXPECT_TRUE(TrayIconShows(TrayPicture::normalIcon));
    EXPECT_EQ(0, ExitThroughTrayMenu());

    EXPECT_TRUE(SameBytes(SettingsFile(written), ReadFile("settings.ini")));
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
}

TEST_F(SettingsFileTest, EachCurrentDirectoryHasItsOwnFile) {
    // The fixture's folder holds a distinctive counter; the other folder has no file.
    const std::string distinctive = "[SETTINGS]\r\nTOTAL_PICTURES=77\r\n";
    WriteSettings(distinctive);
    gctest::ScratchDir other("gc-e2e-other");
    ASSERT_FALSE(other.Path().empty());

    AppProcess elsewhere;
    ASSERT_TRUE(elsewhere.Launch(GlintcatcherExe(), other.Path())) << "error " << GetLastError();
    ASSERT_TRUE(elsewhere.WaitUntilReady()) << "the program did not get ready in " << other.Path();
    EXPECT_EQ(0, ExitThroughTheTrayMenuOf(elsewhere));
    EXPECT_TRUE(SameBytes(SettingsFile(Defaults(other.Path())), ReadBytes(other / "settings.ini")));
    EXPECT_TRUE(SameBytes(distinctive, ReadFile("settings.ini"))) << "the other folder's run wrote here";

    ASSERT_TRUE(Start());
    EXPECT_EQ(0, ExitThroughTrayMenu());
    // Keys that were missing come after those that the file held.
    Settings rest = Defaults(Folder());
    rest.erase(std::remove_if(rest.begin(), rest.end(), [](const Setting& s) { return s.key == "TOTAL_PICTURES"; }),
               rest.end());
    EXPECT_TRUE(SameBytes(distinctive + Lines(rest), ReadFile("settings.ini")));
    EXPECT_TRUE(SameBytes(SettingsFile(Defaults(other.Path())), ReadBytes(other / "settings.ini")))
        << "this folder's run wrote into the other folder";
}

// A portable copy moved elsewhere: the template nobody set is written empty, so that
// the pictures go into the folder the program now starts in; the same with /dir, as the
// start with Windows starts it.
TEST_F(SettingsFileTest, AMovedFolderTakesItsPicturesAlong) {
    ASSERT_TRUE(CreateDirectoryA(PathOf("first").c_str(), nullptr));
    const std::string firstExe = CopyOfProgram("first\\Glintcatcher");
    ASSERT_FALSE(firstExe.empty());
    const std::string first = PathOf("first\\Glintcatcher");
    ASSERT_TRUE(gctest::WriteFileBytes(first + "\\settings.ini", std::string("[SETTINGS]\r\n") + hotkeyKeys[3] +
                                                                      "=374\r\n"));
    ASSERT_TRUE(Start(firstExe, "", first));
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_EQ("", IniValue(first + "\\settings.ini", "PATH_TEMPLATE"));
    EXPECT_NE(std::string::npos, ReadBytes(first + "\\settings.ini").find("\r\nPATH_TEMPLATE=\r\n"));

    const std::string moved = PathOf("moved");
    ASSERT_TRUE(CreateDirectoryA(moved.c_str(), nullptr));
    ASSERT_TRUE(MoveFileA(first.c_str(), (moved + "\\Glintcatcher").c_str())) << GetLastError();
    const std::string second = moved + "\\Glintcatcher";
    ASSERT_TRUE(Start(second + "\\glintcatcher.exe", "", second));
    PressCombination({MOD_SHIFT, VK_F7});
    EXPECT_TRUE(WaitForFile(second + "\\img000.PNG")) << "no picture in the folder the program moved to";
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_FALSE(gctest::DirectoryExists(first)) << "the old folder was made again";
    EXPECT_EQ("", IniValue(second + "\\settings.ini", "PATH_TEMPLATE"));

    // Moved once more and started with /dir from another current directory.
    const std::string third = PathOf("third");
    ASSERT_TRUE(MoveFileA(second.c_str(), third.c_str())) << GetLastError();
    const std::string thirdExe = third + "\\glintcatcher.exe";
    ASSERT_TRUE(Start(thirdExe, "\"" + thirdExe + "\" /dir \"" + third + "\"", Folder()));
    PressCombination({MOD_SHIFT, VK_F7});
    EXPECT_TRUE(WaitForFile(third + "\\img001.PNG")) << "no picture in the folder given with /dir";
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_EQ("", IniValue(third + "\\settings.ini", "PATH_TEMPLATE"));
    EXPECT_EQ("2", IniValue(third + "\\settings.ini", "TOTAL_PICTURES"));
    EXPECT_FALSE(HasFile("img000.PNG") || HasFile("img001.PNG")) << "a picture went to the current directory";
    EXPECT_FALSE(HasFile("settings.ini"));
}

// A template that the user set stays as the user set it, also when it names the folder
// the program starts in.
TEST_F(SettingsFileTest, ATemplateTheUserSetIsKeptAsWritten) {
    const std::string here = AsCurrentDirectory(Folder()) + "\\";
    WriteSettings("[SETTINGS]\r\nPATH_TEMPLATE=" + here + "\r\n");
    ASSERT_TRUE(Start());
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_EQ(here, Stored("PATH_TEMPLATE"));
}

// ---------------------------------------------------------------------------------
// Hotkeys that another program holds when the program starts: one log line per slot, in
// slot order, with the registration's own reason, the error tip, and the slot written
// back as the user set it, so that a later start can register it.

std::string Stamp(const SYSTEMTIME& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d/%d %d:%d:%d - ", t.wDay, t.wMonth, t.wYear, t.wHour, t.wMinute,
                  t.wSecond);
    return text;
}

// The time stamp at the start of text for a local time from `from` to `to` (whole
// seconds); the stamp of `from` when none matches, so that the difference shows.
std::string StampAt(const std::string& text, const SYSTEMTIME& from, const SYSTEMTIME& to) {
    auto ticks = [](SYSTEMTIME t) {
        t.wMilliseconds = 0;
        FILETIME f = {};
        SystemTimeToFileTime(&t, &f);
        return ULONGLONG(f.dwHighDateTime) << 32 | f.dwLowDateTime;
    };
    for (ULONGLONG at = ticks(from); at <= ticks(to); at += 10000000ULL) {  // one second
        FILETIME moment = {DWORD(at), DWORD(at >> 32)};
        SYSTEMTIME t;
        FileTimeToSystemTime(&moment, &t);
        const std::string stamp = Stamp(t);
        if (text.compare(0, stamp.size(), stamp) == 0) return stamp;
    }
    return Stamp(from);
}

// The tip field holds at most 127 characters.
::testing::AssertionResult ShowsTip(const std::string& full, const std::string& seen) {
    if (full.size() <= 127) return SameBytes(full, seen);
    if (seen.size() <= 127 && !seen.empty() && full.compare(0, 64, seen, 0, 64) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected at most 127 characters of\n"
                                         << ShowLineBreaks(full) << "\nseen\n" << ShowLineBreaks(seen);
}

class HeldAtStartup : public GlintcatcherApp, public ::testing::WithParamInterface<std::vector<int>> {};

TEST_P(HeldAtStartup, IsLoggedWithItsReasonShownAsTheErrorKeptAndRegisteredAtTheNextStart) {
    const std::vector<int>& held = GetParam();
    // Ctrl+Shift+F1 to F9 on slots 0 to 8.
    Settings stored = Defaults(Folder());
    for (int slot = 0; slot < slotCount; ++slot) ValueOf(stored, hotkeyKeys[slot]) = std::to_string(880 + slot);
    for (int slot = 0; slot < slotCount; ++slot)
        ASSERT_TRUE(CanRegisterHotkey(FromControlForm(WORD(880 + slot))))
            << "slot " << slot << "'s combination is taken before the program starts";
    std::vector<std::unique_ptr<HeldHotkey>> taken;
    for (int slot : held) {
        taken.push_back(std::make_unique<HeldHotkey>(FromControlForm(WORD(880 + slot))));
        ASSERT_TRUE(taken.back()->Held()) << "the driver cannot hold slot " << slot << "'s combination";
    }
    WriteSettings(SettingsFile(stored));
    ASSERT_FALSE(HasFile("error.log"));

    SYSTEMTIME before;
    GetLocalTime(&before);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForFile(PathOf("error.log"))) << "no error.log after the failed registration";
    SYSTEMTIME after;
    GetLocalTime(&after);
    const std::string log = ReadFile("error.log");

    // Each line ends with the system's text for a combination that is taken.
    const std::string reason = gctest::SystemMessage(ERROR_HOTKEY_ALREADY_REGISTERED);
    ASSERT_FALSE(reason.empty()) << "the system has no text for error " << ERROR_HOTKEY_ALREADY_REGISTERED;
    std::string expected;
    for (int slot : held) {
        const std::string line =
            std::string("\"") + loadLabel + "\"" + " регистрация «" + hotkeyKeys[slot] + "» " + reason;
        expected += StampAt(log.substr((std::min)(expected.size(), log.size())), before, after) + line;
    }
    EXPECT_TRUE(SameBytes(expected, log));

    EXPECT_TRUE(TrayIconShows(TrayPicture::errorIcon));
    EXPECT_TRUE(ShowsTip(reason + loadLabel, ReadTrayTip()));

    for (int slot = 0; slot < slotCount; ++slot) {
        if (std::find(held.begin(), held.end(), slot) != held.end()) continue;
        EXPECT_FALSE(CanRegisterHotkey(FromControlForm(WORD(880 + slot)))) << "slot " << slot << " was not registered";
    }
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_TRUE(SameBytes(SettingsFile(stored), ReadFile("settings.ini"))) << "an assignment was lost";
    EXPECT_TRUE(SameBytes(log, ReadFile("error.log"))) << "error.log changed after start-up";

    // The other program lets go: the next start registers every slot.
    taken.clear();
    AppProcess next;
    ASSERT_TRUE(next.Launch(GlintcatcherExe(), Folder())) << "error " << GetLastError();
    ASSERT_TRUE(next.WaitUntilReady());
    for (int slot = 0; slot < slotCount; ++slot)
        EXPECT_FALSE(CanRegisterHotkey(FromControlForm(WORD(880 + slot)))) << "slot " << slot << " was not registered";
    EXPECT_EQ(0, ExitThroughTheTrayMenuOf(next));
    EXPECT_TRUE(SameBytes(log, ReadFile("error.log"))) << "the second start logged a failure";
    EXPECT_TRUE(SameBytes(SettingsFile(stored), ReadFile("settings.ini")));
}

TEST_F(SettingsFileTest, TwoSlotsWithOneCombinationLeaveItToTheLowerAndBothStayStored) {
    // Shift+F9 on the client-area slot and on the stop slot.
    Settings stored = Defaults(Folder());
    ValueOf(stored, hotkeyKeys[2]) = ValueOf(stored, hotkeyKeys[8]) = "376";
    ASSERT_TRUE(CanRegisterHotkey(FromControlForm(376)));
    WriteSettings(SettingsFile(stored));

    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForFile(PathOf("error.log")));
    const std::string log = ReadFile("error.log");
    const std::string line = std::string("\"") + hotkeyKeys[8] + "=376 — это сочетание уже у «" + hotkeyKeys[2] +
                             "», горячая клавиша не назначена\" \r\n";
    EXPECT_TRUE(log.size() > line.size() && log.compare(log.size() - line.size(), line.size(), line) == 0 &&
                log.find("\r\n") == log.size() - 2)
        << "expected one line ending in\n" << ShowLineBreaks(line) << "\nseen\n" << ShowLineBreaks(log);
    EXPECT_FALSE(CanRegisterHotkey(FromControlForm(376))) << "the lower slot did not register it";
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_TRUE(SameBytes(SettingsFile(stored), ReadFile("settings.ini")));
}

INSTANTIATE_TEST_SUITE_P(Slots, HeldAtStartup,
                         ::testing::Values(std::vector<int>{4}, std::vector<int>{0, 8}),
                         [](const ::testing::TestParamInfo<std::vector<int>>& info) {
                             std::string name = "Slot";
                             for (int slot : info.param) name += std::to_string(slot);
                             return name;
                         });

}  // namespace
