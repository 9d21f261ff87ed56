// The settings dialog of the real program, driven from outside as keyboard and mouse
// would: its layout, how it is filled from settings.ini, what OK, Cancel and the close
// box do to settings.ini and to the hotkeys, and the buttons and menu items inside it.
#include "driver/Driver.h"

#include "res/resource.h"

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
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
// The dialog's controls as laid out, in dialog units

enum Kind { pushButton, radio, checkBox, list, edit, hotkey, groupBox, caption };

struct ControlRow {
    int id;  // -1: found by its caption
    Kind kind;
    const char* caption;
    int x, y, width, height;
    DWORD style;    // bits that must be set
    DWORD exStyle;  // bits that must be set
};

const DWORD flat = BS_FLAT;
const DWORD sunken = WS_EX_STATICEDGE;
const DWORD centred = ES_CENTER | ES_AUTOHSCROLL;

const ControlRow layout[] = {
    {IDC_OK, pushButton, "ОК", 208, 280, 50, 14, flat, sunken},
    {IDC_CANCEL, pushButton, "Отмена", 263, 280, 50, 14, flat, sunken},
    {IDC_DBL_SHOW_MAIN, radio, "Открыть окно настроек", 15, 37, 126, 9, BS_AUTORADIOBUTTON, 0},
    {IDC_DBL_SELECT_AREA, radio, "Начать выделение области", 15, 48, 115, 8, BS_AUTORADIOBUTTON, 0},
    {IDC_CHECK_MENU, checkBox, "Определять меню при съёмке клиента", 166, 13, 147, 10, BS_AUTOCHECKBOX | flat, 0},
    // Narrower than first drawn (118), which reached under "Качество".
    {IDC_CAPTURE_VIDEO, checkBox, "Делать снимки видео", 166, 35, 108, 10, BS_AUTOCHECKBOX | flat, 0},
    {IDC_FORMAT, list, "", 167, 53, 101, 0, CBS_DROPDOWNLIST, 0},
    {IDC_JPG_QUALITY, edit, "", 275, 53, 32, 12, centred, sunken},
    {IDC_AUTO_ACTION, list, "", 7, 118, 95, 0, CBS_DROPDOWNLIST | CBS_SORT, 0},
    {IDC_AUTO_PAUSE, edit, "", 114, 118, 32, 12, centred | ES_NUMBER, sunken},
    {IDC_AREA_LEFT, edit, "", 185, 80, 40, 12, centred, sunken},
    {IDC_AREA_TOP, edit, "", 185, 96, 40, 12, centred, sunken},
    {IDC_AREA_WIDTH, edit, "", 265, 80, 40, 12, centred | ES_NUMBER, sunken},
    {IDC_CORRECT_TOP, edit, "", 197, 132, 32, 12, centred, sunken},
    {IDC_CORRECT_BOTTOM, edit, "", 197, 159, 32, 12, centred, sunken},
    {IDC_CORRECT_LEFT, edit, "", 271, 132, 32, 12, centred, sunken},
    {IDC_CORRECT_RIGHT, edit, "", 271, 159, 32, 12, centred, sunken},
    {IDC_HOTKEY_FIRST + 0, hotkey, "", 11, 204, 80, 14, 0, 0},
    {IDC_HOTKEY_FIRST + 1, hotkey, "", 115, 204, 80, 14, 0, 0},
    {IDC_HOTKEY_FIRST + 2, hotkey, "", 219, 204, 80, 14, 0, 0},
    {IDC_HOTKEY_FIRST + 3, hotkey, "", 11, 232, 80, 14, 0, 0},
    {IDC_HOTKEY_FIRST + 4, hotkey, "", 115, 232, 80, 14, 0, 0},
    {IDC_PICK_AREA, pushButton, "+", 195, 231, 17, 14, flat, 0},
    {IDC_HOTKEY_FIRST + 5, hotkey, "", 219, 232, 79, 14, 0, 0},
    {IDC_HOTKEY_FIRST + 6, hotkey, "", 11, 258, 80, 14, 0, 0},
    {IDC_HOTKEY_FIRST + 7, hotkey, "", 115, 258, 80, 14, 0, 0},
    {IDC_HOTKEY_FIRST + 8, hotkey, "", 219, 258, 80, 14, 0, 0},
    {IDC_SHOW_WHERE_SAVE, radio, "Показать меню выбора", 15, 89, 120, 10, BS_AUTORADIOBUTTON, 0},
    {IDC_WITH_CURSOR, checkBox, "Оставлять курсор на снимках", 166, 24, 141, 10, BS_AUTOCHECKBOX | flat, 0},
    {IDC_AREA_HEIGHT, edit, "", 265, 97, 40, 12, centred, sunken},
    {IDC_SAVE_AT_ONCE, radio, "Сохранить исходя из настроек", 15, 77, 123, 10, BS_AUTORADIOBUTTON, 0},
    // Wider than first drawn (140), which cut the last letter.
    {IDC_AUTORUN, checkBox, "Автоматически запускать с Windows", 7, 14, 146, 9, BS_AUTOCHECKBOX | flat, 0},
    {IDC_PATH_TEMPLATE, edit, "", 8, 147, 99, 12, ES_AUTOHSCROLL, sunken},
    {IDC_BROWSE, pushButton, "Обзор", 68, 167, 38, 12, 0, sunken},
    {IDC_OPEN_FOLDER, pushButton, "Открыть", 27, 167, 38, 12, 0, sunken},
    {IDC_TOTAL_PICTURES, edit, "", 114, 147, 32, 12, centred | ES_NUMBER, sunken},
    {IDC_RESET_COUNTER, pushButton, "Сброс", 112, 167, 38, 12, 0, sunken},

    {-1, groupBox, "При двойном клике в трее:", 8, 27, 145, 33, BS_GROUPBOX | WS_GROUP | flat, 0},
    {-1, caption, "Формат сжатия файлов:", 167, 45, 107, 8, WS_GROUP, 0},
    {-1, groupBox, "Функции:", 3, 187, 313, 90, BS_GROUPBOX | flat, 0},
    {-1, caption, "...весь экран", 12, 224, 46, 8, WS_GROUP, 0},
    {-1, caption, "...область", 116, 224, 36, 8, WS_GROUP, 0},
    {-1, caption, "Снимать активное окно", 13, 196, 82, 8, WS_GROUP, 0},
    {-1, caption, "...клиентскую область", 222, 195, 86, 9, WS_GROUP, 0},
    {-1, caption, "Выделять область", 13, 250, 64, 8, WS_GROUP, 0},
    {-1, caption, "Начать автосъёмку", 116, 250, 68, 8, WS_GROUP, 0},
    // Moved left and widened (221, 84), which cut the last letter.
    {-1, caption, "Остановить автосъёмку", 219, 250, 94, 8, WS_GROUP, 0},
    {-1, caption, "Задержка (мс)", 104, 109, 50, 8, WS_GROUP, 0},
    {-1, groupBox, "Область:", 167, 67, 145, 47, BS_GROUPBOX | flat, 0},
    {-1, caption, "X", 177, 82, 8, 8, WS_GROUP, 0},
    {-1, caption, "Y", 177, 98, 8, 8, WS_GROUP, 0},
    {-1, caption, "Ширина", 233, 82, 28, 8, WS_GROUP, 0},
    {-1, caption, "Высота", 235, 98, 26, 8, WS_GROUP, 0},
    {-1, caption, "При автосъёмке:", 7, 109, 58, 8, WS_GROUP, 0},
    {-1, caption, "...активное дочернее окно", 116, 196, 94, 8, WS_GROUP, 0},
    {-1, caption, "...окно под курсором", 222, 224, 73, 8, WS_GROUP, 0},
    {-1, caption, "Качество", 275, 44, 33, 9, WS_GROUP, 0},
    {-1, groupBox, "Корректировка снимков:", 167, 115, 145, 66, BS_GROUPBOX | flat, 0},
    // Moved left and widened (173, 24): the caption ran into the field beside it.
    {-1, caption, "Сверху", 170, 133, 26, 8, WS_GROUP, 0},
    {-1, caption, "Снизу", 173, 159, 22, 10, WS_GROUP, 0},
    {-1, caption, "Справа", 239, 159, 26, 10, WS_GROUP, 0},
    {-1, caption, "Слева", 239, 133, 23, 10, WS_GROUP, 0},
    {-1, groupBox, "Настройки программы:", 4, 2, 153, 184, BS_GROUPBOX | flat, 0},
    {-1, groupBox, "Настройки снимков:", 163, 2, 153, 184, BS_GROUPBOX | flat, 0},
    {-1, groupBox, "При сохранении файла:", 8, 66, 145, 35, BS_GROUPBOX | WS_GROUP | flat, 0},
    {-1, caption, "Шаблон пути:", 10, 138, 52, 8, WS_GROUP, 0},
    {-1, caption, "Снимков:", 116, 138, 33, 8, WS_GROUP, 0},
};

