// The area-selection overlay: a borderless topmost dialog over every monitor (the
// virtual screen) that shows the screens frozen at the moment it opened, on which the
// user drags out a rectangle with the left button. Until the drag a cross through the
// pointer shows that it waits; during the drag a frame around the rectangle and its size
// in pixels. The cues are the overlay's alone: the picture is taken from the live
// screen once the overlay has gone.
#pragma once
#include <windows.h>

// The rectangle spanned by the anchor and the pointer, whichever side of the anchor the
// pointer lies on.
RECT SpanRect(POINT anchor, POINT pointer);
// A rectangle with a positive width and height.
bool HasArea(const RECT& r);
// The point lies on the band or inside it. The band's edges count: during a drag the
// pointer always sits on one of its corners.
bool OnBand(const RECT& band, POINT p);

// How the overlay ended.
constexpr INT_PTR overlayCancelled = 0;  // "Отмена" in the "AREA" menu
constexpr INT_PTR overlayDone = 1;       // left button released, or "Сохранить рисунок"
constexpr INT_PTR overlayEscaped = 27;   // Esc
constexpr INT_PTR overlayNotOpened = -1; // another overlay is open, or the dialog failed

// What the user chose in the menu that a right click on the band opens.
enum class AreaMenuChoice { none, save, cancel };

// What the overlay needs from its opener.
struct AreaOverlayHost {
    void* context;  // handed back to the call below
    // A right click inside the band: shows the menu owned by the overlay and returns what
    // was chosen in it.
    AreaMenuChoice (*showAreaMenu)(void* context, HWND overlay);
};

// How an overlay ended, and the band it left.
struct AreaOverlayResult {
    INT_PTR end = overlayNotOpened;  // overlayDone, overlayCancelled, ...
    RECT band = {};                  // screen (virtual-screen) coordinates; empty when none was dragged
    bool released = false;           // ended by the left button's release after a drag
};

// Runs the overlay for its owner, one at a time: hotkeys, tray commands and timer ticks
// keep arriving during the modal loop, and ask the owner whether one is open. The frozen
// picture is taken from a screen DC of the overlay's own.
class AreaOverlay {
public:
    AreaOverlay() = default;
    AreaOverlay(const AreaOverlay&) = delete;
    AreaOverlay& operator=(const AreaOverlay&) = delete;

    // An overlay run by this object is on the screen (its modal loop runs).
    bool IsOpen() const { return open; }
    // Runs the overlay (dialog resource `dialog`, no owner) modally. Never nests: while
    // this object's overlay is open a further request ends at once with overlayNotOpened.
    AreaOverlayResult Run(HINSTANCE instance, int dialog, const AreaOverlayHost& host);

private:
    bool open = false;
};
