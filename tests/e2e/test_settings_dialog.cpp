// The settings dialog of the real program, driven from outside as keyboard and mouse
// would: its layout, how it is filled from settings.ini, what OK, Cancel and the close
// box do to settings.ini and to the hotkeys, and the buttons and menu items inside it.
#include "driver/Driver.h"

#include "res/resource.h"

#include <commctrl.h>
#include <psapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

using namespace gce2e;

namespace {

const char dialogCaption[] = "Настройки:";
const char desktopKey[] = "Снимать весь экран";
// Combinations without Ctrl, which would ask where to save: Shift+F5 ... Shift+F9.
const WORD shiftF5 = 0x0174, shiftF6 = 0x0175, shiftF7 = 0x0176, shiftF8 = 0x0177, shiftF9 = 0x0178;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string Number(long value) {
    return std::to_string(value);
}

// ---------------------------------------------------------------------------------
// The dialog's controls as the dialog shows them

enum Kind { pushButton, radio, checkBox, groupBox, caption, value };

Kind KindOf(HWND control) {
    const std::string className = ClassOf(control);
    if (_stricmp(className.c_str(), "Static") == 0) return caption;
    if (_stricmp(className.c_str(), "Button") != 0) return value;  // fields, lists, hotkeys show values
    switch (DWORD(GetWindowLongA(control, GWL_STYLE)) & BS_TYPEMASK) {
    case BS_GROUPBOX: return groupBox;
    case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON: return radio;
    case BS_CHECKBOX: case BS_AUTOCHECKBOX: case BS_3STATE: case BS_AUTO3STATE: return checkBox;
    default: return pushButton;
    }
}

std::string Name(HWND control) {
    const int id = GetDlgCtrlID(control);
    const std::string text = TextOf(control);
    if (KindOf(control) == value || text.empty()) return ClassOf(control) + " " + Number(id);
    return "\"" + text + "\"";
}

// The room a caption needs in its control, in pixels, drawn in the dialog's face.
int CaptionWidth(const std::string& text, Kind kind) {
    HDC dc = GetDC(nullptr);
    LOGFONTA face = {};
    face.lfHeight = -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72);
    face.lfCharSet = RUSSIAN_CHARSET;
    lstrcpyA(face.lfFaceName, "Tahoma");
    HFONT font = CreateFontIndirectA(&face);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size = {};
    GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    // The box or circle and its gap before the text, the frame around a button's text,
    // the frame's start before a group box's title.
    switch (kind) {
    case radio: case checkBox: return size.cx + GetSystemMetrics(SM_CXMENUCHECK) + 3;
    case pushButton: return size.cx + 4;
    case groupBox: return size.cx + 10;
    default: return size.cx;
    }
}

// ---------------------------------------------------------------------------------

class SettingsDialog : public GlintcatcherApp {
protected:
    // Hotkeys of the settings file: the whole desktop, and auto-capture start and stop.
    std::string HotkeyLines(WORD desktop, WORD startAuto = 0, WORD stopAuto = 0) {
        return std::string(desktopKey) + "=" + Number(desktop) + "\r\n" + "Начать автосъёмку=" + Number(startAuto) +
               "\r\n" + "Остановить автосъёмку=" + Number(stopAuto) + "\r\n";
    }
    std::vector<std::string> Pictures(const std::string& subfolder, const char* ending = ".PNG") {
        return FilesEndingWith(PathOf(subfolder), ending);
    }
    // Waits until a picture arrives in the subfolder; the picture's name or "".
    std::string WaitForPicture(const std::string& subfolder, const char* ending = ".PNG") {
        std::vector<std::string> found;
        if (!WaitFor("a picture in " + subfolder, waitTimeout,
                     [&] { return !(found = Pictures(subfolder, ending)).empty(); }))
            return std::string();
        return WaitForFile(found.front()) ? found.front() : std::string();
    }
};

