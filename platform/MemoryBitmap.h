// Memory device contexts and bitmaps drawn through them, deleted by their owners; and an
// object selected into a DC for one scope. Header-only, shared by every folder.
#pragma once
#include <windows.h>

// A memory DC (CreateCompatibleDC), deleted with its owner.
class MemoryDC {
public:
    explicit MemoryDC(HDC like) : dc(CreateCompatibleDC(like)) {}
    ~MemoryDC() {
        if (dc) DeleteDC(dc);
    }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;

    operator HDC() const { return dc; }

private:
    HDC dc;
};

// A bitmap compatible with a DC, and a memory DC of its own to draw it through; both
// deleted together, the DC first, which lets go of the bitmap if it is still selected.
// Empty (no DC, no bitmap) when default-made, moved from or reset.
class MemoryBitmap {
public:
    MemoryBitmap() : dc(nullptr), bitmap(nullptr) {}
    // The bitmap is only made when the DC could be; a failure of either leaves the last
    // error of the call that failed.
    MemoryBitmap(HDC like, int width, int height)
        : dc(CreateCompatibleDC(like)), bitmap(dc ? CreateCompatibleBitmap(like, width, height) : nullptr) {}
    ~MemoryBitmap() { Reset(); }
    MemoryBitmap(MemoryBitmap&& other) noexcept : dc(other.dc), bitmap(other.bitmap) {
        other.dc = nullptr;
        other.bitmap = nullptr;
    }
    MemoryBitmap& operator=(MemoryBitmap&& other) noexcept {
        if (this != &other) {
            Reset();
            dc = other.dc;
            bitmap = other.bitmap;
            other.dc = nullptr;
            other.bitmap = nullptr;
        }
        return *this;
    }
    MemoryBitmap(const MemoryBitmap&) = delete;
    MemoryBitmap& operator=(const MemoryBitmap&) = delete;

    HDC Dc() const { return dc; }
    HBITMAP Bitmap() const { return bitmap; }
    // Both the DC and the bitmap were made.
    bool Ready() const { return dc && bitmap; }

    void Reset() {
        if (dc) DeleteDC(dc);
        if (bitmap) DeleteObject(bitmap);
        dc = nullptr;
        bitmap = nullptr;
    }
    // Deletes the DC and hands the bitmap over to a new owner (the clipboard, for one).
    HBITMAP ReleaseBitmap() {
        HBITMAP released = bitmap;
        bitmap = nullptr;
        Reset();
        return released;
    }

private:
    HDC dc;
    HBITMAP bitmap;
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
