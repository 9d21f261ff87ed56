// The controller's reading of settings.ini, key kind by key kind: the value a run takes
// from a stored text, which texts give a line of error.log, and what a save writes back.
#include "app/CaptureController.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

const char* const hotkeyKeys[hotkeyCount] = {
    "Снимать активное окно", "Снимать активное дочернее окно", "Снимать клиентскую область",
    "Снимать весь экран",    "Снимать область",                "Снимать окно под курсором",
    "Выделять область",      "Начать автосъёмку",              "Остановить автосъёмку",
};

// The member a key sets, as the number a save writes for it; the corrections as the
// grabber was handed them.
int Member(CaptureController& controller, const std::string& key) {
    for (int i = 0; i < hotkeyCount; ++i)
        if (key == hotkeyKeys[i]) return controller.Hotkeys()[i].GetCode();
    const Settings& c = controller.CurrentSettings();
    const CaptureMargins& margins = controller.Grabber().margins;
    const struct { const char* key; int value; } members[] = {
        {"AREA_LEFT", c.areaLeft},
        {"AREA_TOP", c.areaTop},
        {"AREA_RIGHT", c.areaWidth},
        {"AREA_BOTTOM", c.areaHeight},
        {"ON_DBL_SHOW_MAIN", c.onDblShowMain},
        {"TOTAL_PICTURES", c.totalPictures},
        {"IN_AUTO_PAUSE", c.inAutoPause},
        {"CHECK_MENU", c.checkMenu},
        {"AUTO_ACTION", c.autoAction},
        {"CAPTURE_WITH_CURSOR", c.captureWithCursor},
        {"CAPTURE_VIDEO", c.captureVideo},
        {"SHOW_WHERE_SAVE_MENU", c.showWhereSaveMenu},
        {"COMPRESSION_TYPE", c.compressionType},
        {"JPG_QUALITY", c.jpgQuality},
        {"COORECT_LEFT", margins.left},
        {"CORRECT_TOP", margins.top},
        {"CORRECT_RIGHT", margins.right},
        {"CORRECT_BOTTOM", margins.bottom},
        {"CAPTURE_DELAY", c.captureDelay},
        {"NOTIFY_ON_SAVE", c.notifyOnSave},
        {"COPY_ON_SAVE", c.copyOnSave},
    };
    for (const auto& m : members)
        if (key == m.key) return m.value;
    ADD_FAILURE() << "no member for " << key;
    return 0;
}

struct Case {
    const char* key;
    std::string stored;
    int used;     // this run
    bool logged;  // one line naming the key, and the stored text kept at the save
};

std::string Bytes(const char* name) {
    const std::vector<unsigned char> b = gctest::ReadFileBytes(name);
    return std::string(b.begin(), b.end());
}

size_t LineCount(const std::string& text) {
    size_t n = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++n;
    return n;
}

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SetCurrentDirectoryA(scratch.Path().c_str())); }
    void TearDown() override { SetCurrentDirectoryA("C:\\"); }
    gctest::ScratchDir scratch{"settingsstore"};
};