TEST_F(SettingsDialog, EveryCaptionFitsItsControlAndNoControlsOverlap) {
    ASSERT_TRUE(Start());
    HWND dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);

    std::vector<std::pair<std::string, RECT>> solid;  // all but the group boxes
    for (HWND control = GetWindow(dialog, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT)) {
        if (!IsWindowVisible(control)) continue;
        const Kind kind = KindOf(control);
        const std::string text = TextOf(control);
        SCOPED_TRACE(Name(control));
        RECT rect;
        GetWindowRect(control, &rect);
        if (kind != value && !text.empty()) {
            EXPECT_LE(CaptionWidth(text, kind), rect.right - rect.left) << "the caption does not fit its control";
        }
        if (kind != groupBox) solid.push_back({Name(control), rect});
        // A hotkey field has a frame; the dialog may trade the border it was given for a
        // client edge.
        const int id = GetDlgCtrlID(control);
        if (id >= IDC_HOTKEY_FIRST && id < IDC_HOTKEY_FIRST + 9) {
            const LONG style = GetWindowLongA(control, GWL_STYLE), exStyle = GetWindowLongA(control, GWL_EXSTYLE);
            EXPECT_TRUE((style & WS_BORDER) || (exStyle & WS_EX_CLIENTEDGE)) << "no border";
        }
    }
    ASSERT_FALSE(solid.empty()) << "the dialog shows no control";
    for (size_t i = 0; i < solid.size(); ++i)
        for (size_t j = i + 1; j < solid.size(); ++j) {
            // Neighbours that touch in dialog units may share a pixel row after rounding.
            RECT common;
            if (!IntersectRect(&common, &solid[i].second, &solid[j].second)) continue;
            EXPECT_TRUE(common.right - common.left <= 1 || common.bottom - common.top <= 1)
                << solid[i].first << " overlaps " << solid[j].first;
        }

    // A path reads from its beginning.
    const LONG templateStyle = GetWindowLongA(GetDlgItem(dialog, IDC_PATH_TEMPLATE), GWL_STYLE);
    EXPECT_EQ(LONG(ES_LEFT), templateStyle & (ES_CENTER | ES_RIGHT)) << "the template field is not left-aligned";
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(SettingsDialog, OpensFilledFromSettingsIniAndASecondRequestBringsTheSameDialogForward) {
    WriteSettings("[SETTINGS]\r\n" + HotkeyLines(884) +
                  "AREA_LEFT=-10\r\nAREA_TOP=20\r\nAREA_RIGHT=300\r\nAREA_BOTTOM=200\r\n"
                  "ON_DBL_SHOW_MAIN=0\r\nTOTAL_PICTURES=12\r\nIN_AUTO_PAUSE=750\r\nCHECK_MENU=1\r\nAUTO_ACTION=3\r\n"
                  "CAPTURE_WITH_CURSOR=0\r\nCAPTURE_VIDEO=0\r\nSHOW_WHERE_SAVE_MENU=1\r\nCOMPRESSION_TYPE=2\r\n"
                  "JPG_QUALITY=85\r\nPATH_TEMPLATE=C:\\shots\\pic$TTL.\r\n"
                  "COORECT_LEFT=-3\r\nCORRECT_TOP=4\r\nCORRECT_RIGHT=5\r\nCORRECT_BOTTOM=6\r\n");
    ASSERT_TRUE(Start());
    HWND dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);
    EXPECT_TRUE(WaitForForeground(dialog)) << "the dialog opened behind another window";

    const std::pair<int, const char*> fields[] = {
        {IDC_AREA_LEFT, "-10"},   {IDC_AREA_TOP, "20"},      {IDC_AREA_WIDTH, "300"},    {IDC_AREA_HEIGHT, "200"},
        {IDC_TOTAL_PICTURES, "12"}, {IDC_AUTO_PAUSE, "750"}, {IDC_JPG_QUALITY, "85"},    {IDC_CORRECT_LEFT, "-3"},
        {IDC_CORRECT_TOP, "4"},   {IDC_CORRECT_RIGHT, "5"},  {IDC_CORRECT_BOTTOM, "6"},
        {IDC_PATH_TEMPLATE, "C:\\shots\\pic$TTL."},
    };
    for (const auto& f : fields) EXPECT_EQ(f.second, FieldText(dialog, f.first)) << "control " << f.first;

    const std::pair<int, bool> buttons[] = {
        {IDC_CHECK_MENU, true},       {IDC_WITH_CURSOR, false},     {IDC_CAPTURE_VIDEO, false},
        {IDC_SHOW_WHERE_SAVE, true},  {IDC_SAVE_AT_ONCE, false},    {IDC_DBL_SHOW_MAIN, false},
        {IDC_DBL_SELECT_AREA, true},  {IDC_AUTORUN, false},
    };
    for (const auto& b : buttons) EXPECT_EQ(b.second, IsChecked(dialog, b.first)) << "control " << b.first;

    EXPECT_EQ(884, HotkeyField(dialog, IDC_HOTKEY_FIRST + 3));
    for (int slot : {0, 1, 2, 4, 5, 6, 7, 8}) EXPECT_EQ(0, HotkeyField(dialog, IDC_HOTKEY_FIRST + slot)) << slot;

    // Each list shows its entries in this order, with the stored position selected.
    const std::vector<std::string> autoEntries = {"Активное окно", "Весь экран", "Клиентскую область", "Область"};
    const std::vector<std::string> formats = {"BMP", "PNG", "JPG", "GIF"};
    EXPECT_EQ(3, SelectedListEntry(dialog, IDC_AUTO_ACTION));
    EXPECT_EQ(2, SelectedListEntry(dialog, IDC_FORMAT));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(autoEntries[i], ListEntryText(dialog, IDC_AUTO_ACTION, i));
        EXPECT_EQ(formats[i], ListEntryText(dialog, IDC_FORMAT, i));
    }

    // Another window in front, then "Настройка" again: the same dialog comes forward.
    HWND other = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE | WS_CAPTION, 50, 50, 200, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    SetForegroundWindow(other);
    ASSERT_TRUE(WaitForForeground(other));
    ASSERT_TRUE(ChooseTrayItem("Настройка"));
    EXPECT_TRUE(WaitForForeground(dialog)) << "the open dialog did not come to the front";
    EXPECT_EQ(1u, DialogsOf(App().Id(), dialogCaption).size());
    DestroyWindow(other);

    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(SettingsDialog, OkWritesWhatWasSetAndTheNewHotkeyCapturesWhileTheOldOneNoLongerDoes) {
    WriteSettings("[SETTINGS]\r\n" + HotkeyLines(shiftF7) + "Снимать активное окно=" + Number(shiftF6) +
                  "\r\nPATH_TEMPLATE=" + PathOf("old\\pic$TTL.") + "\r\n");
    ASSERT_TRUE(Start());
    HWND dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);

    // The new combination typed into the whole-desktop control.
    ASSERT_TRUE(ClickInto(dialog, IDC_HOTKEY_FIRST + 3));
    PressCombination(FromControlForm(shiftF8));
    EXPECT_EQ(shiftF8, HotkeyField(dialog, IDC_HOTKEY_FIRST + 3));

    SetHotkeyField(dialog, IDC_HOTKEY_FIRST + 0, 0);  // cleared
    SelectListEntry(dialog, IDC_FORMAT, 2);       // JPG
    SelectListEntry(dialog, IDC_AUTO_ACTION, 1);  // "Весь экран"
    SetFieldText(dialog, IDC_PATH_TEMPLATE, PathOf("new\\shot$TTL"));
    SetFieldText(dialog, IDC_JPG_QUALITY, "300");
    SetFieldText(dialog, IDC_CORRECT_BOTTOM, "-4");
    SetFieldText(dialog, IDC_AREA_LEFT, "-15");
    SetFieldText(dialog, IDC_AUTO_PAUSE, "1500");
    SetFieldText(dialog, IDC_TOTAL_PICTURES, "77");  // shown only
    Click(dialog, IDC_CHECK_MENU);
    Click(dialog, IDC_SHOW_WHERE_SAVE);
    Click(dialog, IDC_SAVE_AT_ONCE);
    Click(dialog, IDC_DBL_SELECT_AREA);
    Click(dialog, IDC_OK);
    ASSERT_TRUE(WaitUntilGone(dialog)) << "OK did not close the dialog";

    const std::pair<const char*, std::string> written[] = {
        {desktopKey, Number(shiftF8)},
        {"Снимать активное окно", "0"},
        {"COMPRESSION_TYPE", "2"},
        {"AUTO_ACTION", "1"},
        {"PATH_TEMPLATE", PathOf("new\\shot$TTL.")},  // the final dot added
        {"JPG_QUALITY", "100"},                        // kept within 0 to 100
        {"CORRECT_BOTTOM", "-4"},
        {"AREA_LEFT", "-15"},
        {"IN_AUTO_PAUSE", "1500"},
        {"TOTAL_PICTURES", "0"},
        {"CHECK_MENU", "1"},
        {"SHOW_WHERE_SAVE_MENU", "0"},
        {"ON_DBL_SHOW_MAIN", "0"},
    };
    for (const auto& w : written) EXPECT_EQ(w.second, Stored(w.first)) << w.first;

    // The old combination first, then the new one: only the new one makes a picture.
    PressCombination(FromControlForm(shiftF7));
    PressCombination(FromControlForm(shiftF8));
    EXPECT_NE("", WaitForPicture("new", ".JPG")) << "the new hotkey made no JPG picture in new\\";
    EXPECT_EQ(1u, Pictures("new", ".JPG").size());
    EXPECT_TRUE(Pictures("old", "").empty()) << "the old hotkey still captures";
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

