#include "capture/AreaSelection.h"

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
    INT_PTR Handle(HWND overlay, UINT message, WPARAM wParam);
    void DrawBand(HDC dc) const;
    void ToggleBand(HWND overlay) const;
    void PaintSnapshot(HDC dc) const;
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
    // The frozen picture, selected into its DC while the overlay is open.
    MemoryBitmap snapshot;
    // Where the snapshot and the overlay stand: the virtual screen when the overlay opened.
    RECT covered = {};
    POINT selectionAnchor = {};
    bool dragging = false;
    // The band, in screen (virtual-screen) coordinates, and whether a release ended the run.
    RECT selectionRect = {};
    bool released = false;
};

// The band inverts pixels: drawing the same rectangle again takes it away, and an empty
// one draws nothing.
// The band is kept in screen coordinates; the overlay's client area starts at the
// virtual screen's top-left corner.
void OpenOverlay::DrawBand(HDC dc) const {
    if (!HasArea(selectionRect)) return;
    RECT band = selectionRect;
    OffsetRect(&band, -covered.left, -covered.top);
    DrawFocusRect(dc, &band);
}

void OpenOverlay::ToggleBand(HWND overlay) const {
    const WindowDC dc = TakeDC(overlay);
    DrawBand(dc.Get());
}

// The frozen picture, with the band on top where one is shown. The DC may be clipped to
// the part that needs painting; the band is then restored in that part alone.
void OpenOverlay::PaintSnapshot(HDC dc) const {
    BitBlt(dc, 0, 0, covered.right - covered.left, covered.bottom - covered.top, snapshot.Dc(), 0, 0, screenCopyRop);
    DrawBand(dc);
}

// The screens as they are now, frozen, with the overlay over all of them.
void OpenOverlay::TakeSnapshot(HWND overlay) {
    snapshot.Reset();
    covered = VirtualScreen();
    const int width = covered.right - covered.left;
    const int height = covered.bottom - covered.top;
    const WindowDC screen = TakeDC(nullptr);
    snapshot = MemoryBitmap(screen.Get(), width, height);
    SelectObject(snapshot.Dc(), snapshot.Bitmap());
    BitBlt(snapshot.Dc(), 0, 0, width, height, screen.Get(), covered.left, covered.top, screenCopyRop);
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
    PaintSnapshot(dc.Get());
    return FALSE;
}

// A monitor added, removed or moved while the overlay is open: the frozen picture of the
// old layout would no longer match the screens, so it is taken again (with the band
// hidden, as the new picture shows none).
INT_PTR OpenOverlay::OnDisplayChange(HWND overlay) {
    ShowWindow(overlay, SW_HIDE);
    TakeSnapshot(overlay);
    ShowWindow(overlay, SW_SHOWNA);
    const WindowDC dc = TakeDC(overlay);
    PaintSnapshot(dc.Get());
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
    PaintSnapshot(dc);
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
    ToggleBand(overlay);  // takes away a band still shown
    selectionAnchor = p;
    selectionRect = RECT{p.x, p.y, p.x, p.y};
    SetCapture(overlay);
    return FALSE;
}

INT_PTR OpenOverlay::OnMouseMove(HWND overlay) {
    if (!dragging) return FALSE;
    ToggleBand(overlay);
    selectionRect = SpanRect(selectionAnchor, PointerOfMessage());
    ToggleBand(overlay);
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