TEST_F(SettingsStoreTest, EachKindTakesTheLeadingNumberOrItsDefaultAndKeepsWhatItCannotWriteAlike) {
    const Case cases[] = {
        // Hotkeys: a combination as the program writes it, or the slot empty.
        {hotkeyKeys[0], "abc", 0, true},
        {hotkeyKeys[1], "", 0, true},
        {hotkeyKeys[2], "0x1F", 0, true},
        {hotkeyKeys[3], "12abc", 12, true},
        {hotkeyKeys[4], "4095", 2047, true},
        {hotkeyKeys[5], "46", 2094, true},     // Delete: written with the extended flag
        {hotkeyKeys[6], "2094", 2094, false},
        {hotkeyKeys[7], "70000", 0, true},     // no combination
        {hotkeyKeys[8], " 884 ", 884, false},  // blanks around it aside
        // Numbers.
        {"AREA_LEFT", "12abc", 12, true},
        {"AREA_LEFT", "3.5", 3, true},
        {"AREA_LEFT", "55 ; comment", 55, true},
        {"AREA_LEFT", "+7", 7, true},
        {"AREA_LEFT", "007", 7, true},
        {"AREA_LEFT", "-10", -10, false},
        {"AREA_LEFT", "99999999999", 2147483647, true},
        {"AREA_TOP", "abc", 0, true},
        {"IN_AUTO_PAUSE", "", 250, true},
        {"IN_AUTO_PAUSE", "-1", -1, false},  // stored as it is; the start of auto-capture says why not
        {"AUTO_ACTION", "x5", 1, true},
        {"CORRECT_TOP", "1\0 2"s, 1, true},
        {"CORRECT_BOTTOM", "-2147483648", -2147483647 - 1, false},
        // Flags.
        {"ON_DBL_SHOW_MAIN", "abc", 1, true},
        {"ON_DBL_SHOW_MAIN", "0", 0, false},
        {"CHECK_MENU", "5", 1, true},
        {"CHECK_MENU", "-7", 1, true},
        {"CHECK_MENU", "42", 1, true},
        {"CHECK_MENU", "99999999999", 1, true},
        {"CAPTURE_WITH_CURSOR", "", 1, true},
        {"SHOW_WHERE_SAVE_MENU", "1", 1, false},
        // The format, the quality, the counter.
        {"COMPRESSION_TYPE", "3.5", 3, true},
        {"COMPRESSION_TYPE", "abc", 1, true},
        {"COMPRESSION_TYPE", "258", 4, true},  // no format, never the low bits
        {"COMPRESSION_TYPE", "4", 4, false},   // no format, as stored
        {"JPG_QUALITY", "", 100, true},
        {"JPG_QUALITY", "300", 100, true},
        {"JPG_QUALITY", "-1", 100, true},
        {"JPG_QUALITY", "0", 0, false},
        {"TOTAL_PICTURES", "-3", 0, true},
        {"TOTAL_PICTURES", "\t42", 42, false},
        // The capture delay: 0 to 30 s, a number beyond that the nearest end.
        {"CAPTURE_DELAY", "", 0, true},
        {"CAPTURE_DELAY", "30", 30, false},
        {"CAPTURE_DELAY", "31", 30, true},
        {"CAPTURE_DELAY", "-1", 0, true},
        {"CAPTURE_DELAY", "99999999999", 30, true},
        {"CAPTURE_DELAY", "2s", 2, true},
        // The notification is on unless switched off; the copy off unless switched on.
        {"NOTIFY_ON_SAVE", "", 1, true},
        {"NOTIFY_ON_SAVE", "0", 0, false},
        {"NOTIFY_ON_SAVE", "2", 1, true},
        {"COPY_ON_SAVE", "", 0, true},
        {"COPY_ON_SAVE", "1", 1, false},
        {"COPY_ON_SAVE", "-1", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.stored.c_str());
        const std::string line = std::string(c.key) + "=" + c.stored + "\r\n";
        ASSERT_TRUE(gctest::WriteFileBytes("settings.ini", "[SETTINGS]\r\n" + line));
        DeleteFileA("error.log");
        {
            CaptureController controller;
            controller.LoadSettingsFromFile();
            EXPECT_EQ(c.used, Member(controller, c.key));
            const std::string log = Bytes("error.log");
            EXPECT_EQ(c.logged ? 1u : 0u, LineCount(log)) << log;
            if (c.logged) {
                EXPECT_NE(std::string::npos, log.find("\"" + std::string(c.key) + "=")) << log;
            }
            controller.SaveSettingsToFile();
            controller.UnregisterAllHotkeys();
        }
        const std::string file = Bytes("settings.ini");
        const std::string written = std::string(c.key) + "=" + std::to_string(c.used) + "\r\n";
        EXPECT_EQ(0u, file.find("[SETTINGS]\r\n" + (c.logged ? line : written))) << file;
    }
}

TEST_F(SettingsStoreTest, ATemplateNobodySetIsWrittenEmptyAndOneSetIsKept) {
    const char* const stored[] = {"", "C:\\shots\\img$TTL."};
    for (const char* text : stored) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(gctest::WriteFileBytes("settings.ini", "[SETTINGS]\r\nPATH_TEMPLATE=" + std::string(text) + "\r\n"));
        {
            CaptureController controller;
            controller.LoadSettingsFromFile();
            EXPECT_EQ(*text != 0, controller.CurrentSettings().templateFromUser);
            char here[MAX_PATH] = {};
            GetCurrentDirectoryA(MAX_PATH, here);
            EXPECT_EQ(*text ? std::string(text) : std::string(here) + "\\", controller.Path().GetTemplate());
            controller.SaveSettingsToFile();
        }
        EXPECT_EQ(0u, Bytes("settings.ini").find("[SETTINGS]\r\nPATH_TEMPLATE=" + std::string(text) + "\r\n"));
    }
}

// The settings dialog's OK hands over the copy it edited: the grabber gets the copy's
// cursor flag and corrections, the file gets the copy, and the counter keeps the pictures
// saved while the dialog was open rather than the number the copy was made with.
TEST_F(SettingsStoreTest, AnAppliedCopyReachesTheGrabberAndTheFileAndLeavesTheCounterAsItMoved) {
    DeleteFileA("settings.ini");
    CaptureController controller;
    controller.LoadSettingsFromFile();
    Settings edited = controller.CurrentSettings();
    ASSERT_TRUE(controller.Grabber().withCursor) << "CAPTURE_WITH_CURSOR is on by default";
    edited.captureWithCursor = 0;
    edited.correctLeft = 3;
    edited.correctTop = 4;
    edited.correctRight = 5;
    edited.correctBottom = -2;
    edited.jpgQuality = 40;
    controller.CurrentSettings().totalPictures = 7;
    controller.ApplySettings(edited, HotkeyCodes{}, controller.IsAutorunSet());

    const CaptureMargins& margins = controller.Grabber().margins;
    EXPECT_FALSE(controller.Grabber().withCursor);
    EXPECT_EQ(3, margins.left);
    EXPECT_EQ(4, margins.top);
    EXPECT_EQ(5, margins.right);
    EXPECT_EQ(-2, margins.bottom);
    EXPECT_EQ(40, controller.CurrentSettings().jpgQuality);
    EXPECT_EQ(7, controller.CurrentSettings().totalPictures);
    const std::string file = Bytes("settings.ini");
    for (const char* line : {"\r\nCAPTURE_WITH_CURSOR=0\r\n", "\r\nCOORECT_LEFT=3\r\n", "\r\nCORRECT_BOTTOM=-2\r\n",
                             "\r\nJPG_QUALITY=40\r\n", "\r\nTOTAL_PICTURES=7\r\n"})
        EXPECT_NE(std::string::npos, file.find(line)) << line << " in " << file;
    controller.UnregisterAllHotkeys();
}

}  // namespace