// How a dialog is closed without applying: the Cancel button, or the close box.
struct WayOut {
    const char* name;
    void (*close)(HWND dialog);
};

class ClosedWithoutApplying : public SettingsDialog, public ::testing::WithParamInterface<WayOut> {};

TEST_P(ClosedWithoutApplying, ChangesNothingWritesNothingAndGivesTheHotkeysBack) {
    const std::string settings =
        "[SETTINGS]\r\n" + HotkeyLines(shiftF7) + "PATH_TEMPLATE=" + PathOf("shots\\pic$TTL.") + "\r\n";
    WriteSettings(settings);
    ASSERT_TRUE(Start());
    HWND dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);

    // While it is open the hotkey captures nothing; Esc and Enter on a field close nothing.
    PressCombination(FromControlForm(shiftF7));
    ASSERT_TRUE(ClickInto(dialog, IDC_TOTAL_PICTURES));
    PressKey(VK_ESCAPE);
    PressKey(VK_RETURN);
    ASSERT_TRUE(Answers(dialog));
    EXPECT_TRUE(IsWindowVisible(dialog)) << "Esc or Enter closed the dialog";

    SetHotkeyField(dialog, IDC_HOTKEY_FIRST + 3, shiftF9);
    SelectListEntry(dialog, IDC_FORMAT, 0);
    SetFieldText(dialog, IDC_PATH_TEMPLATE, PathOf("elsewhere\\x"));
    GetParam().close(dialog);
    ASSERT_TRUE(WaitUntilGone(dialog)) << GetParam().name << " did not close the dialog";
    EXPECT_EQ(settings, ReadFile("settings.ini")) << GetParam().name << " wrote settings.ini";

    // The old hotkey works again, with the old format and template; the press made while
    // the dialog was open left nothing.
    PressCombination(FromControlForm(shiftF9));
    PressCombination(FromControlForm(shiftF7));
    EXPECT_NE("", WaitForPicture("shots"));
    EXPECT_EQ(1u, Pictures("shots", "").size());
    EXPECT_FALSE(gctest::DirectoryExists(PathOf("elsewhere")));
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

