// The About box's life: however it ends, its font goes with it and the next request
// opens a box again.
#include "app/AboutBox.h"
#include "res/resource.h"

#include <gtest/gtest.h>

namespace {

// What the timer saw of the box that the request opened: it closes it with "OK".
HWND requestedBox = nullptr;

void CALLBACK CloseOpenedBox(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = FindWindowA("#32770", nullptr);
    if (!box || !GetDlgItem(box, IDC_ABOUT_TITLE)) return;
    KillTimer(nullptr, timer);
    requestedBox = box;
    PostMessageA(box, WM_COMMAND, IDOK, 0);
}

TEST(AboutBox, ABoxDestroyedOtherwiseThanByItsButtonsFreesItsFontAndOpensAgain) {
    AboutBox about;
    HWND box = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_ABOUT), nullptr, AboutBox::DialogProc,
                                  reinterpret_cast<LPARAM>(&about));
    ASSERT_NE(nullptr, box);
    const HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendDlgItemMessageA(box, IDC_ABOUT_TITLE, WM_GETFONT, 0, 0));
    ASSERT_EQ(DWORD(OBJ_FONT), GetObjectType(font)) << "the title has no font of its own";
    DestroyWindow(box);
    EXPECT_EQ(0u, GetObjectType(font)) << "the title's font outlived the box";

    // A request that found the old box "open" would only bring it forward, and return.
    SetTimer(nullptr, 0, 50, CloseOpenedBox);
    about.Show(nullptr, AboutFacts());
    EXPECT_NE(nullptr, requestedBox) << "the next request opened no box";
    EXPECT_NE(box, requestedBox);
}

}  // namespace