const char* ClassOfKind(Kind kind) {
    switch (kind) {
    case pushButton: case radio: case checkBox: case groupBox: return "Button";
    case list: return "ComboBox";
    case edit: return "Edit";
    case hotkey: return HOTKEY_CLASSA;
    case caption: return "Static";
    }
    return "";
}

HWND FindControl(HWND dialog, const ControlRow& row) {
    if (row.id != -1) return GetDlgItem(dialog, row.id);
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetDlgCtrlID(child) == 0xFFFF || GetDlgCtrlID(child) == -1)
            if (_stricmp(ClassOf(child).c_str(), ClassOfKind(row.kind)) == 0 && TextOf(child) == row.caption)
                return child;
    return nullptr;
}

std::string Name(const ControlRow& row) {
    return row.id != -1 ? "control " + Number(row.id) : "\"" + std::string(row.caption) + "\"";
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

TEST_F(SettingsDialog, ControlsStandWhereTheLayoutSaysWithWholeCaptionsAndNoOverlap) {
    ASSERT_TRUE(Start());
    HWND dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);

    // Template sizes are the client area's: 320 x 295 dialog units.
    RECT client;
    GetClientRect(dialog, &client);
    const double unitX = client.right / 320.0, unitY = client.bottom / 295.0;
    POINT origin = {0, 0};
    ClientToScreen(dialog, &origin);

    std::vector<std::pair<std::string, RECT>> solid;  // all but the group boxes
    for (const ControlRow& row : layout) {
        SCOPED_TRACE(Name(row));
        HWND control = FindControl(dialog, row);
        ASSERT_NE(nullptr, control) << "no such " << ClassOfKind(row.kind) << " in the dialog";
        EXPECT_STREQ(ClassOfKind(row.kind), ClassOf(control).c_str());
        const bool captioned = row.kind != edit && row.kind != list && row.kind != hotkey;  // the others show values
        if (captioned) {
            EXPECT_EQ(row.caption, TextOf(control));
        }

        const DWORD style = DWORD(GetWindowLongA(control, GWL_STYLE));
        const DWORD exStyle = DWORD(GetWindowLongA(control, GWL_EXSTYLE));
        // The type bits (button kind, list kind) must be equal, the other bits set.
        const DWORD typeBits = row.kind == list ? 0x3u : (row.kind <= checkBox || row.kind == groupBox) ? BS_TYPEMASK : 0u;
        EXPECT_EQ(row.style & typeBits, style & typeBits) << std::hex << "style 0x" << style;
        EXPECT_EQ(row.style & ~typeBits, style & row.style & ~typeBits) << std::hex << "style 0x" << style;
        EXPECT_EQ(row.exStyle, exStyle & row.exStyle) << std::hex << "extended style 0x" << exStyle;
        // The hotkey control trades the border it was given for a client edge.
        if (row.kind == hotkey) {
            EXPECT_TRUE((style & WS_BORDER) || (exStyle & WS_EX_CLIENTEDGE)) << "no border";
        }
        if (row.id == IDC_PATH_TEMPLATE) {
            EXPECT_EQ(DWORD(ES_LEFT), style & (ES_CENTER | ES_RIGHT)) << "the template field is not left-aligned";
        }

        RECT rect;
        GetWindowRect(control, &rect);
        const long expected[4] = {origin.x + long(row.x * unitX + 0.5), origin.y + long(row.y * unitY + 0.5),
                                  long(row.width * unitX + 0.5), long(row.height * unitY + 0.5)};
        const long seen[4] = {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
        for (int k = 0; k < 4; ++k) {
            if (k == 3 && row.kind == list) continue;  // a closed list has the height of its field
            EXPECT_LE(std::abs(expected[k] - seen[k]), 2) << "xywh"[k] << ": expected " << expected[k] << " px, seen "
                                                          << seen[k];
        }
        if (*row.caption) {
            EXPECT_LE(CaptionWidth(row.caption, row.kind), rect.right - rect.left) << "the caption does not fit its control";
        }
        if (row.kind != groupBox) solid.push_back({Name(row), rect});
    }
    for (size_t i = 0; i < solid.size(); ++i)
        for (size_t j = i + 1; j < solid.size(); ++j) {
            // Neighbours that touch in dialog units may share a pixel row after rounding.
            RECT common;
            if (!IntersectRect(&common, &solid[i].second, &solid[j].second)) continue;
            EXPECT_TRUE(common.right - common.left <= 1 || common.bottom - common.top <= 1)
                << solid[i].first << " overlaps " << solid[j].first;
        }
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
