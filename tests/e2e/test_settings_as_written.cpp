// settings.ini as users edit it, by hand and in the dialog: a value the program cannot
// use is never cut, wrapped or replaced without a word. It is logged, this run does
// without it, and exit writes it back as the user wrote it. Driven from outside the real
// program: the bytes of settings.ini after exit, error.log, the pictures.
#include "driver/Driver.h"

#include "res/resource.h"
#include "support/ImageMagick.h"

#include <psapi.h>

#include <algorithm>
#include <cstdio>

using namespace gce2e;

namespace {

const char* const hotkeyKeys[9] = {
    "Снимать активное окно",     "Снимать активное дочернее окно", "Снимать клиентскую область",
    "Снимать весь экран",        "Снимать область",                "Снимать окно под курсором",
    "Выделять область",          "Начать автосъёмку",              "Остановить автосъёмку",
};
const KeyCombination shiftF7 = {MOD_SHIFT, VK_F7};   // 374 on the whole-desktop slot
const KeyCombination shiftF9 = {MOD_SHIFT, VK_F9};   // 376 on the fixed-area slot
const KeyCombination shiftF12 = {MOD_SHIFT, VK_F12};  // 379 on the start-auto slot
const char dialogCaption[] = "Настройки:";
const char productTitle[] = "Glintcatcher v3.1";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }


std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// The program's texts are CP1251; an editor saving UTF-8 writes these bytes instead.
std::string Utf8Of(const std::string& codePage) {
    std::wstring wide(codePage.size(), L'\0');
    wide.resize(size_t(MultiByteToWideChar(1251, 0, codePage.data(), int(codePage.size()), &wide[0],
                                           int(wide.size()))));
    std::string utf8(wide.size() * 3, '\0');
    utf8.resize(size_t(WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), &utf8[0], int(utf8.size()),
                                           nullptr, nullptr)));
    return utf8;
}

std::string Repeated(const std::string& piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += piece;
    return text;
}

class AsWritten : public GlintcatcherApp {
protected:
    std::string Log() { return ReadFile("error.log"); }
    std::vector<std::string> Pictures(const std::string& ending = ".PNG") { return FilesEndingWith(Folder(), ending); }
    // The line of error.log that holds the part; "" when none does.
    std::string LogLineWith(const std::string& part) {
        for (const std::string& line : LinesOf(Log()))
            if (Contains(line, part)) return line;
        return "";
    }
    // Waits until error.log holds a line with the part.
    bool WaitForLogLine(const std::string& part) {
        return WaitFor("a line of error.log with \"" + part + "\"", waitTimeout,
                       [&] { return !LogLineWith(part).empty(); });
    }
};

// ---------------------------------------------------------------------------------
// Values read at start-up: one round per start, each round a value per key.

struct KeyCase {
    const char* key;
    std::string stored;
    std::string written;  // after exit
    bool logged;          // a line of error.log names the key and the value
    std::string shown = std::string();  // the value as the line shows it, when not as stored
    const char* taken = nullptr;        // the value the line says this run takes, when checked
};
using Round = std::vector<KeyCase>;
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.key << "=" << c.stored; }

// A value not exactly as the program writes it (a plain decimal in range, 0 or 1 for a
// flag, blanks around it aside) is one line naming the key and the value, and exit
// writes the user's text back unchanged.
class StoredValue : public AsWritten, public ::testing::WithParamInterface<Round> {};

TEST_P(StoredValue, IsLoggedAndKeptUnlessWrittenAsTheProgramWritesIt) {
    const Round& round = GetParam();
    std::string settings = "[SETTINGS]\r\n";
    for (const KeyCase& c : round) settings += std::string(c.key) + "=" + c.stored + "\r\n";
    WriteSettings(settings);
    ASSERT_TRUE(Start());
    for (const KeyCase& c : round) {
        if (c.stored == "70000") {
            EXPECT_TRUE(CanRegisterHotkey({MOD_SHIFT, VK_F1})) << "70000 registered Shift+F1";
        }
        if (c.stored == "2084") {
            EXPECT_FALSE(CanRegisterHotkey({0, VK_HOME})) << "Home was not registered";
        }
        if (c.stored == "46") {
            EXPECT_FALSE(CanRegisterHotkey({0, VK_DELETE})) << "46 did not register Delete";
        }
    }
    const size_t loggedCount =
        size_t(std::count_if(round.begin(), round.end(), [](const KeyCase& c) { return c.logged; }));
    EXPECT_TRUE(TrayIconShows(loggedCount ? TrayPicture::errorIcon : TrayPicture::normalIcon));
    EXPECT_EQ(0, ExitThroughTrayMenu());

    const std::string file = ReadFile("settings.ini");
    for (const KeyCase& c : round) {
        EXPECT_TRUE(Contains(file, "\r\n" + std::string(c.key) + "=" + c.written + "\r\n"))
            << c.key << "=" << c.stored << ": expected it written as " << c.written << ", file:\n" << ShowLineBreaks(file);
        const std::string line = LogLineWith(std::string(c.key) + "=" + (c.shown.empty() ? c.stored : c.shown));
        EXPECT_EQ(c.logged, !line.empty()) << c.key << "=" << c.stored << ", error.log:\n" << ShowLineBreaks(Log());
        if (c.taken) {
            EXPECT_TRUE(Contains(line, std::string("взято ") + c.taken + "\"")) << "expected " << c.taken << " taken: " << line;
        }
    }
    EXPECT_EQ(loggedCount, LinesOf(Log()).size()) << ShowLineBreaks(Log());
    EXPECT_TRUE(Contains(file, "\r\nPATH_TEMPLATE=\r\n")) << "the default template was written out:\n"
                                                           << ShowLineBreaks(file);
}

