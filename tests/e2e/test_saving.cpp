// A hotkey press ends in a saved, counted file, or in a logged failure; the where-to-save
// menu sends a capture to the template name, a Save As name, drive A:, the clipboard, or
// drops it. Driven from outside the real program.
#include "driver/Driver.h"

#include "support/ImageMagick.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace gce2e;

namespace {

// Shift+F7 on the whole-desktop slot: no Ctrl, so the picture is saved at once.
const char desktopKey[] = "Снимать весь экран=374\r\n";
const KeyCombination shiftF7 = {MOD_SHIFT, VK_F7};

// Positions in the where-to-save menu (the separator counts).
enum WhereToSave { usual = 0, saveAs = 2, clipboard = 3, floppy = 4, discard = 5 };

const char* const extensions[] = {"BMP", "PNG", "JPG", "GIF"};

std::string Today() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    char text[16];
    std::snprintf(text, sizeof text, "%d-%02d-%02d", t.wYear, t.wMonth, t.wDay);
    return text;
}

// The line error.log gains for a failed save: the time stamp is checked to lie within
// the moments given, everything after it byte for byte. A save is no hotkey
// registration, so its label is a single space whatever the error's number.
::testing::AssertionResult IsLogLine(const std::string& line, const std::string& quoted, DWORD code,
                                     const SYSTEMTIME& before, const SYSTEMTIME& after) {
    const std::string rest = "\"" + quoted + "\" " + gctest::SystemMessage(code);
    size_t dash = line.find(" - ");
    if (dash == std::string::npos) return ::testing::AssertionFailure() << "no time stamp in " << line;
    if (line.substr(dash + 3) != rest)
        return ::testing::AssertionFailure() << "expected ...\n" << rest << "\nseen\n" << line.substr(dash + 3);
    std::string stamp = line.substr(0, dash);
    for (const SYSTEMTIME& t : {before, after}) {
        char text[64];
        std::snprintf(text, sizeof text, "%d/%d/%d %d:%d:%d", t.wDay, t.wMonth, t.wYear, t.wHour, t.wMinute,
                      t.wSecond);
        if (stamp == text) return ::testing::AssertionSuccess();
    }
    // A second may have passed between the two readings and the line.
    int d, m, y, h, mi, s;
    if (std::sscanf(stamp.c_str(), "%d/%d/%d %d:%d:%d", &d, &m, &y, &h, &mi, &s) == 6 && d == before.wDay &&
        m == before.wMonth && y == before.wYear)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "time stamp " << stamp;
}

// The desktop as the program copies it: a bitmap compatible with the screen.
HBITMAP CopyDesktop() {
    RECT r;
    GetWindowRect(GetDesktopWindow(), &r);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right, r.bottom);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, r.right, r.bottom, screen, 0, 0, SRCCOPY | CAPTUREBLT);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

// The mean difference of one channel between two pictures of the same size.
double MeanChannelError(const gctest::Pixels& expected, const gctest::Pixels& seen) {
    if (expected.width != seen.width || expected.height != seen.height || expected.data.empty()) return 256;
    long long total = 0;
    for (size_t i = 0; i < expected.data.size(); ++i)
        for (int shift : {0, 8, 16})
            total += std::abs(int((expected.data[i] >> shift) & 0xFF) - int((seen.data[i] >> shift) & 0xFF));
    return double(total) / (3.0 * double(expected.data.size()));
}

