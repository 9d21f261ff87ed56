// The area-selection overlay: a borderless topmost dialog over every monitor (the
// virtual screen) that shows the screens frozen at the moment it opened, on which the
// user drags out a rectangle with the left button.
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
    HDC screen;     // DC of the whole screen (every monitor), the source of the frozen picture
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

bool AreaOverlayOpen();
// Runs the overlay (dialog resource `dialog`, no owner) modally. Never nests: while one
// overlay is open a further request ends at once with overlayNotOpened.
AreaOverlayResult RunAreaOverlay(HINSTANCE instance, int dialog, const AreaOverlayHost& host);
INT_PTR CALLBACK AreaSelectionDlgProc(HWND overlay, UINT message, WPARAM wParam, LPARAM lParam);
