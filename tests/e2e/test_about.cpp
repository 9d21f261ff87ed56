// The About box of the real program: from the tray menu without an owner, from the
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

TEST_F(AboutBox, FromTheTrayItShowsTheTitleAndContactsHasNoOwnerAndClosesEachWay) {
    ASSERT_TRUE(Start());
    for (const Closing& closing : closings) {
        SCOPED_TRACE(closing.name);
        ASSERT_TRUE(ChooseTrayItem("About"));
        HWND box = WaitForDialog(App().Id(), aboutCaption);
        ASSERT_NE(nullptr, box) << "\"About\" showed no dialog \"" << aboutCaption << "\"";
        EXPECT_TRUE(WaitForForeground(box)) << "the box opened behind another window";
        EXPECT_EQ("Glintcatcher v3.1", TextOf(GetDlgItem(box, IDC_ABOUT_TITLE)));
        EXPECT_EQ(nullptr, GetWindow(box, GW_OWNER));
        const DialogView view = ReadDialog(box);
        int contacts = 0;
        for (const std::string& text : view.texts) contacts += Contains(text, "example.org") ? 1 : 0;
        EXPECT_EQ(2, contacts) << "the two contact lines";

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
