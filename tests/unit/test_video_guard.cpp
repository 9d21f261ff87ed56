// VideoOverlayGuard against the real DirectShow: the paused, hidden playback of the
// media file the build makes (cap.dat beside glintcatcher.exe), a missing file, and the
// release of everything.
#include "video/VideoOverlayGuard.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"

namespace {

// build/app/cap.dat, found going up from the test program.
std::string MediaFile() {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string folder = self;
    for (int up = 0; up < 4; ++up) {
        folder = folder.substr(0, folder.find_last_of('\\'));
        if (gctest::FileExists(folder + "\\app\\cap.dat")) return folder + "\\app\\cap.dat";
    }
    return std::string();
}

TEST(VideoOverlayGuard, PlaysTheMediaFilePausedWithItsWindowHidden) {
    const std::string media = MediaFile();
    ASSERT_NE("", media) << "the build made no cap.dat";
    VideoOverlayGuard guard;
    guard.BuildGraph();
    ASSERT_TRUE(guard.HoldsGraph());
    guard.SetFileName(media.c_str());
    ASSERT_TRUE(guard.PlayHidden());

    OAFilterState state = State_Stopped;
    // The pause may complete asynchronously; the call waits for it up to the limit.
    EXPECT_EQ(S_OK, guard.Control()->GetState(5000, &state));
    EXPECT_EQ(State_Paused, state);
    long visible = OATRUE;
    guard.VideoWindow()->get_Visible(&visible);
    EXPECT_EQ(OAFALSE, visible);

    guard.Teardown();
    EXPECT_FALSE(guard.HoldsGraph());
    EXPECT_EQ(nullptr, guard.Graph());
    EXPECT_EQ(nullptr, guard.Control());
    EXPECT_EQ(nullptr, guard.Events());
    EXPECT_EQ(nullptr, guard.VideoWindow());
}

TEST(VideoOverlayGuard, AMissingFileLeavesTheGraphBuiltButIdle) {
    gctest::ScratchDir folder("gc-video");
    VideoOverlayGuard guard;
    guard.BuildGraph();
    guard.SetFileName((folder / "cap.dat").c_str());
    EXPECT_FALSE(guard.PlayHidden());
    EXPECT_TRUE(guard.HoldsGraph());
    EXPECT_NE(nullptr, guard.Graph());
    guard.Teardown();
    EXPECT_FALSE(guard.HoldsGraph());
    EXPECT_FALSE(guard.StopGraph()) << "nothing is left to stop";
}

size_t FilterCount(IGraphBuilder* graph) {
    IEnumFilters* filters = nullptr;
    if (FAILED(graph->EnumFilters(&filters))) return 0;
    size_t count = 0;
    IBaseFilter* filter = nullptr;
    while (filters->Next(1, &filter, nullptr) == S_OK) {
        ++count;
        filter->Release();
    }
    filters->Release();
    return count;
}

// Stopped and played again, the graph runs what it rendered: no second copy of the
// filters, the same video window.
TEST(VideoOverlayGuard, AStoppedGraphPlaysAgainWithoutRenderingAnew) {
    const std::string media = MediaFile();
    ASSERT_NE("", media) << "the build made no cap.dat";
    VideoOverlayGuard guard;
    guard.BuildGraph();
    guard.SetFileName(media.c_str());
    ASSERT_TRUE(guard.PlayHidden());
    const size_t filters = FilterCount(guard.Graph());
    ASSERT_GT(filters, 0u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(guard.StopGraph());
        ASSERT_TRUE(guard.PlayHidden()) << i;
        EXPECT_EQ(filters, FilterCount(guard.Graph())) << i;
    }
    OAFilterState state = State_Stopped;
    EXPECT_EQ(S_OK, guard.Control()->GetState(5000, &state));
    EXPECT_EQ(State_Paused, state);
    guard.Teardown();
    EXPECT_FALSE(guard.IsRendered());
}

// The option switched on, off and on again: one graph, stopped in between and resumed;
// the end releases it.
TEST(VideoOverlayGuard, TheOptionsStepsKeepOneGraphUntilTheEnd) {
    const std::string media = MediaFile();
    ASSERT_NE("", media) << "the build made no cap.dat";
    VideoOverlayGuard guard;
    guard.Start(media.c_str());
    ASSERT_TRUE(guard.IsRunning());
    IGraphBuilder* const built = guard.Graph();
    ASSERT_NE(nullptr, built);
    OAFilterState state = State_Stopped;
    EXPECT_EQ(S_OK, guard.Control()->GetState(5000, &state));
    EXPECT_EQ(State_Paused, state);

    guard.Suspend();
    EXPECT_FALSE(guard.IsRunning());
    EXPECT_EQ(built, guard.Graph()) << "a suspended guard keeps its graph";
    EXPECT_EQ(S_OK, guard.Control()->GetState(5000, &state));
    EXPECT_EQ(State_Stopped, state);

    guard.Start("C:\\not-this-one.dat");
    EXPECT_TRUE(guard.IsRunning());
    EXPECT_EQ(built, guard.Graph()) << "a start after a suspension resumes the graph";
    EXPECT_EQ(S_OK, guard.Control()->GetState(5000, &state));
    EXPECT_EQ(State_Paused, state);

    guard.End();
    EXPECT_FALSE(guard.IsRunning());
    EXPECT_FALSE(guard.HoldsGraph());
    EXPECT_EQ(nullptr, guard.Graph());
}

}  // namespace
