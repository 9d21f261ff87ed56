// Where the program's dialogs and message boxes open: on the monitor where the user is
// (the one with the pointer), wholly inside its work area.
#pragma once
#include <windows.h>

// The work area of the monitor with the pointer (the primary monitor's when the pointer
// is on none), without the taskbar.
RECT WorkAreaAtPointer();
// Places a window wholly in that work area (at its top-left corner when it is larger): a
// centred dialog (DS_CENTER) at its centre; any other window centred on the pointer,
// unless it already lies in the work area with the pointer on it.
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
