// A GDI object (region, bitmap, brush, font) owned by one scope or one object and
// deleted when its owner ends. Header-only, shared by every folder.
#pragma once
#include <windows.h>

template <class Handle>
class ScopedGdiObject {
public:
    ScopedGdiObject() : handle(nullptr) {}
    explicit ScopedGdiObject(Handle handle) : handle(handle) {}
    ~ScopedGdiObject() { Reset(); }
    ScopedGdiObject(ScopedGdiObject&& other) noexcept : handle(other.Release()) {}
    ScopedGdiObject& operator=(ScopedGdiObject&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    ScopedGdiObject(const ScopedGdiObject&) = delete;
    ScopedGdiObject& operator=(const ScopedGdiObject&) = delete;

    operator Handle() const { return handle; }
    Handle Get() const { return handle; }
    // Deletes the object held and takes `replacement`.
    void Reset(Handle replacement = nullptr) {
        if (handle) DeleteObject(handle);
        handle = replacement;
    }
    // Hands the object over to a new owner (the clipboard, for one).
    Handle Release() {
        Handle released = handle;
        handle = nullptr;
        return released;
    }

private:
    Handle handle;
};
