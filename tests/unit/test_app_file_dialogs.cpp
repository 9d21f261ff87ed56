// The Save As dialog and its replace question, driven from a helper thread through
// their own controls as a user would, on names in a scratch folder.
#include "app/AppTexts.h"
#include "app/FileDialogs.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using gctest::ReadFileBytes;
using gctest::ScratchDir;
using gctest::WriteFileBytes;

namespace {

const int kFileNameCombo = 0x47C;  // cmb13
const int kFileNameEdit = 0x480;   // edt1
const int kFilterCombo = 0x470;    // cmb1
const int kMessageText = 0xFFFF;   // the message box's text

struct DialogStep {
    bool question;        // our replace question rather than the file dialog
    std::string typed;    // file dialog: the text for the name field ("" leaves it)
    int filterIndex;      // file dialog: 1 to 4; 0 leaves the filter
    int button;           // IDOK, IDCANCEL, IDYES, IDNO
    std::string seen;     // filled in: the name field's or the question's text
};

struct FindContext {
    bool question;
    HWND skip;
    HWND found;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM lParam) {
    auto* context = reinterpret_cast<FindContext*>(lParam);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[16] = {}, title[64] = {};
    GetClassNameA(window, className, sizeof className);
    GetWindowTextA(window, title, sizeof title);
    if (process == GetCurrentProcessId() && window != context->skip && IsWindowVisible(window) &&
        std::strcmp(className, "#32770") == 0 &&
        (std::strcmp(title, apptexts::productTitle) == 0) == context->question) {
        context->found = window;
        return FALSE;
    }
    return TRUE;
}

// Whether the dialog has finished its start-up (folder listing, focus): its thread
// answers messages and has put the keyboard focus in it.
bool IsReady(HWND dialog) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result)) return false;
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info)) return false;
    return info.hwndFocus && (info.hwndFocus == dialog || IsChild(dialog, info.hwndFocus));
}

// The guard only bounds a dialog that never comes.
const DWORD dialogTimeout = 20000;

HWND WaitForDialog(bool question, HWND skip) {
    HWND found = nullptr;
    const bool ready = gctest::WaitFor(question ? "the question" : "the file dialog", dialogTimeout, [&] {
        FindContext context = {question, skip, nullptr};
        EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&context));
        found = context.found;
        return found && IsReady(found);
    });
    return ready ? found : nullptr;
}

std::string TextOf(HWND window) {
    char text[1024] = {};
    if (window) SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

// Plays the steps against the dialogs that AskSaveAsName shows on the test's thread.
class DialogDriver {
public:
    explicit DialogDriver(std::vector<DialogStep> steps) : steps(std::move(steps)) {
        thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    }
    ~DialogDriver() {
        if (thread) {
            WaitForSingleObject(thread, 60000);
            CloseHandle(thread);
        }
    }
    // Waits for the steps to end; "" when every step found its dialog.
    std::string Finish() {
        if (WaitForSingleObject(thread, 60000) != WAIT_OBJECT_0) return "driver did not finish";
        return failure;
    }
    std::vector<DialogStep> steps;

private:
    static DWORD WINAPI Run(void* self) {
        static_cast<DialogDriver*>(self)->Play();
        return 0;
    }

    void Play() {
        HWND previous = nullptr;
        for (size_t i = 0; i < steps.size(); ++i) {
            DialogStep& step = steps[i];
            HWND dialog = WaitForDialog(step.question, previous);
            if (!dialog) {
                failure = "step " + std::to_string(i) + ": no " + (step.question ? "question" : "file dialog");
                CloseEverything();
                return;
            }
            if (step.question) {
                step.seen = TextOf(GetDlgItem(dialog, kMessageText));
            } else {
                HWND nameField = GetDlgItem(dialog, kFileNameCombo);
                if (!nameField) nameField = GetDlgItem(dialog, kFileNameEdit);
                step.seen = TextOf(nameField);
                if (!step.typed.empty()) {
                    SendMessageA(nameField, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(step.typed.c_str()));
                }
                if (step.filterIndex > 0) {
                    HWND filter = GetDlgItem(dialog, kFilterCombo);
                    SendMessageA(filter, CB_SETCURSEL, WPARAM(step.filterIndex - 1), 0);
                    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kFilterCombo, CBN_SELENDOK),
                                 reinterpret_cast<LPARAM>(filter));
                }
            }
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(step.button, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, step.button)));
            if (!gctest::WaitFor("the dialog to close", dialogTimeout, [&] { return !IsWindow(dialog); })) {
                failure = "step " + std::to_string(i) + ": its dialog stayed open";
                CloseEverything();
                return;
            }
            previous = dialog;
        }
    }

    // A dialog the steps did not expect would keep the test's thread waiting: close it.
    void CloseEverything() {
        gctest::WaitFor("every dialog to close", 5000, [] {
            FindContext context = {true, nullptr, nullptr};
            EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&context));
            if (context.found) PostMessageA(context.found, WM_COMMAND, IDNO, 0);
            FindContext file = {false, nullptr, nullptr};
            EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&file));
            if (file.found) PostMessageA(file.found, WM_COMMAND, IDCANCEL, 0);
            return !context.found && !file.found;
        }, 250);
    }

    HANDLE thread = nullptr;
    std::string failure;
};

