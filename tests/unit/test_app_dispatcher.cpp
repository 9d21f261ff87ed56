// The controller and the hidden main window, driven through the real window procedure.
#include "app/CaptureController.h"
#include "app/MainWindow.h"
#include "res/resource.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <commctrl.h>
#include <tlhelp32.h>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// One controller and main window for the whole program, as in the real process.
CaptureController* controller = nullptr;
HWND mainWindow = nullptr;

class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        scratch = new gctest::ScratchDir("dispatcher");
        SetCurrentDirectoryA(scratch->Path().c_str());
        controller = new CaptureController;
        window = new MainWindow(*controller);
        ASSERT_TRUE(window->Create());
        mainWindow = window->Handle();
        ASSERT_EQ(mainWindow, controller->Window());
        controller->Path().SetTemplate((scratch->Path() + "\\shots\\img$TTL.").c_str());
    }
    static gctest::ScratchDir* scratch;
    static MainWindow* window;
};
MainWindow* AppEnvironment::window = nullptr;
gctest::ScratchDir* AppEnvironment::scratch = nullptr;
const auto* const environment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

size_t CountOccurrences(const std::string& haystack, const std::string& needle) {
    size_t n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

// The auto-capture list's "Область" runs the fixed-area capture; each saved picture
// advances the counter: a cheap, visible trace of every tick the dispatcher carries out.
const int fixedAreaEntry = 3;
size_t AutoCaptures() {
    return size_t(controller->CurrentSettings().totalPictures);
}

// Action 1 without an MDI frame in front logs one line per run.
size_t MdiMisses() {
    std::vector<unsigned char> bytes = gctest::ReadFileBytes("error.log");
    return CountOccurrences(std::string(bytes.begin(), bytes.end()), "\"Дочернее окно не найдено\"");
}

class DispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        KillTimer(mainWindow, autoCaptureTimerId);
        controller->CurrentSettings().autoAction = fixedAreaEntry;
        controller->SetFixedArea(0, 0, 8, 8);
        controller->CurrentSettings().compressionType = 0;
        controller->CurrentSettings().showWhereSaveMenu = 0;
        controller->Grabber().withCursor = false;
        controller->Grabber().Free();
    }
    void TearDown() override {
        KillTimer(mainWindow, autoCaptureTimerId);
        controller->UnregisterAllHotkeys();
    }
};

TEST_F(DispatcherTest, StartAutoReadsThePeriodWhenItRunsAndStopAutoEndsIt) {
    controller->CurrentSettings().inAutoPause = 60000;
    controller->RunAction(actionStartAuto);
    controller->CurrentSettings().inAutoPause = 100;  // not seen by the running timer
    size_t before = AutoCaptures();
    gctest::PumpMessagesFor(400);
    EXPECT_EQ(before, AutoCaptures()) << "the first period was a minute";

    controller->RunAction(actionStartAuto);  // restarts with 100 ms
    gctest::PumpMessagesFor(600);
    EXPECT_GT(AutoCaptures(), before);

    controller->RunAction(actionStopAuto);
    gctest::PumpMessagesFor(50);
    size_t stopped = AutoCaptures();
    gctest::PumpMessagesFor(300);
    EXPECT_EQ(stopped, AutoCaptures());

    controller->RunAction(actionStopAuto);  // without a timer: nothing happens
    gctest::PumpMessagesFor(100);
    EXPECT_EQ(stopped, AutoCaptures());
}

