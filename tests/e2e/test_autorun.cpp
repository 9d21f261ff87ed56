// "Автоматически запускать с Windows" in the settings dialog of the real program,
// judged by the machine-wide Run key of the registry: its value is the command line and
// the folder the program started in.
#include "driver/Driver.h"

#include "res/resource.h"

using namespace gce2e;

namespace {

const char runKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char valueName[] = "Glintcatcher v3.1";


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
};

TEST_F(Autorun, TheBoxWritesTheCommandLineShowsItSetAgainAndClearingItRemovesIt) {
    ASSERT_TRUE(Start());
    // The command line as the driver starts it, and the folder it starts in.
    const std::string commandLine = "\"" + GlintcatcherExe() + "\" /dir \"" + Folder() + "\"";

    EXPECT_FALSE(ConfirmWithBox(true)) << "the box was set before any value existed";
    EXPECT_EQ(commandLine, AutorunValue());
    EXPECT_TRUE(ConfirmWithBox(true)) << "reopened, the box does not show the value it wrote";
    EXPECT_EQ(commandLine, AutorunValue());
    EXPECT_TRUE(ConfirmWithBox(false));
    EXPECT_EQ("(none)", AutorunValue());
    EXPECT_FALSE(ConfirmWithBox(false));
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(Autorun, AnUnquotedProgramPathWithSpacesIsStoredQuotedAndStillRecognised) {
    // The program copied to a folder whose name has a space, started unquoted.
    const std::string folder = PathOf("Glint Tools");
    const std::string exe = folder + "\\glintcatcher.exe";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(CopyFileA(GlintcatcherExe().c_str(), exe.c_str(), FALSE));
    ASSERT_TRUE(Start(exe, exe + " /tray"));

    EXPECT_FALSE(ConfirmWithBox(true));
    EXPECT_EQ("\"" + exe + "\" /tray /dir \"" + Folder() + "\"", AutorunValue());
    EXPECT_TRUE(ConfirmWithBox(false)) << "the box does not recognise the quoted form it stored";
    EXPECT_EQ("(none)", AutorunValue());
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(Autorun, AValueThatDiffersInLetterCaseCountsAsNotSet) {
    const std::string commandLine = "\"" + GlintcatcherExe() + "\"";
    std::string otherCase = commandLine;
    for (char& c : otherCase) c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, runKey, 0, KEY_SET_VALUE, &key));
    RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(otherCase.c_str()),
                   DWORD(otherCase.size() + 1));
    RegCloseKey(key);

    ASSERT_TRUE(Start());
    EXPECT_FALSE(ConfirmWithBox(false));
    EXPECT_EQ("(none)", AutorunValue()) << "confirming with the box clear left the value";
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

}  // namespace
