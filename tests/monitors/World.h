// The world of three monitors as the scenarios see it (Windows coordinates, the primary
// monitor at 0,0), and what they share.
#pragma once
#include "driver/Driver.h"

#include <string>
#include <vector>

namespace gcworld {

constexpr RECT leftMonitor = {-1280, -300, 0, 724};
constexpr RECT primaryMonitor = {0, 0, 1920, 1080};
constexpr RECT rightMonitor = {1920, -300, 2944, 468};
constexpr RECT virtualScreen = {-1280, -300, 2944, 1080};

// The DPI the world was started with (GC_WORLD_DPI; 96 when unset).
int WorldDpi();
// The world is there: three monitors where they belong, the DPI as asked. Otherwise
// the reason.
std::string CheckWorld();
std::string Text(const RECT& r);

RECT VirtualScreenNow();
// The monitors' rectangles, and whether a point lies on one of them.
std::vector<RECT> Monitors();
bool Shown(const std::vector<RECT>& monitors, POINT p);
// The screen's pixels with every pixel that no monitor shows set to black.
gctest::Pixels ScreenAsShown(const RECT& r);
// The X root window as ImageMagick's import reads it, as a picture of the virtual
// screen; false (failure recorded) when it cannot be read.
bool XRootPicture(const std::string& folder, gctest::Pixels* out);
// Moves another program's top-level window, waits until it stands there and has
// repainted (the helper repaints on request).
bool MoveWindowTo(HWND window, POINT topLeft, gce2e::WindowsHelper& helper);
// The picture file, decoded by ImageMagick; false (failure recorded) when missing.
bool SavedPicture(const std::string& file, gctest::Pixels* out);

}  // namespace gcworld