// Below 100 ms a tick would come faster than pictures are saved; beyond a day, or
// negative, the period is no interval a user means. None of them starts a timer.
TEST_F(DispatcherTest, StartAutoRefusesAPeriodOutsideTheRange) {
    for (int period : {99, 0, -1, INT_MIN, 86400001, INT_MAX}) {
        controller->CurrentSettings().inAutoPause = period;
        const size_t before = AutoCaptures();
        controller->RunAction(actionStartAuto);
        EXPECT_FALSE(KillTimer(mainWindow, autoCaptureTimerId)) << "a timer was started with " << period;
        gctest::PumpMessagesFor(150);
        EXPECT_EQ(before, AutoCaptures()) << period;
    }
    controller->CurrentSettings().inAutoPause = 100;
    controller->RunAction(actionStartAuto);
    EXPECT_TRUE(KillTimer(mainWindow, autoCaptureTimerId)) << "100 ms started no timer";
}

TEST_F(DispatcherTest, EachTickRunsTheStoredAutoAction) {
    controller->CurrentSettings().inAutoPause = 100;
    controller->CurrentSettings().autoAction = actionStopAuto;  // the first tick stops the timer
    controller->RunAction(actionStartAuto);
    gctest::PumpMessagesFor(300);
    controller->CurrentSettings().autoAction = fixedAreaEntry;
    size_t before = AutoCaptures();
    gctest::PumpMessagesFor(400);
    EXPECT_EQ(before, AutoCaptures()) << "action 8 at the first tick should have stopped the timer";

    // Negative and unknown actions do nothing at each tick.
    for (int stored : {-1, 9, 1000}) {
        controller->CurrentSettings().autoAction = stored;
        controller->RunAction(actionStartAuto);
        gctest::PumpMessagesFor(300);
        controller->RunAction(actionStopAuto);
        EXPECT_EQ(before, AutoCaptures()) << stored;
        EXPECT_EQ(nullptr, controller->Grabber().Bitmap()) << stored;
    }
    controller->RunAction(9);
    controller->RunAction(0xFFFFFFFFu);
    EXPECT_EQ(before, AutoCaptures());
    EXPECT_EQ(nullptr, controller->Grabber().Bitmap());
}

// Threads of this process, as the system lists them.
int ThreadsOfThisProcess() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    int n = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        n += entry.th32OwnerProcessID == GetCurrentProcessId();
    }
    CloseHandle(snapshot);
    return n;
}

// What the PNG writer keeps for the next picture (its pixel block and rows) is given back
// about two seconds after the last capture, not while auto-capture runs, and made again
// for the next picture; its band threads (one per processor beside this one) stay.
TEST_F(DispatcherTest, IdleTimeGivesBackWhatIsKeptButNotWhileAutoCaptureRuns) {
    controller->CurrentSettings().compressionType = 1;
    controller->SetFixedArea(0, 0, 400, 300);
    const int pictures = controller->CurrentSettings().totalPictures;
    const ImageEncoders& encoders = controller->Encoders();
    // Pumps this thread's messages (the idle timer's) until the blocks are given back, at
    // most ten seconds for a release that comes after about two.
    const auto givenBack = [&] {
        for (int i = 0; i < 100 && encoders.KeptBytes() != 0; ++i) gctest::PumpMessagesFor(100);
        return encoders.KeptBytes() == 0;
    };

    controller->RunAction(actionFixedArea);
    EXPECT_GE(encoders.KeptBytes(), size_t(400 * 300 * 4)) << "nothing kept after a PNG";
    const int threads = ThreadsOfThisProcess();
    EXPECT_TRUE(givenBack()) << "kept while the program was idle";
    EXPECT_GE(ThreadsOfThisProcess(), threads) << "the band threads did not stay";

    controller->CurrentSettings().inAutoPause = 60000;
    controller->RunAction(actionStartAuto);
    controller->RunAction(actionFixedArea);
    gctest::PumpMessagesFor(3000);
    EXPECT_GT(encoders.KeptBytes(), 0u) << "given back while auto-capture runs";
    controller->RunAction(actionStopAuto);
    EXPECT_TRUE(givenBack()) << "kept after auto-capture stopped";

    controller->RunAction(actionFixedArea);
    EXPECT_EQ(controller->CurrentSettings().totalPictures, pictures + 3);
}