INSTANTIATE_TEST_SUITE_P(Ways, ClosedWithoutApplying,
                         ::testing::Values(WayOut{"Cancel", [](HWND d) { Click(d, IDC_CANCEL); }},
                                           WayOut{"the close box",
                                                  [](HWND d) { PostMessageA(d, WM_SYSCOMMAND, SC_CLOSE, 0); }}),
                         [](const ::testing::TestParamInfo<WayOut>& info) {
                             return std::string(info.param.name[0] == 'C' ? "CancelButton" : "CloseBox");
                         });

// Two controls with one combination: OK refuses, names both actions, and the dialog
// stays open with both fields as the user left them, until the user decides.
TEST_F(SettingsDialog, OneCombinationInTwoControlsIsRefusedNamingBothActions) {
    ASSERT_TRUE(Start());
    HWND dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);
    SetHotkeyField(dialog, IDC_HOTKEY_FIRST + 4, shiftF9);  // "...область"
    SetHotkeyField(dialog, IDC_HOTKEY_FIRST + 2, shiftF9);  // "...клиентскую область"
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_OK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDC_OK)));
    HWND box = WaitForDialog(App().Id(), "Glintcatcher v3.1");
    ASSERT_NE(nullptr, box) << "OK with one combination twice showed no message";
    const DialogView view = ReadDialog(box);
    const bool named = std::any_of(view.texts.begin(), view.texts.end(), [](const std::string& t) {
        return Contains(t, "«Снимать клиентскую область»") && Contains(t, "«Снимать область»");
    });
    EXPECT_TRUE(named) << "the message does not name both actions";
    EXPECT_EQ(dialog, GetWindow(box, GW_OWNER));
    ASSERT_TRUE(PressDialogButton(box, IDOK));
    ASSERT_TRUE(WaitUntilGone(box));
    ASSERT_TRUE(Answers(dialog));
    EXPECT_TRUE(IsWindowVisible(dialog)) << "the dialog closed";
    EXPECT_EQ(shiftF9, HotkeyField(dialog, IDC_HOTKEY_FIRST + 2));
    EXPECT_EQ(shiftF9, HotkeyField(dialog, IDC_HOTKEY_FIRST + 4));
    EXPECT_FALSE(HasFile("settings.ini")) << "the refused settings were written";

    // The user clears one of them: OK takes the other.
    SetHotkeyField(dialog, IDC_HOTKEY_FIRST + 4, 0);
    Click(dialog, IDC_OK);
    ASSERT_TRUE(WaitUntilGone(dialog));
    EXPECT_EQ(Number(shiftF9), Stored("Снимать клиентскую область"));
    EXPECT_EQ("0", Stored("Снимать область"));
    EXPECT_FALSE(CanRegisterHotkey(FromControlForm(shiftF9))) << "the remaining slot did not register it";
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(SettingsDialog, AHotkeyAnotherProgramHoldsIsShownKeptAndLoggedWithItsOwnError) {
    HeldHotkey held(FromControlForm(shiftF9));
    ASSERT_TRUE(held.Held());
    WriteSettings("[SETTINGS]\r\n" + HotkeyLines(shiftF9));
    ASSERT_TRUE(Start());
    HWND dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(shiftF9, HotkeyField(dialog, IDC_HOTKEY_FIRST + 3)) << "the dialog does not show the stored code";
    DeleteFileA(PathOf("error.log").c_str());  // the start-up's line
    Click(dialog, IDC_OK);
    ASSERT_TRUE(WaitUntilGone(dialog));

    EXPECT_EQ(Number(shiftF9), Stored(desktopKey)) << "the assignment was lost";
    ASSERT_TRUE(WaitForFile(PathOf("error.log")));
    const std::string log = ReadFile("error.log");
    EXPECT_TRUE(Contains(log, "\"SetSettingsFromDlg:\" регистрация «Снимать весь экран» " +
                                  gctest::SystemMessage(ERROR_HOTKEY_ALREADY_REGISTERED)))
        << log;
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(SettingsDialog, TheCounterFollowsSavedPicturesAndResetStartsItAgainAtOnce) {
    WriteSettings("[SETTINGS]\r\n" + HotkeyLines(0, shiftF5, shiftF6) + "TOTAL_PICTURES=5\r\nAUTO_ACTION=1\r\n" +
                  "IN_AUTO_PAUSE=400\r\nPATH_TEMPLATE=" + PathOf("shots\\pic$TTL.") + "\r\n");
    ASSERT_TRUE(Start());
    CreateDirectoryA(PathOf("shots").c_str(), nullptr);  // an existing folder keeps the counter
    PressCombination(FromControlForm(shiftF5));
    HWND dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);

    // The timer keeps capturing while the dialog is open; the field shows the number
    // each picture was named with.
    WaitFor("the counter field at 6", waitTimeout,
            [&] { return std::atoi(FieldText(dialog, IDC_TOTAL_PICTURES).c_str()) >= 6; });
    const int shown = std::atoi(FieldText(dialog, IDC_TOTAL_PICTURES).c_str());
    EXPECT_GE(shown, 6) << "the counter field did not follow the saved pictures";
    EXPECT_TRUE(gctest::FileExists(PathOf("shots\\pic" + std::string(shown < 10 ? "00" : "0") + Number(shown) + ".PNG")));

    Click(dialog, IDC_RESET_COUNTER);
    EXPECT_TRUE(WaitForFile(PathOf("shots\\pic000.PNG"))) << "after \"Сброс\" no picture was named with 0";
    Click(dialog, IDC_CANCEL);  // the reset stays
    ASSERT_TRUE(WaitUntilGone(dialog));
    PressCombination(FromControlForm(shiftF6));
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_LT(std::atoi(Stored("TOTAL_PICTURES").c_str()), shown);
}