INSTANTIATE_TEST_SUITE_P(
    OutOfRange, StoredValue,
    ::testing::Values(
        Round{
            {hotkeyKeys[3], "70000", "70000", true},  // its low 16 bits would be Shift+F1
            {hotkeyKeys[0], "-1", "-1", true},
            {hotkeyKeys[1], "65535", "65535", true},
            {hotkeyKeys[2], "999999999999", "999999999999", true},
            {hotkeyKeys[4], "256", "256", true},      // Shift and no key
            {"JPG_QUALITY", "300", "300", true, "", "100"},
            {"TOTAL_PICTURES", "9999999999", "9999999999", true},
            {"COMPRESSION_TYPE", "258", "258", true},
            {"AREA_LEFT", "99999999999", "99999999999", true},
            {"IN_AUTO_PAUSE", "4294967295", "4294967295", true},
            {"CORRECT_TOP", "-99999999999", "-99999999999", true},
        },
        Round{
            {hotkeyKeys[3], "2084", "2084", false},   // Home: extended, a combination
            {"JPG_QUALITY", "-1", "-1", true, "", "100"},  // the best, as files have long had it
            {"TOTAL_PICTURES", "-9999999999", "-9999999999", true},
            {"COMPRESSION_TYPE", "-1", "-1", true},
            {"IN_AUTO_PAUSE", "-2147483648", "-2147483648", false},  // fits; refused when started
            {"AUTO_ACTION", "2147483648", "2147483648", true},
        },
        Round{
            {"COMPRESSION_TYPE", "4", "4", false},  // no format: each save fails with its line
            {"JPG_QUALITY", "100", "100", false},
            {"TOTAL_PICTURES", "2147483647", "2147483647", false},
        },
        // The edges of the quality's range, one a start.
        Round{{"JPG_QUALITY", "101", "101", true, "", "100"}},
        Round{{"JPG_QUALITY", "0", "0", false}},
        // The capture delay runs from 0 to 30 s; beyond that the nearest end is taken.
        Round{
            {"CAPTURE_DELAY", "31", "31", true, "", "30"},
            {"NOTIFY_ON_SAVE", "5", "5", true, "", "1"},
            {"COPY_ON_SAVE", "0", "0", false},
        },
        Round{
            {"CAPTURE_DELAY", "-1", "-1", true, "", "0"},
            {"NOTIFY_ON_SAVE", "0", "0", false},
            {"COPY_ON_SAVE", "99999999999", "99999999999", true},
        },
        Round{{"CAPTURE_DELAY", "30", "30", false}}),
    [](const ::testing::TestParamInfo<Round>& info) { return "Round" + std::to_string(info.index); });

INSTANTIATE_TEST_SUITE_P(
    HandTyped, StoredValue,
    ::testing::Values(
        Round{
            {hotkeyKeys[0], "abc", "abc", true},
            {hotkeyKeys[1], "", "", true},
            {hotkeyKeys[2], "0x1F", "0x1F", true},
            {hotkeyKeys[3], "12abc", "12abc", true},
            {hotkeyKeys[4], "\x01\x7F\x80\xFE", "\x01\x7F\x80\xFE", true, "\\x01\x7F\x80\xFE"},  // binary
            {hotkeyKeys[5], "4095", "4095", true},  // the program writes 2047 for it
            {hotkeyKeys[6], "46", "46", true},      // Delete: the program writes 2094
            {"AREA_LEFT", "12abc", "12abc", true},
            {"AREA_TOP", "3.5", "3.5", true},
            {"AREA_RIGHT", "55 ; comment", "55 ; comment", true},
            {"AREA_BOTTOM", "+7", "+7", true},
            {"TOTAL_PICTURES", "  42  ", "42", false},  // blanks around it aside
            {"IN_AUTO_PAUSE", "0300", "0300", true},
            {"COMPRESSION_TYPE", "3.5", "3.5", true},
            {"JPG_QUALITY", "", "", true},
            {"COORECT_LEFT", "1e3", "1e3", true},
            {"CORRECT_TOP", "-0", "-0", true},
            {"CORRECT_RIGHT", "-2147483648", "-2147483648", false},
            {"CORRECT_BOTTOM", std::string("1\0" "2", 3), std::string("1\0" "2", 3), true, "1\\x002"},  // a NUL
        },
        Round{
            {"ON_DBL_SHOW_MAIN", "abc", "abc", true},
            {"CHECK_MENU", "5", "5", true},
            {"CAPTURE_WITH_CURSOR", "-7", "-7", true},
            {"SHOW_WHERE_SAVE_MENU", "42", "42", true},
            {"CAPTURE_VIDEO", "0", "0", false},
            {"COMPRESSION_TYPE", "abc", "abc", true},
            {"AUTO_ACTION", "1", "1", false},
        },
        Round{
            {"CHECK_MENU", "99999999999", "99999999999", true},
            {"CAPTURE_WITH_CURSOR", "1", "1", false},
            {"ON_DBL_SHOW_MAIN", "0", "0", false},
        }),
    [](const ::testing::TestParamInfo<Round>& info) { return "Round" + std::to_string(info.index); });

// One pair of enclosing quotes: the run takes the value inside, but the program never
// writes quotes, so the line says so and the user's text stays.
INSTANTIATE_TEST_SUITE_P(
    Quoted, StoredValue,
    ::testing::Values(
        Round{
            {hotkeyKeys[3], "\"374\"", "\"374\"", true, "", "374"},
            {"AREA_LEFT", "\"5\"", "\"5\"", true, "", "5"},
            {"AREA_TOP", "'5'", "'5'", true, "", "5"},
            {"JPG_QUALITY", "'80'", "'80'", true, "", "80"},
            {"TOTAL_PICTURES", "\"7\"", "\"7\"", true, "", "7"},
            {"CHECK_MENU", "\"1\"", "\"1\"", true, "", "1"},
            {"IN_AUTO_PAUSE", "'1000'", "'1000'", true, "", "1000"},
            {"CORRECT_TOP", "\"-3\"", "\"-3\"", true, "", "-3"},
        }),
    [](const ::testing::TestParamInfo<Round>& info) { return "Round" + std::to_string(info.index); });

// What the run uses for a value not as the program writes it: the number it starts
// with, or the default where it has none. Judged by the pictures, read by ImageMagick.
struct UsedCase {
    const char* format;   // COMPRESSION_TYPE as stored
    const char* quality;  // JPG_QUALITY as stored
    const char* ending;   // of the picture
    const char* decoded;  // ImageMagick's name of its format
};
void PrintTo(const UsedCase& c, std::ostream* os) { *os << "COMPRESSION_TYPE=" << c.format; }

class UsedValue : public AsWritten, public ::testing::WithParamInterface<UsedCase> {};

TEST_P(UsedValue, IsTheLeadingNumberOrTheDefault) {
    const UsedCase& c = GetParam();
    WriteSettings(std::string("[SETTINGS]\r\n") + hotkeyKeys[3] + "=374\r\nCOMPRESSION_TYPE=" + c.format +
                  "\r\nJPG_QUALITY=" + c.quality + "\r\n");
    ASSERT_TRUE(Start());
    PressCombination(shiftF7);
    const std::string picture = PathOf(std::string("img000") + c.ending);
    ASSERT_TRUE(WaitForFile(picture)) << "no " << picture;
    EXPECT_EQ(c.decoded, gctest::IdentifyWithImageMagick(picture, "%m"));
    if (std::string(c.decoded) == "JPEG") {
        EXPECT_EQ("100", gctest::IdentifyWithImageMagick(picture, "%Q")) << "not the default quality";
    }
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_EQ(c.format, Stored("COMPRESSION_TYPE"));
    EXPECT_EQ(c.quality, Stored("JPG_QUALITY"));
}

