// "Делать снимки видео" in the real program: the hidden, paused playback of cap.dat
// that it keeps while the option is on, seen as the playback's video window.
#include "driver/Driver.h"

#include "res/resource.h"

using namespace gce2e;

namespace {

// DirectShow's video renderer titles its window so.
const char videoWindowTitle[] = "ActiveMovie Window";

std::vector<HWND> VideoWindows(DWORD processId) {
    std::vector<HWND> found;
    for (HWND window : ProcessWindows(processId, nullptr, false))
        if (TextOf(window) == videoWindowTitle) found.push_back(window);
    return found;
}

HWND WaitForVideoWindow(DWORD processId) {
    std::vector<HWND> found;
    WaitFor("the video window", waitTimeout, [&] { return !(found = VideoWindows(processId)).empty(); });
    return found.empty() ? nullptr : found.front();
}

class VideoAid : public GlintcatcherApp {
protected:
    void CopyMediaFile() {
        const std::string exe = GlintcatcherExe();
        const std::string source = exe.substr(0, exe.rfind('\\')) + "\\cap.dat";
        ASSERT_TRUE(CopyFileA(source.c_str(), PathOf("cap.dat").c_str(), FALSE)) << "no " << source;
    }
    // Opens the dialog, sets the option as wanted and confirms.
    void ConfirmWithOption(bool on) {
        HWND dialog = OpenSettingsDialog();
        ASSERT_NE(nullptr, dialog);
        if (IsChecked(dialog, IDC_CAPTURE_VIDEO) != on) Click(dialog, IDC_CAPTURE_VIDEO);
        Click(dialog, IDC_OK);
        ASSERT_TRUE(WaitUntilGone(dialog));
    }
};

TEST_F(VideoAid, WithCapDatAHiddenVideoWindowLivesWhileTheOptionIsOn) {
    CopyMediaFile();
    WriteSettings("[SETTINGS]\r\nCAPTURE_VIDEO=1\r\n");
    ASSERT_TRUE(Start());
    HWND video = WaitForVideoWindow(App().Id());
    ASSERT_NE(nullptr, video) << "no video window after a start with the option on";
    // Moved off-screen once the graph runs.
    RECT rect = {};
    WaitFor("the video window off-screen", waitTimeout,
            [&] { return !GetWindowRect(video, &rect) || rect.left == -100; });
    EXPECT_EQ(-100, rect.left);
    EXPECT_EQ(-100, rect.top);
    EXPECT_FALSE(IsWindowVisible(video));

    // Confirmed again with the option on: the same playback stays.
    ConfirmWithOption(true);
    EXPECT_TRUE(IsWindow(video));
    EXPECT_EQ(1u, VideoWindows(App().Id()).size());

    // Switched off, the playback stops but is kept, hidden; switched on again, that same
    // playback runs: the platform would keep much of every further one for good.
    ConfirmWithOption(false);
    EXPECT_EQ("0", Stored("CAPTURE_VIDEO"));
    EXPECT_TRUE(IsWindow(video)) << "switching the option off released the playback";
    EXPECT_FALSE(IsWindowVisible(video));

    ConfirmWithOption(true);
    EXPECT_EQ(std::vector<HWND>{video}, VideoWindows(App().Id())) << "switching it on again built another playback";
    EXPECT_FALSE(IsWindowVisible(video));
    EXPECT_TRUE(GetWindowRect(video, &rect) && rect.left == -100 && rect.top == -100);
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(VideoAid, TheEndOfTheSessionStopsAndReleasesThePlayback) {
    CopyMediaFile();
    WriteSettings("[SETTINGS]\r\nCAPTURE_VIDEO=1\r\n");
    ASSERT_TRUE(Start());
    HWND video = WaitForVideoWindow(App().Id());
    ASSERT_NE(nullptr, video);
    // As Windows tells the program at a logoff.
    DWORD_PTR result = 0;
    SendMessageTimeoutA(Window(), WM_ENDSESSION, TRUE, 0, SMTO_ABORTIFHUNG, waitTimeout, &result);
    EXPECT_TRUE(WaitUntilGone(video)) << "the playback outlived the session's end";
    // The message comes while the program is still starting the playback (its window is
    // there before the graph runs): the teardown waits for that, and nothing crashes.
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(VideoAid, WithoutCapDatNothingIsShownOrLogged) {
    WriteSettings("[SETTINGS]\r\nCAPTURE_VIDEO=1\r\n");
    ASSERT_TRUE(Start(CopyOfProgram("program")));  // no cap.dat here nor beside the program
    ConfirmWithOption(true);
    EXPECT_TRUE(VideoWindows(App().Id()).empty());
    EXPECT_TRUE(ProcessWindows(App().Id(), nullptr, true).empty()) << "the program shows a window";
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
    EXPECT_TRUE(TrayIconShows(TrayPicture::normalIcon));
    EXPECT_EQ("1", Stored("CAPTURE_VIDEO"));
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

}  // namespace
