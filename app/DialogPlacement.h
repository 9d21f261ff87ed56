// Where the program's dialogs and message boxes open: on the monitor where the user is
// (the one with the pointer), wholly inside its work area.
#pragma once
#include <windows.h>

// The work area of the monitor with the pointer (the primary monitor's when the pointer
// is on none).
RECT WorkAreaAtPointer();
// Leaves a window that lies wholly in that work area where it is; any other is centred
// there (at the work area's top-left corner when it is larger).
void PlaceAtPointer(HWND window);

// While it exists, every captioned dialog of this thread (the program's own, message
// boxes, Save As, the folder browser) is placed at the pointer when it is first
// activated: a dialog centred by the system would open on the primary monitor, however
// far away the user is.
class DialogPlacement {
public:
    DialogPlacement();
    ~DialogPlacement();
    DialogPlacement(const DialogPlacement&) = delete;
    DialogPlacement& operator=(const DialogPlacement&) = delete;

private:
    HHOOK hook;
};
