// What the captures the user steers need around the area-selection overlay (action 6,
// and the settings dialog's fixed area).
#pragma once
#include <windows.h>

#include "app/MenuHost.h"
#include "capture/AreaSelection.h"

// The overlay has gone from the screen by then, and the windows below have repainted.
constexpr DWORD overlayGoneDelay = 350;  // ms

// A request from the tray menu (or a click on the icon) arrives while the menu's pixels
// and the icon's tip may still stand on the screen: the overlay's frozen picture must
// show what is under them, as the capture taken from the live screen will.
void ClearTrayPopups();
// The overlay over a frozen picture of the screen; its right-click menu comes from `menus`.
AreaOverlayResult RunOverlay(AreaOverlay& overlay, HINSTANCE instance, MenuHost& menus);
