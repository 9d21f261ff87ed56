// A bitmap drawn through a memory DC of its own, and an object selected into a DC for one
// scope. Header-only, shared by every folder.
#pragma once
#include <windows.h>

#include "platform/Owned.h"

// A bitmap compatible with a DC, and a memory DC of its own to draw it through; both
// deleted together, the DC first, which lets go of the bitmap if it is still selected.
// Empty (no DC, no bitmap) when default-made, moved from or reset.
class MemoryBitmap {
public:
    MemoryBitmap() = default;
    // The bitmap is only made when the DC could be; a failure of either leaves the last
    // error of the call that failed.
    MemoryBitmap(HDC like, int width, int height)
        : dc(CreateCompatibleDC(like)), bitmap(dc ? CreateCompatibleBitmap(like, width, height) : nullptr) {}
    ~MemoryBitmap() { Reset(); }
    MemoryBitmap(MemoryBitmap&&) = default;
    // The DC first, as in Reset: the members in their order.
    MemoryBitmap& operator=(MemoryBitmap&&) = default;

    HDC Dc() const { return dc.Get(); }
    HBITMAP Bitmap() const { return bitmap.Get(); }
    // Both the DC and the bitmap were made.
    bool Ready() const { return dc && bitmap; }

    void Reset() {
        dc.Reset();
        bitmap.Reset();
    }
    // Deletes the DC and hands the bitmap over to a new owner (the clipboard, for one).
    HBITMAP ReleaseBitmap() {
        dc.Reset();
        return bitmap.Release();
    }

private:
    MemoryDC dc;
    GdiObject<HBITMAP> bitmap;
};

// An object selected into a DC for one scope; the DC's previous object is selected back
// when the scope ends. Nothing is selected when the DC or the object is missing.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc(dc), previous(dc && object ? SelectObject(dc, object) : nullptr) {}
    ~SelectedObject() {
        if (previous) SelectObject(dc, previous);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

    // The object is selected (and the previous one will come back).
    bool Done() const { return previous != nullptr; }

private:
    HDC dc;
    HGDIOBJ previous;
};