size_t DistinctColours(const gctest::Pixels& pixels) {
    std::vector<uint32_t> colours = pixels.data;
    std::sort(colours.begin(), colours.end());
    return size_t(std::unique(colours.begin(), colours.end()) - colours.begin());
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end + 2 - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

class Saving : public GlintcatcherApp {
protected:
    // A capture whose where-to-save menu opens; null (failure recorded) when none does.
    HWND CaptureToMenu(const KeyCombination& key = shiftF7) {
        MoveMouseTo(restingPoint);
        PressCombination(key);
        HWND popup = WaitForPopupMenu(App().Id());
        EXPECT_NE(nullptr, popup) << "no where-to-save menu after " << Describe(key);
        return popup;
    }
    void Choose(WhereToSave position) {
        ChooseByKeyboard(ProgramMenu(134, 2), size_t(position));
        EXPECT_TRUE(WaitForNoPopupMenu(App().Id()));
    }
    std::string Setting(const std::string& key) {
        std::string ini = ReadFile("settings.ini");
        size_t at = ini.find("\r\n" + key + "=");
        if (at == std::string::npos) return "(missing)";
        at += key.size() + 3;
        return ini.substr(at, ini.find("\r\n", at) - at);
    }
    SYSTEMTIME Now() {
        SYSTEMTIME t;
        GetLocalTime(&t);
        return t;
    }
};

class EachFormat : public Saving, public ::testing::WithParamInterface<int> {};

TEST_P(EachFormat, IsSavedUnderTheTemplateInANewDatedFolderAndCounted) {
    const int format = GetParam();
    const std::string folder = PathOf("shots\\" + Today());
    WriteSettings(std::string("[SETTINGS]\r\n") + desktopKey + "CAPTURE_WITH_CURSOR=0\r\nJPG_QUALITY=40\r\n" +
                  "TOTAL_PICTURES=5\r\nCOMPRESSION_TYPE=" + std::to_string(format) + "\r\n" +
                  "PATH_TEMPLATE=" + PathOf("shots\\$YER-$MTH-$DAY\\img$TTL.") + "\r\n");
    ASSERT_TRUE(Start());
    MoveMouseTo(restingPoint);
    HBITMAP screen = CopyDesktop();
    gctest::Pixels expected = gctest::BitmapPixels(screen);

    // A new folder starts the counter again at 0; each picture counts once.
    for (const char* name : {"img000.", "img001."}) {
        PressCombination(shiftF7);
        const std::string file = folder + "\\" + name + extensions[format];
        ASSERT_TRUE(WaitForFile(file)) << file;
        // ImageMagick judges the file against the screen.
        gctest::Pixels seen;
        ASSERT_TRUE(gctest::DecodeWithImageMagick(file, &seen)) << file;
        if (format == 2) {
            // The quality that settings.ini gave is the file's.
            const std::string quality = gctest::IdentifyWithImageMagick(file, "%Q");
            EXPECT_NEAR(40, std::atoi(quality.c_str()), 3) << file << ": quality " << quality;
            EXPECT_LT(MeanChannelError(expected, seen), 8.0) << file;
        } else if (format == 3 && DistinctColours(expected) > 256) {
            EXPECT_LT(MeanChannelError(expected, seen), 8.0) << file;
        } else {
            // BMP, PNG, and GIF of a desktop of at most 256 colours: every pixel exact.
            EXPECT_EQ("", gctest::ComparePixels(expected, seen)) << file;
        }
    }
    DeleteObject(screen);
    EXPECT_EQ(2u, FilesEndingWith(PathOf("shots"), extensions[format]).size());
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_EQ("2", Setting("TOTAL_PICTURES"));
}

INSTANTIATE_TEST_SUITE_P(Formats, EachFormat, ::testing::Range(0, 4),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(extensions[info.param]); });

// Names that a new user meets first: a template that names only a folder, tokens written
// back to back, a counter below 0. Each case is one run: start, one hotkey press, exit.
struct FirstNameCase {
    const char* label;
    const char* settings;  // lines after the hotkey; {F} is the scratch folder
    const char* file;      // relative to {F}; {T} stands for the time HHMMSS of the press
    const char* templateAfter;  // PATH_TEMPLATE written at exit ("": the default, never set)
    const char* logged;         // a part of error.log's one line; null: no line
};

void PrintTo(const FirstNameCase& c, std::ostream* os) { *os << c.label; }

std::string FirstNameCaseName(const ::testing::TestParamInfo<FirstNameCase>& info) {
    const char* const names[] = {"NoTemplate", "FolderAndDot", "AdjacentTokens", "NegativeCounter"};
    return names[info.index];
}

class FirstNames : public Saving, public ::testing::WithParamInterface<FirstNameCase> {
protected:
    std::string Filled(std::string text, const std::string& what, const std::string& with) {
        for (size_t at; (at = text.find(what)) != std::string::npos;) text.replace(at, what.size(), with);
        return text;
    }
};

