// What a save does with the name it takes, seen from outside while it happens: the file
// created for the picture is the file written, whatever another program does with the
// name meanwhile; the counter stops at its end instead of starting again; a template that
// names a device saves and counts nothing and says so.
#include "driver/Driver.h"

#include "support/ImageMagick.h"

#include <algorithm>
#include <cstdio>

using namespace gce2e;

namespace {

// Shift+F5 on the fixed-area slot, Shift+F7 on the whole-desktop slot.
const KeyCombination areaKey = {MOD_SHIFT, VK_F5};
const KeyCombination desktopKey = {MOD_SHIFT, VK_F7};
const char keys[] = "Снимать область=372\r\nСнимать весь экран=374\r\n";

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class SaveTarget : public GlintcatcherApp {
protected:
    // A fixed area far larger than the screen: its JPEG takes long enough to encode for
    // the test to act on the name while the save runs.
    void StartWithSlowSave() {
        WriteSettings(std::string("[SETTINGS]\r\n") + keys +
                      "AREA_LEFT=0\r\nAREA_TOP=0\r\nAREA_RIGHT=9000\r\nAREA_BOTTOM=7000\r\nCOMPRESSION_TYPE=2\r\n"
                      "PATH_TEMPLATE=" + PathOf("big$TTL.") + "\r\n");
        ASSERT_TRUE(Start());
    }
    // Polls for the name to exist while still empty: the save has taken it and is
    // encoding. False when it was never seen so.
    bool WaitWhileReservedEmpty(const std::string& path) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!WaitFor(path + " to be taken", waitTimeout,
                     [&] { return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) != 0; }, 2))
            return false;
        return data.nFileSizeLow == 0 && data.nFileSizeHigh == 0;
    }
    // The save runs on the program's one thread: once it answers, the save is over.
    bool SaveDone() {
        DWORD_PTR result = 0;
        return SendMessageTimeoutA(Window(), WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result) != 0;
    }
    size_t LogLines() {
        const std::string log = ReadFile("error.log");
        return size_t(std::count(log.begin(), log.end(), '\n'));
    }
    // Key presses reach the program as input, after whatever was posted to it: a line
    // seen in error.log says nothing of a press that followed. The fixed-area key with no
    // area set gives a line of its own once every key pressed before it has been handled
    // (and ends a run of repeats, whose count is then written at once).
    void WaitUntilKeysHandled(size_t linesBefore) {
        PressCombination(areaKey);
        WaitFor("the fixed-area key's line", waitTimeout, [&] { return LogLines() >= linesBefore + 2; });
    }
    bool IsPicture(const std::string& path, int width, int height) {
        gctest::Pixels pixels;
        return gctest::DecodeWithImageMagick(path, &pixels) && pixels.width == width && pixels.height == height;
    }
};

TEST_F(SaveTarget, AReaderThatOpensTheNewFileDoesNotMakeTheSaveFail) {
    StartWithSlowSave();
    const std::string picture = PathOf("big000.JPG");
    PressCombination(areaKey);
    ASSERT_TRUE(WaitWhileReservedEmpty(picture)) << "the save's empty file " << picture << " was never seen";
    // As an indexer or a virus scanner opens a file that has just appeared.
    HANDLE reader = CreateFileA(picture.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, reader) << "a reader with shared access could not open " << picture
                                            << ": error " << GetLastError();
    const bool done = SaveDone();
    LARGE_INTEGER size = {};
    GetFileSizeEx(reader, &size);
    CloseHandle(reader);
    ASSERT_TRUE(done) << "the save did not end";
    ASSERT_GT(size.QuadPart, 0) << picture << " was not written while a reader held it open";
    EXPECT_TRUE(IsPicture(picture, 9000, 7000)) << picture << " is no 9000x7000 picture";
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_EQ("1", Stored("TOTAL_PICTURES"));
}