// The path of the DLL of that file name (lower case) loaded in the process, in lower
// case; empty when it is not loaded.
std::string LoadedDll(HANDLE process, const std::string& name) {
    HMODULE modules[1024];
    DWORD bytes = 0;
    if (!EnumProcessModules(process, modules, sizeof modules, &bytes)) return "?";
    for (DWORD i = 0; i < bytes / sizeof(HMODULE) && i < 1024; ++i) {
        char path[MAX_PATH] = {};
        if (!GetModuleFileNameExA(process, modules[i], path, MAX_PATH)) continue;
        std::string lower = path;
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        const std::string ending = "\\" + name;
        if (lower.size() > ending.size() && lower.compare(lower.size() - ending.size(), ending.size(), ending) == 0) {
            return lower;
        }
    }
    return "";
}

TEST_F(SettingsDialog, CommonControlsComeWithTheDialogInVersionSixNotAtTheStart) {
    ASSERT_TRUE(Start());
    // Neither is loaded before a dialog wants it (each costs memory in every run).
    EXPECT_EQ("", LoadedDll(App().Handle(), "comctl32.dll"));
    EXPECT_EQ("", LoadedDll(App().Handle(), "comdlg32.dll"));
    HWND dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);
    // The manifest's version 6, from its side-by-side folder.
    const std::string comctl = LoadedDll(App().Handle(), "comctl32.dll");
    EXPECT_TRUE(Contains(comctl, "microsoft.windows.common-controls_6595b64144ccf1df_6.")) << comctl;
    Click(dialog, IDC_CANCEL);
    ASSERT_TRUE(WaitUntilGone(dialog));
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(SettingsDialog, ExitInItsMenuEndsTheProgramWithoutApplyingTheDialog) {
    WriteSettings("[SETTINGS]\r\nTOTAL_PICTURES=9\r\n");
    ASSERT_TRUE(Start());
    HWND dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);
    SelectListEntry(dialog, IDC_FORMAT, 3);
    ChooseMenuCommand(dialog, CMD_DLG_EXIT);
    EXPECT_EQ(0, App().WaitForExit()) << "\"Выход\" did not end the program";
    EXPECT_EQ("9", Stored("TOTAL_PICTURES"));
    EXPECT_EQ("1", Stored("COMPRESSION_TYPE"));
}

