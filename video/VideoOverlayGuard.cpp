#include "video/VideoOverlayGuard.h"

namespace {

// The completion wait of the destructor is bounded: on a stopped graph it would never
// end, and the process could not exit.
constexpr long completionWaitMs = 100;

}  // namespace

class VideoOverlayGuard::Call {
public:
    explicit Call(VideoOverlayGuard& guard) : guard(guard) { ++guard.callDepth; }
    ~Call() {
        if (--guard.callDepth > 0 || !guard.teardownDeferred) return;
        guard.teardownDeferred = false;
        guard.Teardown();
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

private:
    VideoOverlayGuard& guard;
};

VideoOverlayGuard::VideoOverlayGuard()
    : mediaFileName(), comInitialized(false), rendered(false), running(false) {}

VideoOverlayGuard::~VideoOverlayGuard() {
    StopGraph();
    if (events) {
        long eventCode = 0;
        events->WaitForCompletion(completionWaitMs, &eventCode);
    }
    Teardown();
}

void VideoOverlayGuard::Start(const char* mediaFile) {
    if (running) return;
    running = true;
    if (!comInitialized) {
        BuildGraph();
        SetFileName(mediaFile);
    }
    PlayHidden();
}

void VideoOverlayGuard::Suspend() {
    if (!running) return;
    running = false;
    StopGraph();
}

void VideoOverlayGuard::End() {
    if (comInitialized) Teardown();
    running = false;
}

void VideoOverlayGuard::BuildGraph() {
    // A graph built before goes first: one graph, and COM initialised once for it.
    if (comInitialized) Teardown();
    const Call call(*this);
    rendered = false;
    // S_FALSE (already initialised on this thread) counts: it is undone like S_OK.
    if (FAILED(CoInitialize(nullptr))) {
        Teardown();
        return;
    }
    comInitialized = true;
    bool built = SUCCEEDED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                            reinterpret_cast<void**>(graph.GetAddressOf()))) &&
                 SUCCEEDED(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(control.GetAddressOf()))) &&
                 SUCCEEDED(graph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(videoWindow.GetAddressOf()))) &&
                 SUCCEEDED(graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(events.GetAddressOf())));
    if (!built) Teardown();
}

void VideoOverlayGuard::SetFileName(const char* name) {
    // The ANSI code page, as every other name of the program: a full path may hold
    // Cyrillic letters, which the C locale of mbstowcs would refuse.
    if (!MultiByteToWideChar(CP_ACP, 0, name, -1, mediaFileName, MAX_PATH)) mediaFileName[0] = 0;
}

bool VideoOverlayGuard::PlayHidden() {
    if (!graph && !control && !videoWindow) return false;
    const Call call(*this);
    StopGraph();
    // Rendering again would add a second copy of every filter to the graph.
    if (!rendered) {
        if (!graph || FAILED(graph->RenderFile(mediaFileName, nullptr))) return false;
        rendered = true;
    }
    // AutoShow off before the graph starts, not after: a renderer shows its window as the
    // graph starts, and under Wine that window was seen to stay shown and take the
    // keyboard from the program's own tray menu, so that its exit was never chosen.
    if (videoWindow) videoWindow->put_AutoShow(OAFALSE);
    HRESULT run = control ? control->Run() : E_POINTER;
    if (videoWindow) {
        videoWindow->put_WindowState(SW_HIDE);
        videoWindow->put_Visible(OAFALSE);
        videoWindow->put_Top(-100);
        videoWindow->put_Left(-100);
        videoWindow->put_Width(0);
        videoWindow->put_Height(0);
    }
    if (FAILED(run)) return false;
    control->Pause();
    return true;
}

bool VideoOverlayGuard::StopGraph() {
    if (!control) return false;
    const Call call(*this);
    control->Stop();
    return true;
}

void VideoOverlayGuard::Teardown() {
    if (callDepth > 0) {
        teardownDeferred = true;
        return;
    }
    const Call call(*this);
    StopGraph();
    events.Reset();
    videoWindow.Reset();
    control.Reset();
    graph.Reset();
    rendered = false;
    running = false;
    if (comInitialized) {
        CoUninitialize();
        comInitialized = false;
    }
}
