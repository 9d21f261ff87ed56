// What follows the capture key: a notification naming each saved picture, which goes by
// itself and whose click shows the file in its folder; every saved picture also on the
// clipboard when asked for; and a delay before the capture, which Esc or the same key
// cancels. Driven from outside the real program.
#include "driver/Driver.h"

#include "res/resource.h"
#include "support/ImageMagick.h"

#include <shellapi.h>

#include <algorithm>

using namespace gce2e;

namespace {

// Shift+F7 on the whole-desktop slot: no Ctrl, so the picture is saved at once.
const char desktopKey[] = "Снимать весь экран=374\r\n";
const KeyCombination shiftF7 = {MOD_SHIFT, VK_F7};
// Wine's shell shows a notification 2 s after it was asked for, for 10 to 30 s.
constexpr DWORD balloonLife = 40000;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class AfterCapture : public GlintcatcherApp {
protected:
    // The pictures go to a folder of their own, whose window the shell titles by its name.
    void WriteSettingsWith(const std::string& more) {
        CreateDirectoryA(PathOf("pictures").c_str(), nullptr);
        WriteSettings(std::string("[SETTINGS]\r\n") + desktopKey + "CAPTURE_WITH_CURSOR=0\r\nPATH_TEMPLATE=" +
                      PathOf("pictures\\img$TTL.") + "\r\n" + more);
    }
    std::vector<std::string> Pictures() { return FilesEndingWith(PathOf("pictures"), ".PNG"); }
};

TEST_F(AfterCapture, ANoticeNamesTheSavedFileGoesByItselfStaysOutOfTheNextPictureAndItsClickShowsTheFolder) {
    WriteSettingsWith("");
    ASSERT_TRUE(Start());
    MoveMouseTo(restingPoint);
    const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const gctest::Pixels before = ScreenPixels(screen);
    const HWND front = GetForegroundWindow();
    PressCombination(shiftF7);
    ASSERT_TRUE(WaitForFile(PathOf("pictures\\img000.PNG")));

    HWND balloon = WaitForBalloon();
    ASSERT_NE(nullptr, balloon) << "no notification after the saved picture";
    EXPECT_TRUE(Contains(TextOf(balloon), PathOf("pictures\\img000.PNG"))) << "it says \"" << TextOf(balloon) << "\"";
    EXPECT_EQ(front, GetForegroundWindow()) << "the notification took the focus";
    EXPECT_TRUE(ProcessWindows(App().Id(), nullptr, true).empty()) << "a window of the program came up";
    EXPECT_TRUE(Answers(Window())) << "the program waits for the notification";
    EXPECT_TRUE(WaitFor("the notification to go by itself", balloonLife, [] { return ShownBalloons().empty(); }));

    // The next picture, taken while the last one's notification is up, shows the screen
    // without it.
    PressCombination(shiftF7);
    ASSERT_TRUE(WaitForFile(PathOf("pictures\\img001.PNG")));
    ASSERT_NE(nullptr, WaitForBalloon());
    PressCombination(shiftF7);
    const std::string file = PathOf("pictures\\img002.PNG");
    ASSERT_TRUE(WaitForFile(file));
    gctest::Pixels seen;
    ASSERT_TRUE(gctest::DecodeWithImageMagick(file, &seen));
    EXPECT_EQ("", gctest::ComparePixels(before, seen)) << "the notification is in the picture";

    // A click on its notification, as a version 4 shell tells the program (Wine's shell
    // does not relay clicks on its balloons): the shell's window of the picture's folder.
    balloon = WaitForBalloon();
    ASSERT_NE(nullptr, balloon);
    EXPECT_TRUE(Contains(TextOf(balloon), file)) << "it says \"" << TextOf(balloon) << "\"";
    SendTrayEvent(Window(), NIN_BALLOONUSERCLICK, Inside(WindowRect(balloon)));
    HWND shown = nullptr;
    EXPECT_TRUE(WaitFor("a window titled \"pictures\"", waitTimeout,
                        [&] { return (shown = FindWindowA(nullptr, "pictures")) != nullptr; }));
    if (shown) {
        PostMessageA(shown, WM_CLOSE, 0, 0);
        EXPECT_TRUE(WaitUntilGone(shown));
    }
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

// A notice that is not on the screen yet (Wine's shell shows one 2 s after it was asked
// for) still goes when the next capture saves nothing: it never comes up.
TEST_F(AfterCapture, ANoticeNotYetShownGoesAlsoWhenTheNextCaptureSavesNothing) {
    WriteSettingsWith("");
    ASSERT_TRUE(Start());
    MoveMouseTo(restingPoint);
    PressCombination(shiftF7);
    ASSERT_TRUE(WaitForFile(PathOf("pictures\\img000.PNG")));
    // The folder's name now names a file: the next picture has nowhere to go.
    ASSERT_TRUE(MoveFileA(PathOf("pictures").c_str(), PathOf("pictures-before").c_str()));
    ASSERT_TRUE(gctest::WriteFileBytes(PathOf("pictures"), "not a folder"));
    PressCombination(shiftF7);
    ASSERT_TRUE(WaitFor("error.log", waitTimeout, [&] { return HasFile("error.log"); }));
    EXPECT_EQ(nullptr, WaitForBalloon(5000)) << "the last picture's notice came up after the failed capture";
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

// Switched off, no notification comes; and under COPY_ON_SAVE the clipboard holds the
// very pixels of the saved file, as ImageMagick reads them.
TEST_F(AfterCapture, SwitchedOffNoNoticeComesAndSaveAndCopyPutsTheFilesPixelsOnTheClipboard) {
    WriteSettingsWith("NOTIFY_ON_SAVE=0\r\nCOPY_ON_SAVE=1\r\n");
    ASSERT_TRUE(Start());
    MoveMouseTo(restingPoint);
    PressCombination(shiftF7);
    const std::string file = PathOf("pictures\\img000.PNG");
    ASSERT_TRUE(WaitForFile(file));
    gctest::Pixels copied, saved;
    ASSERT_TRUE(ClipboardPixels(&copied)) << "no picture on the clipboard";
    ASSERT_TRUE(gctest::DecodeWithImageMagick(file, &saved));
    EXPECT_EQ("", gctest::ComparePixels(saved, copied));
    // The shell would have shown one 2 s after the save.
    EXPECT_EQ(nullptr, WaitForBalloon(5000)) << "a notification came while switched off";
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_EQ("0", Stored("NOTIFY_ON_SAVE"));
    EXPECT_EQ("1", Stored("COPY_ON_SAVE"));
}

// With a delay the key's picture is taken that long after the key, the tray tip counting
// down meanwhile; Esc, or the same key again, cancels the wait, and nothing is saved or
// counted then.
TEST_F(AfterCapture, ADelayedCaptureWaitsAndEscOrTheSameKeyCancelsIt) {
    WriteSettingsWith("CAPTURE_DELAY=5\r\nTOTAL_PICTURES=4\r\nNOTIFY_ON_SAVE=0\r\n");
    ASSERT_TRUE(Start());
    MoveMouseTo(restingPoint);

    PressCombination(shiftF7);
    const std::string tip = ReadTrayTip();
    EXPECT_TRUE(Contains(tip, "Снимок через ")) << "the tip during the wait: " << tip;
    PressKey(VK_ESCAPE);
    // Past the end of the delay (5 s), nothing was saved.
    Sleep(5500);
    EXPECT_TRUE(Pictures().empty()) << "Esc did not cancel";

    PressCombination(shiftF7);
    PressCombination(shiftF7);
    Sleep(5500);
    EXPECT_TRUE(Pictures().empty()) << "the same key again did not cancel";
    EXPECT_EQ("Glintcatcher v3.1", ReadTrayTip()) << "the tip the wait replaced did not come back";

    const std::string file = PathOf("pictures\\img004.PNG");
    const DWORD before = GetTickCount();
    PressCombination(shiftF7);
    ASSERT_TRUE(WaitFor("the delayed picture", 15000, [&] { return gctest::FileExists(file); }, 10));
    EXPECT_GE(GetTickCount() - before, 5000u) << "the picture came before its delay";
    ASSERT_TRUE(WaitForFile(file));
    EXPECT_EQ(1u, Pictures().size());
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_EQ("5", Stored("TOTAL_PICTURES")) << "a cancelled capture was counted";
}

// The dialog shows the three settings as stored, refuses a delay beyond 30 s, and OK
// puts what was set into effect at once: a 2 s delay holds the next picture back 2 s.
TEST_F(AfterCapture, TheDialogRefusesADelayBeyondItsRangeAndOkPutsTheSettingsIntoEffect) {
    WriteSettingsWith("");
    ASSERT_TRUE(Start());
    HWND dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);
    EXPECT_TRUE(IsChecked(dialog, IDC_NOTIFY_ON_SAVE));
    EXPECT_FALSE(IsChecked(dialog, IDC_COPY_ON_SAVE));
    EXPECT_EQ("0", FieldText(dialog, IDC_CAPTURE_DELAY));
    for (const char* typed : {"31", "", "4294967296"}) {
        SCOPED_TRACE(typed);
        SetFieldText(dialog, IDC_CAPTURE_DELAY, typed);
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_OK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDC_OK)));
        HWND box = WaitForDialog(App().Id(), "Glintcatcher v3.1");
        ASSERT_NE(nullptr, box) << "OK showed no message";
        const DialogView view = ReadDialog(box);
        EXPECT_TRUE(std::any_of(view.texts.begin(), view.texts.end(),
                                [](const std::string& t) { return Contains(t, "от 0 до 30 с"); }));
        ASSERT_TRUE(PressDialogButton(box, IDOK));
        ASSERT_TRUE(WaitUntilGone(box));
        EXPECT_TRUE(IsWindowVisible(dialog)) << "the dialog closed";
    }
    SetFieldText(dialog, IDC_CAPTURE_DELAY, "2");
    Click(dialog, IDC_NOTIFY_ON_SAVE);
    Click(dialog, IDC_COPY_ON_SAVE);
    Click(dialog, IDC_OK);
    ASSERT_TRUE(WaitUntilGone(dialog));
    EXPECT_EQ("2", Stored("CAPTURE_DELAY"));
    EXPECT_EQ("0", Stored("NOTIFY_ON_SAVE"));
    EXPECT_EQ("1", Stored("COPY_ON_SAVE"));

    const std::string file = PathOf("pictures\\img000.PNG");
    MoveMouseTo(restingPoint);
    const DWORD before = GetTickCount();
    PressCombination(shiftF7);
    ASSERT_TRUE(WaitFor("the delayed picture", 15000, [&] { return gctest::FileExists(file); }, 10));
    EXPECT_GE(GetTickCount() - before, 2000u) << "the picture came before its delay";
    ASSERT_TRUE(WaitForFile(file));
    gctest::Pixels copied, saved;
    ASSERT_TRUE(ClipboardPixels(&copied));
    ASSERT_TRUE(gctest::DecodeWithImageMagick(file, &saved));
    EXPECT_EQ("", gctest::ComparePixels(saved, copied));
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
}

}  // namespace
