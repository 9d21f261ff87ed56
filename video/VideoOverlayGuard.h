// Keeps a hidden, paused DirectShow playback of a media file alive while video capture
// is wanted: with a video window in the graph, frames of playing video reach the screen
// copy. Shows nothing and reports none of its failures.
#pragma once
#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

class VideoOverlayGuard {
public:
    VideoOverlayGuard();
    virtual ~VideoOverlayGuard();
    VideoOverlayGuard(const VideoOverlayGuard&) = delete;
    VideoOverlayGuard& operator=(const VideoOverlayGuard&) = delete;

    // The option's three steps. Start runs the hidden playback, unless it runs already:
    // the first start builds the graph of mediaFile (the platform's video stack keeps
    // much of every graph it has built for good, some 13 MB, a thread and dozens of
    // handles each, so there is one graph), a later one resumes that graph. Suspend stops
    // the playback and keeps the graph for the next Start. End stops and releases it all.
    void Start(const char* mediaFile);
    void Suspend();
    void End();
    // Started for the option and neither suspended nor ended since.
    bool IsRunning() const { return running; }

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

    bool HoldsGraph() const { return comInitialized; }  // COM initialised here and a graph held
    bool IsRendered() const { return rendered; }        // the file is rendered into the graph
    IGraphBuilder* Graph() const { return graph.Get(); }
    IMediaControl* Control() const { return control.Get(); }
    IMediaEvent* Events() const { return events.Get(); }
    IVideoWindow* VideoWindow() const { return videoWindow.Get(); }

private:
    WCHAR mediaFileName[MAX_PATH];
    bool comInitialized;
    bool rendered;
    bool running;
    Microsoft::WRL::ComPtr<IGraphBuilder> graph;
    Microsoft::WRL::ComPtr<IMediaControl> control;
    Microsoft::WRL::ComPtr<IMediaEvent> events;
    Microsoft::WRL::ComPtr<IVideoWindow> videoWindow;

    // Marks a call into the graph. Such a call waits for the video stack's own threads,
    // and while it waits, messages sent to the program's windows are handled: a teardown
    // asked for by one of them (WM_ENDSESSION) must not release the graph under the call
    // that still uses it, so it comes at the call's end.
    class Call;
    int callDepth = 0;
    bool teardownDeferred = false;
};
