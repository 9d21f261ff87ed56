#include "diag/ErrorLog.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace {

SYSTEMTIME fixedTime;
void WINAPI FixedLocalTime(LPSYSTEMTIME time) { *time = fixedTime; }

class ErrorLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        fileName = scratch / "error.log";
        log.fileName = fileName.c_str();
        log.localTime = FixedLocalTime;
        fixedTime = SYSTEMTIME{2007, 1, 1, 1, 9, 5, 3, 0};  // 1 January 2007, 9:05:03
    }
    std::string Contents() {
        std::vector<unsigned char> bytes = gctest::ReadFileBytes(fileName);
        return std::string(bytes.begin(), bytes.end());
    }
    gctest::ScratchDir scratch{"errorlog"};
    std::string fileName;
    ErrorLog log;
};

TEST_F(ErrorLogTest, LinesCarryTimeQuotedTextLabelAndTheSystemsText) {
    // No action: a line that is not about a hotkey registration.
    struct Case { const char* text; const char* action; int code; std::string label; std::string message; };
    const std::string text3 = gctest::SystemMessage(3);
    const std::string taken = gctest::SystemMessage(ERROR_HOTKEY_ALREADY_REGISTERED);
    ASSERT_FALSE(text3.empty());
    ASSERT_FALSE(taken.empty());
    const Case cases[] = {
        // Code 0: a bare line break, and the tip is the text alone.
        {"Дочернее окно не найдено", nullptr, 0, " ", "\r\n"},
        // A failed save with the code of a slot's number is no registration line.
        {"C:\\shots\\2006-03-07\\img007.PNG", nullptr, 3, " ", text3},
        {"C:\\shots\\img008.PNG", nullptr, 5, " ", gctest::SystemMessage(5)},
        {"say \"cheese\"", nullptr, 32, " ", gctest::SystemMessage(32)},
        // Registration lines: the action by its Russian name, the registration's own error.
        {"LoadSettingsFromFile:", "Снимать область", ERROR_HOTKEY_ALREADY_REGISTERED,
         " регистрация «Снимать область» ", taken},
        {"SetSettingsFromDlg:", "Снимать активное окно", ERROR_HOTKEY_ALREADY_REGISTERED,
         " регистрация «Снимать активное окно» ", taken},
        {"LoadSettingsFromFile:", "Остановить автосъёмку", 0, " регистрация «Остановить автосъёмку» ", "\r\n"},
    };
    std::string expected;
    for (const Case& c : cases) {
        std::string tip = !c.action ? log.Append(c.text, c.code) : log.AppendRegistration(c.text, c.action, c.code);
        expected += std::string("1/1/2007 9:5:3 - \"") + c.text + "\"" + c.label + c.message;
        EXPECT_EQ((c.code ? c.message : std::string()) + c.text, tip) << c.text;
    }
    EXPECT_EQ(expected, Contents());
}

TEST_F(ErrorLogTest, SystemTextsAreRussian) {
    // The users' systems answer in Russian: code page 1251 letters, not ASCII.
    std::string text = gctest::SystemMessage(3);
    bool cyrillic = false;
    for (unsigned char c : text) cyrillic = cyrillic || c >= 0xC0;
    EXPECT_TRUE(cyrillic) << text;
}

TEST_F(ErrorLogTest, MinusOneStandsForTheLastError) {
    SetLastError(ERROR_ACCESS_DENIED);
    std::string tip = log.Append("x", -1);
    EXPECT_EQ(gctest::SystemMessage(5) + "x", tip);
    EXPECT_EQ("1/1/2007 9:5:3 - \"x\" " + gctest::SystemMessage(5), Contents());
}

TEST_F(ErrorLogTest, AppendsAfterTheLastByteOfAnExistingLog) {
    ASSERT_TRUE(gctest::WriteFileBytes(fileName, "earlier line without a break"));
    fixedTime = SYSTEMTIME{2026, 12, 4, 24, 23, 59, 58, 0};
    log.Append("t", 0);
    EXPECT_EQ(std::string("earlier line without a break24/12/2026 23:59:58 - \"t\" \r\n"),
              Contents());
}

TEST_F(ErrorLogTest, ACodeWithoutSystemTextIsNamedByItsNumber) {
    const int code = 0x20001234;  // customer bit: no system has a text for it
    std::string tip = log.Append("f", code);
    EXPECT_EQ("Ошибка 536875572\r\nf", tip);
    EXPECT_NE(std::string::npos, Contents().find("\"f\" Ошибка 536875572\r\n"));
}

TEST_F(ErrorLogTest, ALongTextIsWrittenWhole) {
    std::string name = "C:\\" + std::string(255, 'n') + ".PNG";
    std::string tip = log.Append(name.c_str(), 3);
    EXPECT_NE(std::string::npos, Contents().find("\"" + name + "\""));
    EXPECT_EQ(gctest::SystemMessage(3) + name, tip);
}

TEST_F(ErrorLogTest, AnUnwritableLogStillGivesTheTip) {
    std::string folder = scratch / "error.log.d";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    log.fileName = folder.c_str();  // a folder cannot be opened as the log
    EXPECT_EQ("y", log.Append("y", 0));
}

TEST_F(ErrorLogTest, AFailureThatRepeatsIsOneLineAndOneSummary) {
    const std::string full = gctest::SystemMessage(ERROR_DISK_FULL);
    // A timer meeting a full disk: the same code and kind, names that go on (the
    // last one is the summary's).
    for (const char* name : {"F:\\a\\img005.PNG", "F:\\a\\img005.PNG", "F:\\a\\t0102.PNG", "F:\\a\\t0103.PNG"})
        EXPECT_EQ(full + name, log.Append(name, ERROR_DISK_FULL, "F:\\a"));
    // A different failure ends the run of repeats; the same text with another code is
    // another failure.
    log.Append("F:\\a\\t0104.PNG", ERROR_ACCESS_DENIED, "F:\\a");
    log.Append("x", 0);
    log.Append("x", 0);
    log.EndRepeats();
    // After the end the same failure writes its line again.
    log.Append("x", 0);
    log.EndRepeats();
    log.EndRepeats();
    const std::string stamp = "1/1/2007 9:5:3 - ";
    EXPECT_EQ(stamp + "\"F:\\a\\img005.PNG\" " + full + stamp + "\"F:\\a\\t0103.PNG\" ещё 3 раза\r\n" + stamp +
                  "\"F:\\a\\t0104.PNG\" " + gctest::SystemMessage(ERROR_ACCESS_DENIED) + stamp + "\"x\" \r\n" + stamp +
                  "\"x\" ещё 1 раз\r\n" + stamp + "\"x\" \r\n",
              Contents());
}

TEST_F(ErrorLogTest, TheSummaryCountsInRussian) {
    struct Case { int repeats; const char* ending; };
    const Case cases[] = {{1, "ещё 1 раз"}, {2, "ещё 2 раза"}, {4, "ещё 4 раза"}, {5, "ещё 5 раз"},
                          {12, "ещё 12 раз"}, {22, "ещё 22 раза"}, {51, "ещё 51 раз"}, {114, "ещё 114 раз"}};
    for (const Case& c : cases) {
        DeleteFileA(fileName.c_str());
        for (int i = 0; i <= c.repeats; ++i) log.Append("z", 0);
        log.EndRepeats();
        EXPECT_EQ("1/1/2007 9:5:3 - \"z\" \r\n1/1/2007 9:5:3 - \"z\" " + std::string(c.ending) + "\r\n", Contents());
    }
}

}  // namespace
