// The exit asked for from outside (the tray's "Выход" as a posted command, which is what
// the run script sends on Ctrl-C) while auto-capture runs and a menu, a dialog, the
// overlay or the picker is open: the process ends with its settings written, takes no
// picture afterwards, and a new instance starts at once.
#include "driver/Driver.h"

#include "res/resource.h"

#include <functional>

using namespace gce2e;

namespace {

const KeyCombination startAutoKey = {MOD_SHIFT, VK_F12};  // "Начать автосъёмку"=379
const KeyCombination pickKey = {MOD_SHIFT, VK_F9};        // "Снимать окно под курсором"=376

class ExitWhileOpen : public GlintcatcherApp {
protected:
    // Auto-capture of a small fixed area (list entry 3, "Область") every 100 ms as BMP.
    void StartCapturing(const std::string& extra = "") {
        WriteSettings("[SETTINGS]\r\nНачать автосъёмку=379\r\nСнимать окно под курсором=376\r\nAUTO_ACTION=3\r\n"
                      "IN_AUTO_PAUSE=100\r\nAREA_LEFT=0\r\nAREA_TOP=0\r\nAREA_RIGHT=40\r\nAREA_BOTTOM=30\r\n"
                      "COMPRESSION_TYPE=0\r\nON_DBL_SHOW_MAIN=0\r\nPATH_TEMPLATE=" + PathOf("auto$TTL.") + "\r\n" + extra);
        ASSERT_TRUE(Start());
        ASSERT_TRUE(XMoveTo(restingPoint));
        PressCombination(startAutoKey);
    }
    size_t Pictures() { return FilesEndingWith(Folder(), ".BMP").size(); }
    ::testing::AssertionResult WaitForPictures(size_t count) {
        return WaitFor(std::to_string(count) + " pictures", waitTimeout, [&] { return Pictures() >= count; });
    }
    HWND WaitForVisible(const char* className) {
        HWND w = WaitForProcessWindow(App().Id(), className, true);
        if (w) Answers(w);
        return w;
    }

    // Asks for the exit from outside, as the run script does, and checks everything that
    // must follow; `what` names the window that was open.
    void ExpectExitWith(const char* what) {
        ASSERT_TRUE(PostMessageA(Window(), WM_COMMAND, CMD_EXIT, 0));
        ExpectEnded(what);
    }
    void ExpectEnded(const char* what) {
        const long code = App().WaitForExit();
        ASSERT_EQ(0, code) << "with " << what << " open the process did not end within " << waitTimeout
                           << " ms of the exit request";
        const size_t atExit = Pictures();
        Sleep(1000);
        EXPECT_EQ(atExit, Pictures()) << "pictures were taken after the exit, with " << what << " open";
        EXPECT_EQ(std::to_string(atExit), Stored("TOTAL_PICTURES"))
            << "settings.ini after the exit with " << what << " open: \"" << ReadFile("settings.ini") << "\"";
        EXPECT_FALSE(HasFile("error.log")) << what << ": " << ReadFile("error.log");

        // A new instance starts at once: no "already running" box.
        AppProcess* again = Launch();
        ASSERT_TRUE(again->WaitUntilReady()) << "after the exit with " << what << " open, a new start did not get ready";
        EXPECT_TRUE(ProcessWindows(again->Id(), "#32770", true).empty()) << "the new start showed a message box";
        ASSERT_TRUE(PostMessageA(again->MainWindow(), WM_COMMAND, CMD_EXIT, 0));
        EXPECT_EQ(0, again->WaitForExit()) << "the second instance did not end on its exit request";
    }
};

TEST_F(ExitWhileOpen, TheTrayMenu) {
    StartCapturing();
    ASSERT_TRUE(WaitForPictures(2)) << "auto-capture saved nothing";
    ASSERT_NE(nullptr, OpenTrayMenu());
    ExpectExitWith("the tray menu");
}

TEST_F(ExitWhileOpen, TheWhereToSaveMenu) {
    StartCapturing("SHOW_WHERE_SAVE_MENU=1\r\n");
    ASSERT_NE(nullptr, WaitForPopupMenu(App().Id())) << "a tick opened no where-to-save menu";
    ExpectExitWith("the where-to-save menu");
}

TEST_F(ExitWhileOpen, TheSaveAsDialog) {
    StartCapturing("SHOW_WHERE_SAVE_MENU=1\r\n");
    ASSERT_NE(nullptr, WaitForPopupMenu(App().Id())) << "a tick opened no where-to-save menu";
    const std::vector<MenuEntry> entries = ProgramMenu(IDM_POPUPS, POPUP_WHERE_SAVE);
    size_t saveAs = 0;
    while (saveAs < entries.size() && entries[saveAs].id != CMD_SAVE_AS) ++saveAs;
    ASSERT_LT(saveAs, entries.size()) << Describe(entries);
    ChooseByKeyboard(entries, saveAs);
    ASSERT_NE(nullptr, WaitForVisible("#32770")) << "\"Сохранить как...\" opened no dialog";
    ExpectExitWith("the Save As dialog");
}

TEST_F(ExitWhileOpen, TheSettingsDialog) {
    StartCapturing();
    ASSERT_TRUE(WaitForPictures(2)) << "auto-capture saved nothing";
    ASSERT_NE(nullptr, OpenSettingsDialog());
    ExpectExitWith("the settings dialog");
}

TEST_F(ExitWhileOpen, TheSettingsDialogsOwnExit) {
    StartCapturing();
    ASSERT_TRUE(WaitForPictures(2)) << "auto-capture saved nothing";
    HWND dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);
    ChooseMenuCommand(dialog, CMD_DLG_EXIT);
    ExpectEnded("the settings dialog (its own \"Выход\")");
}

