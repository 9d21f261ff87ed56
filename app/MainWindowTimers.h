// The main window's timers: each one's id, and the period of those that have a fixed one.
#pragma once
#include <windows.h>

enum MainWindowTimer : UINT_PTR {
    autoCaptureTimerId = 1,  // every IN_AUTO_PAUSE ms while auto-capture runs
    closingTimerId = 2,      // while the exit waits, closes what a nested loop opens anew
    trayRetryTimerId = 3,    // while the shell does not take the tray icon (not up yet at logon)
    idleReleaseTimerId = 4,  // one-shot: gives back what is kept for fast captures
    captureDelayTimerId = 5, // while a delayed capture waits: its count-down
    counterRetryTimerId = 6, // while a write of the picture counter has failed
};

constexpr UINT closingPeriod = 100;      // ms
constexpr UINT trayRetryPeriod = 1000;   // ms
// The delayed capture's clock is read this often: the count-down's seconds and the end.
constexpr UINT captureDelayPeriod = 50;  // ms
// A counter that could not be written is tried again this often.
constexpr UINT counterRetryPeriod = 1000;  // ms
// Once the program has been idle this long.
constexpr UINT idleReleaseDelay = 2000;  // ms
