// What saving leaves behind when things around it go wrong, seen from outside the real
// program: a process killed at any moment of a capture storm leaves no empty or partial
// picture and a counter that is not behind its pictures; a full disk gives one error.log
// line and later its count, not a line per tick; a name with a stream part, and any
// refused picture in a folder made new for it, saves nothing and leaves the counter.
#include "driver/Driver.h"

#include "support/ImageMagick.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

using namespace gce2e;

namespace {

// Shift+F7 the whole desktop, Shift+F9 starts the auto-capture (of the desktop),
// Shift+F11 stops it.
const char keys[] = "Снимать весь экран=374\r\nНачать автосъёмку=376\r\nОстановить автосъёмку=378\r\n";
const KeyCombination desktopKey = {MOD_SHIFT, VK_F7};
const KeyCombination startAuto = {MOD_SHIFT, VK_F9};
const KeyCombination stopAuto = {MOD_SHIFT, VK_F11};
const char* const extensions[] = {"BMP", "PNG", "JPG", "GIF"};

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// "" when the file is a whole picture of the format its name ends in: it ends as that
// format ends (a BMP as long as its header says) and, when `decode`, ImageMagick reads
// it; else why not.
std::string Incomplete(const std::string& path, bool decode = true) {
    const std::string bytes = ReadBytes(path);
    if (bytes.empty()) return "empty";
    const std::string format = Upper(path.substr(path.size() - 3));
    bool whole = false;
    if (format == "BMP") {
        unsigned long size = 0;
        if (bytes.size() >= 6) std::memcpy(&size, bytes.data() + 2, 4);
        whole = bytes.compare(0, 2, "BM") == 0 && size == bytes.size();
    } else if (format == "PNG") {
        whole = EndsWith(bytes, std::string("IEND\xAE\x42\x60\x82", 8));
    } else if (format == "JPG") {
        whole = EndsWith(bytes, "\xFF\xD9");
    } else if (format == "GIF") {
        whole = EndsWith(bytes, ";");
    }
    if (!whole) return std::to_string(bytes.size()) + " bytes, cut short";
    gctest::Pixels pixels;
    if (decode && !gctest::DecodeWithImageMagick(path, &pixels)) return "ImageMagick cannot read it";
    return "";
}

// The pictures img<number>.<format> of a folder: their highest number (-1: none), and
// the first of them that is not whole, with the reason ("" when all are). The names in
// `whole` were found whole before and are not read again; of the new ones ImageMagick
// reads the last, the one a kill would have cut.
// `leftEmpty` names are passed over as if they were not there.
struct PictureCheck {
    int highest = -1;
    size_t count = 0;
    std::string broken;
    std::string newest;  // the name of the highest number
};

PictureCheck CheckPictures(const std::string& folder, std::set<std::string>* whole = nullptr,
                           const std::set<std::string>& leftEmpty = {}) {
    PictureCheck check;
    std::set<std::string> none;
    std::set<std::string>& known = whole ? *whole : none;
    std::string last;
    for (const std::string& path : FilesEndingWith(folder, "")) {
        const std::string name = path.substr(path.find_last_of('\\') + 1);
        if (name.compare(0, 3, "img") != 0 || leftEmpty.count(name)) continue;
        ++check.count;
        const int number = std::atoi(name.c_str() + 3);
        if (number > check.highest) {
            last = path;
            check.newest = name;
        }
        check.highest = (std::max)(check.highest, number);
        if (known.count(name)) continue;
        const std::string why = Incomplete(path, !whole);
        if (why.empty()) known.insert(name);
        if (check.broken.empty() && !why.empty()) check.broken = name + ": " + why;
    }
    if (whole && check.broken.empty() && !last.empty()) {
        const std::string why = Incomplete(last);
        if (!why.empty()) check.broken = last + ": " + why;
    }
    return check;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end + 2 - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// A line's part after its time stamp.
std::string AfterStamp(const std::string& line) {
    const size_t dash = line.find(" - ");
    return dash == std::string::npos ? line : line.substr(dash + 3);
}

// Whether this system can create a file already marked for deletion and take the mark
// back later (Windows 10 1709 and later, on NTFS; not Wine 8). Where it cannot, the
// program creates a new name and marks it in two steps.
bool MarksAtCreation(const std::string& folder) {
    const std::string probe = folder + "\\mark-probe";
    HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                              FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD flags = 0x8 | 0x1;  // FILE_DISPOSITION_FLAG_ON_CLOSE | FILE_DISPOSITION_FLAG_DELETE
    const bool can = SetFileInformationByHandle(file, static_cast<FILE_INFO_BY_HANDLE_CLASS>(21), &flags,
                                                sizeof flags) != FALSE;
    CloseHandle(file);
    return can;
}

class Survives : public GlintcatcherApp {};

TEST_F(Survives, AKillAtAnyMomentOfACaptureStormLeavesWholePicturesAndTheCounter) {
    const unsigned seed = unsigned(GetTickCount());
    std::printf("kill moments from seed %u\n", seed);
    std::fflush(stdout);
    std::srand(seed);
    int counter = 0;
    size_t pictures = 0;
    std::set<std::string> whole;
    // Where the system cannot mark a name as it creates it, a kill between the two steps
    // leaves that name empty: the newest name, which the counter has not passed. Seen in
    // about one run of the suite in ten under load; twice in one test is a fault.
    const bool marksAtCreation = MarksAtCreation(Folder());
    std::set<std::string> leftEmpty;
    for (int round = 0; round < 16; ++round) {
        const int format = round % 4;
        WriteSettings(std::string("[SETTINGS]\r\n") + keys + "IN_AUTO_PAUSE=100\r\nAUTO_ACTION=1\r\n" +
                      "CAPTURE_WITH_CURSOR=0\r\nCOMPRESSION_TYPE=" + std::to_string(format) + "\r\nTOTAL_PICTURES=" +
                      std::to_string(counter) + "\r\nPATH_TEMPLATE=" + PathOf("img$TTL.") + "\r\n");
        ASSERT_TRUE(Start()) << "round " << round;
        // The timer and the hotkey at once, until a moment of no particular step.
        PressCombination(startAuto);
        const DWORD killAfter = DWORD(std::rand() % 1500);
        for (DWORD start = GetTickCount(); GetTickCount() - start < killAfter; Sleep(DWORD(20 + std::rand() % 60)))
            PressCombination(desktopKey);
        App().Kill();
        ASSERT_FALSE(App().IsRunning());

        PictureCheck check;
        // The system removes what the dead process held open as its handles go.
        WaitFor("the pictures to be whole", waitTimeout, [&] {
            return (check = CheckPictures(Folder(), &whole, leftEmpty)).broken.empty();
        }, 50);
        const std::string stored = Stored("TOTAL_PICTURES");
        counter = std::atoi(stored.c_str());
        if (!marksAtCreation && check.broken == check.newest + ": empty" && counter == check.highest) {
            std::printf("round %d: %s left empty: the kill came between its creation and its mark\n", round,
                        check.newest.c_str());
            leftEmpty.insert(check.newest);
            check = CheckPictures(Folder(), &whole, leftEmpty);
        }
        EXPECT_EQ("", check.broken) << "round " << round << " (" << extensions[format] << ", killed after "
                                    << killAfter << " ms)";
        // At most one ahead: the counter goes to the file just before its picture is there
        // for good.
        EXPECT_TRUE(counter == check.highest + 1 || counter == check.highest + 2)
            << "round " << round << ": TOTAL_PICTURES=" << stored << " with img" << check.highest << " the highest";
        pictures = check.count;
    }
    std::printf("%u pictures in 16 rounds\n", unsigned(pictures));
    EXPECT_LE(leftEmpty.size(), 1u) << "names left empty by kills between their creation and their mark";
    EXPECT_GT(pictures, 16u) << "the storm took hardly any pictures";

    // The next start goes on from the stored counter and ends as usual.
    WriteSettings(std::string("[SETTINGS]\r\n") + keys + "COMPRESSION_TYPE=1\r\nTOTAL_PICTURES=" +
                  std::to_string(counter) + "\r\nPATH_TEMPLATE=" + PathOf("img$TTL.") + "\r\n");
    ASSERT_TRUE(Start());
    PressCombination(desktopKey);
    char next[32];
    std::snprintf(next, sizeof next, "img%03d.PNG", counter);
    EXPECT_TRUE(WaitForFile(PathOf(next))) << next << "; " << ReadFile("error.log");
    EXPECT_EQ(0, ExitThroughTrayMenu());
    EXPECT_EQ(std::to_string(counter + 1), Stored("TOTAL_PICTURES"));
    EXPECT_FALSE(HasFile("error.log")) << ReadFile("error.log");
}

// A full disk: a tmpfs of 512 KB, mounted for the test (root only), filled by the test.
class FullDisk : public Survives {
protected:
    void SetUp() override {
        char name[96];
        std::snprintf(name, sizeof name, "/tmp/gc-full-%lu-%lu", GetCurrentProcessId(), GetTickCount());
        mountPoint = name;
        if (RunUnixShell("mkdir -p " + mountPoint + " && mount -t tmpfs -o size=512k tmpfs " + mountPoint) != 0) {
            RunUnixShell("rmdir " + mountPoint);
            mountPoint.clear();
            GTEST_SKIP() << "no tmpfs could be mounted here (it takes root): the full disk is not tried";
        }
        drive = "Z:" + mountPoint;
        std::replace(drive.begin(), drive.end(), '/', '\\');
    }
    void TearDown() override {
        Survives::TearDown();
        if (!mountPoint.empty()) RunUnixShell("umount -l " + mountPoint + "; rmdir " + mountPoint);
    }
    // Fills the disk with one file; false when it never got full.
    bool Fill(const std::string& path) {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        std::vector<char> block(4096, 'f');
        bool full = false;
        for (int i = 0; i < 1024 && !full; ++i) {
            DWORD written = 0;
            full = !WriteFile(file, block.data(), DWORD(block.size()), &written, nullptr) || written < block.size();
        }
        CloseHandle(file);
        return full;
    }

    std::string mountPoint;
    std::string drive;
};

TEST_F(FullDisk, GivesOneLineThenItsCountWhenSavingWorksAgain) {
    const std::string filler = drive + "\\filler";
    ASSERT_TRUE(Fill(filler)) << drive << " never got full";
    // Into a folder made new on the full disk: the counter restarts there only once a
    // picture is saved.
    const std::string shots = drive + "\\shots";
    WriteSettings(std::string("[SETTINGS]\r\n") + keys + "IN_AUTO_PAUSE=100\r\nAUTO_ACTION=1\r\n" +
                  "COMPRESSION_TYPE=1\r\nTOTAL_PICTURES=5\r\nPATH_TEMPLATE=" + shots + "\\img$TTL.\r\n");
    ASSERT_TRUE(Start());
    PressCombination(startAuto);
    ASSERT_TRUE(WaitForFile(PathOf("error.log"))) << "the full disk was not reported";
    Sleep(1500);  // some fifteen ticks meet the full disk meanwhile
    const std::string first = "\"" + shots + "\\img000.PNG\" " + gctest::SystemMessage(ERROR_DISK_FULL);
    std::vector<std::string> lines = Lines(ReadFile("error.log"));
    ASSERT_EQ(1u, lines.size()) << "one line while the same failure repeats:\n" << ReadFile("error.log");
    EXPECT_EQ(first, AfterStamp(lines[0]));
    EXPECT_TRUE(FilesEndingWith(shots, "").empty()) << "a failed picture stayed on the full disk";
    EXPECT_EQ("5", Stored("TOTAL_PICTURES"));

    // Room again: the next tick saves, and the repeats get their line.
    ASSERT_TRUE(DeleteFileA(filler.c_str()));
    ASSERT_TRUE(WaitForFile(shots + "\\img001.PNG")) << ReadFile("error.log");
    PressCombination(stopAuto);
    EXPECT_EQ(0, ExitThroughTrayMenu());

    lines = Lines(ReadFile("error.log"));
    ASSERT_EQ(2u, lines.size()) << ReadFile("error.log");
    EXPECT_EQ(first, AfterStamp(lines[0]));
    const std::string repeats = "\"" + shots + "\\img000.PNG\" ещё ";
    const std::string summary = AfterStamp(lines[1]);
    EXPECT_EQ(repeats, summary.substr(0, repeats.size())) << summary;
    const int count = std::atoi(summary.c_str() + (std::min)(repeats.size(), summary.size()));
    EXPECT_GT(count, 0) << summary;
    EXPECT_TRUE(EndsWith(summary, " раз\r\n") || EndsWith(summary, " раза\r\n")) << summary;

    const PictureCheck check = CheckPictures(shots);
    EXPECT_EQ("", check.broken);
    EXPECT_EQ(std::to_string(check.highest + 1), Stored("TOTAL_PICTURES"));
    EXPECT_EQ(size_t(check.highest + 1), check.count) << "the restarted counter left gaps";
}

// Names that save nothing, each in one run with TOTAL_PICTURES=5: a colon that is no
// drive's (a stream of a file on NTFS, a file with the colon in its name under Wine), and
// refused pictures in folders made new for them, which must not restart the counter.
struct RefusedCase {
    const char* label;
    const char* pathTemplate;  // {F}: the scratch folder
    const char* line;          // after the time stamp; {F} as above, {123}: the system's text of error 123
    const char* newFolder;     // made by the program, or null
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.label; }

std::string RefusedCaseName(const ::testing::TestParamInfo<RefusedCase>& info) {
    const char* const names[] = {"Stream", "StreamInNewFolder", "DeviceInNewFolder", "InvalidNameInNewFolder"};
    return names[info.index];
}

class Refused : public Survives, public ::testing::WithParamInterface<RefusedCase> {
protected:
    std::string Filled(std::string text) {
        for (size_t at; (at = text.find("{F}")) != std::string::npos;) text.replace(at, 3, Folder());
        for (size_t at; (at = text.find("{123}")) != std::string::npos;)
            text.replace(at, 5, gctest::SystemMessage(ERROR_INVALID_NAME));
        return text;
    }
};

TEST_P(Refused, SavesNothingAndLeavesTheCounter) {
    const RefusedCase& c = GetParam();
    WriteSettings(std::string("[SETTINGS]\r\n") + keys + "TOTAL_PICTURES=5\r\nPATH_TEMPLATE=" +
                  Filled(c.pathTemplate) + "\r\n");
    ASSERT_TRUE(Start());
    PressCombination(desktopKey);
    ASSERT_TRUE(WaitForFile(PathOf("error.log"))) << "nothing was logged";
    EXPECT_EQ(0, ExitThroughTrayMenu());
    const std::vector<std::string> lines = Lines(ReadFile("error.log"));
    ASSERT_EQ(1u, lines.size()) << ReadFile("error.log");
    EXPECT_EQ(Filled(c.line), AfterStamp(lines[0]));
    EXPECT_EQ("5", Stored("TOTAL_PICTURES")) << "the counter moved although nothing was saved";
    // Nothing but the program's own files, and the folder it made.
    std::vector<std::string> files = FilesEndingWith(Folder(), "");
    EXPECT_EQ(2u, files.size()) << files.back();
    if (c.newFolder) {
        EXPECT_TRUE(gctest::DirectoryExists(PathOf(c.newFolder))) << c.newFolder;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, Refused,
    ::testing::Values(
        RefusedCase{"a stream of a file", "{F}\\x.png:stream$TTL.",
                    "\"{F}\\x.png:stream005.PNG: двоеточие не после буквы диска (поток файла), снимок не сохранён\" \r\n",
                    nullptr},
        RefusedCase{"a stream in a new folder", "{F}\\new\\x.png:s$TTL.",
                    "\"{F}\\new\\x.png:s000.PNG: двоеточие не после буквы диска (поток файла), снимок не сохранён\" \r\n",
                    "new"},
        RefusedCase{"a device in a new folder", "{F}\\dev\\CON.",
                    "\"{F}\\dev\\CON.PNG: это не файл на диске (устройство, канал или путь не на диске), снимок не сохранён\" \r\n", "dev"},
        RefusedCase{"a name the system refuses, in a new folder", "{F}\\bad\\img$TTL|.",
                    "\"{F}\\bad\\img000|.PNG\" {123}", "bad"}),
    RefusedCaseName);

}  // namespace