INSTANTIATE_TEST_SUITE_P(Values, UsedValue,
                         ::testing::Values(UsedCase{"3.5", "100", ".GIF", "GIF"},
                                           UsedCase{"abc", "100", ".PNG", "PNG"},
                                           UsedCase{"2 ; JPEG", "", ".JPG", "JPEG"}),
                         [](const ::testing::TestParamInfo<UsedCase>& info) {
                             return std::string("As") + info.param.decoded;
                         });

// A format code of no writer: a byte (4..255) stays as stored without a word at start,
// and a save fails with its line; a number beyond a byte gives its line at start and
// saves nothing either, never in the format of its low 8 bits (256 would be BMP).
struct NoFormatCase {
    const char* stored;
    bool beyondAByte;
};
void PrintTo(const NoFormatCase& c, std::ostream* os) { *os << "COMPRESSION_TYPE=" << c.stored; }

class NoFormat : public AsWritten, public ::testing::WithParamInterface<NoFormatCase> {};

TEST_P(NoFormat, SavesNothingAndTheFailedSaveSaysSo) {
    const NoFormatCase& c = GetParam();
    WriteSettings(std::string("[SETTINGS]\r\n") + hotkeyKeys[3] + "=374\r\nCOMPRESSION_TYPE=" + c.stored +
                  "\r\nTOTAL_PICTURES=2\r\nPATH_TEMPLATE=" + PathOf("img$TTL.") + "\r\n");
    ASSERT_TRUE(Start());
    const size_t startLines = c.beyondAByte ? 1 : 0;
    if (c.beyondAByte) {
        ASSERT_TRUE(WaitForLogLine("COMPRESSION_TYPE="));
        const std::string line = LogLineWith("COMPRESSION_TYPE=");
        EXPECT_TRUE(Contains(line, std::string("\"COMPRESSION_TYPE=") + c.stored +
                                       " — нет такого формата (0 BMP, 1 PNG, 2 JPG, 3 GIF), снимки не сохраняются\""))
            << line;
    }
    EXPECT_TRUE(TrayIconShows(c.beyondAByte ? TrayPicture::errorIcon : TrayPicture::normalIcon));

    // The save: one line naming the name it would have had, with the platform's reason.
    PressCombination(shiftF7);
    ASSERT_TRUE(WaitFor("the failed save's line", waitTimeout, [&] { return LinesOf(Log()).size() > startLines; }))
        << ShowLineBreaks(Log());
    const std::string failed = "\"" + PathOf("img002.") + "\" " + gctest::SystemMessage(ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(Contains(LinesOf(Log()).back() + "\r\n", failed)) << LinesOf(Log()).back();
    for (const char* ending : {".BMP", ".PNG", ".JPG", ".GIF"}) EXPECT_TRUE(Pictures(ending).empty()) << ending;
    EXPECT_FALSE(HasFile("img002.")) << "a failed save left its name behind";
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_EQ(c.stored, Stored("COMPRESSION_TYPE"));
    EXPECT_EQ("2", Stored("TOTAL_PICTURES"));
    EXPECT_EQ(startLines + 1, LinesOf(Log()).size()) << ShowLineBreaks(Log());
}

INSTANTIATE_TEST_SUITE_P(Codes, NoFormat, ::testing::Values(NoFormatCase{"255", false}, NoFormatCase{"256", true}),
                         [](const ::testing::TestParamInfo<NoFormatCase>& info) {
                             return std::string("Code") + info.param.stored;
                         });

TEST_F(AsWritten, AHotkeyThatIsNoCombinationNamesItsSlotAndStaysForTheUserToCorrect) {
    WriteSettings(std::string("[SETTINGS]\r\n") + hotkeyKeys[3] + "=70000\r\n");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLogLine("70000"));
    const std::string line = LogLineWith("70000");
    EXPECT_TRUE(Contains(line, std::string("\"") + hotkeyKeys[3] + "=70000 — не сочетание клавиш")) << line;
    // Shift+F1 is free: no picture comes of it.
    ASSERT_TRUE(CanRegisterHotkey({MOD_SHIFT, VK_F1}));
    PressCombination({MOD_SHIFT, VK_F1});
    gctest::PumpMessagesFor(500);
    EXPECT_TRUE(Pictures().empty());

    // The dialog shows the slot empty; OK leaves it so, and the user's value stays.
    HWND dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(0, HotkeyField(dialog, IDC_HOTKEY_FIRST + 3));
    Click(dialog, IDC_OK);
    ASSERT_TRUE(WaitUntilGone(dialog));
    EXPECT_EQ("70000", Stored(hotkeyKeys[3]));

    // A combination given in the dialog replaces it.
    dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);
    SetHotkeyField(dialog, IDC_HOTKEY_FIRST + 3, 374);
    Click(dialog, IDC_OK);
    ASSERT_TRUE(WaitUntilGone(dialog));
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_EQ("374", Stored(hotkeyKeys[3]));
}

// ---------------------------------------------------------------------------------
// The path template

// The stored template: a name of that many characters in the scratch folder, or the
// counter token 200 times.
class LongTemplate : public AsWritten, public ::testing::WithParamInterface<int> {
protected:
    std::string StoredTemplate() {
        if (GetParam() == 0) return Folder() + "\\" + Repeated("$TTL", 200) + ".";
        return Folder() + "\\" + std::string(size_t(GetParam()) - Folder().size() - 2, 'n') + ".";
    }
};