TEST_F(SettingsDialog, OpenShowsTheNextPicturesFolderOrElseTheCurrentDirectory) {
    CreateDirectoryA(PathOf("pictures").c_str(), nullptr);
    WriteSettings("[SETTINGS]\r\nPATH_TEMPLATE=" + PathOf("pictures\\shot$TTL.") + "\r\n");
    ASSERT_TRUE(Start());
    HWND dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);

    // A folder that exists, and one that the next picture would make.
    for (const char* template_ : {"pictures\\shot$TTL.", "later\\$HOR\\shot."}) {
        SCOPED_TRACE(template_);
        SetFieldText(dialog, IDC_PATH_TEMPLATE, PathOf(template_));
        Click(dialog, IDC_OK);
        ASSERT_TRUE(WaitUntilGone(dialog));
        dialog = OpenSettingsDialog();
        ASSERT_NE(nullptr, dialog);
        PressDialogButton(dialog, IDC_OPEN_FOLDER);
        // The shell's folder window is titled with the folder's name.
        const std::string title = Contains(template_, "pictures") ? "pictures" : Folder().substr(Folder().rfind('\\') + 1);
        HWND shown = nullptr;
        ASSERT_TRUE(WaitFor("a window titled \"" + title + "\"", waitTimeout,
                            [&] { return (shown = FindWindowA(nullptr, title.c_str())) != nullptr; }));
        PostMessageA(shown, WM_CLOSE, 0, 0);
        EXPECT_TRUE(WaitUntilGone(shown));
    }
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
    Click(dialog, IDC_CANCEL);
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(SettingsDialog, BrowseMakesTheChosenFolderTheTemplateAtOnceAndCancelKeepsIt) {
    WriteSettings("[SETTINGS]\r\nPATH_TEMPLATE=" + PathOf("shot$TTL.") + "\r\n");
    ASSERT_TRUE(Start());
    HWND dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);
    PressDialogButton(dialog, IDC_BROWSE);
    HWND browser = nullptr;
    ASSERT_TRUE(WaitFor("a folder browser owned by the dialog", waitTimeout, [&] {
        for (HWND w : ProcessWindows(App().Id(), "#32770", true))
            if (GetWindow(w, GW_OWNER) == dialog) browser = w;
        return browser != nullptr;
    })) << "\"Обзор\" opened none";

    // The browser opens on the desktop; OK chooses it.
    char desktop[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop)));
    const std::string expected = std::string(desktop) + "\\";
    PressDialogButton(browser, IDOK);
    ASSERT_TRUE(WaitUntilGone(browser));
    ASSERT_TRUE(Answers(dialog));
    EXPECT_EQ(expected, FieldText(dialog, IDC_PATH_TEMPLATE));

    // The browser opens again (each one starts and ends its own OLE), and its Cancel
    // leaves the field as it is.
    PressDialogButton(dialog, IDC_BROWSE);
    HWND again = nullptr;
    ASSERT_TRUE(WaitFor("a second folder browser owned by the dialog", waitTimeout, [&] {
        for (HWND w : ProcessWindows(App().Id(), "#32770", true))
            if (GetWindow(w, GW_OWNER) == dialog) again = w;
        return again != nullptr;
    })) << "\"Обзор\" opened none the second time";
    PressDialogButton(again, IDCANCEL);
    ASSERT_TRUE(WaitUntilGone(again));
    ASSERT_TRUE(Answers(dialog));
    EXPECT_EQ(expected, FieldText(dialog, IDC_PATH_TEMPLATE));

    Click(dialog, IDC_CANCEL);
    ASSERT_TRUE(WaitUntilGone(dialog));
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_EQ(expected, Stored("PATH_TEMPLATE")) << "Cancel undid the folder chosen in the browser";
}

