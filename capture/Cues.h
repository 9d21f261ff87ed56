// What the area overlay and the window picker draw to show where they stand: solid
// strokes of two tones, one dark and one light, so that one of them stands out on any
// background, as wide as the DPI of the monitor they are on asks.
#pragma once
#include <windows.h>

#include "platform/Owned.h"

constexpr COLORREF cueDark = RGB(0, 0, 0);
constexpr COLORREF cueLight = RGB(255, 255, 255);

// Widths in pixels at 96 DPI: the frame around a selection or a picked window, and each
// line of the cross through the pointer.
constexpr int frameWidth96 = 4;
constexpr int crossWidth96 = 2;
// The size label's font, in points at the monitor's DPI.
constexpr int labelPoints = 9;
constexpr wchar_t labelFace[] = L"Tahoma";

// The monitor's DPI (effective, as a program aware of each monitor's DPI sees it); the
// system DPI where the platform gives none per monitor.
int MonitorDpi(HMONITOR monitor);
// A length given at 96 DPI, at dpi; never below 1.
int ScaledToDpi(int length96, int dpi);

// How a line of the cross, `width` pixels wide, is shared by the two tones: the dark
// part first (the upper or left part), the light one after it.
struct ToneShares {
    int dark;
    int light;
};
ToneShares SplitTones(int width);

// How a frame `width` pixels wide is banded: a light band between two dark ones, so that
// it stands apart from what lies outside it and from what it surrounds, light or dark,
// a window's own light border too. Too narrow for three, dark outside and light inside.
struct FrameBands {
    int outer;
    int middle;
    int inner;
};
FrameBands SplitFrame(int width);

// The ring `width` pixels wide just outside r, as four rectangles: top, bottom (both as
// wide as the ring), left, right. Nothing of it lies inside r.
struct Ring {
    RECT sides[4];
};
Ring RingOutside(const RECT& r, int width);
// Paints that ring in the DC (r in the DC's coordinates), banded as above. Whatever of it
// the DC does not show is left out.
void PaintRing(HDC dc, const RECT& r, int width);
// The cross through p, each line `width` pixels wide, across `area` (DC coordinates):
// the horizontal line's rows and the vertical line's columns.
struct Cross {
    RECT horizontal;
    RECT vertical;
};
Cross CrossThrough(POINT p, const RECT& area, int width);
void PaintCross(HDC dc, POINT p, const RECT& area, int width);

// Where the size label stands: just beyond the band's frame on the pointer's side (below
// the band when the pointer is on its bottom edge, above when on its top edge), ending at
// the pointer's column, so that the pointer's arrow, which lies right of and below its
// tip, leaves it in view. Where the monitor has no room on that side, the other side;
// where neither, inside the band along the pointer's edge. Kept on the monitor.
RECT LabelPlace(const RECT& band, POINT pointer, SIZE label, int offset, const RECT& monitor);

// The size label: "640 × 480" (the multiplication sign, hence the wide text calls), white
// on a dark box with a light edge.
class SizeLabel {
public:
    // No font yet: Dpi() is 0.
    SizeLabel() = default;
    explicit SizeLabel(int dpi);
    SizeLabel(SizeLabel&&) = default;
    SizeLabel& operator=(SizeLabel&&) = default;

    int Dpi() const { return dpi; }
    // The box's size for a band of that size.
    SIZE Measure(HDC dc, int width, int height) const;
    // The label in the box (DC coordinates), as Measure sized it.
    void Paint(HDC dc, const RECT& box, int width, int height) const;

private:
    int dpi = 0;
    int padX = 0;
    int padY = 0;
    int edge = 0;
    GdiObject<HFONT> font;
};

// "640 × 480", terminated; `out` holds any two ints.
void SizeText(int width, int height, wchar_t (&out)[32]);