TEST_P(LongTemplate, IsRefusedWholeAndKeptAsWritten) {
    const std::string stored = StoredTemplate();
    const std::string here = AsCurrentDirectory(Folder()) + "\\";
    const std::string settings = std::string("[SETTINGS]\r\n") + hotkeyKeys[3] + "=374\r\nPATH_TEMPLATE=" + stored +
                                 "\r\nTOTAL_PICTURES=4\r\n";
    WriteSettings(settings);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLogLine("PATH_TEMPLATE"));
    const std::string line = LogLineWith("PATH_TEMPLATE");
    EXPECT_TRUE(Contains(line, "\"PATH_TEMPLATE не принят: " + std::to_string(stored.size()) + " символов")) << line;
    EXPECT_TRUE(Contains(line, here + "\"")) << "the line does not name the folder used instead: " << line;
    EXPECT_TRUE(TrayIconShows(TrayPicture::errorIcon));

    // This run uses the default: pictures in the current directory.
    PressCombination(shiftF7);
    ASSERT_TRUE(WaitForFile(PathOf("img004.PNG"))) << "no picture under the default template";
    EXPECT_EQ(1u, LinesOf(Log()).size()) << ShowLineBreaks(Log());

    // The dialog shows the template in force; OK without a change keeps the user's.
    HWND dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(here, FieldText(dialog, IDC_PATH_TEMPLATE));
    Click(dialog, IDC_OK);
    ASSERT_TRUE(WaitUntilGone(dialog));
    EXPECT_EQ(0, ExitThroughTrayMenu());
    const std::string expected = std::string("[SETTINGS]\r\n") + hotkeyKeys[3] + "=374\r\nPATH_TEMPLATE=" + stored +
                                 "\r\nTOTAL_PICTURES=5\r\n";
    const std::string file = ReadFile("settings.ini");
    EXPECT_EQ(0u, file.find(expected)) << "the stored template was not written back as it was:\n"
                                       << ShowLineBreaks(file.substr(0, 400));
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongTemplate, ::testing::Values(319, 1000, 0),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param ? std::to_string(info.param) + "Characters"
                                               : std::string("CounterTokenTimes200");
                         });

TEST_F(AsWritten, OkKeepsALongTemplateTheUserDidNotEditAndRefusesOneTypedTooLong) {
    // 254 characters: the field's text comes back whole.
    const std::string folder = Folder() + "\\" + std::string(254 - Folder().size() - 10, 'd');
    const std::string stored = folder + "\\img$TTL.";
    ASSERT_EQ(254u, stored.size());
    WriteSettings(std::string("[SETTINGS]\r\n") + hotkeyKeys[3] + "=374\r\nPATH_TEMPLATE=" + stored + "\r\n");
    ASSERT_TRUE(Start());
    HWND dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(stored, FieldText(dialog, IDC_PATH_TEMPLATE));
    Click(dialog, IDC_OK);
    ASSERT_TRUE(WaitUntilGone(dialog));
    EXPECT_EQ(stored, Stored("PATH_TEMPLATE"));
    PressCombination(shiftF7);
    EXPECT_TRUE(WaitForFile(folder + "\\img000.PNG")) << "OK changed the template";

    // A template typed longer than the program holds: a message, and the dialog stays.
    dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);
    const std::string typed = Folder() + "\\" + std::string(300, 't');
    SetFieldText(dialog, IDC_PATH_TEMPLATE, typed);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_OK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDC_OK)));
    HWND box = WaitForDialog(App().Id(), productTitle);
    ASSERT_NE(nullptr, box) << "OK with a template too long showed no message";
    const DialogView view = ReadDialog(box);
    const bool named = std::any_of(view.texts.begin(), view.texts.end(), [&](const std::string& t) {
        return Contains(t, "слишком длинный") && Contains(t, std::to_string(typed.size() + 1));
    });
    EXPECT_TRUE(named) << "the message does not say why";
    EXPECT_EQ(dialog, GetWindow(box, GW_OWNER));
    ASSERT_TRUE(PressDialogButton(box, IDOK));
    ASSERT_TRUE(WaitUntilGone(box));
    ASSERT_TRUE(Answers(dialog));
    EXPECT_TRUE(IsWindowVisible(dialog)) << "the dialog closed";
    EXPECT_EQ(typed, FieldText(dialog, IDC_PATH_TEMPLATE)) << "the typed text was changed";
    Click(dialog, IDC_CANCEL);
    ASSERT_TRUE(WaitUntilGone(dialog));
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_EQ(stored, Stored("PATH_TEMPLATE"));
    EXPECT_FALSE(HasFile("error.log")) << Log();
}

// ---------------------------------------------------------------------------------
// settings.ini as a modern editor saves it

class Utf8File : public AsWritten, public ::testing::WithParamInterface<bool> {
protected:
    std::string Mark() const { return GetParam() ? "\xEF\xBB\xBF" : ""; }
};

TEST_P(Utf8File, IsReadAsUtf8AndStaysUtf8) {
    const std::string shots = Folder() + "\\Снимки";
    const std::string text = std::string("[SETTINGS]\r\n") + hotkeyKeys[3] + "=374\r\n; заметка пользователя\r\n" +
                             "PATH_TEMPLATE=" + shots + "\\кадр$TTL.\r\n";
    const std::string user = Mark() + Utf8Of(text);
    WriteSettings(user);
    ASSERT_TRUE(Start());
    EXPECT_EQ(user, ReadFile("settings.ini")) << "the start rewrote the file";
    EXPECT_FALSE(CanRegisterHotkey(shiftF7)) << "the hotkey's Russian key was not found";
    PressCombination(shiftF7);
    EXPECT_TRUE(WaitForFile(shots + "\\кадр000.PNG")) << "the folder's name did not come out as written";
    EXPECT_EQ(0, ExitThroughTrayMenu());
    const std::string file = ReadFile("settings.ini");
    EXPECT_EQ(0u, file.find(user)) << "expected the user's lines as they were first, seen:\n" << ShowLineBreaks(file);
    EXPECT_TRUE(Contains(file, Utf8Of(std::string("\r\n") + hotkeyKeys[0] + "=0\r\n"))) << ShowLineBreaks(file);
    EXPECT_TRUE(Contains(file, Utf8Of("\r\nTOTAL_PICTURES=1\r\n"))) << ShowLineBreaks(file);
    EXPECT_EQ(std::string::npos, file.find(hotkeyKeys[0])) << "a key in the code page:\n" << ShowLineBreaks(file);
    EXPECT_FALSE(HasFile("error.log")) << Log();
}

