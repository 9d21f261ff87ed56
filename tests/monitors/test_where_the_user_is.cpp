// A desk of three monitors: menus and dialogs open on the monitor where the pointer is,
// wholly on it; the settings dialog takes and shows negative coordinates and its texts
// fit at the world's DPI; a monitor switched off while the program runs is gone from
// the next picture. The last scenario switches a monitor off and on again.
#include "World.h"

#include "res/resource.h"
#include "windows_helper/WindowsHelper.h"

#include <commctrl.h>

using namespace gce2e;
using namespace gcworld;

namespace {

const KeyCombination desktopMenuKey = {MOD_CONTROL | MOD_SHIFT, VK_F7};  // "Снимать весь экран"=886
const KeyCombination areaKey = {MOD_SHIFT, VK_F8};                       // "Снимать область"=375

bool Within(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

RECT WorkAreaOf(const RECT& monitor) {
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    GetMonitorInfoA(MonitorFromPoint(POINT{monitor.left + 1, monitor.top + 1}, MONITOR_DEFAULTTONULL), &info);
    return info.rcWork;
}

// The visible dialog of the process that is none of these.
HWND WaitForOtherDialog(DWORD process, const std::vector<HWND>& known) {
    HWND other = nullptr;
    WaitFor("another dialog of the program", waitTimeout, [&] {
        for (HWND w : ProcessWindows(process, "#32770", true))
            if (std::find(known.begin(), known.end(), w) == known.end()) other = w;
        return other != nullptr;
    });
    return other;
}

class WhereTheUserIs : public GlintcatcherApp {
protected:
    void SetUp() override {
        ASSERT_EQ("", CheckWorld());
        ASSERT_TRUE(helper.Start(Folder()));
    }
    void StartWith(const std::string& extra) {
        WriteSettings("[SETTINGS]\r\nСнимать весь экран=886\r\nСнимать область=375\r\nON_DBL_SHOW_MAIN=1\r\n"
                      "CAPTURE_WITH_CURSOR=0\r\nCOMPRESSION_TYPE=1\r\nPATH_TEMPLATE=" + PathOf("pic$TTL.") +
                      "\r\n" + extra);
        ASSERT_TRUE(Start());
    }
    // The settings dialog, asked for with the pointer at a point (a double-click on the
    // tray icon opens it).
    HWND OpenSettingsAt(POINT at) {
        if (!XMoveTo(at)) return nullptr;
        SendTrayMouse(WM_LBUTTONDBLCLK);
        HWND dialog = WaitForDialog(App().Id(), "Настройки:");
        if (!dialog) ADD_FAILURE() << "no settings dialog";
        return dialog;
    }

    WindowsHelper helper;
};

TEST_F(WhereTheUserIs, TheWhereToSaveMenuOpensAtThePointerWhollyOnItsMonitor) {
    StartWith("");
    SetForegroundWindow(helper.pattern);
    const struct {
        const char* what;
        POINT at;
        RECT monitor;
    } places[] = {
        {"on the left monitor", POINT{-900, 100}, leftMonitor},
        {"near the right monitor's bottom right corner", POINT{2930, 450}, rightMonitor},
        {"near the primary monitor's left edge", POINT{5, 500}, primaryMonitor},
    };
    for (const auto& p : places) {
        ASSERT_TRUE(XMoveTo(p.at));
        PressCombination(desktopMenuKey);
        HWND menu = WaitForPopupMenu(App().Id());
        ASSERT_NE(nullptr, menu) << p.what;
        const RECT r = WindowRect(menu);
        EXPECT_TRUE(Within(r, p.monitor)) << p.what << ": the menu at " << Text(r) << ", the monitor "
                                          << Text(p.monitor);
        // At the pointer: beside it, or moved over it to stay on the monitor.
        RECT reach = r;
        InflateRect(&reach, 1, 1);
        EXPECT_TRUE(PtInRect(&reach, p.at)) << p.what << ": the menu at " << Text(r);
        PressKey(VK_ESCAPE);
        ASSERT_TRUE(WaitForNoPopupMenu(App().Id()));
    }
    // "Сохранить как...": the dialog on the monitor of the pointer.
    const std::vector<MenuEntry> entries = ProgramMenu(134, 2);
    size_t saveAs = 0;
    while (saveAs < entries.size() && entries[saveAs].text != "Сохранить как...") ++saveAs;
    ASSERT_LT(saveAs, entries.size()) << Describe(entries);
    ASSERT_TRUE(XMoveTo(POINT{-900, 100}));
    PressCombination(desktopMenuKey);
    ASSERT_NE(nullptr, WaitForPopupMenu(App().Id()));
    ChooseByKeyboard(entries, saveAs);
    HWND saveDialog = WaitForOtherDialog(App().Id(), {});
    ASSERT_NE(nullptr, saveDialog) << "no Save As dialog";
    EXPECT_TRUE(Within(WindowRect(saveDialog), WorkAreaOf(leftMonitor)))
        << "Save As at " << Text(WindowRect(saveDialog)) << ", the pointer on the left monitor";
    const RECT saveRect = WindowRect(saveDialog);
    EXPECT_TRUE(PtInRect(&saveRect, POINT{-900, 100})) << "Save As at " << Text(saveRect) << ", not at the pointer";
    PostMessageA(saveDialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(WaitUntilGone(saveDialog));
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(WhereTheUserIs, TheSettingsDialogAboutAndMessageBoxesOpenOnThePointersMonitor) {
    StartWith("");
    const struct {
        const char* what;
        POINT at;
        RECT monitor;
    } places[] = {
        {"the right monitor", POINT{2400, 100}, rightMonitor},
        {"the left monitor", POINT{-640, 400}, leftMonitor},
    };
    for (const auto& p : places) {
        HWND dialog = OpenSettingsAt(p.at);
        ASSERT_NE(nullptr, dialog);
        const RECT area = WorkAreaOf(p.monitor);
        EXPECT_TRUE(Within(WindowRect(dialog), area)) << "the settings dialog at " << Text(WindowRect(dialog))
                                                       << ", the pointer on " << p.what;

        ChooseMenuCommand(dialog, CMD_DLG_ABOUT);
        HWND about = WaitForOtherDialog(App().Id(), {dialog});
        ASSERT_NE(nullptr, about) << "no About box";
        EXPECT_TRUE(Within(WindowRect(about), area)) << "About at " << Text(WindowRect(about)) << " on " << p.what;
        PostMessageA(about, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(WaitUntilGone(about));

        // A pause the program refuses: a message box over the dialog.
        SetFieldText(dialog, IDC_AUTO_PAUSE, "5");
        ChooseMenuCommand(dialog, IDC_OK);
        HWND box = WaitForOtherDialog(App().Id(), {dialog});
        ASSERT_NE(nullptr, box) << "no message box for a pause of 5 ms";
        EXPECT_TRUE(Within(WindowRect(box), area)) << "the message box at " << Text(WindowRect(box)) << " on "
                                                    << p.what;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(WaitUntilGone(box));
        ChooseMenuCommand(dialog, IDC_CANCEL);
        ASSERT_TRUE(WaitUntilGone(dialog));
    }
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(WhereTheUserIs, TheSettingsDialogTakesAndShowsAFixedAreaAtNegativeCoordinates) {
    StartWith("");
    HWND dialog = OpenSettingsAt(POINT{-640, 400});
    ASSERT_NE(nullptr, dialog);
    SetFieldText(dialog, IDC_AREA_LEFT, "-1200");
    SetFieldText(dialog, IDC_AREA_TOP, "-250");
    SetFieldText(dialog, IDC_AREA_WIDTH, "300");
    SetFieldText(dialog, IDC_AREA_HEIGHT, "200");
    ChooseMenuCommand(dialog, IDC_OK);
    ASSERT_TRUE(WaitUntilGone(dialog));
    EXPECT_EQ("-1200", Stored("AREA_LEFT"));
    EXPECT_EQ("-250", Stored("AREA_TOP"));
    SetForegroundWindow(helper.pattern);
    PressCombination(areaKey);
    gctest::Pixels saved;
    ASSERT_TRUE(SavedPicture(PathOf("pic000.PNG"), &saved));
    EXPECT_EQ("", gctest::ComparePixels(ScreenAsShown(RECT{-1200, -250, -900, -50}), saved));

    // "+": the rectangle dragged on the left monitor, in the fields as it stands.
    dialog = OpenSettingsAt(POINT{-640, 400});
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ("-1200", FieldText(dialog, IDC_AREA_LEFT));
    EXPECT_EQ("-250", FieldText(dialog, IDC_AREA_TOP));
    ChooseMenuCommand(dialog, IDC_PICK_AREA);
    HWND overlay = nullptr;
    WaitFor("the overlay to open", waitTimeout, [&] {
        for (HWND w : ProcessWindows(App().Id(), "#32770", true))
            if (!(GetWindowLongA(w, GWL_STYLE) & WS_CAPTION)) overlay = w;
        return overlay != nullptr;
    });
    ASSERT_NE(nullptr, overlay);
    ASSERT_TRUE(XMoveTo(POINT{-1100, -200}));
    ASSERT_TRUE(XButton(1, true));
    ASSERT_TRUE(XMoveTo(POINT{-900, -100}));
    ASSERT_TRUE(XMoveTo(POINT{-700, 0}));
    ASSERT_TRUE(XButton(1, false));
    ASSERT_TRUE(WaitUntilGone(overlay));
    WaitFor("the picked area in the dialog", waitTimeout, [&] { return FieldText(dialog, IDC_AREA_LEFT) == "-1100"; });
    EXPECT_EQ("-1100", FieldText(dialog, IDC_AREA_LEFT));
    EXPECT_EQ("-200", FieldText(dialog, IDC_AREA_TOP));
    EXPECT_EQ("400", FieldText(dialog, IDC_AREA_WIDTH));
    EXPECT_EQ("200", FieldText(dialog, IDC_AREA_HEIGHT));
    ChooseMenuCommand(dialog, IDC_CANCEL);
    ASSERT_TRUE(WaitUntilGone(dialog));
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

// The dialog's template, made in this process at the same DPI (a window's font cannot be
// measured from another process): every caption fits its control. The program's dialog
// has the same size, so it is laid out the same.
TEST_F(WhereTheUserIs, TheSettingsDialogsTextsFitTheirControlsAtTheWorldsDpi) {
    StartWith("");
    HWND program = OpenSettingsAt(POINT{800, 400});
    ASSERT_NE(nullptr, program);
    const RECT programRect = WindowRect(program);

    HMODULE module = LoadLibraryExA(GlintcatcherExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, module);
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&classes);
    const DLGPROC quiet = [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR { return message == WM_INITDIALOG; };
    HWND own = CreateDialogParamA(module, MAKEINTRESOURCEA(IDD_SETTINGS), nullptr, quiet, 0);
    ASSERT_NE(nullptr, own);
    const RECT ownRect = WindowRect(own);
    EXPECT_EQ(programRect.right - programRect.left, ownRect.right - ownRect.left);
    EXPECT_EQ(programRect.bottom - programRect.top, ownRect.bottom - ownRect.top);

    int measured = 0;
    for (HWND c = GetWindow(own, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const std::string cls = ClassOf(c);
        char text[256] = {};
        GetWindowTextA(c, text, sizeof text);
        if ((cls != "Static" && cls != "Button") || !text[0]) continue;
        HDC dc = GetDC(c);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(c, WM_GETFONT, 0, 0)));
        SIZE extent = {};
        GetTextExtentPoint32A(dc, text, lstrlenA(text), &extent);
        SelectObject(dc, old);
        ReleaseDC(c, dc);
        RECT client = {};
        GetClientRect(c, &client);
        const LONG style = GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK;
        // Check boxes and radio buttons draw their box before the text; a group box its
        // frame on both sides.
        int room = client.right;
        if (cls == "Button" && style == BS_GROUPBOX) room -= 2 * GetSystemMetrics(SM_CXEDGE) + 8;
        else if (cls == "Button" && style != BS_PUSHBUTTON && style != BS_DEFPUSHBUTTON)
            room -= GetSystemMetrics(SM_CXMENUCHECK) + 2;
        EXPECT_LE(extent.cx, room) << "\"" << text << "\" is cut at " << WorldDpi() << " DPI";
        EXPECT_LE(extent.cy, client.bottom + 2) << "\"" << text << "\" is cut at " << WorldDpi() << " DPI";
        ++measured;
    }
    EXPECT_GT(measured, 30);
    DestroyWindow(own);
    FreeLibrary(module);
    ChooseMenuCommand(program, IDC_CANCEL);
    ASSERT_TRUE(WaitUntilGone(program));
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(WhereTheUserIs, AMonitorSwitchedOffWhileTheProgramRunsIsGoneFromTheNextPicture) {
    WriteSettings("[SETTINGS]\r\nСнимать весь экран=374\r\nCAPTURE_WITH_CURSOR=0\r\nCOMPRESSION_TYPE=1\r\n"
                  "ON_DBL_SHOW_MAIN=0\r\nPATH_TEMPLATE=" + PathOf("pic$TTL.") + "\r\n");
    ASSERT_TRUE(Start());
    SetForegroundWindow(helper.pattern);
    ASSERT_TRUE(XMoveTo(POINT{300, 200}));
    PressCombination(KeyCombination{MOD_SHIFT, VK_F7});
    gctest::Pixels before;
    ASSERT_TRUE(SavedPicture(PathOf("pic000.PNG"), &before));
    EXPECT_EQ(4224, before.width);

    ASSERT_TRUE(UnixCommand("xrandr --output DUMMY2 --off"));
    WaitFor("two monitors", 5000, [] { return GetSystemMetrics(SM_CMONITORS) == 2; });
    ASSERT_EQ(2, GetSystemMetrics(SM_CMONITORS)) << "the right monitor is still there";
    const RECT now = VirtualScreenNow();
    EXPECT_EQ(Text(RECT{-1280, -300, 1920, 1080}), Text(now));
    gctest::PumpMessagesFor(500);
    PressCombination(KeyCombination{MOD_SHIFT, VK_F7});
    gctest::Pixels after;
    const bool saved = SavedPicture(PathOf("pic001.PNG"), &after);
    const std::string compared = saved ? gctest::ComparePixels(ScreenAsShown(now), after) : "no picture";
    // The overlay covers the new layout, not the old one's size.
    SendTrayMouse(WM_LBUTTONDBLCLK);
    HWND overlay = nullptr;
    WaitFor("the overlay to open", waitTimeout, [&] {
        for (HWND w : ProcessWindows(App().Id(), "#32770", true))
            if (!(GetWindowLongA(w, GWL_STYLE) & WS_CAPTION)) overlay = w;
        return overlay != nullptr;
    });
    const std::string overlayRect = overlay ? Text(WindowRect(overlay)) : "no overlay";
    if (overlay) PressKey(VK_ESCAPE);
    if (overlay) WaitUntilGone(overlay);

    ASSERT_TRUE(UnixCommand("xrandr --output DUMMY2 --mode 1024x768 --pos 3200x0"));
    WaitFor("three monitors", 5000, [] { return GetSystemMetrics(SM_CMONITORS) == 3; });
    EXPECT_EQ("", compared) << "the picture after the right monitor went off";
    EXPECT_EQ(Text(now), overlayRect) << "the overlay after the right monitor went off";
    EXPECT_EQ("", CheckWorld()) << "the right monitor did not come back";
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

}  // namespace
