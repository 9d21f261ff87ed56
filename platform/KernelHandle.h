// A kernel object's handle (thread, event, mapping), closed with its owner. Movable, so
// that an array of owners can hand one on. Header-only, shared by every folder.
#pragma once
#include <windows.h>

class KernelHandle {
public:
    KernelHandle() : handle(nullptr) {}
    explicit KernelHandle(HANDLE handle) : handle(handle) {}
    ~KernelHandle() { Reset(); }
    KernelHandle(KernelHandle&& other) noexcept : handle(other.handle) { other.handle = nullptr; }
    KernelHandle& operator=(KernelHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            handle = other.handle;
            other.handle = nullptr;
        }
        return *this;
    }
    KernelHandle(const KernelHandle&) = delete;
    KernelHandle& operator=(const KernelHandle&) = delete;

    HANDLE Get() const { return handle; }
    explicit operator bool() const { return handle != nullptr; }
    // Closes the handle held and takes `replacement`.
    void Reset(HANDLE replacement = nullptr) {
        if (handle) CloseHandle(handle);
        handle = replacement;
    }

private:
    HANDLE handle;
};
