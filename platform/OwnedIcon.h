// An icon the program made itself (LoadImage without LR_SHARED), destroyed with its
// owner. Header-only, shared by every folder.
#pragma once
#include <windows.h>

class OwnedIcon {
public:
    OwnedIcon() : icon(nullptr) {}
    explicit OwnedIcon(HICON icon) : icon(icon) {}
    ~OwnedIcon() {
        if (icon) DestroyIcon(icon);
    }
    OwnedIcon(OwnedIcon&& other) noexcept : icon(other.icon) { other.icon = nullptr; }
    OwnedIcon& operator=(OwnedIcon&& other) noexcept {
        if (this != &other) {
            if (icon) DestroyIcon(icon);
            icon = other.icon;
            other.icon = nullptr;
        }
        return *this;
    }
    OwnedIcon(const OwnedIcon&) = delete;
    OwnedIcon& operator=(const OwnedIcon&) = delete;

    HICON Handle() const { return icon; }
    explicit operator bool() const { return icon != nullptr; }

private:
    HICON icon;
};