// Characters that code page 1251 has not: the start leaves the file alone, the value
// that holds them is logged and this run does without it, and exit keeps its line.
TEST_P(Utf8File, WithCharactersOutsideTheCodePageIsNeverRewrittenWithQuestionMarks) {
    // "日本" and an en dash's neighbour U+2E3A, which 1251 has not.
    const std::string foreign = "\xE6\x97\xA5\xE6\x9C\xAC";
    const std::string templateLine = "PATH_TEMPLATE=" + Utf8Of(Folder()) + "\\" + foreign + "\\img$TTL.\r\n";
    const std::string user = Mark() + Utf8Of(std::string("[SETTINGS]\r\n") + hotkeyKeys[3] + "=374\r\n") +
                             templateLine + "NOTE=" + foreign + "\xE2\xB8\xBA\r\n";
    WriteSettings(user);
    ASSERT_TRUE(Start());
    EXPECT_EQ(user, ReadFile("settings.ini")) << "the start rewrote the file";
    ASSERT_TRUE(WaitForLogLine("PATH_TEMPLATE="));
    EXPECT_EQ(1u, LinesOf(Log()).size()) << ShowLineBreaks(Log());
    EXPECT_TRUE(Contains(LogLineWith("PATH_TEMPLATE="), "1251")) << LogLineWith("PATH_TEMPLATE=");
    EXPECT_TRUE(TrayIconShows(TrayPicture::errorIcon));
    // This run: the default folder.
    PressCombination(shiftF7);
    EXPECT_TRUE(WaitForFile(PathOf("img000.PNG"))) << "no picture in the default folder";
    EXPECT_EQ(0, ExitThroughTrayMenu());
    const std::string file = ReadFile("settings.ini");
    EXPECT_TRUE(Contains(file, "\n" + templateLine)) << "the template's line was not kept:\n" << ShowLineBreaks(file);
    EXPECT_TRUE(Contains(file, "NOTE=" + foreign + "\xE2\xB8\xBA\r\n")) << ShowLineBreaks(file);
    EXPECT_TRUE(Contains(file, Utf8Of("\r\nTOTAL_PICTURES=1\r\n"))) << ShowLineBreaks(file);
    EXPECT_EQ(std::string::npos, file.find('?')) << ShowLineBreaks(file);
    EXPECT_EQ(0u, file.find(Mark() + "[SETTINGS]")) << ShowLineBreaks(file);
}

INSTANTIATE_TEST_SUITE_P(Marks, Utf8File, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "WithByteOrderMark" : "WithoutMark");
});

// Notepad's "Unicode" (UTF-16 LE) and "Unicode big endian": read as the code page file
// is, its hotkeys working, and written back in UTF-16 with its mark, whole: nothing in
// another encoding is ever appended.

// UTF-16 bytes with their mark as code page text; false when they are not that.
bool CodePageOfUtf16(const std::string& bytes, bool bigEndian, std::string* text) {
    if (bytes.size() % 2 != 0 || bytes.compare(0, 2, bigEndian ? "\xFE\xFF" : "\xFF\xFE") != 0) return false;
    std::wstring wide;
    for (size_t i = 2; i < bytes.size(); i += 2) {
        const unsigned a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        wide.push_back(wchar_t(bigEndian ? (a << 8 | b) : (b << 8 | a)));
    }
    text->assign(wide.size() * 2, '\0');
    BOOL lost = FALSE;
    text->resize(size_t(WideCharToMultiByte(1251, 0, wide.data(), int(wide.size()), &(*text)[0], int(text->size()),
                                            nullptr, &lost)));
    return !lost;
}

class Utf16File : public AsWritten, public ::testing::WithParamInterface<bool> {};

TEST_P(Utf16File, IsReadWithItsHotkeysAndStaysUtf16Whole) {
    const bool big = GetParam();
    const std::string text = std::string("; заметка пользователя\r\n[SETTINGS]\r\n") + hotkeyKeys[3] +
                             "=374\r\nPATH_TEMPLATE=" + Folder() + "\\Снимки\\кадр$TTL.\r\n[ДРУГОЕ]\r\nX=1\r\n";
    const std::string user = gctest::Utf16Of(text, big);
    WriteSettings(user);
    ASSERT_TRUE(Start());
    EXPECT_EQ(user, ReadFile("settings.ini")) << "the start rewrote the file";
    EXPECT_FALSE(CanRegisterHotkey(shiftF7)) << "the hotkey's Russian key was not found";
    PressCombination(shiftF7);
    EXPECT_TRUE(WaitForFile(Folder() + "\\Снимки\\кадр000.PNG")) << "the template was not read";
    EXPECT_EQ(0, ExitThroughTrayMenu());
    const std::string file = ReadFile("settings.ini");
    std::string decoded;
    ASSERT_TRUE(CodePageOfUtf16(file, big, &decoded)) << "not UTF-16 with its mark any more, " << file.size()
                                                      << " bytes";
    EXPECT_EQ(0u, decoded.find(std::string("; заметка пользователя\r\n[SETTINGS]\r\n") + hotkeyKeys[3] + "=374\r\n"))
        << ShowLineBreaks(decoded);
    EXPECT_TRUE(Contains(decoded, "\r\nTOTAL_PICTURES=1\r\n")) << ShowLineBreaks(decoded);
    EXPECT_TRUE(Contains(decoded, std::string("\r\n") + hotkeyKeys[0] + "=0\r\n")) << ShowLineBreaks(decoded);
    EXPECT_TRUE(Contains(decoded, "\r\n[ДРУГОЕ]\r\nX=1\r\n")) << ShowLineBreaks(decoded);
    EXPECT_EQ(std::string::npos, file.find("TOTAL_PICTURES")) << "code page text in the UTF-16 file";
    EXPECT_FALSE(HasFile("error.log")) << Log();
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, Utf16File, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "BigEndian" : "LittleEndian");
});

// A file the program cannot take as text, broken UTF-16 or binary, is not read and
// never written: not by the counter after a picture, not at exit.
struct RefusedCase {
    const char* label;
    std::string bytes;
    const char* reason;  // what the one line of error.log says after the file's path
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.label; }

const char undecodable[] = "файл в UTF-16 с ошибкой кодировки не прочитан; настройки по умолчанию, файл не будет перезаписан";
const char binary[] = "двоичный файл, а не текст, не прочитан";

class RefusedFile : public AsWritten, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFile, IsNeverWritten) {
    const std::string user = GetParam().bytes;
    WriteSettings(user);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLogLine("settings.ini"));
    EXPECT_TRUE(TrayIconShows(TrayPicture::errorIcon));
    EXPECT_TRUE(CanRegisterHotkey(shiftF7)) << "a hotkey of the refused file was registered";
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_TRUE(ReadFile("settings.ini") == user) << "the refused file was written";
    EXPECT_FALSE(HasFile("settings.ini.new"));
    const std::vector<std::string> lines = LinesOf(Log());
    ASSERT_EQ(1u, lines.size()) << ShowLineBreaks(Log());
    EXPECT_TRUE(Contains(lines[0], "\"" + AsCurrentDirectory(Folder()) + "\\settings.ini: " + GetParam().reason))
        << lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedFile,
    ::testing::Values(
        RefusedCase{"UTF16OddByte", gctest::Utf16Of(std::string("[SETTINGS]\r\n") + hotkeyKeys[3] + "=374\r\n", false) + "x", undecodable},
        RefusedCase{"UTF16LoneSurrogate",
                    gctest::Utf16Of(std::string("[SETTINGS]\r\n") + hotkeyKeys[3] + "=374\r\nX=", true) + "\xD8\x3D",
                    undecodable},
        RefusedCase{"NulBytes", std::string(2048, '\0'), binary},
        RefusedCase{"NulInAKey", std::string("[SETTINGS]\r\nAREA\0LEFT=1\r\n", 25), binary},
        RefusedCase{"UTF16WithoutMark",
                    gctest::Utf16Of(std::string("[SETTINGS]\r\n") + hotkeyKeys[3] + "=374\r\n", false).substr(2), binary}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.label); });

