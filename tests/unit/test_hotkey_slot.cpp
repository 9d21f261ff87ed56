#include "config/HotkeySlot.h"

#include <gtest/gtest.h>
#include <commctrl.h>

namespace {

struct Conversion {
    const char* name;
    WORD controlForm;
    WORD registrationForm;
};

const Conversion conversions[] = {
    {"Ctrl+Shift+F5", 0x0374, 0x0674},
    {"Alt+S", 0x0453, 0x0153},
    {"Ctrl+Home", 0x0A24, 0x0224},
    {"Print Screen", 0x002C, 0x002C},
    {"Home alone", 0x0824, 0x0024},
    {"Ctrl+Alt+Shift+Delete", 0x0F2E, 0x072E},
    {"none", 0x0000, 0x0000},
};

TEST(HotkeyConversion, ControlAndRegistrationFormsMatchTheDocumentedExamples) {
    for (const Conversion& c : conversions) {
        EXPECT_EQ(c.registrationForm, ToRegistrationForm(c.controlForm)) << c.name;
        EXPECT_EQ(c.controlForm, ToControlForm(c.registrationForm)) << c.name;
    }
}

// What settings.ini may hold for a slot: 0, or a key with at most the four flags of the
// control form. Anything else (the low 16 bits of 70000 would be Shift+F1) is none.
TEST(HotkeyConversion, OnlyCodesOfTheControlFormAreCombinations) {
    const struct { long long code; bool valid; } cases[] = {
        {0, true}, {884, true}, {2084, true}, {44, true}, {0x0FFF, true}, {0x0F01, true},
        {256, false}, {0x0F00, false}, {0x1000, false}, {65535, false}, {65536, false}, {70000, false},
        {-1, false}, {999999999999LL, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.valid, IsControlFormCode(c.code)) << c.code;
}

TEST(HotkeyConversion, ExtendedFlagFollowsTheVirtualKey) {
    struct Case { WORD controlIn; WORD controlOut; };
    const Case cases[] = {
        {0x0021, 0x0821},  // Page Up typed without the flag gets it
        {0x0022, 0x0822}, {0x0023, 0x0823}, {0x0024, 0x0824}, {0x002D, 0x082D}, {0x002E, 0x082E},
        {0x0826, 0x0026},  // an arrow from the dedicated block loses it
        {0x0B41, 0x0341},  // Ctrl+Shift+A with a stray flag
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.controlOut, ToControlForm(ToRegistrationForm(c.controlIn))) << std::hex << c.controlIn;
    }
    // MOD_WIN (0x08 in registration form) never reaches the control form.
    EXPECT_EQ(0x0241, ToControlForm(0x0A41));
}

struct Holder {
    HANDLE ready;
    HANDLE done;
};

DWORD WINAPI HoldAltShiftQ(void* parameter) {
    Holder* holder = static_cast<Holder*>(parameter);
    RegisterHotKey(nullptr, 1, MOD_ALT | MOD_SHIFT, 'Q');
    SetEvent(holder->ready);
    WaitForSingleObject(holder->done, INFINITE);
    UnregisterHotKey(nullptr, 1);
    return 0;
}

class HotkeySlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = CreateWindowExA(0, "STATIC", "hotkey owner", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, window);
        for (int i = 0; i < hotkeyCount; ++i) slots[i].owner = window;
    }
    void TearDown() override {
        for (HotkeySlot& s : slots) s.Unregister();
        DestroyWindow(window);
    }
    HWND window = nullptr;
    HotkeySlot slots[hotkeyCount];
};

TEST_F(HotkeySlotTest, NewSlotIsEmptyAndCodeZeroRegistersNothing) {
    HotkeySlot fresh;
    EXPECT_EQ(0, fresh.id);
    EXPECT_EQ(0, fresh.keyCode);
    EXPECT_EQ(nullptr, fresh.owner);

    ASSERT_TRUE(slots[4].Assign(0, 4));
    EXPECT_EQ(4, slots[4].id);
    EXPECT_EQ(0, slots[4].GetCode());
}

TEST_F(HotkeySlotTest, AssignRegistersTheCombinationAndGetCodeGivesTheControlForm) {
    const WORD ctrlShiftF9 = MAKEWORD(VK_F9, HOTKEYF_CONTROL | HOTKEYF_SHIFT);
    ASSERT_TRUE(slots[2].Assign(ctrlShiftF9, 2));
    EXPECT_EQ(ctrlShiftF9, slots[2].GetCode());
    EXPECT_EQ(MAKEWORD(VK_F9, MOD_CONTROL | MOD_SHIFT), slots[2].keyCode);
    // Registered: nobody else can take it now.
    EXPECT_FALSE(RegisterHotKey(nullptr, 100, MOD_CONTROL | MOD_SHIFT, VK_F9));

    slots[2].Unregister();
    ASSERT_TRUE(RegisterHotKey(nullptr, 100, MOD_CONTROL | MOD_SHIFT, VK_F9));
    UnregisterHotKey(nullptr, 100);
}

TEST_F(HotkeySlotTest, TheSameCombinationInTwoSlotsLeavesItToTheLowerSlotAndTheHigherKeepsItsCode) {
    const WORD altF8 = MAKEWORD(VK_F8, HOTKEYF_ALT);
    bool results[hotkeyCount];
    for (int i = 0; i < hotkeyCount; ++i) results[i] = slots[i].Assign(i == 1 || i == 6 ? altF8 : 0, i);
    EXPECT_TRUE(results[1]);
    EXPECT_FALSE(results[6]);
    EXPECT_EQ(altF8, slots[1].GetCode());
    EXPECT_EQ(0u, slots[1].error);
    // The failed slot keeps the user's assignment and the registration's reason.
    EXPECT_EQ(altF8, slots[6].GetCode());
    EXPECT_EQ(DWORD(ERROR_HOTKEY_ALREADY_REGISTERED), slots[6].error);

    // Once the lower slot lets go, the next attempt takes it.
    slots[1].Clear();
    EXPECT_EQ(0, slots[1].GetCode());
    ASSERT_TRUE(slots[6].Register());
    EXPECT_EQ(0u, slots[6].error);
    EXPECT_FALSE(RegisterHotKey(nullptr, 100, MOD_ALT, VK_F8)) << "slot 6 did not register Alt+F8";
}

TEST_F(HotkeySlotTest, ACombinationHeldElsewhereFailsWithItsReasonAndStaysAssigned) {
    // Another thread's window holds it, as another program would.
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    Holder holder = {ready, done};
    HANDLE thread = CreateThread(nullptr, 0, HoldAltShiftQ, &holder, 0, nullptr);
    WaitForSingleObject(ready, 5000);

    const WORD altShiftQ = MAKEWORD('Q', HOTKEYF_ALT | HOTKEYF_SHIFT);
    EXPECT_FALSE(slots[0].Assign(altShiftQ, 0));
    EXPECT_EQ(altShiftQ, slots[0].GetCode());
    EXPECT_EQ(DWORD(ERROR_HOTKEY_ALREADY_REGISTERED), slots[0].error);

    SetEvent(done);
    WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
    CloseHandle(ready);
    CloseHandle(done);
    EXPECT_TRUE(slots[0].Register()) << "the combination is free again, error " << slots[0].error;
}

}  // namespace
