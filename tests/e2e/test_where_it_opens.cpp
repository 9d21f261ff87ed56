// Where the program's menus and dialogs open on the one-monitor desktop with its taskbar,
// as a user meets them: the tray menu from a real right click on the icon (the icon's tip
// shown before), the settings dialog again and again, Save As from the where-to-save menu.
#include "driver/Driver.h"

#include <commctrl.h>

#include "res/resource.h"

#include <cstdlib>

using namespace gce2e;

namespace {

std::string Text(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

bool Overlap(const RECT& a, const RECT& b) {
    RECT both = {};
    return IntersectRect(&both, &a, &b) != FALSE;
}

bool Within(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The part of the monitor that the taskbar leaves free, whatever the platform counts as
// the work area.
RECT FreeArea() {
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    GetMonitorInfoA(MonitorFromPoint(POINT{1, 1}, MONITOR_DEFAULTTOPRIMARY), &info);
    RECT free = info.rcMonitor;
    const RECT bar = WindowRect(Taskbar());
    if (bar.top > free.top) free.bottom = bar.top;
    else free.top = bar.bottom;
    return free;
}

std::vector<RECT> ShownTips() {
    DWORD shell = 0;
    GetWindowThreadProcessId(Taskbar(), &shell);
    std::vector<RECT> tips;
    for (HWND tip : ProcessWindows(shell, TOOLTIPS_CLASSA, true)) tips.push_back(WindowRect(tip));
    return tips;
}

class WhereItOpens : public GlintcatcherApp {
protected:
    // The pointer rests on the icon until the shell shows its tip. A small move now and
    // then starts the rest again should a tip have been dismissed.
    ::testing::AssertionResult RestOnIconUntilTipShows(POINT centre) {
        DWORD lastMove = 0;
        return WaitFor("the tip over the tray icon", waitTimeout, [&] {
            if (!lastMove || GetTickCount() - lastMove >= 2000) {
                if (!XMoveTo({centre.x - 1, centre.y}) || !XMoveTo(centre)) return false;
                lastMove = GetTickCount();
            }
            return !ShownTips().empty();
        });
    }
};

// Each time the same rectangle, above the taskbar, and no tip of the icon over it:
// neither one shown before the click nor one whose delay was still running, which the
// shell shows once its delay is over, menu or not.
TEST_F(WhereItOpens, TheTrayMenuAtTheIconOpensAboveTheTaskbarUncoveredAndTheSameEveryTime) {
    ASSERT_TRUE(Start());
    TrayPlace icon;
    ASSERT_TRUE(FindProgramTrayIcon(&icon));
    const POINT centre = {(icon.rect.left + icon.rect.right) / 2, (icon.rect.top + icon.rect.bottom) / 2};
    const RECT taskbar = WindowRect(Taskbar());
    const struct {
        const char* what;
        bool tipShown;
    } rests[] = {
        {"the pointer rested until the tip showed", true},
        {"the click before the tip's delay was over", false},
        {"the pointer rested until the tip showed, again", true},
        {"the click before the tip's delay was over, again", false},
    };
    RECT first = {};
    bool looked = false;
    for (const auto& rest : rests) {
        SCOPED_TRACE(rest.what);
        ASSERT_TRUE(XMoveTo(restingPoint));
        ASSERT_TRUE(WaitFor("no tip shown", waitTimeout, [] { return ShownTips().empty(); }));
        if (rest.tipShown) {
            ASSERT_TRUE(RestOnIconUntilTipShows(centre));
        } else {
            ASSERT_TRUE(XMoveTo({centre.x - 1, centre.y}) && XMoveTo(centre));
        }
        ASSERT_TRUE(XClickAt(centre, 3));
        HWND popup = WaitForPopupMenu(App().Id());
        ASSERT_NE(nullptr, popup) << "a right click on the tray icon opened no menu";
        const RECT menu = WindowRect(popup);
        EXPECT_FALSE(Overlap(menu, taskbar)) << "the menu at " << Text(menu) << " over the taskbar " << Text(taskbar);
        EXPECT_TRUE(Within(menu, FreeArea())) << "the menu at " << Text(menu);
        if (!looked) first = menu;
        looked = true;
        EXPECT_TRUE(EqualRect(&first, &menu)) << "the menu at " << Text(menu) << ", the first at " << Text(first);
        // Looks for as long as a tip's delay (the double-click time) and more.
        RECT covering = {};
        WaitFor("a tip over the menu", 2 * GetDoubleClickTime(), [&] {
            for (const RECT& tip : ShownTips())
                if (Overlap(tip, menu)) covering = tip;
            return !IsRectEmpty(&covering);
        }, 50);
        EXPECT_TRUE(IsRectEmpty(&covering)) << "the icon's tip " << Text(covering) << " over the menu " << Text(menu);
        PressKey(VK_ESCAPE);
        ASSERT_TRUE(WaitForNoPopupMenu(App().Id()));
    }
    // The tip is the icon's again once the menu has closed.
    ASSERT_TRUE(XMoveTo(restingPoint));
    EXPECT_EQ("Glintcatcher v3.1", ReadTrayTip());
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

// The settings dialog, asked for from the icon with the pointer at the same place, opens
// at the same place each time: centred in the part of the screen that the taskbar leaves.
TEST_F(WhereItOpens, TheSettingsDialogOpensAtTheSamePlaceEveryTimeOffTheTaskbar) {
    WriteSettings("[SETTINGS]\r\nON_DBL_SHOW_MAIN=1\r\n");
    ASSERT_TRUE(Start());
    const RECT free = FreeArea();
    RECT first = {};
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("dialog " + std::to_string(round));
        ASSERT_TRUE(XMoveTo(restingPoint));
        SendTrayMouse(WM_LBUTTONDBLCLK);
        HWND dialog = WaitForDialog(App().Id(), "Настройки:");
        ASSERT_NE(nullptr, dialog);
        const RECT r = WindowRect(dialog);
        EXPECT_TRUE(Within(r, free)) << "the dialog at " << Text(r) << ", the free part " << Text(free);
        EXPECT_LE(std::abs((r.top + r.bottom) / 2 - (free.top + free.bottom) / 2), 1) << "the dialog at " << Text(r);
        EXPECT_LE(std::abs((r.left + r.right) / 2 - (free.left + free.right) / 2), 1) << "the dialog at " << Text(r);
        if (round == 1) first = r;
        EXPECT_TRUE(EqualRect(&first, &r)) << "the dialog at " << Text(r) << ", the first at " << Text(first);
        Click(dialog, IDC_CANCEL);
        ASSERT_TRUE(WaitUntilGone(dialog));
    }
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

// Save As, which the platform opens at the screen's top-left corner, opens at the pointer
// where the where-to-save menu was used: over it, wholly off the taskbar.
TEST_F(WhereItOpens, SaveAsFromTheWhereToSaveMenuOpensAtThePointer) {
    // Ctrl+Shift+F5 on the whole-desktop slot asks where to save.
    WriteSettings("[SETTINGS]\r\nСнимать весь экран=884\r\nPATH_TEMPLATE=" + PathOf("img$TTL.") + "\r\n");
    ASSERT_TRUE(Start());
    const std::vector<MenuEntry> entries = ProgramMenu(134, 2);
    size_t saveAs = 0;
    while (saveAs < entries.size() && entries[saveAs].id != CMD_SAVE_AS) ++saveAs;
    ASSERT_LT(saveAs, entries.size()) << Describe(entries);
    const RECT free = FreeArea();
    const POINT places[] = {{950, 687}, {40, 30}, {600, 300}};
    for (const POINT& at : places) {
        SCOPED_TRACE("the pointer at " + std::to_string(at.x) + "," + std::to_string(at.y));
        ASSERT_TRUE(XMoveTo(at));
        PressCombination({MOD_CONTROL | MOD_SHIFT, VK_F5});
        ASSERT_NE(nullptr, WaitForPopupMenu(App().Id())) << "the Ctrl hotkey opened no where-to-save menu";
        ChooseByKeyboard(entries, saveAs);
        HWND found = nullptr;
        ASSERT_TRUE(WaitFor("the Save As dialog", waitTimeout, [&] {
            for (HWND w : ProcessWindows(App().Id(), "#32770", true))
                if (GetDlgItem(w, 0x470)) found = w;  // its file type list, cmb1
            return found != nullptr;
        }));
        const RECT r = WindowRect(found);
        EXPECT_TRUE(Within(r, free)) << "Save As at " << Text(r) << ", the free part " << Text(free);
        EXPECT_TRUE(PtInRect(&r, at)) << "Save As at " << Text(r) << " is not at the pointer";
        PostMessageA(found, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        ASSERT_TRUE(WaitUntilGone(found));
    }
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

}  // namespace