// Lines of the program's keys that no read takes: each is one line of error.log naming
// it, the run goes on what is read, and exit keeps every line of the user's.
struct UntakenCase {
    const char* label;
    std::string user;
    std::string logged;  // the line's text
};
void PrintTo(const UntakenCase& c, std::ostream* os) { *os << c.label; }

class UntakenLine : public AsWritten, public ::testing::WithParamInterface<UntakenCase> {};

TEST_P(UntakenLine, IsLoggedAndKept) {
    const UntakenCase& c = GetParam();
    WriteSettings(c.user);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLogLine(c.logged));
    EXPECT_TRUE(TrayIconShows(TrayPicture::errorIcon));
    // The section read is the first one: its hotkey works.
    EXPECT_FALSE(CanRegisterHotkey(shiftF7)) << "the first section's hotkey was not read";
    EXPECT_EQ(0, ExitThroughTrayMenu());
    const std::vector<std::string> lines = LinesOf(Log());
    ASSERT_EQ(1u, lines.size()) << ShowLineBreaks(Log());
    EXPECT_TRUE(Contains(lines[0], "\"" + c.logged + "\"")) << lines[0];
    const std::string file = ReadFile("settings.ini");
    size_t from = 0;
    for (const std::string& line : LinesOf(c.user)) {
        const size_t at = file.find(line + "\r\n", from);
        EXPECT_NE(std::string::npos, at) << "the user's line " << line << " is gone or moved:\n" << ShowLineBreaks(file);
        if (at != std::string::npos) from = at + line.size();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, UntakenLine,
    ::testing::Values(
        UntakenCase{"RepeatedKey",
                    std::string("[SETTINGS]\r\nAREA_LEFT=2\r\n") + hotkeyKeys[3] + "=374\r\nAREA_LEFT=7\r\n",
                    "AREA_LEFT=7 — ключ повторён (строка 4), взято значение из строки 2"},
        UntakenCase{"RepeatedHotkey",
                    std::string("[SETTINGS]\r\n") + hotkeyKeys[3] + "=374\r\n" + hotkeyKeys[3] + "=376\r\n",
                    std::string(hotkeyKeys[3]) + "=376 — ключ повторён (строка 3), взято значение из строки 2"},
        UntakenCase{"RepeatedSection",
                    std::string("[SETTINGS]\r\n") + hotkeyKeys[3] + "=374\r\n[ДРУГОЕ]\r\nX=1\r\n" +
                        "[SETTINGS]\r\nAREA_TOP=9\r\n",
                    "[SETTINGS] — раздел повторён (строка 5), его ключи не прочитаны, взят раздел из строки 1"},
        UntakenCase{"KeyAboveEveryHeader",
                    std::string("; заметка\r\nAREA_LEFT=1\r\n[SETTINGS]\r\n") + hotkeyKeys[3] + "=374\r\n",
                    "AREA_LEFT=1 — вне раздела (строка 2, до первого заголовка раздела), не прочитано"}),
    [](const ::testing::TestParamInfo<UntakenCase>& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------
// The counter while another program holds the file

// Two pictures while the file is held without sharing: one line, and once the holder
// lets go the counter is written within moments, so that a kill after it, or the exit,
// leaves the counter where the pictures are.
class HeldCounter : public AsWritten, public ::testing::WithParamInterface<bool> {};

TEST_P(HeldCounter, IsLoggedOnceAndWrittenOnceTheHolderLetsGo) {
    const bool killed = GetParam();
    const std::string ini = PathOf("settings.ini");
    WriteSettings(std::string("[SETTINGS]\r\n") + hotkeyKeys[3] + "=374\r\nTOTAL_PICTURES=3\r\nPATH_TEMPLATE=" +
                  PathOf("img$TTL.") + "\r\n");
    ASSERT_TRUE(Start());
    HANDLE holder = CreateFileA(ini.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder) << GetLastError();
    PressCombination(shiftF7);
    EXPECT_TRUE(WaitForFile(PathOf("img003.PNG")));
    PressCombination(shiftF7);
    EXPECT_TRUE(WaitForFile(PathOf("img004.PNG")));
    // (The tip then names the saved picture: the picture is there, only its counter waits.)
    EXPECT_TRUE(WaitForLogLine("settings.ini"));
    CloseHandle(holder);

    EXPECT_TRUE(WaitFor("TOTAL_PICTURES=5 in settings.ini", waitTimeout, [&] { return Stored("TOTAL_PICTURES") == "5"; }))
        << ShowLineBreaks(ReadFile("settings.ini"));
    if (killed) {
        App().Kill();
    } else {
        EXPECT_EQ(0, ExitThroughTrayMenu());
    }
    EXPECT_EQ("5", Stored("TOTAL_PICTURES"));
    const std::vector<std::string> lines = LinesOf(Log());
    ASSERT_EQ(1u, lines.size()) << ShowLineBreaks(Log());
    const std::string expected = "\"" + AsCurrentDirectory(Folder()) + "\\settings.ini\" " +
                                 gctest::SystemMessage(ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(Contains(lines[0] + "\r\n", expected)) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(Ends, HeldCounter, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "ThenKilled" : "ThenExit");
});

// ---------------------------------------------------------------------------------
// A file too large to read

TEST_F(AsWritten, ASettingsFileTooLargeIsReportedLeftAloneAndTheRunUsesTheDefaults) {
    const std::string user = std::string("[SETTINGS]\r\n") + hotkeyKeys[3] + "=374\r\nTOTAL_PICTURES=7\r\n" +
                             "PATH_TEMPLATE=" + std::string(3u << 20, 'x') + "\r\n";
    WriteSettings(user);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLogLine("settings.ini"));
    const std::vector<std::string> lines = LinesOf(Log());
    ASSERT_EQ(1u, lines.size()) << ShowLineBreaks(Log());
    EXPECT_TRUE(Contains(lines[0], "\"" + AsCurrentDirectory(Folder()) + "\\settings.ini: файл больше 1 МБ не прочитан"))
        << lines[0];
    EXPECT_TRUE(TrayIconShows(TrayPicture::errorIcon));
    EXPECT_TRUE(Contains(ReadTrayTip(), "settings.ini")) << "the tip does not name the file";
    EXPECT_TRUE(CanRegisterHotkey(shiftF7)) << "a hotkey of the file was registered";

    // Settings confirmed in the dialog work for this run and leave the file alone.
    HWND dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);
    SetHotkeyField(dialog, IDC_HOTKEY_FIRST + 3, 374);
    Click(dialog, IDC_OK);
    ASSERT_TRUE(WaitUntilGone(dialog));
    PressCombination(shiftF7);
    EXPECT_TRUE(WaitForFile(PathOf("img000.PNG"))) << "no picture with the defaults";
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_TRUE(ReadFile("settings.ini") == user) << "the file was rewritten";
    EXPECT_FALSE(HasFile("settings.ini.new"));
    EXPECT_EQ(1u, LinesOf(Log()).size()) << ShowLineBreaks(Log().substr(0, 2000));
}

