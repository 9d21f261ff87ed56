// Keeps a hidden, paused DirectShow playback of a media file alive while video capture
// is wanted: with a video window in the graph, frames of playing video reach the screen
// copy. Shows nothing and reports none of its failures.
#pragma once
#include <windows.h>
#include <dshow.h>

class VideoOverlayGuard {
public:
    VideoOverlayGuard();
    virtual ~VideoOverlayGuard();
    VideoOverlayGuard(const VideoOverlayGuard&) = delete;
    VideoOverlayGuard& operator=(const VideoOverlayGuard&) = delete;

    // COM and the filter graph with its control, event and video-window interfaces; on
    // any failure everything obtained so far is released again.
    void BuildGraph();
    void SetFileName(const char* name);  // ANSI; at most MAX_PATH - 1 characters
    // Renders the file (once per graph: a graph stopped since runs what it rendered),
    // runs and pauses the graph, its video window hidden off-screen at no size. True
    // when the graph was rendered, run and paused.
    bool PlayHidden();
    // True when there was a graph to stop.
    bool StopGraph();
    // Stops and releases the graph and undoes COM; asked for during one of the calls
    // above, at that call's end.
    void Teardown();

    WCHAR mediaFileName[MAX_PATH];
    bool comInitialized;  // COM initialised here and a graph held
    bool rendered;        // the file is rendered into the graph
    bool running;         // started for the option and not stopped since
    IGraphBuilder* graph;
    IMediaControl* control;
    IMediaEvent* events;
    IVideoWindow* videoWindow;

private:
    // Marks a call into the graph. Such a call waits for the video stack's own threads,
    // and while it waits, messages sent to the program's windows are handled: a teardown
    // asked for by one of them (WM_ENDSESSION) must not release the graph under the call
    // that still uses it, so it comes at the call's end.
    class Call;
    int callDepth = 0;
    bool teardownDeferred = false;
};