TEST_P(FirstNames, AreWhatTheTemplateSays) {
    const FirstNameCase& c = GetParam();
    WriteSettings(std::string("[SETTINGS]\r\n") + desktopKey + Filled(c.settings, "{F}", Folder()));
    ASSERT_TRUE(Start());
    const std::string ending = c.file + std::strlen(c.file) - 4;
    const SYSTEMTIME before = Now();
    PressCombination(shiftF7);
    std::vector<std::string> pictures;
    WaitFor("a " + ending + " picture", waitTimeout,
            [&] { return !(pictures = FilesEndingWith(Folder(), ending)).empty(); });
    ASSERT_EQ(1u, pictures.size()) << "no single " << ending << " picture; " << ReadFile("error.log");
    EXPECT_TRUE(WaitForFile(pictures[0]));
    const SYSTEMTIME after = Now();
    // The time tokens come from a moment between the two readings of the clock.
    std::vector<std::string> expected;
    for (const SYSTEMTIME& t : {before, after}) {
        char hhmmss[8];
        std::snprintf(hhmmss, sizeof hhmmss, "%02d%02d%02d", t.wHour, t.wMinute, t.wSecond);
        expected.push_back(PathOf(Filled(c.file, "{T}", hhmmss)));
    }
    EXPECT_TRUE(pictures[0] == expected[0] || pictures[0] == expected[1])
        << "expected " << expected[0] << ", seen " << pictures[0];

    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_EQ("1", Setting("TOTAL_PICTURES"));
    const std::string stored = Setting("PATH_TEMPLATE");
    EXPECT_EQ(Filled(c.templateAfter, "{F}", Folder()), stored) << "the template was changed";
    if (c.logged) {
        EXPECT_NE(std::string::npos, ReadFile("error.log").find(c.logged)) << ReadFile("error.log");
    } else {
        EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Templates, FirstNames,
    ::testing::Values(
        FirstNameCase{"no template: the current directory, pictures named img", "", "img000.PNG", "", nullptr},
        FirstNameCase{"a folder and the dot", "PATH_TEMPLATE={F}\\pics\\.\r\nTOTAL_PICTURES=4\r\n",
                      "pics\\img000.PNG", "{F}\\pics\\.", nullptr},
        FirstNameCase{"tokens back to back",
                      "PATH_TEMPLATE={F}\\shot_$HOR$MIN$SEC_$TTL.\r\nCOMPRESSION_TYPE=2\r\n",
                      "shot_{T}_000.JPG", "{F}\\shot_$HOR$MIN$SEC_$TTL.", nullptr},
        // No counter the program writes: one line, and it counts as 0.
        FirstNameCase{"a counter below 0", "PATH_TEMPLATE={F}\\pic_$TTL.\r\nTOTAL_PICTURES=-3\r\n",
                      "pic_000.PNG", "{F}\\pic_$TTL.", "\"TOTAL_PICTURES=-3 "}),
    FirstNameCaseName);

// The quality in settings.ini is the file's; a stored -1 reads as 255 and writes the
// best quality instead of failing or wrapping round.
class JpegQuality : public Saving, public ::testing::WithParamInterface<const char*> {};

TEST_P(JpegQuality, OfTheSettingsIsTheFiles) {
    const std::string stored = GetParam();
    WriteSettings(std::string("[SETTINGS]\r\n") + desktopKey + "COMPRESSION_TYPE=2\r\nJPG_QUALITY=" + stored +
                  "\r\nPATH_TEMPLATE=" + PathOf("img$TTL.") + "\r\n");
    ASSERT_TRUE(Start());
    PressCombination(shiftF7);
    ASSERT_TRUE(WaitForFile(PathOf("img000.JPG")));
    EXPECT_EQ(stored == "-1" ? "100" : stored, gctest::IdentifyWithImageMagick(PathOf("img000.JPG"), "%Q"));
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

INSTANTIATE_TEST_SUITE_P(Stored, JpegQuality, ::testing::Values("90", "-1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[0] == '-' ? "minus1" : info.param);
                         });

const std::string olderPicture = "an older picture";

TEST_F(Saving, ATakenCountedNameAdvancesTheCounter) {
    // A counter that runs behind the files (a killed process, a copied folder).
    ASSERT_TRUE(gctest::WriteFileBytes(PathOf("img003.PNG"), olderPicture));
    WriteSettings(std::string("[SETTINGS]\r\n") + desktopKey + "TOTAL_PICTURES=3\r\nPATH_TEMPLATE=" +
                  PathOf("img$TTL.") + "\r\n");
    ASSERT_TRUE(Start());
    PressCombination(shiftF7);
    ASSERT_TRUE(WaitForFile(PathOf("img004.PNG")));
    EXPECT_EQ(olderPicture, ReadFile("img003.PNG"));
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_EQ("5", Setting("TOTAL_PICTURES"));
}

TEST_F(Saving, ATakenNameWithoutCounterGetsTheNextFreeNumber) {
    ASSERT_TRUE(gctest::WriteFileBytes(PathOf("fixed.PNG"), olderPicture));
    WriteSettings(std::string("[SETTINGS]\r\nСнимать область=375\r\nAREA_RIGHT=64\r\nAREA_BOTTOM=48\r\n") +
                  "PATH_TEMPLATE=" + PathOf("fixed.") + "\r\n");
    ASSERT_TRUE(Start());
    const KeyCombination shiftF8 = {MOD_SHIFT, VK_F8};
    PressCombination(shiftF8);
    ASSERT_TRUE(WaitForFile(PathOf("fixed (2).PNG")));
    PressCombination(shiftF8);
    ASSERT_TRUE(WaitForFile(PathOf("fixed (3).PNG")));
    EXPECT_EQ(olderPicture, ReadFile("fixed.PNG"));
    gctest::Pixels area;
    ASSERT_TRUE(gctest::LoadImagePixels(PathOf("fixed (3).PNG"), &area));
    EXPECT_EQ(64, area.width);
    EXPECT_EQ(48, area.height);
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(Saving, AFailedSaveIsLoggedShownInTheTrayAndNotCounted) {
    ASSERT_TRUE(gctest::WriteFileBytes(PathOf("blocker"), "a file where a folder should be"));
    WriteSettings(std::string("[SETTINGS]\r\n") + desktopKey + "TOTAL_PICTURES=5\r\n" +
                  "PATH_TEMPLATE=" + PathOf("blocker\\sub\\img$TTL.") + "\r\n");
    ASSERT_TRUE(Start());
    EXPECT_TRUE(TrayIconShows(TrayPicture::normalIcon));

    SYSTEMTIME before = Now();
    PressCombination(shiftF7);
    ASSERT_TRUE(WaitForFile(PathOf("error.log")));
    SYSTEMTIME after = Now();
    const std::string name = PathOf("blocker\\sub\\img005.PNG");
    std::vector<std::string> lines = Lines(ReadFile("error.log"));
    ASSERT_EQ(1u, lines.size()) << ReadFile("error.log");
    EXPECT_TRUE(IsLogLine(lines[0], name, ERROR_PATH_NOT_FOUND, before, after));

    EXPECT_TRUE(TrayIconShows(TrayPicture::errorIcon));
    std::string tip = gctest::SystemMessage(ERROR_PATH_NOT_FOUND) + name;
    if (tip.size() > 127) tip = tip.substr(0, 124) + "...";
    EXPECT_EQ(tip, ReadTrayTip());

    SendTrayMouse(WM_LBUTTONDOWN);
    EXPECT_TRUE(TrayIconShows(TrayPicture::normalIcon));
    EXPECT_EQ("Glintcatcher v3.1", ReadTrayTip());

    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_EQ("5", Setting("TOTAL_PICTURES"));
}

// After every saved picture the tip names the file and the time, with the normal icon,
// until the next picture or error; nothing of the program comes up or takes the focus.
TEST_F(Saving, TheTipNamesTheLastSavedPictureAndItsTime) {
    WriteSettings(std::string("[SETTINGS]\r\n") + desktopKey + "Снимать область=375\r\nPATH_TEMPLATE=" +
                  PathOf("img$TTL.") + "\r\n");
    ASSERT_TRUE(Start());
    const HWND front = GetForegroundWindow();
    auto savedTip = [&](const std::string& name, const SYSTEMTIME& before, const SYSTEMTIME& after) {
        std::vector<std::string> expected;
        for (const SYSTEMTIME& t : {before, after}) {
            char head[64];
            std::snprintf(head, sizeof head, "Снимок сохранён в %02d:%02d:%02d\r\n", t.wHour, t.wMinute, t.wSecond);
            expected.push_back(head + PathOf(name));
        }
        const std::string tip = ReadTrayTip();
        return tip == expected[0] || tip == expected[1]
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "expected " << ShowLineBreaks(expected[1]) << ", seen "
                                                   << ShowLineBreaks(tip);
    };
    for (const char* name : {"img000.PNG", "img001.PNG"}) {
        const SYSTEMTIME before = Now();
        PressCombination(shiftF7);
        ASSERT_TRUE(WaitForFile(PathOf(name)));
        const SYSTEMTIME after = Now();
        EXPECT_TRUE(TrayIconShows(TrayPicture::normalIcon));
        EXPECT_TRUE(savedTip(name, before, after)) << name;
        EXPECT_TRUE(ProcessWindows(App().Id(), nullptr, true).empty()) << "a window came up after " << name;
        EXPECT_EQ(front, GetForegroundWindow()) << "the save took the focus";
    }
    // An error replaces the tip (the fixed area is not set); the next picture names
    // itself again.
    PressCombination({MOD_SHIFT, VK_F8});
    EXPECT_TRUE(TrayIconShows(TrayPicture::errorIcon));
    EXPECT_EQ("Область снимка не задана", ReadTrayTip());
    const SYSTEMTIME before = Now();
    PressCombination(shiftF7);
    ASSERT_TRUE(WaitForFile(PathOf("img002.PNG")));
    EXPECT_TRUE(TrayIconShows(TrayPicture::normalIcon));
    EXPECT_TRUE(savedTip("img002.PNG", before, Now()));
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(Saving, AnActionWithoutAnMdiChildIsLoggedWithoutASlotsName) {
    // Shift+F8 on the MDI-child slot, pressed with no MDI program in front.
    WriteSettings("[SETTINGS]\r\nСнимать активное дочернее окно=375\r\nPATH_TEMPLATE=" + PathOf("img$TTL.") +
                  "\r\n");
    ASSERT_TRUE(Start());
    PressCombination({MOD_SHIFT, VK_F8});
    ASSERT_TRUE(WaitForFile(PathOf("error.log")));
    std::vector<std::string> lines = Lines(ReadFile("error.log"));
    ASSERT_EQ(1u, lines.size()) << ReadFile("error.log");
    // No error code: a bare line break after the single-space label.
    const std::string rest = "\"Дочернее окно не найдено\" \r\n";
    EXPECT_TRUE(lines[0].size() > rest.size() && lines[0].compare(lines[0].size() - rest.size(), rest.size(), rest) == 0)
        << "expected ..." << rest << "seen " << lines[0];
    EXPECT_TRUE(TrayIconShows(TrayPicture::errorIcon));
    EXPECT_EQ("Дочернее окно не найдено", ReadTrayTip());
    EXPECT_TRUE(FilesEndingWith(Folder(), ".PNG").empty());
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

TEST_F(Saving, AnUnknownFormatFailsEverySaveWithALogLine) {
    WriteSettings(std::string("[SETTINGS]\r\n") + desktopKey + "COMPRESSION_TYPE=7\r\nTOTAL_PICTURES=2\r\n" +
                  "PATH_TEMPLATE=" + PathOf("img$TTL.") + "\r\n");
    ASSERT_TRUE(Start());
    SYSTEMTIME before = Now();
    PressCombination(shiftF7);
    ASSERT_TRUE(WaitForFile(PathOf("error.log")));
    SYSTEMTIME after = Now();
    std::vector<std::string> lines = Lines(ReadFile("error.log"));
    ASSERT_EQ(1u, lines.size()) << ReadFile("error.log");
    EXPECT_TRUE(IsLogLine(lines[0], PathOf("img002."), ERROR_INVALID_PARAMETER, before, after));
    EXPECT_FALSE(HasFile("img002.")) << "a failed save leaves its name behind";
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_EQ("2", Setting("TOTAL_PICTURES"));
    EXPECT_EQ("7", Setting("COMPRESSION_TYPE"));
}

TEST_F(Saving, TheWhereToSaveMenuSendsTheCaptureWhereTheUserChooses) {
    EXPECT_EQ("[32804 \"Как обычно\"; separator; 32809 \"Сохранить как...\"; 32812 \"В буфер обмена\"; "
              "32808 \"Диск 3.5\"; 32810 \"Отмена\"]",
              Describe(ProgramMenu(134, 2)));
    WriteSettings(std::string("[SETTINGS]\r\n") + desktopKey + "SHOW_WHERE_SAVE_MENU=1\r\nCAPTURE_WITH_CURSOR=0\r\n" +
                  "PATH_TEMPLATE=" + PathOf("img$TTL.") + "\r\n");
    ASSERT_TRUE(Start());

    PopupView reference;
    ASSERT_TRUE(ViewOfOwnPopup(134, 2, restingPoint, &reference));
    HWND popup = CaptureToMenu();
    ASSERT_NE(nullptr, popup);
    EXPECT_EQ("", CompareWithPopup(popup, reference)) << "the popup is not sub-menu 2 at the pointer";
    Choose(usual);
    ASSERT_TRUE(WaitForFile(PathOf("img000.PNG")));

    // The clipboard gets a picture of its own: it outlives the next capture.
    HBITMAP screen = CopyDesktop();
    gctest::Pixels expected = gctest::BitmapPixels(screen);
    DeleteObject(screen);
    ASSERT_NE(nullptr, CaptureToMenu());
    Choose(clipboard);
    gctest::Pixels copied;
    ASSERT_TRUE(ClipboardPixels(&copied));
    EXPECT_EQ("", gctest::ComparePixels(expected, copied));

    ASSERT_NE(nullptr, CaptureToMenu());
    Choose(discard);
    gctest::Pixels afterNextCapture;
    ASSERT_TRUE(ClipboardPixels(&afterNextCapture)) << "the clipboard lost its picture with the next capture";
    EXPECT_EQ("", gctest::ComparePixels(expected, afterNextCapture));

    // Drive A: does not exist here: the failure is logged with the system's code.
    SYSTEMTIME before = Now();
    ASSERT_NE(nullptr, CaptureToMenu());
    Choose(floppy);
    ASSERT_TRUE(WaitForFile(PathOf("error.log")));
    SYSTEMTIME after = Now();
    HANDLE probe = CreateFileA("A:\\1PNG", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    DWORD floppyError = GetLastError();
    ASSERT_EQ(INVALID_HANDLE_VALUE, probe);
    std::vector<std::string> lines = Lines(ReadFile("error.log"));
    ASSERT_EQ(1u, lines.size()) << ReadFile("error.log");
    EXPECT_TRUE(IsLogLine(lines[0], "A:\\1PNG", floppyError, before, after));

    EXPECT_EQ(1u, FilesEndingWith(Folder(), ".PNG").size()) << "only \"Как обычно\" writes a file";
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_EQ("1", Setting("TOTAL_PICTURES")) << "only the saved file counts";
}

TEST_F(Saving, CtrlHeldAtTheEndOfACaptureAsksWhereToSave) {
    // Ctrl+Shift+F5 on the desktop slot, Shift+F8 on the fixed area.
    WriteSettings("[SETTINGS]\r\nСнимать весь экран=884\r\nСнимать область=375\r\nAREA_RIGHT=20\r\n"
                  "AREA_BOTTOM=20\r\nPATH_TEMPLATE=" + PathOf("img$TTL.") + "\r\n");
    ASSERT_TRUE(Start());
    MoveMouseTo(restingPoint);
    // Ctrl stays down until the capture is done, as a user's finger would.
    INPUT keys[5] = {};
    const WORD down[3] = {VK_CONTROL, VK_SHIFT, VK_F5};
    for (int i = 0; i < 5; ++i) {
        keys[i].type = INPUT_KEYBOARD;
        keys[i].ki.wVk = i < 3 ? down[i] : (i == 3 ? VK_F5 : VK_SHIFT);
        if (i >= 3) keys[i].ki.dwFlags = KEYEVENTF_KEYUP;
    }
    SendInput(5, keys, sizeof(INPUT));
    HWND popup = WaitForPopupMenu(App().Id());
    INPUT ctrlUp = {};
    ctrlUp.type = INPUT_KEYBOARD;
    ctrlUp.ki.wVk = VK_CONTROL;
    ctrlUp.ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(1, &ctrlUp, sizeof ctrlUp);
    ASSERT_NE(nullptr, popup) << "Ctrl held at the end of the capture opened no menu";
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(WaitForNoPopupMenu(App().Id()));
    EXPECT_FALSE(HasFile("img000.PNG")) << "a dismissed menu saves nothing";

    // Without Ctrl the next capture is saved at once.
    PressCombination({MOD_SHIFT, VK_F8});
    EXPECT_TRUE(WaitForFile(PathOf("img000.PNG")));
    EXPECT_EQ(0, ExitThroughTrayMenu());
}

class SaveAs : public Saving {
protected:
    // "Сохранить как..." for a fresh capture; the Save As dialog that opens, or null.
    HWND OpenSaveAs() {
        WaitForNoDialog();
        if (!CaptureToMenu()) return nullptr;
        Choose(saveAs);
        return WaitForDialog(true);
    }
    // The Save As dialog (it has the file type list, cmb1), or any other dialog of the
    // program (a question); null after the timeout.
    HWND WaitForDialog(bool saveAsDialog) {
        HWND found = nullptr;
        WaitFor(saveAsDialog ? "the Save As dialog" : "a question", waitTimeout, [&] {
            for (HWND w : ProcessWindows(App().Id(), "#32770", true))
                if ((GetDlgItem(w, 0x470) != nullptr) == saveAsDialog) found = w;
            return found != nullptr;
        });
        return found;
    }
    void WaitForNoDialog() {
        EXPECT_TRUE(WaitFor("no dialog of the program", waitTimeout,
                            [&] { return ProcessWindows(App().Id(), "#32770", true).empty(); }));
    }
    // Types the name, picks the filter (1-based as the dialog counts) and presses Save.
    void Answer(HWND dialog, const std::string& name, int filter) {
        // The explorer-style dialog's file name (cmb13, or edt1) and file type (cmb1).
        HWND nameField = nullptr;
        HWND types = nullptr;
        ASSERT_TRUE(WaitFor("the Save As dialog's file name and type fields", waitTimeout, [&] {
            nameField = GetDlgItem(dialog, 0x47C);
            if (!nameField) nameField = GetDlgItem(dialog, 0x480);
            types = GetDlgItem(dialog, 0x470);
            return nameField && types;
        }));
        SendMessageA(nameField, WM_SETTEXT, 0, LPARAM(name.c_str()));
        SendMessageA(types, CB_SETCURSEL, WPARAM(filter - 1), 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(0x470, CBN_SELENDOK), LPARAM(types));
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDOK)));
    }
    bool IsGif(const std::string& path) { return ReadBytes(path).compare(0, 4, "GIF8") == 0; }
};

// The dialog opens on the format in force; a typed picture extension decides the format
// and the name is kept as typed; any other name gets the chosen type's extension once.
// Save As names are the user's own: the template's counter does not move.
TEST_F(SaveAs, ATypedExtensionDecidesTheFormatAndTheNameStays) {
    WriteSettings(std::string("[SETTINGS]\r\n") + desktopKey + "SHOW_WHERE_SAVE_MENU=1\r\nCOMPRESSION_TYPE=2\r\n" +
                  "TOTAL_PICTURES=5\r\nPATH_TEMPLATE=" + PathOf("img$TTL.") + "\r\n");
    ASSERT_TRUE(Start());
    struct Case { const char* typed; int filter; const char* written; const char* format; };
    const Case cases[] = {
        {"тест.png", 0, "тест.png", "PNG"},  {"shot.jpg", 0, "shot.jpg", "JPEG"},
        {"b.JPEG", 1, "b.JPEG", "JPEG"},     {"c.Bmp", 4, "c.Bmp", "BMP3"},
        {"d.gif", 2, "d.gif", "GIF"},        {"e", 0, "e.JPG", "JPEG"},
        {"f.", 4, "f.GIF", "GIF"},           {"g.txt", 2, "g.txt.PNG", "PNG"},
    };
    for (const Case& c : cases) {
        HWND dialog = OpenSaveAs();
        ASSERT_NE(nullptr, dialog) << c.typed;
        // JPG, the format in force, is the type the dialog opens on.
        EXPECT_EQ(2, int(SendMessageA(GetDlgItem(dialog, 0x470), CB_GETCURSEL, 0, 0))) << c.typed;
        Answer(dialog, PathOf(c.typed), c.filter ? c.filter : 3);
        ASSERT_TRUE(WaitForFile(PathOf(c.written))) << c.typed << " should give " << c.written << "; "
                                                    << ReadFile("error.log");
        // ImageMagick is handed a copy under a plain name: it gets the Cyrillic one mangled.
        const std::string copy = PathOf("readback");
        ASSERT_TRUE(CopyFileA(PathOf(c.written).c_str(), copy.c_str(), FALSE)) << c.written;
        EXPECT_EQ(c.format, gctest::IdentifyWithImageMagick(copy, "%m")) << c.written;
        gctest::Pixels seen;
        EXPECT_TRUE(gctest::DecodeWithImageMagick(copy, &seen)) << c.written;
        DeleteFileA(copy.c_str());
    }
    // One file per answer, under exactly the name given.
    EXPECT_EQ(8u, FilesEndingWith(Folder(), "").size() - 1) << "besides settings.ini";
    PressCombination(shiftF7);
    ASSERT_NE(nullptr, WaitForPopupMenu(App().Id()));
    Choose(usual);
    EXPECT_TRUE(WaitForFile(PathOf("img005.JPG"))) << "the Save As pictures moved the template's counter";
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_EQ("2", Setting("COMPRESSION_TYPE")) << "the dialog's format is for that picture only";
    EXPECT_EQ("6", Setting("TOTAL_PICTURES"));
    EXPECT_FALSE(HasFile("error.log"));
}

TEST_F(SaveAs, AnExtendedNameThatExistsIsReplacedOnlyAfterAsking) {
    WriteSettings(std::string("[SETTINGS]\r\n") + desktopKey + "SHOW_WHERE_SAVE_MENU=1\r\n" +
                  "PATH_TEMPLATE=" + PathOf("img$TTL.") + "\r\n");
    const std::string old = "GIF8 an older picture";
    ASSERT_TRUE(gctest::WriteFileBytes(PathOf("shot.GIF"), old));
    ASSERT_TRUE(Start());

    // "shot" does not exist, so the dialog does not ask; shot.GIF does, so the program does.
    for (int answer : {IDNO, IDYES}) {
        HWND dialog = OpenSaveAs();
        ASSERT_NE(nullptr, dialog);
        Answer(dialog, PathOf("shot"), 4);
        HWND question = WaitForDialog(false);
        ASSERT_NE(nullptr, question) << "no question before replacing shot.GIF";
        DialogView view = ReadDialog(question);
        bool names = false;
        for (const std::string& t : view.texts) names = names || t.find("shot.GIF") != std::string::npos;
        EXPECT_TRUE(names) << "the question does not name shot.GIF: " << view.caption << " / "
                           << (view.texts.empty() ? std::string("(no texts)") : view.texts[0]);
        PressDialogButton(question, answer);
        if (answer == IDNO) {
            // Back in the dialog, with the extended name: cancelling there writes nothing.
            EXPECT_TRUE(WaitUntilGone(question));
            HWND again = WaitForDialog(true);
            ASSERT_NE(nullptr, again);
            HWND nameField = GetDlgItem(again, 0x47C) ? GetDlgItem(again, 0x47C) : GetDlgItem(again, 0x480);
            std::string shown = TextOf(nameField);
            EXPECT_TRUE(shown.size() >= 8 && shown.compare(shown.size() - 8, 8, "shot.GIF") == 0)
                << "the dialog came back with \"" << shown << "\"";
            PostMessageA(again, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            WaitForNoDialog();
            EXPECT_EQ(old, ReadFile("shot.GIF"));
        } else {
            EXPECT_TRUE(WaitFor("shot.GIF replaced", waitTimeout, [&] { return ReadFile("shot.GIF") != old; }));
            EXPECT_TRUE(WaitForFile(PathOf("shot.GIF")));
            EXPECT_NE(old, ReadFile("shot.GIF")) << ReadFile("error.log");
            EXPECT_TRUE(IsGif(PathOf("shot.GIF")));
        }
    }
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_EQ("0", Setting("TOTAL_PICTURES"));
}

// Browsing to another folder in the Save As dialog does not move the program: the next
// picture of a relative template and error.log stay in the folder it started in.
TEST_F(SaveAs, AnotherFolderLeavesTheCurrentDirectoryAlone) {
    WriteSettings(std::string("[SETTINGS]\r\n") + desktopKey + "SHOW_WHERE_SAVE_MENU=1\r\n" +
                  "PATH_TEMPLATE=img$TTL.\r\n");
    ASSERT_TRUE(CreateDirectoryA(PathOf("elsewhere").c_str(), nullptr));
    ASSERT_TRUE(Start());

    // A folder's name in the name field browses into that folder, as a double click
    // on it would; the folder list (cmb2) then names it.
    HWND dialog = OpenSaveAs();
    ASSERT_NE(nullptr, dialog);
    Answer(dialog, PathOf("elsewhere"), 2);
    ASSERT_TRUE(WaitFor("the folder list to name \"elsewhere\"", waitTimeout,
                        [&] { return TextOf(GetDlgItem(dialog, 0x471)) == "elsewhere"; }))
        << "the dialog shows " << TextOf(GetDlgItem(dialog, 0x471));
    Answer(dialog, "moved", 2);
    ASSERT_TRUE(WaitForFile(PathOf("elsewhere\\moved.PNG")));
    WaitForNoDialog();

    ASSERT_NE(nullptr, CaptureToMenu());
    Choose(usual);
    EXPECT_TRUE(WaitForFile(PathOf("img000.PNG"))) << "the relative template followed the dialog";
    ASSERT_NE(nullptr, CaptureToMenu());
    Choose(floppy);  // there is no drive A: here
    EXPECT_TRUE(WaitForFile(PathOf("error.log"))) << "error.log followed the dialog";

    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_EQ(1u, FilesEndingWith(PathOf("elsewhere"), "").size()) << "only the Save As picture is there";
    EXPECT_EQ("1", Setting("TOTAL_PICTURES"));
}

TEST_F(SaveAs, CancellingWritesNothing) {
    WriteSettings(std::string("[SETTINGS]\r\n") + desktopKey + "SHOW_WHERE_SAVE_MENU=1\r\n" +
                  "PATH_TEMPLATE=" + PathOf("img$TTL.") + "\r\n");
    ASSERT_TRUE(Start());
    HWND dialog = OpenSaveAs();
    ASSERT_NE(nullptr, dialog);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    WaitForNoDialog();
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_EQ("0", Setting("TOTAL_PICTURES"));
    EXPECT_FALSE(HasFile("error.log"));
    EXPECT_TRUE(FilesEndingWith(Folder(), ".PNG").empty());
    EXPECT_TRUE(FilesEndingWith(Folder(), ".BMP").empty());
}

}  // namespace