// ---------------------------------------------------------------------------------
// Writing at exit

// A folder in the file's place, or another program holding the file open without
// sharing it. (A read-only file is no test under Wine run as root: root writes it.)
class UnwritableSettings : public AsWritten, public ::testing::WithParamInterface<bool> {};

TEST_P(UnwritableSettings, IsLoggedAndLeftAsItIs) {
    const std::string ini = PathOf("settings.ini");
    const bool held = GetParam();
    HANDLE holder = INVALID_HANDLE_VALUE;
    if (held) {
        WriteSettings("[SETTINGS]\r\nTOTAL_PICTURES=3\r\n");
    } else {
        ASSERT_TRUE(CreateDirectoryA(ini.c_str(), nullptr));
    }
    const std::string before = held ? ReadFile("settings.ini") : "";
    ASSERT_TRUE(Start());
    if (held) {
        holder = CreateFileA(ini.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, holder) << GetLastError();
    }
    EXPECT_EQ(0, ExitThroughTrayMenu());
    if (held) CloseHandle(holder);
    const std::vector<std::string> lines = LinesOf(Log());
    ASSERT_EQ(1u, lines.size()) << "expected one line about settings.ini, seen:\n" << ShowLineBreaks(Log());
    // A folder cannot be read at start-up, and is not written at exit.
    const std::string quoted = "\"" + AsCurrentDirectory(Folder()) +
                               (held ? "\\settings.ini\" " : "\\settings.ini: файл не прочитан; ");
    EXPECT_TRUE(Contains(lines[0], quoted)) << lines[0];
    EXPECT_GT(lines[0].size(), lines[0].find(quoted) + quoted.size()) << "no reason: " << lines[0];
    if (held) {
        EXPECT_EQ(before, ReadFile("settings.ini"));
    } else {
        RemoveDirectoryA(ini.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, UnwritableSettings, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "HeldByAnotherProgram" : "AFolderOfThatName");
});

// ---------------------------------------------------------------------------------
// Folders of the template

class MissingFolders : public AsWritten, public ::testing::WithParamInterface<bool> {};

TEST_P(MissingFolders, AreMadeForEveryPictureRelativeTemplatesToo) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    const std::string folder = PathOf("shots\\" + std::to_string(now.wYear));
    const std::string pathTemplate = GetParam() ? "shots\\$YER\\img$TTL." : PathOf("shots\\$YER\\img$TTL.");
    WriteSettings(std::string("[SETTINGS]\r\n") + hotkeyKeys[3] + "=374\r\nTOTAL_PICTURES=5\r\nPATH_TEMPLATE=" +
                  pathTemplate + "\r\n");
    ASSERT_TRUE(Start());
    PressCombination(shiftF7);
    ASSERT_TRUE(WaitForFile(folder + "\\img000.PNG")) << "the first picture made no folders";
    PressCombination(shiftF7);
    ASSERT_TRUE(WaitForFile(folder + "\\img001.PNG"));

    // Deleted while the program runs: the next picture makes the folders again, and the
    // counter restarts in them.
    gctest::RemoveTree(PathOf("shots"));
    ASSERT_FALSE(gctest::DirectoryExists(PathOf("shots")));
    PressCombination(shiftF7);
    EXPECT_TRUE(WaitForFile(folder + "\\img000.PNG")) << "the deleted folder was not made again";
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_EQ("1", Stored("TOTAL_PICTURES"));
    EXPECT_FALSE(HasFile("error.log")) << Log();
}

INSTANTIATE_TEST_SUITE_P(Templates, MissingFolders, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "Relative" : "Absolute");
});

// The system takes "/" for a separator; so does the program when it makes the folders.
TEST_F(AsWritten, ForwardSlashesInTheTemplateMakeTheFolders) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::string slashed = PathOf("shots/$YER/img$TTL.");
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    WriteSettings(std::string("[SETTINGS]\r\n") + hotkeyKeys[3] + "=374\r\nPATH_TEMPLATE=" + slashed + "\r\n");
    ASSERT_TRUE(Start());
    PressCombination(shiftF7);
    EXPECT_TRUE(WaitForFile(PathOf("shots\\" + std::to_string(now.wYear) + "\\img000.PNG")))
        << "no picture in the folders of " << slashed;
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_EQ(slashed, Stored("PATH_TEMPLATE"));
    EXPECT_FALSE(HasFile("error.log")) << Log();
}

// ---------------------------------------------------------------------------------
// Captures that cannot be taken, and auto-capture periods

TEST_F(AsWritten, ACaptureTooLargeForMemoryReservesNoNameAndLogsTheRealReason) {
    WriteSettings(std::string("[SETTINGS]\r\n") + hotkeyKeys[4] +
                  "=376\r\nAREA_LEFT=0\r\nAREA_TOP=0\r\nAREA_RIGHT=30000\r\nAREA_BOTTOM=30000\r\n"
                  "TOTAL_PICTURES=2\r\nPATH_TEMPLATE=" + PathOf("big$TTL.") + "\r\n");
    ASSERT_TRUE(Start());
    PressCombination(shiftF9);
    ASSERT_TRUE(WaitForFile(PathOf("error.log"))) << "the failed capture was not logged";
    const std::vector<std::string> lines = LinesOf(Log());
    ASSERT_EQ(1u, lines.size()) << ShowLineBreaks(Log());
    const std::string reason = gctest::SystemMessage(ERROR_NOT_ENOUGH_MEMORY);
    ASSERT_FALSE(reason.empty());
    EXPECT_TRUE(Contains(lines[0] + "\r\n", "\"Снимок не сделан\" " + reason)) << lines[0];
    EXPECT_TRUE(TrayIconShows(TrayPicture::errorIcon));
    gctest::PumpMessagesFor(300);
    EXPECT_TRUE(Pictures().empty()) << "a name was reserved: " << Pictures().front();
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_EQ("2", Stored("TOTAL_PICTURES"));
}

