// The About box of the real program: what it tells (the version, the licence, where this
// run's guide, settings and error log are), from the tray menu without an owner, from the
// settings dialog's Help menu owned by the dialog, one at a time, and the three ways
// to close it.
#include "driver/Driver.h"

#include "res/resource.h"

using namespace gce2e;

namespace {

const char aboutCaption[] = "About Glintcatcher ";

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct Closing {
    const char* name;
    void (*close)(HWND box);
};

const Closing closings[] = {
    {"OK", [](HWND box) { PressDialogButton(box, IDOK); }},
    {"Esc", [](HWND box) { if (WaitForForeground(box)) PressKey(VK_ESCAPE); }},
    {"the close box", [](HWND box) { PostMessageA(box, WM_SYSCOMMAND, SC_CLOSE, 0); }},
};

using AboutBox = GlintcatcherApp;

// The guide is the start folder's help\readme.html, else the one beside the program.
TEST_F(AboutBox, ItNamesTheVersionTheLicenceAndThisRunsFilesAndNoInventedAddress) {
    const std::string exe = GlintcatcherExe();
    const std::string besideProgram = exe.substr(0, exe.find_last_of("\\/") + 1) + "help\\readme.html";
    const std::string started = AsCurrentDirectory(Folder());
    const struct {
        const char* what;
        bool guideInStartFolder;
        std::string guide;
    } cases[] = {
        {"no guide in the start folder", false, besideProgram},
        {"a guide in the start folder", true, started + "\\help\\readme.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.guideInStartFolder) {
            ASSERT_TRUE(CreateDirectoryA(PathOf("help").c_str(), nullptr));
            ASSERT_TRUE(CopyFileA(besideProgram.c_str(), PathOf("help\\readme.html").c_str(), TRUE)) << besideProgram;
        }
        ASSERT_TRUE(Start());
        ASSERT_TRUE(ChooseTrayItem("About"));
        HWND box = WaitForDialog(App().Id(), aboutCaption);
        ASSERT_NE(nullptr, box);
        EXPECT_EQ("Glintcatcher v3.1", TextOf(GetDlgItem(box, IDC_ABOUT_TITLE)));
        const std::string licence = TextOf(GetDlgItem(box, IDC_ABOUT_LICENCE));
        EXPECT_TRUE(Contains(licence, "MIT") && Contains(licence, "licences\\glintcatcher.txt")) << licence;
        EXPECT_EQ(c.guide, TextOf(GetDlgItem(box, IDC_ABOUT_GUIDE)));
        EXPECT_EQ(started + "\\settings.ini", TextOf(GetDlgItem(box, IDC_ABOUT_SETTINGS)));
        EXPECT_EQ(started + "\\error.log", TextOf(GetDlgItem(box, IDC_ABOUT_ERROR_LOG)));
        // Every text of the box, the fields' too.
        std::string all;
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            all += TextOf(child) + "\n";
        EXPECT_FALSE(Contains(all, "example.org") || Contains(all, "@") || Contains(all, "www.")) << all;
        PressDialogButton(box, IDOK);
        ASSERT_TRUE(WaitUntilGone(box));
        EXPECT_EQ(0, ExitThroughTrayMenu());
    }
}

TEST_F(AboutBox, FromTheTrayItShowsTheTitleHasNoOwnerAndClosesEachWay) {
    ASSERT_TRUE(Start());
    for (const Closing& closing : closings) {
        SCOPED_TRACE(closing.name);
        ASSERT_TRUE(ChooseTrayItem("About"));
        HWND box = WaitForDialog(App().Id(), aboutCaption);
        ASSERT_NE(nullptr, box) << "\"About\" showed no dialog \"" << aboutCaption << "\"";
        EXPECT_TRUE(WaitForForeground(box)) << "the box opened behind another window";
        EXPECT_EQ("Glintcatcher v3.1", TextOf(GetDlgItem(box, IDC_ABOUT_TITLE)));
        EXPECT_EQ(nullptr, GetWindow(box, GW_OWNER));

        // A second "About" brings the open box forward instead of opening another.
        ASSERT_TRUE(ChooseTrayItem("About"));
        EXPECT_TRUE(WaitForForeground(box));
        EXPECT_EQ(1u, DialogsOf(App().Id(), aboutCaption).size());

        closing.close(box);
        EXPECT_TRUE(WaitUntilGone(box)) << closing.name << " did not close the box";
    }
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(AboutBox, FromTheSettingsDialogItIsOwnedByItAndKeepsItDisabledUntilItCloses) {
    ASSERT_TRUE(Start());
    HWND dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);
    ChooseMenuCommand(dialog, CMD_DLG_ABOUT);
    HWND box = WaitForDialog(App().Id(), aboutCaption);
    ASSERT_NE(nullptr, box) << "Help / About showed no box";
    EXPECT_EQ(dialog, GetWindow(box, GW_OWNER));
    EXPECT_FALSE(IsWindowEnabled(dialog)) << "the settings dialog can be used while the box is open";

    PressDialogButton(box, IDOK);
    ASSERT_TRUE(WaitUntilGone(box));
    EXPECT_TRUE(IsWindowEnabled(dialog));
    Click(dialog, IDC_CANCEL);
    ASSERT_TRUE(WaitUntilGone(dialog));
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

}  // namespace
