// The cues of the overlay and the picker: two solid tones in the order they are seen,
// nothing drawn inside what a frame surrounds, widths that grow with the DPI, and the
// size label beside the pointer, beyond the band and on its monitor.
#include "capture/Cues.h"
#include "platform/ScreenCopy.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

std::string Text(const RECT& r) {
    std::ostringstream text;
    text << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    return text.str();
}

constexpr uint32_t background = 0x808080;
constexpr uint32_t dark = 0x000000;
constexpr uint32_t light = 0xFFFFFF;

// A grey picture to draw on (a DIB section, read in place), read back as pixels.
class Canvas {
public:
    Canvas(int width, int height) : width(width), height(height) {
        const WindowDC screen = TakeDC(nullptr);
        dc = MakeMemoryDC(screen.Get());
        BITMAPINFO info = TopDown32(width, height);
        bitmap = GdiObject<HBITMAP>(CreateDIBSection(dc.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        SelectObject(dc.Get(), bitmap.Get());
        const RECT all = {0, 0, width, height};
        const GdiObject<HBRUSH> grey(CreateSolidBrush(RGB(0x80, 0x80, 0x80)));
        FillRect(dc.Get(), &all, grey.Get());
    }
    HDC Dc() const { return dc.Get(); }
    gctest::Pixels Read() const {
        GdiFlush();
        gctest::Pixels p;
        p.width = width;
        p.height = height;
        const auto* first = static_cast<const uint32_t*>(bits);
        p.data.assign(first, first + size_t(width) * size_t(height));
        for (uint32_t& pixel : p.data) pixel &= 0xFFFFFF;
        return p;
    }

private:
    int width;
    int height;
    void* bits = nullptr;
    MemoryDC dc;
    GdiObject<HBITMAP> bitmap;
};

TEST(Cues, WidthsGrowWithTheDpiAndNeverVanish) {
    const struct {
        int length96, dpi, expected;
    } cases[] = {
        {4, 96, 4}, {4, 144, 6}, {4, 192, 8}, {2, 96, 2}, {2, 144, 3}, {2, 120, 3}, {1, 72, 1}, {1, 48, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ScaledToDpi(c.length96, c.dpi)) << c.length96 << " at " << c.dpi << " DPI";
    // Each tone keeps at least a pixel of any stroke of two and more.
    for (int width = 2; width <= 9; ++width) {
        const ToneShares tones = SplitTones(width);
        EXPECT_EQ(width, tones.dark + tones.light) << width;
        EXPECT_GE(tones.light, 1) << width;
        EXPECT_GE(tones.dark, tones.light) << width;
    }
}

// A frame painted around a band: from the outside in a dark, a light and a dark band
// (too narrow for three: dark and light), the band itself untouched, along each side
// and at the corners alike.
TEST(Cues, TheRingIsALightBandBetweenDarkOnesAndLeavesTheBandAsItWas) {
    for (int width : {2, 4, 6, 7, 8}) {
        SCOPED_TRACE("width " + std::to_string(width));
        const FrameBands bands = SplitFrame(width);
        EXPECT_EQ(width, bands.outer + bands.middle + bands.inner);
        EXPECT_GE(bands.outer, 1);
        EXPECT_GE(bands.middle, 1);
        if (width >= 3) {
            EXPECT_GE(bands.inner, 1);
        }
        Canvas canvas(80, 60);
        const RECT band = {20, 15, 60, 45};
        PaintRing(canvas.Dc(), band, width);
        const gctest::Pixels p = canvas.Read();
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                // How far outside the band the pixel lies (0 inside it).
                const int dx = x < band.left ? band.left - x : x >= band.right ? x - band.right + 1 : 0;
                const int dy = y < band.top ? band.top - y : y >= band.bottom ? y - band.bottom + 1 : 0;
                const int out = dx > dy ? dx : dy;
                const uint32_t expected = out == 0                                   ? background
                                          : out <= bands.inner                       ? dark
                                          : out <= bands.inner + bands.middle        ? light
                                          : out <= width                             ? dark
                                                                                     : background;
                ASSERT_EQ(expected, p.At(x, y)) << "at " << x << "," << y;
            }
        // The four sides cover the ring and nothing of the band.
        const Ring ring = RingOutside(band, width);
        RECT all = {};
        for (const RECT& side : ring.sides) {
            RECT overlap = {};
            EXPECT_FALSE(IntersectRect(&overlap, &side, &band)) << Text(side);
            UnionRect(&all, &all, &side);
        }
        EXPECT_EQ(Text(RECT{band.left - width, band.top - width, band.right + width, band.bottom + width}), Text(all));
    }
}

TEST(Cues, TheCrossRunsThroughThePointerAcrossTheAreaInBothTones) {
    Canvas canvas(90, 70);
    const RECT area = {10, 5, 80, 65};  // the pointer's monitor
    const POINT p = {40, 30};
    PaintCross(canvas.Dc(), p, area, 3);
    const gctest::Pixels px = canvas.Read();
    for (int x : {10, 25, 79}) {
        EXPECT_EQ(dark, px.At(x, 28)) << x;
        EXPECT_EQ(dark, px.At(x, 29)) << x;
        EXPECT_EQ(light, px.At(x, 30)) << x;
        EXPECT_EQ(background, px.At(x, 27)) << x;
        EXPECT_EQ(background, px.At(x, 31)) << x;
    }
    for (int y : {5, 50, 64}) {
        EXPECT_EQ(dark, px.At(38, y)) << y;
        EXPECT_EQ(light, px.At(40, y)) << y;
        EXPECT_EQ(background, px.At(41, y)) << y;
    }
    // Nothing beyond the area.
    EXPECT_EQ(background, px.At(5, 30));
    EXPECT_EQ(background, px.At(85, 30));
    EXPECT_EQ(background, px.At(40, 2));
    EXPECT_EQ(background, px.At(40, 67));
    const Cross cross = CrossThrough(p, area, 3);
    EXPECT_EQ("10,28,80,31", Text(cross.horizontal));
    EXPECT_EQ("38,5,41,65", Text(cross.vertical));
}

TEST(Cues, TheLabelStandsBesideThePointerBeyondTheBandAndOnItsMonitor) {
    const RECT monitor = {0, 0, 1000, 800};
    const SIZE label = {80, 20};
    const int offset = 8;
    const struct {
        const char* what;
        RECT band;
        POINT pointer;
        RECT expected;
    } cases[] = {
        {"dragged down and right: below, ending at the pointer", {100, 100, 300, 200}, {300, 200}, {220, 208, 300, 228}},
        {"dragged up and left: above, ending at the pointer", {100, 100, 300, 200}, {100, 100}, {20, 72, 100, 92}},
        {"dragged down and left: below, left of the band", {100, 100, 300, 200}, {100, 200}, {20, 208, 100, 228}},
        {"no room below: above", {100, 700, 300, 790}, {300, 790}, {220, 672, 300, 692}},
        {"no room above: below", {100, 5, 300, 200}, {300, 5}, {220, 208, 300, 228}},
        {"no room either way: inside, along the pointer's edge", {100, 0, 300, 800}, {300, 800}, {220, 772, 300, 792}},
        {"near the monitor's left edge: kept on it", {30, 100, 300, 200}, {30, 200}, {0, 208, 80, 228}},
        {"on a monitor left of the primary one", {-900, -200, -700, -100}, {-900, -100}, {-980, -92, -900, -72}},
    };
    for (const auto& c : cases) {
        const RECT& m = c.band.left < 0 ? RECT{-1280, -300, 0, 724} : monitor;
        EXPECT_EQ(Text(c.expected), Text(LabelPlace(c.band, c.pointer, label, offset, m))) << c.what;
    }
}

TEST(Cues, TheSizeTextHasTheMultiplicationSignAndTheLabelFitsIt) {
    wchar_t text[32];
    SizeText(640, 480, text);
    EXPECT_EQ(std::wstring(L"640 \u00D7 480"), std::wstring(text));
    SizeText(-2147483647 - 1, 2147483647, text);
    EXPECT_EQ(std::wstring(L"-2147483648 \u00D7 2147483647"), std::wstring(text));

    // The box grows with the DPI and the text; its edge is light, its inside dark with
    // light text.
    Canvas canvas(300, 120);
    const SizeLabel at96(96), at144(144);
    const SIZE small = at96.Measure(canvas.Dc(), 640, 480);
    const SIZE large = at144.Measure(canvas.Dc(), 640, 480);
    const SIZE longer = at96.Measure(canvas.Dc(), 64000, 48000);
    EXPECT_GT(large.cx, small.cx);
    EXPECT_GT(large.cy, small.cy);
    EXPECT_GT(longer.cx, small.cx);
    const RECT box = {10, 10, 10 + small.cx, 10 + small.cy};
    at96.Paint(canvas.Dc(), box, 640, 480);
    const gctest::Pixels p = canvas.Read();
    EXPECT_EQ(light, p.At(box.left, box.top));
    EXPECT_EQ(dark, p.At(box.left + 1, box.top + 1));
    EXPECT_EQ(background, p.At(box.right, box.bottom));
    int lit = 0;
    for (int y = box.top + 2; y < box.bottom - 2; ++y)
        for (int x = box.left + 2; x < box.right - 2; ++x) lit += p.At(x, y) != dark;
    EXPECT_GT(lit, 20) << "no text in the box";
}

}  // namespace