TEST(AutoCaptureList, EachEntryNamesTheActionItsTextSaysAndOtherNumbersAreActions) {
    // "Активное окно", "Весь экран", "Клиентскую область", "Область" as the sorted list
    // shows them.
    const std::pair<int, unsigned> cases[] = {{0, actionActiveWindow}, {1, actionDesktop}, {2, actionClientArea},
                                              {3, actionFixedArea},    {4, actionFixedArea}, {5, actionWindowPicker},
                                              {8, actionStopAuto},     {9, 9u},             {-1, 0xFFFFFFFFu}};
    for (const auto& c : cases) EXPECT_EQ(c.second, ActionOfAutoEntry(c.first)) << c.first;
}

TEST_F(DispatcherTest, ACommandWithANonZeroHighWordMatchesNothing) {
    const std::vector<unsigned char> logBefore = gctest::ReadFileBytes("error.log");
    controller->CurrentSettings().showWhereSaveMenu = 1;
    controller->Grabber().CaptureRect(0, 0, 8, 8);
    HBITMAP held = controller->Grabber().Bitmap();
    ASSERT_NE(nullptr, held);
    SendMessageA(mainWindow, WM_COMMAND, MAKEWPARAM(CMD_SAVE_DISCARD, EN_CHANGE), 0);
    SendMessageA(mainWindow, WM_COMMAND, MAKEWPARAM(CMD_EXIT, 1), 0);
    MSG quit;
    EXPECT_FALSE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    EXPECT_EQ(held, controller->Grabber().Bitmap());
    EXPECT_TRUE(IsWindow(mainWindow));

    // The where-to-save menu carries out its own choice: the same command sent by
    // another program, with nothing chosen, does nothing.
    for (const WORD command : {CMD_SAVE_DISCARD, CMD_SAVE_USUAL, CMD_SAVE_FLOPPY, CMD_SAVE_CLIPBOARD})
        SendMessageA(mainWindow, WM_COMMAND, command, 0);
    EXPECT_EQ(held, controller->Grabber().Bitmap());
    EXPECT_EQ(logBefore, gctest::ReadFileBytes("error.log")) << "a save with nothing chosen said something";
}

// WM_TIMER can be posted by anyone: a tick of a timer the program did not start acts not.
TEST_F(DispatcherTest, ATickThatTheProgramDidNotStartDoesNothing) {
    controller->RunAction(actionStopAuto);
    controller->CurrentSettings().autoAction = fixedAreaEntry;
    const size_t before = AutoCaptures();
    // The counter's retry with no write pending: a counter other than the one in the
    // file shows a write.
    const std::string settings = "[SETTINGS]\r\nTOTAL_PICTURES=12345\r\n";
    ASSERT_TRUE(gctest::WriteFileBytes("settings.ini", settings));
    for (const UINT_PTR id :
         {UINT_PTR(autoCaptureTimerId), UINT_PTR(closingTimerId), UINT_PTR(counterRetryTimerId), UINT_PTR(99)})
        SendMessageA(mainWindow, WM_TIMER, id, 0);
    EXPECT_EQ(before, AutoCaptures()) << "a forged tick took a picture";
    const std::vector<unsigned char> after = gctest::ReadFileBytes("settings.ini");
    EXPECT_EQ(settings, std::string(after.begin(), after.end())) << "a forged retry tick wrote the counter";
    EXPECT_TRUE(IsWindow(mainWindow));
}

void PressCombination(WORD modifierVk1, WORD modifierVk2, WORD vk) {
    INPUT inputs[6] = {};
    WORD keys[3] = {modifierVk1, modifierVk2, vk};
    for (int i = 0; i < 3; ++i) {
        inputs[i].type = INPUT_KEYBOARD;
        inputs[i].ki.wVk = keys[i];
        inputs[5 - i].type = INPUT_KEYBOARD;
        inputs[5 - i].ki.wVk = keys[i];
        inputs[5 - i].ki.dwFlags = KEYEVENTF_KEYUP;
    }
    SendInput(6, inputs, sizeof(INPUT));
}