TEST_F(SettingsDialog, AGuideThatCannotBeOpenedIsLoggedAndShownAsTheError) {
    // Neither the scratch folder nor the program's folder has help\readme.html.
    ASSERT_TRUE(Start(CopyOfProgram("program")));
    HWND dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);
    ChooseMenuCommand(dialog, CMD_DLG_GUIDE);
    ASSERT_TRUE(WaitForFile(PathOf("error.log")));
    const std::string log = ReadFile("error.log");
    EXPECT_TRUE(Contains(log, "\\help\\readme.html\"")) << log;
    EXPECT_TRUE(TrayIconShows(TrayPicture::errorIcon));
    Click(dialog, IDC_CANCEL);
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

// The overlay of "+": a visible dialog of the program that covers the desktop.
HWND WaitForAreaOverlay(DWORD processId) {
    RECT desktop;
    GetWindowRect(GetDesktopWindow(), &desktop);
    HWND overlay = nullptr;
    if (!WaitFor("an overlay covering the desktop", waitTimeout, [&] {
            for (HWND w : ProcessWindows(processId, "#32770", true)) {
                RECT r;
                GetWindowRect(w, &r);
                if (EqualRect(&r, &desktop)) overlay = w;
            }
            return overlay != nullptr;
        }))
        return nullptr;
    Answers(overlay);
    gctest::PumpMessagesFor(100);
    return overlay;
}

