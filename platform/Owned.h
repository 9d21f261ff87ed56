// The one owner of every kind of handle: `Owned<Kind>` holds a handle and gives it back to
// the platform when it ends, is reset or is assigned another. Movable, never copied. The
// kind says what its empty value is and how a handle is given back; the close keeps the
// last error of whatever the owner's user did before, so that a failure is reported as
// the failing call left it, not as the clean-up's. Header-only, shared by every folder.
#pragma once
#include <windows.h>

#include <utility>

template <class Kind>
class Owned {
public:
    using Handle = typename Kind::Handle;

    Owned() noexcept : handle(Kind::Empty()), kind() {}
    explicit Owned(Handle handle, Kind kind = Kind()) noexcept : handle(handle), kind(kind) {}
    ~Owned() { Reset(); }
    Owned(Owned&& other) noexcept : handle(other.handle), kind(other.kind) { other.handle = Kind::Empty(); }
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) {
            Reset();
            handle = other.handle;
            kind = other.kind;
            other.handle = Kind::Empty();
        }
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    Handle Get() const { return handle; }
    explicit operator bool() const { return handle != Kind::Empty(); }

    // Gives the handle held back (the last error as it was) and takes `replacement`.
    void Reset(Handle replacement = Kind::Empty()) {
        if (handle != Kind::Empty()) {
            const DWORD error = GetLastError();
            kind.Close(handle);
            SetLastError(error);
        }
        handle = replacement;
    }
    // Gives the handle back now where the close itself can fail and that failure counts
    // (a file whose last data is written on close): its result, and its last error.
    bool Close() {
        if (handle == Kind::Empty()) return true;
        const bool closed = kind.Close(handle);
        handle = Kind::Empty();
        return closed;
    }
    // Hands the handle to a new owner (the clipboard, the caller); this one is empty.
    Handle Release() {
        Handle released = handle;
        handle = Kind::Empty();
        return released;
    }

private:
    Handle handle;
    Kind kind;
};

// The kinds: their empty value and how a handle goes back.
namespace owned {

struct File {  // CreateFile: INVALID_HANDLE_VALUE when there is none
    using Handle = HANDLE;
    static Handle Empty() { return INVALID_HANDLE_VALUE; }
    bool Close(Handle h) const { return CloseHandle(h) != FALSE; }
};
struct KernelObject {  // threads, events, mutexes, mappings, processes: null when none
    using Handle = HANDLE;
    static Handle Empty() { return nullptr; }
    bool Close(Handle h) const { return CloseHandle(h) != FALSE; }
};
struct Menu {
    using Handle = HMENU;
    static Handle Empty() { return nullptr; }
    bool Close(Handle h) const { return DestroyMenu(h) != FALSE; }
};
struct RegistryKey {
    using Handle = HKEY;
    static Handle Empty() { return nullptr; }
    bool Close(Handle h) const { return RegCloseKey(h) == ERROR_SUCCESS; }
};
template <class Object>  // bitmaps, regions, brushes, pens, fonts
struct GdiObject {
    using Handle = Object;
    static Handle Empty() { return nullptr; }
    bool Close(Handle h) const { return DeleteObject(h) != FALSE; }
};
struct Icon {  // an icon the program made (LoadImage without LR_SHARED, CreateIconIndirect)
    using Handle = HICON;
    static Handle Empty() { return nullptr; }
    bool Close(Handle h) const { return DestroyIcon(h) != FALSE; }
};
struct MemoryDC {  // CreateCompatibleDC
    using Handle = HDC;
    static Handle Empty() { return nullptr; }
    bool Close(Handle h) const { return DeleteDC(h) != FALSE; }
};
struct WindowDC {  // GetDC, GetWindowDC: released for the window it was taken of
    using Handle = HDC;
    HWND window = nullptr;
    static Handle Empty() { return nullptr; }
    bool Close(Handle h) const { return ReleaseDC(window, h) != 0; }
};

}  // namespace owned

using FileHandle = Owned<owned::File>;
using KernelHandle = Owned<owned::KernelObject>;
using OwnedMenu = Owned<owned::Menu>;
using OwnedRegistryKey = Owned<owned::RegistryKey>;
template <class Object>
using GdiObject = Owned<owned::GdiObject<Object>>;
using OwnedIcon = Owned<owned::Icon>;
using MemoryDC = Owned<owned::MemoryDC>;
using WindowDC = Owned<owned::WindowDC>;

// The client-area DC of a window, or of the whole screen for null.
inline WindowDC TakeDC(HWND window) { return WindowDC(GetDC(window), owned::WindowDC{window}); }
// The DC of a window's whole rectangle, frame and caption included.
inline WindowDC TakeWindowDC(HWND window) { return WindowDC(GetWindowDC(window), owned::WindowDC{window}); }
// A memory DC compatible with `like` (null: the screen).
inline MemoryDC MakeMemoryDC(HDC like) { return MemoryDC(CreateCompatibleDC(like)); }

// A step undone on every way out of a scope, unless dismissed once it is no longer owed.
template <class Undo>
class ScopeExit {
public:
    explicit ScopeExit(Undo undo) : undo(std::move(undo)), armed(true) {}
    ~ScopeExit() {
        if (armed) undo();
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    void Dismiss() { armed = false; }

private:
    Undo undo;
    bool armed;
};