TEST_F(DispatcherTest, APressedHotkeyRunsTheActionOfItsSlot) {
    ASSERT_TRUE(controller->Hotkeys()[actionActiveChild].Assign(MAKEWORD(VK_F11, HOTKEYF_CONTROL | HOTKEYF_ALT), 1));
    size_t before = MdiMisses();
    PressCombination(VK_CONTROL, VK_MENU, VK_F11);
    for (int i = 0; i < 50 && MdiMisses() == before; ++i) gctest::PumpMessagesFor(50);
    EXPECT_EQ(before + 1, MdiMisses());
}

// A delayed request waits; the same action asked again cancels it, another capture action
// takes its place, and only the one in place at the end runs, once.
TEST_F(DispatcherTest, ADelayedRequestIsCancelledByItsOwnActionAndReplacedByAnother) {
    controller->CurrentSettings().captureDelay = 1;
    const size_t misses = MdiMisses();
    const size_t saved = AutoCaptures();

    controller->RequestAction(actionActiveChild);
    EXPECT_TRUE(controller->IsDelaying());
    controller->RequestAction(actionActiveChild);
    EXPECT_FALSE(controller->IsDelaying()) << "the same action again did not cancel the wait";

    controller->RequestAction(actionActiveChild);
    controller->RequestAction(actionFixedArea);
    EXPECT_TRUE(controller->IsDelaying());
    for (int i = 0; i < 100 && controller->IsDelaying(); ++i) gctest::PumpMessagesFor(50);
    EXPECT_FALSE(controller->IsDelaying());
    EXPECT_EQ(saved + 1, AutoCaptures()) << "the replacing capture did not run once";
    EXPECT_EQ(misses, MdiMisses()) << "a cancelled or replaced capture ran";

    // Auto-capture's start is never delayed.
    controller->CurrentSettings().inAutoPause = 60000;
    controller->RequestAction(actionStartAuto);
    EXPECT_FALSE(controller->IsDelaying());
    controller->RunAction(actionStopAuto);
    controller->CurrentSettings().captureDelay = 0;
}

// Looks at the open popup menus from inside the menu's own loop, then closes them.
struct MenuProbe {
    static int popupsSeen;
    static bool secondRequestIgnored;
    static void CALLBACK Inspect(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        HBITMAP pending = controller->Grabber().Bitmap();
        controller->RunAction(actionFixedArea);  // a hotkey arriving while the menu is open
        secondRequestIgnored = controller->Grabber().Bitmap() == pending;
        popupsSeen = 0;
        for (HWND w = FindWindowExA(nullptr, nullptr, "#32768", nullptr); w; w = FindWindowExA(nullptr, w, "#32768", nullptr))
            if (IsWindowVisible(w)) ++popupsSeen;
        EndMenu();
    }
};
int MenuProbe::popupsSeen = 0;
bool MenuProbe::secondRequestIgnored = false;

