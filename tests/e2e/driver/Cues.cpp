#include "driver/Driver.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace gce2e {

namespace {

bool IsTone(uint32_t pixel) {
    return pixel == darkTone || pixel == lightTone;
}

std::string At(POINT p) {
    return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
}

std::string Hex(uint32_t pixel) {
    char text[16];
    std::snprintf(text, sizeof text, "%06lx", static_cast<unsigned long>(pixel));
    return text;
}

// One look along a line of the pictures: from `start` (screen coordinates) step by
// `step` for `reach` pixels. The span from the first to the last pixel that differs from
// the frozen picture must be a cue: wide enough, every pixel of it one of the two tones,
// both tones in it. "" when it is; `first` is the offset where the span starts.
std::string ToneSpan(const ScreenShot& frozen, const ScreenShot& shot, POINT start, POINT step, int reach,
                     int narrowest, int* first = nullptr) {
    int from = -1, to = -1;
    for (int i = 0; i < reach; ++i) {
        const POINT p = {start.x + step.x * i, start.y + step.y * i};
        if (!shot.Holds(p)) break;
        if (shot.At(p) != frozen.At(p)) {
            if (from < 0) from = i;
            to = i;
        }
    }
    if (from < 0) return "nothing drawn from " + At(start);
    if (first) *first = from;
    const int width = to - from + 1;
    if (width < narrowest)
        return std::to_string(width) + " pixel(s) drawn from " + At(start) + ", fewer than " + std::to_string(narrowest);
    bool dark = false, light = false;
    for (int i = from; i <= to; ++i) {
        const POINT p = {start.x + step.x * i, start.y + step.y * i};
        const uint32_t pixel = shot.At(p);
        if (!IsTone(pixel)) return "a pixel " + Hex(pixel) + " at " + At(p) + " that is neither cue tone";
        dark = dark || pixel == darkTone;
        light = light || pixel == lightTone;
    }
    if (!dark || !light) return std::string("only the ") + (dark ? "dark" : "light") + " tone from " + At(start);
    return "";
}

// The first pixel outside every zone where the pictures differ; "" when none does.
std::string SameOutside(const ScreenShot& frozen, const ScreenShot& shot, const std::vector<RECT>& zones,
                        RECT* differing = nullptr) {
    std::string first;
    for (int y = shot.area.top; y < shot.area.bottom; ++y)
        for (int x = shot.area.left; x < shot.area.right; ++x) {
            const POINT p = {x, y};
            if (shot.At(p) == frozen.At(p)) continue;
            bool inZone = false;
            for (const RECT& z : zones) inZone = inZone || PtInRect(&z, p);
            if (inZone) continue;
            if (!differing) return "the frozen screen changed at " + At(p) + ": " + Hex(shot.At(p)) + " instead of " +
                                   Hex(frozen.At(p));
            if (first.empty()) first = At(p);
            const RECT one = {x, y, x + 1, y + 1};
            UnionRect(differing, differing, &one);
        }
    return first;
}

// Pixels brighter than half, as a grid of their bounding box, as text rows.
std::vector<std::string> LitRows(const gctest::Pixels& p, const RECT& within) {
    RECT box = {within.right, within.bottom, within.left, within.top};
    for (int y = within.top; y < within.bottom; ++y)
        for (int x = within.left; x < within.right; ++x)
            if (((p.At(x, y) >> 8) & 0xFF) >= 0x80) {
                box.left = (std::min)(box.left, LONG(x));
                box.top = (std::min)(box.top, LONG(y));
                box.right = (std::max)(box.right, LONG(x + 1));
                box.bottom = (std::max)(box.bottom, LONG(y + 1));
            }
    std::vector<std::string> rows;
    for (int y = box.top; y < box.bottom; ++y) {
        std::string row;
        for (int x = box.left; x < box.right; ++x) row += ((p.At(x, y) >> 8) & 0xFF) >= 0x80 ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

bool AllLit(const gctest::Pixels& p, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (((p.At(x, y) >> 8) & 0xFF) < 0x80) return false;
    return true;
}

}  // namespace

ScreenShot TakeScreenShot(const RECT& area) {
    ScreenShot shot;
    shot.area = area;
    shot.pixels = ScreenPixels(area);
    return shot;
}

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi;
}

int NarrowestCue() {
    return MulDiv(2, ScreenDpi(), 96);
}

std::string CrossShown(const ScreenShot& frozen, const ScreenShot& shot, POINT p, const RECT& monitor) {
    const int reach = MulDiv(8, ScreenDpi(), 96);
    const int narrowest = NarrowestCue();
    // The horizontal line at both ends of the monitor and beside the pointer, the
    // vertical one likewise; each looked at across the pointer's row or column.
    const LONG columns[] = {monitor.left, p.x - 3 * reach, p.x + 3 * reach, monitor.right - 1};
    for (LONG x : columns) {
        if (x < monitor.left || x >= monitor.right) continue;
        const std::string seen = ToneSpan(frozen, shot, POINT{x, p.y - reach}, POINT{0, 1}, 2 * reach, narrowest);
        if (!seen.empty()) return "the cross's horizontal line at x " + std::to_string(x) + ": " + seen;
    }
    const LONG rows[] = {monitor.top, p.y - 3 * reach, p.y + 3 * reach, monitor.bottom - 1};
    for (LONG y : rows) {
        if (y < monitor.top || y >= monitor.bottom) continue;
        const std::string seen = ToneSpan(frozen, shot, POINT{p.x - reach, y}, POINT{1, 0}, 2 * reach, narrowest);
        if (!seen.empty()) return "the cross's vertical line at y " + std::to_string(y) + ": " + seen;
    }
    const std::vector<RECT> cross = {RECT{monitor.left, p.y - reach, monitor.right, p.y + reach},
                                     RECT{p.x - reach, monitor.top, p.x + reach, monitor.bottom}};
    return SameOutside(frozen, shot, cross);
}

std::string FrameShown(const ScreenShot& frozen, const ScreenShot& shot, const RECT& band, POINT pointer,
                       RECT* label) {
    const int reach = MulDiv(12, ScreenDpi(), 96);
    const int narrowest = NarrowestCue();
    for (int y = band.top; y < band.bottom; ++y)
        for (int x = band.left; x < band.right; ++x)
            if (shot.At(POINT{x, y}) != frozen.At(POINT{x, y}))
                return "inside the band, " + At(POINT{x, y}) + " is not the frozen screen";
    const POINT middle = {(band.left + band.right) / 2, (band.top + band.bottom) / 2};
    const struct {
        const char* side;
        POINT start, step;
    } sides[] = {{"top", {middle.x, band.top - 1}, {0, -1}},
                 {"bottom", {middle.x, band.bottom}, {0, 1}},
                 {"left", {band.left - 1, middle.y}, {-1, 0}},
                 {"right", {band.right, middle.y}, {1, 0}}};
    for (const auto& s : sides) {
        if (!shot.Holds(s.start)) continue;
        int first = 0;
        const std::string seen = ToneSpan(frozen, shot, s.start, s.step, reach, narrowest, &first);
        if (!seen.empty()) return std::string("the frame's ") + s.side + " side: " + seen;
        if (first > 1) return std::string("the frame's ") + s.side + " side stands off the band";
    }
    RECT ring = band;
    InflateRect(&ring, reach, reach);
    RECT rest = {};
    const std::string elsewhere = SameOutside(frozen, shot, {ring}, &rest);
    if (!label) return elsewhere.empty() ? "" : "something drawn besides the frame, at " + elsewhere;
    if (IsRectEmpty(&rest)) return "no size label beside the band";
    RECT overlap = {};
    if (IntersectRect(&overlap, &rest, &band)) return "the size label covers the band";
    const int closeBy = MulDiv(200, ScreenDpi(), 96);
    const RECT around = {pointer.x - closeBy, pointer.y - closeBy / 2, pointer.x + closeBy, pointer.y + closeBy / 2};
    RECT within = {};
    if (!IntersectRect(&within, &rest, &around) || !EqualRect(&within, &rest)) {
        std::ostringstream text;
        text << "something drawn at " << rest.left << "," << rest.top << "," << rest.right << "," << rest.bottom
             << ", away from the pointer at " << At(pointer);
        return text.str();
    }
    *label = rest;
    return "";
}

std::string LabelReads(const ScreenShot& shot, const RECT& label, const std::wstring& text) {
    // The label's light edge, shaved off; what is left is the dark box with the text.
    gctest::Pixels box;
    box.width = label.right - label.left;
    box.height = label.bottom - label.top;
    for (int y = label.top; y < label.bottom; ++y)
        for (int x = label.left; x < label.right; ++x) box.data.push_back(shot.At(POINT{x, y}));
    RECT inner = {0, 0, box.width, box.height};
    while (inner.top < inner.bottom && AllLit(box, inner.left, inner.top, inner.right, inner.top + 1)) ++inner.top;
    while (inner.bottom > inner.top && AllLit(box, inner.left, inner.bottom - 1, inner.right, inner.bottom))
        --inner.bottom;
    while (inner.left < inner.right && AllLit(box, inner.left, inner.top, inner.left + 1, inner.bottom)) ++inner.left;
    while (inner.right > inner.left && AllLit(box, inner.right - 1, inner.top, inner.right, inner.bottom))
        --inner.right;
    const std::vector<std::string> shown = LitRows(box, inner);

    // The same text as the label shows it: 9-point Tahoma at the screen's DPI, white on
    // black.
    const int width = 400, height = 100;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HFONT font = CreateFontW(-MulDiv(9, ScreenDpi(), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                             L"Tahoma");
    HGDIOBJ oldFont = SelectObject(dc, font);
    RECT all = {0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    RECT at = {10, 10, width, height};
    DrawTextW(dc, text.c_str(), -1, &at, DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    const gctest::Pixels reference = gctest::BitmapPixels(bitmap);
    DeleteObject(font);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    const std::vector<std::string> expected = LitRows(reference, RECT{0, 0, width, height});
    if (shown == expected) return "";
    std::string message = "the label does not read as the text; it shows\n";
    for (const std::string& row : shown) message += row + "\n";
    message += "the text looks like\n";
    for (const std::string& row : expected) message += row + "\n";
    return message;
}

void KeepScreenShot(const std::string& name, const ScreenShot& shot) {
    const char* folder = std::getenv("GC_TEST_SCREENSHOTS");
    if (!folder || !*folder) return;
    const gctest::Pixels& p = shot.pixels;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = p.width;
    info.biHeight = -p.height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    const DWORD bytes = DWORD(p.data.size() * sizeof(uint32_t));
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + bytes;
    std::string out(reinterpret_cast<const char*>(&file), sizeof file);
    out.append(reinterpret_cast<const char*>(&info), sizeof info);
    out.append(reinterpret_cast<const char*>(p.data.data()), bytes);
    gctest::WriteFileBytes(std::string(folder) + "\\" + name + ".bmp", out);
}

}  // namespace gce2e
