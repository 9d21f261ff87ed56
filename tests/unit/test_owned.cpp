#include "platform/Owned.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace {

// What the handles are made in. A window's DC stays in the system's cache once released:
// it has no "gone".
struct World {
    gctest::ScratchDir scratch{"owned"};
    HWND window = CreateWindowExA(0, "STATIC", "owned", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr);
    int files = 0;
    ~World() { DestroyWindow(window); }
};

bool HandleAlive(HANDLE h) {
    DWORD flags = 0;
    return GetHandleInformation(h, &flags) != FALSE;
}

// One row per kind: how a real handle of it is made, and whether one is still there.
template <class K>
struct Row {
    using Kind = K;
    static constexpr bool goneOnClose = true;
    static Kind KindFor(World&) { return Kind(); }
};
struct FileRow : Row<owned::File> {
    static HANDLE Make(World& w) {
        const std::string name = w.scratch / ("file" + std::to_string(++w.files));
        return CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    static bool Alive(HANDLE h) { return HandleAlive(h); }
};
struct KernelRow : Row<owned::KernelObject> {
    static HANDLE Make(World&) { return CreateEventA(nullptr, TRUE, FALSE, nullptr); }
    static bool Alive(HANDLE h) { return HandleAlive(h); }
};
struct MenuRow : Row<owned::Menu> {
    static HMENU Make(World&) { return CreatePopupMenu(); }
    static bool Alive(HMENU h) { return IsMenu(h) != FALSE; }
};
struct RegistryRow : Row<owned::RegistryKey> {
    static HKEY Make(World&) {
        HKEY key = nullptr;
        return RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key) == ERROR_SUCCESS ? key : nullptr;
    }
    static bool Alive(HKEY h) {
        DWORD subKeys = 0;
        return RegQueryInfoKeyA(h, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr) == ERROR_SUCCESS;
    }
};
struct BitmapRow : Row<owned::GdiObject<HBITMAP>> {
    static HBITMAP Make(World&) { return CreateBitmap(8, 8, 1, 32, nullptr); }
    static bool Alive(HBITMAP h) { return GetObjectType(h) == OBJ_BITMAP; }
};
struct IconRow : Row<owned::Icon> {
    static HICON Make(World&) {
        const BYTE andMask[32 * 4] = {}, xorMask[32 * 4] = {};
        return CreateIcon(nullptr, 32, 32, 1, 1, andMask, xorMask);
    }
    static bool Alive(HICON h) {
        ICONINFO info = {};
        if (!GetIconInfo(h, &info)) return false;
        const GdiObject<HBITMAP> mask(info.hbmMask), colour(info.hbmColor);
        return true;
    }
};
struct MemoryDCRow : Row<owned::MemoryDC> {
    static HDC Make(World&) { return CreateCompatibleDC(nullptr); }
    static bool Alive(HDC h) { return GetObjectType(h) == OBJ_MEMDC; }
};
struct WindowDCRow : Row<owned::WindowDC> {
    static constexpr bool goneOnClose = false;
    static Kind KindFor(World& w) { return Kind{w.window}; }
    static HDC Make(World& w) { return GetDC(w.window); }
    static bool Alive(HDC h) { return GetObjectType(h) == OBJ_DC; }
};

template <class R>
class OwnedKind : public ::testing::Test {
protected:
    using Owner = Owned<typename R::Kind>;
    Owner Make() {
        Owner owner(R::Make(world), R::KindFor(world));
        EXPECT_TRUE(owner) << "no handle made: " << GetLastError();
        return owner;
    }
    World world;
};
using Kinds =
    ::testing::Types<FileRow, KernelRow, MenuRow, RegistryRow, BitmapRow, IconRow, MemoryDCRow, WindowDCRow>;
TYPED_TEST_SUITE(OwnedKind, Kinds);

TYPED_TEST(OwnedKind, ResetClosesAndKeepsTheCallersLastError) {
    auto owner = this->Make();
    const auto handle = owner.Get();
    ASSERT_TRUE(TypeParam::Alive(handle));
    SetLastError(1234);
    owner.Reset();
    EXPECT_EQ(1234u, GetLastError());
    EXPECT_FALSE(owner);
    if (TypeParam::goneOnClose) {
        EXPECT_FALSE(TypeParam::Alive(handle));
    }

    // The end of an owner closes the same way.
    const auto ended = this->Make().Get();
    if (TypeParam::goneOnClose) {
        EXPECT_FALSE(TypeParam::Alive(ended));
    }
}