TEST_F(DispatcherTest, TheWhereToSaveMenuOpensOnceAndKeepsItsCapture) {
    controller->CurrentSettings().areaWidth = 16;
    controller->CurrentSettings().areaHeight = 16;
    struct Case { const char* name; unsigned char showMenu; bool holdCtrl; };
    for (const Case& c : {Case{"option set", 1, false}, Case{"Ctrl held", 0, true}}) {
        controller->CurrentSettings().showWhereSaveMenu = c.showMenu;
        if (c.holdCtrl) {
            INPUT down = {};
            down.type = INPUT_KEYBOARD;
            down.ki.wVk = VK_CONTROL;
            SendInput(1, &down, sizeof down);
            for (int i = 0; i < 40 && !(GetKeyState(VK_CONTROL) & 0x8000); ++i) gctest::PumpMessagesFor(25);
            ASSERT_TRUE(GetKeyState(VK_CONTROL) & 0x8000);
        }
        MenuProbe::popupsSeen = -1;
        SetTimer(nullptr, 0, 300, MenuProbe::Inspect);
        controller->RunAction(actionFixedArea);
        if (c.holdCtrl) {
            INPUT up = {};
            up.type = INPUT_KEYBOARD;
            up.ki.wVk = VK_CONTROL;
            up.ki.dwFlags = KEYEVENTF_KEYUP;
            SendInput(1, &up, sizeof up);
            gctest::PumpMessagesFor(100);
        }
        EXPECT_EQ(1, MenuProbe::popupsSeen) << c.name;
        EXPECT_TRUE(MenuProbe::secondRequestIgnored) << c.name;
        EXPECT_NE(nullptr, controller->Grabber().Bitmap()) << c.name << ": a dismissed menu leaves the capture pending";
        controller->Grabber().Free();
    }
}

TEST_F(DispatcherTest, AnEmptyOrInvertedFixedAreaSavesNothingAndSaysTheAreaIsNotSet) {
    const int counted = controller->CurrentSettings().totalPictures;
    const struct { int width, height; } areas[] = {{0, 0}, {0, 20}, {20, 0}, {-20, 20}, {20, -1}};
    for (const auto& a : areas) {
        controller->CurrentSettings().areaLeft = 10;
        controller->CurrentSettings().areaTop = 10;
        controller->CurrentSettings().areaWidth = a.width;
        controller->CurrentSettings().areaHeight = a.height;
        std::vector<unsigned char> before = gctest::ReadFileBytes("error.log");
        // Each case on its own: a failure repeated is counted, not written again.
        controller->Log().EndRepeats();
        controller->RunAction(actionFixedArea);
        std::vector<unsigned char> after = gctest::ReadFileBytes("error.log");
        std::string added(after.begin() + std::min(before.size(), after.size()), after.end());
        EXPECT_EQ(1u, CountOccurrences(added, "\"Область снимка не задана\"")) << a.width << "x" << a.height
                                                                                     << ": " << added;
        EXPECT_EQ(nullptr, controller->Grabber().Bitmap()) << a.width << "x" << a.height;
        EXPECT_EQ(counted, controller->CurrentSettings().totalPictures) << a.width << "x" << a.height << ": a picture was saved";
    }
    controller->CurrentSettings().areaWidth = controller->CurrentSettings().areaHeight = 0;
}

// An area that no monitor shows any of would be a black picture: refused with its own
// line and the tip, also at the ends of the coordinates' range.
TEST_F(DispatcherTest, AFixedAreaOutsideEveryMonitorSavesNothingAndSaysSo) {
    const int counted = controller->CurrentSettings().totalPictures;
    const int right = GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const struct { int left, top, width, height; } areas[] = {
        {right, 10, 50, 50},
        {10, top - 50, 50, 50},
        {-100000, -100000, 500, 500},
        {INT_MAX - 10, INT_MAX - 10, 1000, 1000},
    };
    for (const auto& a : areas) {
        controller->CurrentSettings().areaLeft = a.left;
        controller->CurrentSettings().areaTop = a.top;
        controller->CurrentSettings().areaWidth = a.width;
        controller->CurrentSettings().areaHeight = a.height;
        // Each case its own line, not a repeat of the one before.
        controller->Log().EndRepeats();
        std::vector<unsigned char> before = gctest::ReadFileBytes("error.log");
        controller->RunAction(actionFixedArea);
        std::vector<unsigned char> after = gctest::ReadFileBytes("error.log");
        std::string added(after.begin() + std::min(before.size(), after.size()), after.end());
        EXPECT_EQ(1u, CountOccurrences(added, "\"Область снимка лежит вне всех мониторов\""))
            << a.left << "," << a.top << ": " << added;
        EXPECT_NE(nullptr, std::strstr(controller->Tray().tipText, "Область снимка лежит вне всех мониторов"))
            << controller->Tray().tipText;
        EXPECT_EQ(nullptr, controller->Grabber().Bitmap()) << a.left << "," << a.top;
        EXPECT_EQ(counted, controller->CurrentSettings().totalPictures) << a.left << "," << a.top << ": a picture was saved";
    }
    controller->CurrentSettings().areaLeft = controller->CurrentSettings().areaTop = controller->CurrentSettings().areaWidth = controller->CurrentSettings().areaHeight = 0;
}

