// A start with Windows: Windows starts the programs of the Run key in its system folder;
// the real program, started so with the command the settings dialog stored, works in the
// folder where the box was set. And the program's own files beside it when the folder it
// starts in has none, as an installed program keeps them.
#include "driver/Driver.h"

#include "res/resource.h"

using namespace gce2e;

namespace {

// What the program writes in the folder it works in.
const char* const workFiles[] = {"settings.ini", "error.log", "img000.PNG"};


std::string SystemFolder() {
    char folder[MAX_PATH] = {};
    GetSystemDirectoryA(folder, MAX_PATH);
    return folder;
}

class StartWithWindows : public GlintcatcherApp {
protected:
    void SetUp() override { RemoveAutorunValue(); }
    void TearDown() override {
        GlintcatcherApp::TearDown();
        RemoveAutorunValue();
        // A program that wrongly worked in the system folder left its files there.
        for (const char* name : workFiles) DeleteFileA((SystemFolder() + "\\" + name).c_str());
    }
    void ExpectNothingInSystemFolder() {
        for (const char* name : workFiles)
            EXPECT_FALSE(gctest::FileExists(SystemFolder() + "\\" + name)) << "the program wrote " << name << " into "
                                                                           << SystemFolder();
    }
};

TEST_F(StartWithWindows, TheStoredCommandStartedInTheSystemFolderWorksInTheFolderWhereTheBoxWasSet) {
    // The program and the folder it is set in, both with spaces and Cyrillic letters.
    const std::string exe = CopyOfProgram("Программа Glint");
    ASSERT_NE("", exe);
    const std::string folder = PathOf("Мои снимки");
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const std::string ini = folder + "\\settings.ini";
    // Shift+F7 the whole desktop; Shift+F8 the fixed area, which is not set: logged.
    ASSERT_TRUE(gctest::WriteFileBytes(ini, "[SETTINGS]\r\nСнимать весь экран=374\r\nСнимать область=375\r\n"));

    ASSERT_TRUE(Start(exe, "\"" + exe + "\"", folder));
    HWND dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);
    ASSERT_FALSE(IsChecked(dialog, IDC_AUTORUN));
    Click(dialog, IDC_AUTORUN);
    Click(dialog, IDC_OK);
    ASSERT_TRUE(WaitUntilGone(dialog));
    const std::string command = AutorunValue();
    EXPECT_EQ("\"" + exe + "\" /dir \"" + folder + "\"", command);
    ASSERT_EQ(0, ExitThroughTrayMenu());

    ASSERT_TRUE(Start(exe, command, SystemFolder())) << command;
    PressCombination({MOD_SHIFT, VK_F7});
    EXPECT_TRUE(WaitForFile(folder + "\\img000.PNG")) << "Shift+F7 saved no img000.PNG in " << folder;
    PressCombination({MOD_SHIFT, VK_F8});
    EXPECT_TRUE(WaitForFile(folder + "\\error.log")) << "Shift+F8 logged nothing in " << folder;
    EXPECT_NE(std::string::npos, ReadBytes(folder + "\\error.log").find("Область снимка не задана"))
        << ReadBytes(folder + "\\error.log");
    dialog = OpenSettingsDialog();
    ASSERT_NE(nullptr, dialog);
    EXPECT_TRUE(IsChecked(dialog, IDC_AUTORUN)) << "started by its Run value, the dialog shows the box clear";
    Click(dialog, IDC_CANCEL);
    ASSERT_TRUE(WaitUntilGone(dialog));
    EXPECT_EQ(0, ExitThroughTrayMenu());

    EXPECT_EQ("1", IniValue(ini, "TOTAL_PICTURES")) << "settings.ini in " << folder << " was not written at exit";
    EXPECT_EQ("374", IniValue(ini, "Снимать весь экран"));
    EXPECT_EQ(command, AutorunValue());
    ExpectNothingInSystemFolder();
}

TEST_F(StartWithWindows, AFolderRemovedSinceIsMadeAnewAndGetsTheSettings) {
    const std::string folder = PathOf("Удалённая папка");
    const std::string command = "\"" + GlintcatcherExe() + "\" /dir \"" + folder + "\"";
    ASSERT_TRUE(Start(GlintcatcherExe(), command, SystemFolder()));
    EXPECT_TRUE(gctest::DirectoryExists(folder));
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_TRUE(gctest::FileExists(folder + "\\settings.ini")) << "no settings.ini in " << folder;
    ExpectNothingInSystemFolder();
}

TEST_F(StartWithWindows, AFolderThatCannotBeMadeIsReportedAndTheProgramEnds) {
    const std::string folder = PathOf("нет\\такой папки");
    AppProcess* process = Launch(GlintcatcherExe(), "\"" + GlintcatcherExe() + "\" /dir \"" + folder + "\"",
                                 SystemFolder());
    HWND box = WaitForDialog(process->Id(), "Glintcatcher v3.1");
    ASSERT_NE(nullptr, box) << "no message about the folder";
    DialogView view = ReadDialog(box);
    std::string texts;
    for (const std::string& text : view.texts) texts += text + "\n";
    EXPECT_NE(std::string::npos, texts.find(folder)) << texts;
    PressDialogButton(box, IDOK);
    EXPECT_EQ(1, process->WaitForExit());
    ExpectNothingInSystemFolder();
}

// The installed program: started in the user's own folder, it finds cap.dat beside
// itself (the video aid plays it).
TEST_F(StartWithWindows, CapDatBesideTheProgramServesAStartInAnotherFolder) {
    WriteSettings("[SETTINGS]\r\nCAPTURE_VIDEO=1\r\n");
    ASSERT_FALSE(HasFile("cap.dat"));
    ASSERT_TRUE(Start());  // build\app holds cap.dat
    EXPECT_TRUE(WaitFor("the video window", waitTimeout, [&] {
        for (HWND window : ProcessWindows(App().Id(), nullptr, false))
            if (TextOf(window) == "ActiveMovie Window") return true;
        return false;
    })) << "cap.dat beside the program was not found";
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

}  // namespace