struct AskCase {
    const char* label;
    const char* typed;  // relative to {S}
    int filterIndex;    // 0: the filter the dialog opens on
    const char* name;   // relative to {S}
    int code;
};

void PrintTo(const AskCase& c, std::ostream* os) { *os << c.label; }

// Save As while the pictures are saved as PNG.
class SaveAsTest : public testing::Test {
protected:
    SaveAsTest() : dir("gc-save-as") {}

    ScratchDir dir;
    const unsigned char format = 1;  // PNG
    std::string name;
};

class SaveAsName : public SaveAsTest, public testing::WithParamInterface<AskCase> {};

// A name that ends in a picture extension is that format under that very name; any
// other gets "." and the chosen filter's format name.
TEST_P(SaveAsName, FollowsTheTypedExtensionOrTheFilter) {
    const AskCase& c = GetParam();
    DialogDriver driver({{false, dir / c.typed, c.filterIndex, IDOK, ""}});
    const int code = AskSaveAsName(format, name);
    ASSERT_EQ(driver.Finish(), "");
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(name, dir / c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, SaveAsName,
    testing::Values(AskCase{"no extension", "shot", 4, "shot.GIF", 3},
                    AskCase{"the filter's extension in lower case", "shot.gif", 4, "shot.gif", 3},
                    AskCase{"a closing dot", "shot.", 4, "shot.GIF", 3},
                    AskCase{"another picture extension", "shot.png", 4, "shot.png", 1},
                    AskCase{"jpeg in mixed case", "shot.JpEg", 1, "shot.JpEg", 2},
                    AskCase{"bmp", "shot.Bmp", 2, "shot.Bmp", 0},
                    AskCase{"jpg", "shot.jpg", 4, "shot.jpg", 2},
                    AskCase{"an extension of no picture", "shot.txt", 3, "shot.txt.JPG", 2},
                    AskCase{"only an extension's letters", "shotpng", 4, "shotpng.GIF", 3},
                    AskCase{"the dialog opens on the current format", "pic", 0, "pic.PNG", 1}));

TEST_F(SaveAsTest, CancelledSaveAsGivesMinusOne) {
    DialogDriver driver({{false, "", 0, IDCANCEL, ""}});
    EXPECT_EQ(AskSaveAsName(format, name), -1);
    EXPECT_EQ(driver.Finish(), "");
}

// The dialog's own overwrite prompt saw "shot"; replacing shot.GIF is asked about
// separately. "No" shows the dialog again with the extended name, "Yes" takes it.
TEST_F(SaveAsTest, ExtendedNameOfAnExistingFileIsAskedAbout) {
    const std::string existing = dir / "shot.GIF";
    ASSERT_TRUE(WriteFileBytes(existing, "old picture"));

    DialogDriver refuse({{false, dir / "shot", 4, IDOK, ""},
                         {true, "", 0, IDNO, ""},
                         {false, "", 0, IDCANCEL, ""}});
    EXPECT_EQ(AskSaveAsName(format, name), -1);
    ASSERT_EQ(refuse.Finish(), "");
    EXPECT_NE(refuse.steps[1].seen.find(existing), std::string::npos) << refuse.steps[1].seen;
    const std::string shown = refuse.steps[2].seen;
    EXPECT_TRUE(shown.size() >= 8 && shown.compare(shown.size() - 8, 8, "shot.GIF") == 0) << shown;
    std::vector<unsigned char> kept = ReadFileBytes(existing);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "old picture");

    DialogDriver accept({{false, dir / "shot", 4, IDOK, ""}, {true, "", 0, IDYES, ""}});
    EXPECT_EQ(AskSaveAsName(format, name), 3);
    ASSERT_EQ(accept.Finish(), "");
    EXPECT_EQ(name, existing);
}

}  // namespace