TEST_F(DispatcherTest, TheEndOfTheSessionStopsTheWindowPickerWithoutACapture) {
    controller->RunAction(actionWindowPicker);
    ASSERT_TRUE(controller->Picker().IsActive());
    HWND frames = nullptr;
    for (int i = 0; i < 100 && !frames; ++i) {
        gctest::PumpMessagesFor(20);
        frames = FindWindowA("GC_PickerFrame", nullptr);
        if (frames && !IsWindowVisible(frames)) frames = nullptr;
    }
    ASSERT_NE(nullptr, frames) << "the picker framed nothing";
    SendMessageA(mainWindow, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_FALSE(controller->Picker().IsActive());
    EXPECT_EQ(nullptr, FindWindowA("GC_PickerFrame", nullptr)) << "the frames are still on the screen";
    EXPECT_EQ(nullptr, controller->Grabber().Bitmap()) << "the end of the session captured the framed window";
    DeleteFileA("settings.ini");
}

TEST_F(DispatcherTest, TheEndOfTheSessionWritesTheSettings) {
    // Windows ends the process after WM_ENDSESSION without WM_DESTROY.
    DeleteFileA("settings.ini");
    SendMessageA(mainWindow, WM_ENDSESSION, FALSE, 0);  // the logoff was cancelled
    EXPECT_FALSE(gctest::FileExists("settings.ini"));

    controller->CurrentSettings().totalPictures = 41;
    SendMessageA(mainWindow, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    std::vector<unsigned char> bytes = gctest::ReadFileBytes("settings.ini");
    std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(std::string::npos, text.find("\r\nTOTAL_PICTURES=41\r\n")) << text;
    EXPECT_TRUE(IsWindow(mainWindow));
    MSG quit;
    EXPECT_FALSE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    DeleteFileA("settings.ini");
    controller->CurrentSettings().totalPictures = 0;
}

// A GIF whose colour reduction runs out of memory fails its save as every failed save
// does: a line in error.log with the name and the system's text, no file (the name
// reserved for it is removed again), the counter unchanged.
void* NoMemory(size_t) {
    return nullptr;
}

TEST_F(DispatcherTest, AFailedReductionFailsTheSave) {
    DeleteFileA("error.log");
    controller->CurrentSettings().compressionType = 3;
    controller->CurrentSettings().totalPictures = 0;
    controller->Encoders().allocate = NoMemory;
    controller->RunAction(actionDesktop);
    controller->Encoders().allocate = std::malloc;
    controller->CurrentSettings().compressionType = 0;

    std::vector<unsigned char> bytes = gctest::ReadFileBytes("error.log");
    const std::string log(bytes.begin(), bytes.end());
    EXPECT_EQ(1u, CountOccurrences(log, "img000.GIF\"")) << log;
    EXPECT_EQ(1u, CountOccurrences(log, gctest::SystemMessage(ERROR_NOT_ENOUGH_MEMORY))) << log;
    EXPECT_FALSE(gctest::FileExists(AppEnvironment::scratch->Path() + "\\shots\\img000.GIF"));
    EXPECT_EQ(0, controller->CurrentSettings().totalPictures);
    EXPECT_EQ(nullptr, controller->Grabber().Bitmap());
    DeleteFileA("error.log");
}

}  // namespace