TYPED_TEST(OwnedKind, CloseReportsTheClosesOwnResult) {
    auto owner = this->Make();
    EXPECT_TRUE(owner.Close());
    EXPECT_FALSE(owner);
    EXPECT_TRUE(owner.Close()) << "nothing left to close";
    if (!TypeParam::goneOnClose) return;  // a window's DC released twice is still released
    // A handle closed behind the owner's back: its close fails, and says so; Reset's
    // failing close leaves the caller's last error as it was.
    const auto handle = this->Make().Release();
    TypeParam::KindFor(this->world).Close(handle);
    typename TestFixture::Owner stale(handle);
    EXPECT_FALSE(stale.Close());
    stale = typename TestFixture::Owner(handle);
    SetLastError(1234);
    stale.Reset();
    EXPECT_EQ(1234u, GetLastError());
}

TYPED_TEST(OwnedKind, ReleaseHandsTheHandleOverStillOpen) {
    auto owner = this->Make();
    const auto handle = owner.Get();
    const auto released = owner.Release();
    EXPECT_EQ(handle, released);
    EXPECT_FALSE(owner);
    owner.Reset();
    EXPECT_TRUE(TypeParam::Alive(released));
    typename TestFixture::Owner taker(released, TypeParam::KindFor(this->world));
    EXPECT_TRUE(taker.Close()) << "the new owner closes it: " << GetLastError();
}

TYPED_TEST(OwnedKind, MoveLeavesTheSourceEmptyAndAssignmentClosesWhatWasHeld) {
    auto first = this->Make();
    const auto handle = first.Get();
    typename TestFixture::Owner second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(handle, second.Get());

    auto third = this->Make();
    const auto replaced = third.Get();
    third = std::move(second);
    EXPECT_FALSE(second);
    EXPECT_EQ(handle, third.Get());
    EXPECT_TRUE(TypeParam::Alive(handle));
    if (TypeParam::goneOnClose) {
        EXPECT_FALSE(TypeParam::Alive(replaced));
    }
}

// Where the close's own failure counts (a file's last bytes), Close leaves its last error.
TEST(OwnedFile, CloseLeavesTheClosesOwnLastError) {
    World world;
    const HANDLE closed = FileRow::Make(world);
    ASSERT_NE(INVALID_HANDLE_VALUE, closed);
    CloseHandle(closed);
    FileHandle stale(closed);
    SetLastError(1234);
    EXPECT_FALSE(stale.Close());
    EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
}

TEST(OwnedEmpty, AFileIsEmptyAtInvalidHandleValueOtherKindsAtNull) {
    EXPECT_EQ(INVALID_HANDLE_VALUE, FileHandle().Get());
    EXPECT_FALSE(FileHandle());
    EXPECT_FALSE(FileHandle(INVALID_HANDLE_VALUE));
    // What a failed CreateFile gives: no handle, and its own last error after the owner.
    {
        FileHandle missing(CreateFileA("no such folder\\file", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        EXPECT_FALSE(missing);
        missing.Reset();
        EXPECT_EQ(DWORD(ERROR_PATH_NOT_FOUND), GetLastError());
    }
    EXPECT_EQ(nullptr, KernelHandle().Get());
    EXPECT_FALSE(KernelHandle());
    EXPECT_FALSE(OwnedMenu());
    EXPECT_FALSE(WindowDC());
}

TEST(OwnedWindowDC, IsReleasedForTheWindowItWasTakenOf) {
    World world;
    WindowDC client = TakeDC(world.window);
    ASSERT_TRUE(client);
    EXPECT_EQ(world.window, WindowFromDC(client.Get()));
    EXPECT_TRUE(client.Close()) << "ReleaseDC: " << GetLastError();
    WindowDC whole = TakeWindowDC(world.window);
    ASSERT_TRUE(whole);
    EXPECT_EQ(world.window, WindowFromDC(whole.Get()));
    EXPECT_TRUE(whole.Close()) << "ReleaseDC: " << GetLastError();
}

TEST(ScopeExitGuard, RunsOnLeavingTheScopeAndNotOnceDismissed) {
    int runs = 0;
    {
        ScopeExit undo([&] { ++runs; });
        EXPECT_EQ(0, runs);
    }
    EXPECT_EQ(1, runs);
    {
        ScopeExit undo([&] { ++runs; });
        undo.Dismiss();
    }
    EXPECT_EQ(1, runs);
}

}  // namespace
