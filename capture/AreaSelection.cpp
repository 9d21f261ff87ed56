#include "capture/AreaSelection.h"

#include "capture/Cues.h"
#include "platform/MemoryBitmap.h"
#include "platform/Owned.h"
#include "platform/ScreenCopy.h"

#include <windowsx.h>

namespace {

POINT Pointer() {
    POINT p = {};
    GetCursorPos(&p);
    return p;
}

// Where the pointer was when the message being handled happened: under load a press is
// handled only after the pointer has moved on, and the drag must start where it began.
POINT PointerOfMessage() {
    const DWORD at = GetMessagePos();
    return POINT{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
}

// One overlay while it is open: made by AreaOverlay::Run, reached by the dialog
// procedure through the window.
class OpenOverlay {
public:
    explicit OpenOverlay(const AreaOverlayHost& host) : host(host) {}
    OpenOverlay(const OpenOverlay&) = delete;
    OpenOverlay& operator=(const OpenOverlay&) = delete;

    static INT_PTR CALLBACK DialogProc(HWND overlay, UINT message, WPARAM wParam, LPARAM lParam);

    RECT Band() const { return selectionRect; }
    bool Released() const { return released; }

private:
    // What the cues cover at most: the cross's two lines, or the frame's four sides and
    // the size label.
    static constexpr int maxCueAreas = 5;

    INT_PTR Handle(HWND overlay, UINT message, WPARAM wParam);
    int DpiAt(POINT p, RECT* monitor);
    int DrawCues(RECT (&areas)[maxCueAreas]);
    void UpdateCues(HWND overlay);
    void PaintShown(HDC dc) const;
    void TakeSnapshot(HWND overlay);
    INT_PTR OnActivate(HWND overlay, WPARAM state);
    INT_PTR OnDisplayChange(HWND overlay);
    INT_PTR OnDpiChanged(HWND overlay);
    INT_PTR OnPaint(HWND overlay);
    INT_PTR OnLeftButtonDown(HWND overlay);
    INT_PTR OnMouseMove(HWND overlay);
    INT_PTR OnLeftButtonUp(HWND overlay);
    INT_PTR OnRightButtonDown(HWND overlay);
    INT_PTR OnDestroy();

    const AreaOverlayHost& host;
    // The frozen picture, selected into its DC while the overlay is open, and what the
    // overlay shows: the same picture with the cues on it. The cues are drawn on the
    // second and taken off it from the first, and the screen only ever gets whole
    // parts of the second: no pixel shows the picture between two cues.
    MemoryBitmap snapshot;
    MemoryBitmap shown;
    // Where the cues stand on `shown` now (client coordinates).
    RECT cueAreas[maxCueAreas] = {};
    int cueCount = 0;
    // The pointer as the last message had it, screen coordinates.
    POINT pointer = {};
    // The monitor whose DPI the cues were last sized for, its DPI, and the label's font.
    HMONITOR cueMonitor = nullptr;
    int cueDpi = USER_DEFAULT_SCREEN_DPI;
    SizeLabel label;
    // Where the snapshot and the overlay stand: the virtual screen when the overlay opened.
    RECT covered = {};
    POINT selectionAnchor = {};
    bool dragging = false;
    // The band, in screen (virtual-screen) coordinates, and whether a release ended the run.
    RECT selectionRect = {};
    bool released = false;
};

// The DPI of the pointer's monitor (asked again only when the pointer changes monitors),
// and that monitor's rectangle in screen coordinates.
int OpenOverlay::DpiAt(POINT p, RECT* monitor) {
    HMONITOR at = MonitorFromPoint(p, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    *monitor = at && GetMonitorInfoA(at, &info) ? info.rcMonitor : covered;
    if (at != cueMonitor) {
        cueMonitor = at;
        cueDpi = MonitorDpi(at);
    }
    return cueDpi;
}

// Draws the cues for the state as it is on `shown` and says where they lie: while the
// user has not dragged out a band yet, the cross through the pointer across its monitor;
// during a drag, the frame just outside the band, which leaves all of the band in view,
// and the band's size beside the pointer. All in client coordinates.
int OpenOverlay::DrawCues(RECT (&areas)[maxCueAreas]) {
    RECT monitor = {};
    const int dpi = DpiAt(pointer, &monitor);
    OffsetRect(&monitor, -covered.left, -covered.top);
    HDC dc = shown.Dc();
    int count = 0;
    if (!(dragging && HasArea(selectionRect))) {
        const POINT p = {pointer.x - covered.left, pointer.y - covered.top};
        const int width = ScaledToDpi(crossWidth96, dpi);
        const Cross cross = CrossThrough(p, monitor, width);
        PaintCross(dc, p, monitor, width);
        areas[count++] = cross.horizontal;
        areas[count++] = cross.vertical;
        return count;
    }
    RECT band = selectionRect;
    OffsetRect(&band, -covered.left, -covered.top);
    const int width = ScaledToDpi(frameWidth96, dpi);
    PaintRing(dc, band, width);
    const Ring ring = RingOutside(band, width);
    for (const RECT& side : ring.sides) areas[count++] = side;

    if (label.Dpi() != dpi) label = SizeLabel(dpi);
    const int w = selectionRect.right - selectionRect.left;
    const int h = selectionRect.bottom - selectionRect.top;
    const POINT corner = {pointer.x - covered.left, pointer.y - covered.top};
    const RECT box = LabelPlace(band, corner, label.Measure(dc, w, h), width + ScaledToDpi(4, dpi), monitor);
    label.Paint(dc, box, w, h);
    areas[count++] = box;
    return count;
}

// Takes the cues off where they were, draws them where they are now, and puts both
// places on the screen.
void OpenOverlay::UpdateCues(HWND overlay) {
    if (!shown.Ready() || !snapshot.Ready()) return;
    for (int i = 0; i < cueCount; ++i) {
        const RECT& r = cueAreas[i];
        BitBlt(shown.Dc(), r.left, r.top, r.right - r.left, r.bottom - r.top, snapshot.Dc(), r.left, r.top, SRCCOPY);
    }
    RECT now[maxCueAreas];
    const int nowCount = DrawCues(now);
    const RECT client = {0, 0, covered.right - covered.left, covered.bottom - covered.top};
    const WindowDC dc = TakeDC(overlay);
    auto present = [&](const RECT& area) {
        RECT r = {};
        if (!IntersectRect(&r, &area, &client)) return;
        BitBlt(dc.Get(), r.left, r.top, r.right - r.left, r.bottom - r.top, shown.Dc(), r.left, r.top, SRCCOPY);
    };
    for (int i = 0; i < cueCount; ++i) present(cueAreas[i]);
    for (int i = 0; i < nowCount; ++i) {
        present(now[i]);
        cueAreas[i] = now[i];
    }
    cueCount = nowCount;
}

// The frozen picture with the cues. The DC may be clipped to the part that needs painting.
void OpenOverlay::PaintShown(HDC dc) const {
    BitBlt(dc, 0, 0, covered.right - covered.left, covered.bottom - covered.top, shown.Dc(), 0, 0, SRCCOPY);
}

// The screens as they are now, frozen, with the overlay over all of them, and the cues
// drawn on a copy.
void OpenOverlay::TakeSnapshot(HWND overlay) {
    snapshot.Reset();
    shown.Reset();
    cueCount = 0;
    cueMonitor = nullptr;  // the monitors may be others now
    covered = VirtualScreen();
    const int width = covered.right - covered.left;
    const int height = covered.bottom - covered.top;
    const WindowDC screen = TakeDC(nullptr);
    snapshot = MemoryBitmap(screen.Get(), width, height);
    SelectObject(snapshot.Dc(), snapshot.Bitmap());
    BitBlt(snapshot.Dc(), 0, 0, width, height, screen.Get(), covered.left, covered.top, screenCopyRop);
    shown = MemoryBitmap(screen.Get(), width, height);
    SelectObject(shown.Dc(), shown.Bitmap());
    BitBlt(shown.Dc(), 0, 0, width, height, snapshot.Dc(), 0, 0, SRCCOPY);
    GetCursorPos(&pointer);
    if (shown.Ready()) cueCount = DrawCues(cueAreas);
    SetWindowPos(overlay, HWND_TOPMOST, covered.left, covered.top, width, height, SWP_NOACTIVATE);
}

// Activation and deactivation alike: cover the screens again and repaint. A deactivation
// leaves the activation where it went, or two windows would take it from each other.
INT_PTR OpenOverlay::OnActivate(HWND overlay, WPARAM state) {
    const bool activated = LOWORD(state) != WA_INACTIVE;
    SetWindowPos(overlay, HWND_TOPMOST, covered.left, covered.top, covered.right - covered.left,
                 covered.bottom - covered.top, activated ? 0 : SWP_NOACTIVATE);
    ShowWindow(overlay, activated ? SW_SHOWNORMAL : SW_SHOWNA);
    const WindowDC dc = TakeDC(overlay);
    PaintShown(dc.Get());
    return FALSE;
}

// A monitor added, removed or moved while the overlay is open: the frozen picture of the
// old layout would no longer match the screens, so it is taken again (with the overlay
// hidden, as the new picture is to show none of it).
INT_PTR OpenOverlay::OnDisplayChange(HWND overlay) {
    ShowWindow(overlay, SW_HIDE);
    TakeSnapshot(overlay);
    ShowWindow(overlay, SW_SHOWNA);
    const WindowDC dc = TakeDC(overlay);
    PaintShown(dc.Get());
    return FALSE;
}

// The overlay stays over every monitor, in physical pixels, whatever the DPI of the
// monitor it is counted to: the size the system suggests would scale it.
INT_PTR OpenOverlay::OnDpiChanged(HWND overlay) {
    SetWindowPos(overlay, nullptr, covered.left, covered.top, covered.right - covered.left,
                 covered.bottom - covered.top, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowLongPtrA(overlay, DWLP_MSGRESULT, 0);
    return TRUE;
}

INT_PTR OpenOverlay::OnPaint(HWND overlay) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(overlay, &paint);
    PaintShown(dc);
    EndPaint(overlay, &paint);
    return TRUE;
}

// The snapshot covers every pixel: nothing is to be erased first.
INT_PTR OnEraseBackground(HWND overlay) {
    SetWindowLongPtrA(overlay, DWLP_MSGRESULT, 1);
    return TRUE;
}

INT_PTR OpenOverlay::OnLeftButtonDown(HWND overlay) {
    POINT p = PointerOfMessage();
    dragging = true;
    selectionAnchor = p;
    selectionRect = RECT{p.x, p.y, p.x, p.y};
    pointer = p;
    UpdateCues(overlay);
    SetCapture(overlay);
    return FALSE;
}

INT_PTR OpenOverlay::OnMouseMove(HWND overlay) {
    pointer = PointerOfMessage();
    if (dragging) selectionRect = SpanRect(selectionAnchor, pointer);
    UpdateCues(overlay);
    return FALSE;
}

// The rectangle is the one drawn at the last movement; the release point is not read.
// A release without a press on the overlay is the end of the click that opened it.
INT_PTR OpenOverlay::OnLeftButtonUp(HWND overlay) {
    if (!dragging) return FALSE;
    released = true;
    dragging = false;
    selectionAnchor = POINT{0, 0};
    ReleaseCapture();
    EndDialog(overlay, overlayDone);
    return FALSE;
}

INT_PTR OpenOverlay::OnRightButtonDown(HWND overlay) {
    POINT p = Pointer();
    if (!OnBand(selectionRect, p)) return FALSE;
    const AreaMenuChoice choice = host.showAreaMenu(host.context, overlay);
    if (choice == AreaMenuChoice::save) EndDialog(overlay, overlayDone);
    else if (choice == AreaMenuChoice::cancel) EndDialog(overlay, overlayCancelled);
    return FALSE;
}

// The dialog manager's own Esc (and a close request) cancel like Esc's release.
INT_PTR OnCommand(HWND overlay, WPARAM command) {
    if (command == IDCANCEL) EndDialog(overlay, overlayEscaped);
    return FALSE;
}

INT_PTR OnKeyUp(HWND overlay, WPARAM key) {
    if (key == VK_ESCAPE) EndDialog(overlay, overlayEscaped);
    return FALSE;
}

INT_PTR OpenOverlay::OnDestroy() {
    shown.Reset();
    snapshot.Reset();
    dragging = false;
    return FALSE;
}

INT_PTR OpenOverlay::Handle(HWND overlay, UINT message, WPARAM wParam) {
    switch (message) {
    case WM_ACTIVATE: return OnActivate(overlay, wParam);
    case WM_PAINT: return OnPaint(overlay);
    case WM_ERASEBKGND: return OnEraseBackground(overlay);
    case WM_LBUTTONDOWN: return OnLeftButtonDown(overlay);
    case WM_MOUSEMOVE: return OnMouseMove(overlay);
    case WM_LBUTTONUP: return OnLeftButtonUp(overlay);
    case WM_RBUTTONDOWN: return OnRightButtonDown(overlay);
    case WM_COMMAND: return OnCommand(overlay, wParam);
    case WM_KEYUP: return OnKeyUp(overlay, wParam);
    case WM_DISPLAYCHANGE: return OnDisplayChange(overlay);
    case WM_DPICHANGED: return OnDpiChanged(overlay);
    case WM_DESTROY: return OnDestroy();
    default: return FALSE;
    }
}

// The overlay's state comes with WM_INITDIALOG and stays with the window; the few
// messages before it find none and are left to the dialog manager.
INT_PTR CALLBACK OpenOverlay::DialogProc(HWND overlay, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(overlay, DWLP_USER, lParam);
        reinterpret_cast<OpenOverlay*>(lParam)->TakeSnapshot(overlay);
        return TRUE;
    }
    auto* open = reinterpret_cast<OpenOverlay*>(GetWindowLongPtrA(overlay, DWLP_USER));
    return open ? open->Handle(overlay, message, wParam) : FALSE;
}

}  // namespace

RECT SpanRect(POINT anchor, POINT pointer) {
    RECT r;
    r.left = anchor.x < pointer.x ? anchor.x : pointer.x;
    r.top = anchor.y < pointer.y ? anchor.y : pointer.y;
    r.right = anchor.x < pointer.x ? pointer.x : anchor.x;
    r.bottom = anchor.y < pointer.y ? pointer.y : anchor.y;
    return r;
}

bool HasArea(const RECT& r) {
    return r.right > r.left && r.bottom > r.top;
}

bool OnBand(const RECT& band, POINT p) {
    return HasArea(band) && p.x >= band.left && p.x <= band.right && p.y >= band.top && p.y <= band.bottom;
}

AreaOverlayResult AreaOverlay::Run(HINSTANCE instance, int dialog, const AreaOverlayHost& host) {
    // Hotkeys, tray commands and timer ticks keep arriving during the modal loop: an
    // overlay opened over this one would freeze a picture of it.
    AreaOverlayResult result;
    if (open) return result;
    open = true;
    OpenOverlay overlay(host);
    result.end = DialogBoxParamA(instance, MAKEINTRESOURCEA(dialog), nullptr, OpenOverlay::DialogProc,
                                 reinterpret_cast<LPARAM>(&overlay));
    result.band = overlay.Band();
    result.released = overlay.Released();
    open = false;
    return result;
}
