// "Автоматически запускать с Windows" in the settings dialog of the real program, judged by
// the Run keys of the registry: the value lives under the user's own key and names the
// program by its full path and the folder it started in; an older version's machine-wide
// value counts, moves to the user's key when the box is confirmed and goes when it is
// cleared.
#include "driver/Driver.h"

#include "res/resource.h"

using namespace gce2e;

namespace {

std::string Upper(std::string text) {
    for (char& c : text) c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return text;
}

class Autorun : public GlintcatcherApp {
protected:
    void SetUp() override { RemoveAutorunValue(); }
    void TearDown() override {
        GlintcatcherApp::TearDown();
        RemoveAutorunValue();
    }
    // Opens the dialog, sets the box as wanted and confirms; the box's state on opening.
    bool ConfirmWithBox(bool set) {
        HWND dialog = OpenSettingsDialog();
        if (!dialog) return false;
        const bool wasSet = IsChecked(dialog, IDC_AUTORUN);
        if (wasSet != set) Click(dialog, IDC_AUTORUN);
        Click(dialog, IDC_OK);
        EXPECT_TRUE(WaitUntilGone(dialog));
        return wasSet;
    }
    // The command that starts the driver's glintcatcher.exe in the scratch folder.
    std::string ThisProgramHere() const { return "\"" + GlintcatcherExe() + "\" /dir \"" + Folder() + "\""; }
};

TEST_F(Autorun, TheBoxWritesTheUsersValueShowsItSetAgainAndClearingItRemovesIt) {
    ASSERT_TRUE(Start());
    EXPECT_FALSE(ConfirmWithBox(true)) << "the box was set before any value existed";
    EXPECT_EQ(ThisProgramHere(), AutorunValue());
    EXPECT_EQ("(none)", AutorunValue(HKEY_LOCAL_MACHINE)) << "the box wrote the machine-wide key";
    EXPECT_TRUE(ConfirmWithBox(true)) << "reopened, the box does not show the value it wrote";
    EXPECT_EQ(ThisProgramHere(), AutorunValue());
    EXPECT_TRUE(ConfirmWithBox(false));
    EXPECT_EQ("(none)", AutorunValue());
    EXPECT_FALSE(ConfirmWithBox(false));
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(Autorun, AProgramStartedByItsBareNameIsStoredByItsFullQuotedPath) {
    // A copy in a folder whose name has a space, started as "glintcatcher" with an
    // argument: at logon the shell would search the PATH for a bare name.
    const std::string exe = CopyOfProgram("Glint Tools");
    ASSERT_NE("", exe);
    ASSERT_TRUE(Start(exe, "glintcatcher /tray"));

    EXPECT_FALSE(ConfirmWithBox(true));
    EXPECT_EQ("\"" + exe + "\" /dir \"" + Folder() + "\"", AutorunValue());
    EXPECT_TRUE(ConfirmWithBox(false)) << "the box does not recognise the command it stored";
    EXPECT_EQ("(none)", AutorunValue());
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(Autorun, AValueInOtherLetterCaseStartsThisProgramAndCountsAsSet) {
    SetAutorunValue(HKEY_CURRENT_USER, Upper(ThisProgramHere()));
    ASSERT_TRUE(Start());
    EXPECT_TRUE(ConfirmWithBox(false)) << "the box does not show " << Upper(ThisProgramHere());
    EXPECT_EQ("(none)", AutorunValue()) << "confirming with the box clear left the value";
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(Autorun, AnOlderVersionsMachineWideValueCountsAsSetAndMovesToTheUsersKey) {
    // As an older version stored it: the command line, with an argument of its own.
    SetAutorunValue(HKEY_LOCAL_MACHINE, "\"" + GlintcatcherExe() + "\" /tray /dir \"" + Folder() + "\"");
    ASSERT_TRUE(Start());
    EXPECT_TRUE(ConfirmWithBox(true)) << "the machine-wide value does not show as set";
    EXPECT_EQ("(none)", AutorunValue(HKEY_LOCAL_MACHINE)) << "the machine-wide value stayed beside the user's";
    EXPECT_EQ(ThisProgramHere(), AutorunValue());
    EXPECT_TRUE(ConfirmWithBox(true));
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(Autorun, ClearingTheBoxRemovesTheMachineWideValueOfThisFolderAndLeavesAnotherUsers) {
    SetAutorunValue(HKEY_LOCAL_MACHINE, ThisProgramHere());
    ASSERT_TRUE(Start());
    EXPECT_TRUE(ConfirmWithBox(false));
    EXPECT_EQ("(none)", AutorunValue(HKEY_LOCAL_MACHINE));
    EXPECT_EQ("(none)", AutorunValue());

    // Another account's folder: that user's start, not this one's.
    const std::string otherUsers = "\"" + GlintcatcherExe() + "\" /dir \"C:\\users\\other\\Glintcatcher\"";
    SetAutorunValue(HKEY_LOCAL_MACHINE, otherUsers);
    EXPECT_FALSE(ConfirmWithBox(false));
    EXPECT_EQ(otherUsers, AutorunValue(HKEY_LOCAL_MACHINE));
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

}  // namespace