TEST_F(SettingsDialog, PlusPicksTheFixedAreaWithTheMouseAndTheAreaOutlivesCancel) {
    WriteSettings("[SETTINGS]\r\nAREA_LEFT=1\r\nAREA_TOP=2\r\nAREA_RIGHT=3\r\nAREA_BOTTOM=4\r\n");
    ASSERT_TRUE(Start());
    HWND dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);

    // Esc on the overlay: nothing picked, the fields stay.
    PressDialogButton(dialog, IDC_PICK_AREA);
    HWND overlay = WaitForAreaOverlay(App().Id());
    ASSERT_NE(nullptr, overlay) << "\"+\" opened no overlay";
    PressKey(VK_ESCAPE);
    ASSERT_TRUE(WaitUntilGone(overlay));
    ASSERT_TRUE(Answers(dialog));
    EXPECT_EQ("1", FieldText(dialog, IDC_AREA_LEFT));
    EXPECT_EQ("4", FieldText(dialog, IDC_AREA_HEIGHT));

    // A drag from (60, 70) to (250, 190), released there.
    PressDialogButton(dialog, IDC_PICK_AREA);
    overlay = WaitForAreaOverlay(App().Id());
    ASSERT_NE(nullptr, overlay);
    ASSERT_TRUE(XMoveTo({60, 70}));
    ASSERT_TRUE(XButton(1, true));
    ASSERT_TRUE(XMoveTo({150, 120}));
    ASSERT_TRUE(XMoveTo({250, 190}));
    ASSERT_TRUE(XButton(1, false));
    ASSERT_TRUE(WaitUntilGone(overlay)) << "the release did not close the overlay";
    ASSERT_TRUE(Answers(dialog));
    const std::pair<int, const char*> shown[] = {
        {IDC_AREA_LEFT, "60"}, {IDC_AREA_TOP, "70"}, {IDC_AREA_WIDTH, "190"}, {IDC_AREA_HEIGHT, "120"}};
    for (const auto& f : shown) EXPECT_EQ(f.second, FieldText(dialog, f.first)) << "control " << f.first;

    Click(dialog, IDC_CANCEL);
    ASSERT_TRUE(WaitUntilGone(dialog));
    EXPECT_EQ(0, ExitThroughTrayMenu());
    const std::pair<const char*, const char*> written[] = {
        {"AREA_LEFT", "60"}, {"AREA_TOP", "70"}, {"AREA_RIGHT", "190"}, {"AREA_BOTTOM", "120"}};
    for (const auto& w : written) EXPECT_EQ(w.second, Stored(w.first)) << w.first;
}

// ---------------------------------------------------------------------------------
// The auto-capture list: each entry runs what it says

struct AutoCase {
    const char* entry;
    int stored;  // AUTO_ACTION
    int width, height;  // 0: the screen's
};

class AutoCaptureEntry : public SettingsDialog, public ::testing::WithParamInterface<AutoCase> {};

TEST_P(AutoCaptureEntry, CapturesWhatItsNameSays) {
    const AutoCase& c = GetParam();
    WriteSettings("[SETTINGS]\r\n" + HotkeyLines(0, shiftF5, shiftF6) + "AUTO_ACTION=" + Number(c.stored) +
                  "\r\nAREA_LEFT=10\r\nAREA_TOP=20\r\nAREA_RIGHT=64\r\nAREA_BOTTOM=48\r\nIN_AUTO_PAUSE=300\r\n" +
                  "PATH_TEMPLATE=" + PathOf("auto\\pic$TTL.") + "\r\n");
    ASSERT_TRUE(Start());
    PressCombination(FromControlForm(shiftF5));
    const std::string picture = WaitForPicture("auto");
    PressCombination(FromControlForm(shiftF6));
    ASSERT_NE("", picture) << "\"" << c.entry << "\" made no picture; error.log: " << ReadFile("error.log");
    gctest::Pixels pixels;
    ASSERT_TRUE(gctest::LoadImagePixels(picture, &pixels));
    EXPECT_EQ(c.width ? c.width : GetSystemMetrics(SM_CXSCREEN), pixels.width);
    EXPECT_EQ(c.height ? c.height : GetSystemMetrics(SM_CYSCREEN), pixels.height);
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

INSTANTIATE_TEST_SUITE_P(Entries, AutoCaptureEntry,
                         ::testing::Values(AutoCase{"Весь экран", 1, 0, 0}, AutoCase{"Область", 3, 64, 48},
                                           AutoCase{"action 4, stored by hand", 4, 64, 48}),
                         [](const ::testing::TestParamInfo<AutoCase>& info) {
                             return "Stored" + Number(info.param.stored);
                         });

}  // namespace