struct PeriodCase {
    const char* stored;
    const char* shown;  // the period as the line gives it
};

void PrintTo(const PeriodCase& c, std::ostream* os) { *os << c.stored; }

class AutoPause : public AsWritten, public ::testing::WithParamInterface<PeriodCase> {};

TEST_P(AutoPause, OutsideTheRangeStartsNothingAndSaysWhy) {
    const PeriodCase& c = GetParam();
    WriteSettings(std::string("[SETTINGS]\r\n") + hotkeyKeys[7] + "=379\r\nAUTO_ACTION=1\r\nIN_AUTO_PAUSE=" + c.stored +
                  "\r\nCOMPRESSION_TYPE=0\r\n");
    ASSERT_TRUE(Start());
    PressCombination(shiftF12);
    ASSERT_TRUE(WaitForLogLine("автосъёмка не начата")) << ShowLineBreaks(Log());
    EXPECT_TRUE(Contains(LogLineWith("автосъёмка не начата"), std::string("\"") + c.shown + " мс: "))
        << LogLineWith("автосъёмка не начата");
    EXPECT_TRUE(TrayIconShows(TrayPicture::errorIcon));
    gctest::PumpMessagesFor(600);
    EXPECT_TRUE(Pictures(".BMP").empty()) << Pictures(".BMP").size() << " pictures";
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_EQ(c.stored, Stored("IN_AUTO_PAUSE"));
}

INSTANTIATE_TEST_SUITE_P(Periods, AutoPause,
                         ::testing::Values(PeriodCase{"0", "0"}, PeriodCase{"99", "99"}, PeriodCase{"-1", "-1"},
                                           PeriodCase{"-2147483648", "-2147483648"},
                                           PeriodCase{"86400001", "86400001"},
                                           PeriodCase{"4294967295", "2147483647"}),
                         [](const ::testing::TestParamInfo<PeriodCase>& info) {
                             std::string name = info.param.stored;
                             std::replace(name.begin(), name.end(), '-', 'm');
                             return "Period" + name;
                         });

TEST_F(AsWritten, TheDialogRefusesAnAutoCapturePeriodOutsideTheRange) {
    ASSERT_TRUE(Start());
    HWND dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);
    for (const char* typed : {"0", "99", "86400001", "4294967295", ""}) {
        SCOPED_TRACE(typed);
        SetFieldText(dialog, IDC_AUTO_PAUSE, typed);
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_OK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDC_OK)));
        HWND box = WaitForDialog(App().Id(), productTitle);
        ASSERT_NE(nullptr, box) << "OK showed no message";
        const DialogView view = ReadDialog(box);
        EXPECT_TRUE(std::any_of(view.texts.begin(), view.texts.end(),
                                [](const std::string& t) { return Contains(t, "от 100 до 86400000"); }));
        ASSERT_TRUE(PressDialogButton(box, IDOK));
        ASSERT_TRUE(WaitUntilGone(box));
        ASSERT_TRUE(Answers(dialog));
        EXPECT_TRUE(IsWindowVisible(dialog)) << "the dialog closed";
    }
    SetFieldText(dialog, IDC_AUTO_PAUSE, "100");
    Click(dialog, IDC_OK);
    ASSERT_TRUE(WaitUntilGone(dialog)) << "100 ms was refused";
    EXPECT_EQ("100", Stored("IN_AUTO_PAUSE"));
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_FALSE(HasFile("error.log")) << Log();
}

// ---------------------------------------------------------------------------------
// "Делать снимки видео": one playback for the whole run

SIZE_T MemoryOf(HANDLE process) {
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof counters;
    typedef BOOL(WINAPI * Query)(HANDLE, PPROCESS_MEMORY_COUNTERS, DWORD);
    Query query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "K32GetProcessMemoryInfo")));
    if (!query || !query(process, reinterpret_cast<PPROCESS_MEMORY_COUNTERS>(&counters), sizeof counters)) return 0;
    // Wine fills the counters of another process from its /proc status; the private
    // bytes stay 0 there.
    return counters.PagefileUsage;
}

TEST_F(AsWritten, SwitchingTheVideoOptionReusesOnePlaybackAndKeepsMemory) {
    const std::string exe = GlintcatcherExe();
    const std::string media = exe.substr(0, exe.rfind('\\')) + "\\cap.dat";
    ASSERT_TRUE(CopyFileA(media.c_str(), PathOf("cap.dat").c_str(), FALSE)) << "no " << media;
    WriteSettings("[SETTINGS]\r\nCAPTURE_VIDEO=1\r\n");
    ASSERT_TRUE(Start());
    auto confirm = [this](bool on) {
        HWND dialog = OpenSettingsDialog();
        if (!dialog) return false;
        if (IsChecked(dialog, IDC_CAPTURE_VIDEO) != on) Click(dialog, IDC_CAPTURE_VIDEO);
        Click(dialog, IDC_OK);
        return WaitUntilGone(dialog);
    };
    // The first switch settles what the platform loads once.
    ASSERT_TRUE(confirm(false));
    ASSERT_TRUE(confirm(true));
    gctest::PumpMessagesFor(500);
    const SIZE_T before = MemoryOf(App().Handle());
    ASSERT_NE(0u, before) << "the process's memory cannot be read";
    const int switches = 25;  // off and on: 50 switches
    for (int i = 0; i < switches; ++i) {
        ASSERT_TRUE(confirm(false)) << i;
        ASSERT_TRUE(confirm(true)) << i;
    }
    gctest::PumpMessagesFor(500);
    const SIZE_T after = MemoryOf(App().Handle());
    const double grownMb = (double(after) - double(before)) / (1024.0 * 1024.0);
    std::printf("memory %.1f MB before, %.1f MB after %d switches\n", before / 1048576.0,
                after / 1048576.0, 2 * switches);
    EXPECT_LT(grownMb, 5.0) << "the process grew by " << grownMb << " MB";
    EXPECT_FALSE(HasFile("error.log")) << Log();
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

}  // namespace