TEST_F(SaveTarget, AFilePutAtTheNameDuringTheSaveIsNeverOverwritten) {
    StartWithSlowSave();
    const std::string picture = PathOf("big000.JPG");
    const std::string other = PathOf("other.txt");
    const std::string text = "a file of another program, 46 bytes long.\r\n..";
    ASSERT_TRUE(gctest::WriteFileBytes(other, text));
    PressCombination(areaKey);
    ASSERT_TRUE(WaitWhileReservedEmpty(picture)) << "the save's empty file " << picture << " was never seen";
    // Another program puts its file at the name, replacing the empty one.
    const bool put = MoveFileExA(other.c_str(), picture.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
    std::printf("the other program's file %s put at the name (error %lu)\n", put ? "was" : "could not be",
                put ? 0ul : GetLastError());

    // The save ends either way (the program answers again); nothing of the other
    // program's is lost, and the picture that was counted is there.
    ASSERT_TRUE(SaveDone());
    EXPECT_EQ(0, ExitThroughTrayMenu());
    if (put) {
        EXPECT_EQ(text, ReadFile("big000.JPG")) << "the file put at the name was overwritten";
    } else {
        EXPECT_EQ(text, ReadFile("other.txt")) << "the other program's file changed";
        EXPECT_TRUE(IsPicture(picture, 9000, 7000)) << picture << " is no 9000x7000 picture";
        EXPECT_EQ("1", Stored("TOTAL_PICTURES"));
        EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
    }
}

TEST_F(SaveTarget, TheCounterStopsAtItsEndAndSaysSo) {
    WriteSettings(std::string("[SETTINGS]\r\n") + keys + "TOTAL_PICTURES=2147483646\r\nPATH_TEMPLATE=" +
                  PathOf("img$TTL.") + "\r\n");
    ASSERT_TRUE(Start());
    PressCombination(desktopKey);
    ASSERT_TRUE(WaitForFile(PathOf("img2147483646.PNG"))) << "the last but one number saved nothing";
    for (int press = 0; press < 2; ++press) {
        PressCombination(desktopKey);
        ASSERT_TRUE(WaitForFile(PathOf("error.log"))) << "a save with the counter at its end logged nothing";
    }
    ASSERT_TRUE(SaveDone());
    EXPECT_TRUE(Contains(ReadTrayTip(), "Счётчик снимков дошёл до предела")) << "the tip says nothing of the counter";
    WaitUntilKeysHandled(1);
    EXPECT_EQ(1u, FilesEndingWith(Folder(), ".PNG").size()) << "pictures after the counter's end";
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_EQ("2147483647", Stored("TOTAL_PICTURES"));
    // The refusal repeated is one line, and its count one more at the end.
    const std::string log = ReadFile("error.log");
    const std::string refusal = "\"Счётчик снимков дошёл до предела 2147483647, снимок не сохранён: "
                                "«Сброс» в окне настроек начинает счёт заново\"";
    EXPECT_EQ(3u, LogLines()) << log;
    EXPECT_TRUE(Contains(log, refusal + " \r\n")) << log;
    EXPECT_TRUE(Contains(log, refusal + " ещё 1 раз\r\n")) << log;
}

TEST_F(SaveTarget, ATemplateNamingADeviceSavesAndCountsNothing) {
    for (const char* device : {"NUL.", "CON.", "COM1.", "lpt2.shot."}) {
        WriteSettings(std::string("[SETTINGS]\r\n") + keys + "PATH_TEMPLATE=" + PathOf(device) + "\r\n");
        DeleteFileA(PathOf("error.log").c_str());
        AppProcess* app = Launch();
        ASSERT_TRUE(app->WaitUntilReady()) << device;
        for (int press = 0; press < 2; ++press) PressCombination(desktopKey);
        WaitFor("a line in error.log", waitTimeout, [&] { return LogLines() >= 1; });
        WaitUntilKeysHandled(1);
        DWORD_PTR answered = 0;
        SendMessageTimeoutA(app->MainWindow(), WM_NULL, 0, 0, SMTO_NORMAL, 60000, &answered);
        ASSERT_TRUE(PostMessageA(app->MainWindow(), WM_COMMAND, 32785, 0));
        EXPECT_EQ(0, app->WaitForExit()) << device;

        // The same refusal twice: its line, and its count (written once another line came).
        const std::string log = ReadFile("error.log");
        EXPECT_EQ(3u, LogLines()) << device << ": " << log;
        const std::string line = "\"" + PathOf(device) + "PNG: это не файл на диске (устройство, канал или путь не на диске), снимок не сохранён\"";
        EXPECT_TRUE(Contains(log, line + " \r\n")) << device << ": " << log;
        EXPECT_TRUE(Contains(log, line + " ещё 1 раз\r\n")) << device << ": " << log;
        EXPECT_EQ("0", Stored("TOTAL_PICTURES")) << device << ": a refused picture was counted";
        EXPECT_TRUE(FilesEndingWith(Folder(), "PNG").empty()) << device;
    }
}

}  // namespace