TEST_F(ExitWhileOpen, TheAboutBox) {
    StartCapturing();
    ASSERT_TRUE(WaitForPictures(2)) << "auto-capture saved nothing";
    ASSERT_TRUE(ChooseTrayItem("About"));
    ASSERT_NE(nullptr, WaitForVisible("#32770")) << "\"About\" opened no dialog";
    ExpectExitWith("the About box");
}

TEST_F(ExitWhileOpen, TheAboutBoxOverTheSettingsDialog) {
    StartCapturing();
    HWND dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);
    ChooseMenuCommand(dialog, CMD_DLG_ABOUT);
    ASSERT_TRUE(WaitFor("the About box over the dialog", waitTimeout,
                        [&] { return ProcessWindows(App().Id(), "#32770", true).size() >= 2; }));
    ASSERT_EQ(2u, ProcessWindows(App().Id(), "#32770", true).size()) << "the dialog's \"About\" opened no box";
    ExpectExitWith("the About box over the settings dialog");
}

TEST_F(ExitWhileOpen, TheAreaOverlay) {
    StartCapturing();
    ASSERT_TRUE(WaitForPictures(2)) << "auto-capture saved nothing";
    ASSERT_TRUE(ChooseTrayItem("Снимок"));
    ASSERT_NE(nullptr, WaitForVisible("#32770")) << "\"Снимок\" opened no overlay";
    ExpectExitWith("the area overlay");
}

TEST_F(ExitWhileOpen, TheWindowPicker) {
    StartCapturing();
    ASSERT_TRUE(WaitForPictures(2)) << "auto-capture saved nothing";
    PressCombination(pickKey);
    ASSERT_NE(nullptr, WaitForVisible("GC_PickerFrame")) << "the picker shows no frames";
    ExpectExitWith("the window picker");
    EXPECT_TRUE(FindWindowA("GC_PickerFrame", nullptr) == nullptr) << "the picker's frames outlived the process";
}

TEST_F(ExitWhileOpen, ACloseRequestToTheMainWindowEndsItTheSameWay) {
    StartCapturing();
    ASSERT_TRUE(WaitForPictures(2)) << "auto-capture saved nothing";
    ASSERT_NE(nullptr, OpenSettingsDialog());
    ASSERT_TRUE(PostMessageA(Window(), WM_CLOSE, 0, 0));
    ExpectEnded("the settings dialog (WM_CLOSE to the main window)");
}

}  // namespace
