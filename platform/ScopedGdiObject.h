// A GDI object (region, bitmap, brush) made for one scope and deleted when the scope
// ends. Header-only, shared by every folder.
#pragma once
#include <windows.h>

template <class Handle>
class ScopedGdiObject {
public:
    explicit ScopedGdiObject(Handle handle) : handle(handle) {}
    ~ScopedGdiObject() {
        if (handle) DeleteObject(handle);
    }
    ScopedGdiObject(const ScopedGdiObject&) = delete;
    ScopedGdiObject& operator=(const ScopedGdiObject&) = delete;

    operator Handle() const { return handle; }

private:
    Handle handle;
};
