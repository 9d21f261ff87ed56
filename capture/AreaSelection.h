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

// What the overlay needs from its opener.
struct AreaOverlayHost {
    HDC screen;     // DC of the whole screen (every monitor), the source of the frozen picture
    void* context;  // handed back to the two calls below
    // The left button was released while the overlay runs for the settings dialog.
    void (*storeFixedArea)(void* context, const RECT& area);
    // A right click inside the band: shows the "AREA" menu owned by the overlay.
    void (*showAreaMenu)(void* context, HWND overlay);
};

// The band, in screen (virtual-screen) coordinates: the result of the selection.
extern RECT selectionRect;
// The overlay runs for the settings dialog: a release stores the fixed area.
extern bool selectionFromSettings;

bool AreaOverlayOpen();
// Runs the overlay (dialog resource `dialog`, no owner) modally and returns how it ended.
// Never nests: while one overlay is open a further request returns overlayNotOpened.
INT_PTR RunAreaOverlay(HINSTANCE instance, int dialog, const AreaOverlayHost& host);
INT_PTR CALLBACK AreaSelectionDlgProc(HWND overlay, UINT message, WPARAM wParam, LPARAM lParam);
