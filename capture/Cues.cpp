#include "capture/Cues.h"

#include "platform/MemoryBitmap.h"
#include "platform/OnDemandFunction.h"

namespace {

// shcore's GetDpiForMonitor, with MDT_EFFECTIVE_DPI (0) as its kind of DPI. On demand:
// older systems lack it, and the import would load shcore into every run.
using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
constexpr int effectiveDpi = 0;

void Fill(HDC dc, const RECT& r, COLORREF colour) {
    SetDCBrushColor(dc, colour);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

}  // namespace

int MonitorDpi(HMONITOR monitor) {
    const auto getDpi = OnDemandFunction<GetDpiForMonitorFunction>("shcore.dll", "GetDpiForMonitor");
    UINT x = 0, y = 0;
    if (getDpi && monitor && SUCCEEDED(getDpi(monitor, effectiveDpi, &x, &y)) && x > 0) return int(x);
    const WindowDC screen = TakeDC(nullptr);
    const int system = screen ? GetDeviceCaps(screen.Get(), LOGPIXELSX) : 0;
    return system > 0 ? system : USER_DEFAULT_SCREEN_DPI;
}

int ScaledToDpi(int length96, int dpi) {
    const int scaled = MulDiv(length96, dpi, USER_DEFAULT_SCREEN_DPI);
    return scaled > 1 ? scaled : 1;
}

ToneShares SplitTones(int width) {
    if (width < 2) return ToneShares{width, 0};
    return ToneShares{(width + 1) / 2, width / 2};
}

Ring RingOutside(const RECT& r, int width) {
    Ring ring;
    ring.sides[0] = RECT{r.left - width, r.top - width, r.right + width, r.top};
    ring.sides[1] = RECT{r.left - width, r.bottom, r.right + width, r.bottom + width};
    ring.sides[2] = RECT{r.left - width, r.top, r.left, r.bottom};
    ring.sides[3] = RECT{r.right, r.top, r.right + width, r.bottom};
    return ring;
}

FrameBands SplitFrame(int width) {
    if (width < 3) {
        const ToneShares tones = SplitTones(width);
        return FrameBands{tones.dark, tones.light, 0};
    }
    const int edge = (width + 2) / 4;
    return FrameBands{edge, width - 2 * edge, edge};
}

// Each band over the one outside it, from the outside in.
void PaintRing(HDC dc, const RECT& r, int width) {
    const FrameBands bands = SplitFrame(width);
    const struct {
        int reach;
        COLORREF colour;
    } layers[] = {{width, cueDark}, {bands.middle + bands.inner, cueLight}, {bands.inner, cueDark}};
    for (const auto& layer : layers) {
        if (layer.reach <= 0) continue;
        const Ring ring = RingOutside(r, layer.reach);
        for (const RECT& side : ring.sides) Fill(dc, side, layer.colour);
    }
}

Cross CrossThrough(POINT p, const RECT& area, int width) {
    const ToneShares tones = SplitTones(width);
    Cross cross;
    cross.horizontal = RECT{area.left, p.y - tones.dark, area.right, p.y + tones.light};
    cross.vertical = RECT{p.x - tones.dark, area.top, p.x + tones.light, area.bottom};
    return cross;
}

void PaintCross(HDC dc, POINT p, const RECT& area, int width) {
    const Cross cross = CrossThrough(p, area, width);
    RECT dark = cross.horizontal;
    dark.bottom = p.y;
    RECT light = cross.horizontal;
    light.top = p.y;
    Fill(dc, dark, cueDark);
    Fill(dc, light, cueLight);
    dark = cross.vertical;
    dark.right = p.x;
    light = cross.vertical;
    light.left = p.x;
    Fill(dc, dark, cueDark);
    Fill(dc, light, cueLight);
}

RECT LabelPlace(const RECT& band, POINT pointer, SIZE label, int offset, const RECT& monitor) {
    RECT at;
    at.right = pointer.x;
    if (at.right > monitor.right) at.right = monitor.right;
    at.left = at.right - label.cx;
    if (at.left < monitor.left) {
        at.left = monitor.left;
        at.right = at.left + label.cx;
    }
    // The pointer is the corner opposite the anchor: on the top edge when above the bottom one.
    const bool onTop = pointer.y < band.bottom;
    const LONG below = band.bottom + offset;
    const LONG above = band.top - offset - label.cy;
    const bool roomBelow = below + label.cy <= monitor.bottom;
    const bool roomAbove = above >= monitor.top;
    if (onTop ? roomAbove : roomBelow) {
        at.top = onTop ? above : below;
    } else if (onTop ? roomBelow : roomAbove) {
        at.top = onTop ? below : above;
    } else {
        at.top = onTop ? band.top + offset : band.bottom - offset - label.cy;
        if (at.top + label.cy > monitor.bottom) at.top = monitor.bottom - label.cy;
        if (at.top < monitor.top) at.top = monitor.top;
    }
    at.bottom = at.top + label.cy;
    return at;
}

void SizeText(int width, int height, wchar_t (&out)[32]) {
    wsprintfW(out, L"%d \u00D7 %d", width, height);
}

SizeLabel::SizeLabel(int dpi)
    : dpi(dpi),
      padX(ScaledToDpi(4, dpi)),
      padY(ScaledToDpi(1, dpi)),
      edge(ScaledToDpi(1, dpi)),
      font(CreateFontW(-MulDiv(labelPoints, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                       labelFace)) {}

SIZE SizeLabel::Measure(HDC dc, int width, int height) const {
    wchar_t text[32];
    SizeText(width, height, text);
    const SelectedObject selected(dc, font.Get());
    RECT r = {0, 0, 0, 0};
    DrawTextW(dc, text, -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    return SIZE{r.right - r.left + 2 * (padX + edge), r.bottom - r.top + 2 * (padY + edge)};
}

void SizeLabel::Paint(HDC dc, const RECT& box, int width, int height) const {
    wchar_t text[32];
    SizeText(width, height, text);
    Fill(dc, box, cueLight);
    RECT inside = box;
    InflateRect(&inside, -edge, -edge);
    Fill(dc, inside, cueDark);
    const SelectedObject selected(dc, font.Get());
    const COLORREF textColour = SetTextColor(dc, cueLight);
    const int mode = SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text, -1, &inside, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetBkMode(dc, mode);
    SetTextColor(dc, textColour);
}
