// The path template on real folders in a scratch directory with a fixed clock: token
// expansion and its stop rules, folder creation, the counter reset, the floppy name, the
// limits of the 260-byte buffers, and the format of a Save As name.
#include "output/SavePath.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

using gctest::DirectoryExists;
using gctest::FileExists;
using gctest::ScratchDir;
using gctest::WriteFileBytes;

namespace {

// ---------------------------------------------------------------------------------------
// Clock seam

SYSTEMTIME clockNow;
bool clockTicks = false;  // each reading one second later than the one before

void WINAPI TestClock(LPSYSTEMTIME out) {
    *out = clockNow;
    if (clockTicks) ++clockNow.wSecond;
}

void SetClock(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
    clockNow = SYSTEMTIME();
    clockNow.wYear = year;
    clockNow.wMonth = month;
    clockNow.wDay = day;
    clockNow.wHour = hour;
    clockNow.wMinute = minute;
    clockNow.wSecond = second;
    clockTicks = false;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::vector<std::string> Split(const char* list) {
    std::vector<std::string> items;
    std::string text = list ? list : "";
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) items.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

// A SavePath with a counter and a format of its own, on the test clock, in a fresh
// scratch folder that is also the current directory.
class PathTest : public testing::Test {
protected:
    PathTest() : dir("gc-name") {
        GetCurrentDirectoryA(MAX_PATH, previousDirectory);
        SetCurrentDirectoryA(dir.Path().c_str());
        path.localTime = TestClock;
        SetClock(2006, 3, 7, 14, 5, 9);
    }
    ~PathTest() override { SetCurrentDirectoryA(previousDirectory); }

    // {S/} is the scratch folder written with forward slashes.
    std::string S(const std::string& text) const {
        return Replace(Replace(text, "{S/}", Replace(dir.Path(), "\\", "/")), "{S}", dir.Path());
    }

    ScratchDir dir;
    char previousDirectory[MAX_PATH] = {};
    SavePath path;
    int counter = 7;
    unsigned char format = 1;  // PNG
};

// ---------------------------------------------------------------------------------------
// Naming: one row per way a name can come out differently. {S} is the scratch folder
// (standing for C:\shots and the like); relative names resolve in it.

struct NamingCase {
    const char* label;
    const char* pathTemplate;  // "" sets the empty template
    const char* currentDirectory;
    const char* existing;      // "d:folder" and "f:file", relative to {S}, ';'-separated
    int counter;
    unsigned char format;
    const char* folderExpanded;
    const char* name;
    const char* outputFolder;  // null: none yet
    int counterAfter;
    bool usesCounter;
    const char* made;          // folders that exist afterwards, relative to {S}
    const char* absent;        // names that do not exist afterwards, relative to {S}
    const char* floppy;        // the floppy name for the same counter and format, or null
};

void PrintTo(const NamingCase& c, std::ostream* os) { *os << c.label; }

class Naming : public PathTest, public testing::WithParamInterface<NamingCase> {};

TEST_P(Naming, ExpandsCreatesAndCounts) {
    const NamingCase& c = GetParam();
    for (const std::string& item : Split(c.existing)) {
        const std::string target = dir / item.substr(2);
        if (item[0] == 'd') {
            ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr)) << target;
        } else {
            ASSERT_TRUE(WriteFileBytes(target, "in the way")) << target;
        }
    }
    ASSERT_TRUE(SetCurrentDirectoryA(S(c.currentDirectory).c_str()));
    counter = c.counter;
    format = c.format;

    EXPECT_TRUE(path.SetTemplate(S(c.pathTemplate).c_str()));
    // The template stays as set; an empty one is the current directory as a folder.
    std::string here = S(c.currentDirectory);
    if (here.size() > 3) here += "\\";
    EXPECT_EQ(path.GetTemplate(), *c.pathTemplate ? S(c.pathTemplate) : here);
    EXPECT_EQ(path.GetDatedTemplate(), S(c.folderExpanded));
    EXPECT_EQ(path.UsesCounter(), c.usesCounter);

    const char* name = path.MakeFileName(counter, format);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name, S(c.name));
    EXPECT_EQ(path.GetOutputFolder(), c.outputFolder ? S(c.outputFolder) : "");
    EXPECT_EQ(counter, c.counterAfter);
    for (const std::string& folder : Split(c.made)) EXPECT_TRUE(DirectoryExists(dir / folder)) << folder;
    for (const std::string& item : Split(c.absent)) {
        EXPECT_FALSE(DirectoryExists(dir / item) || FileExists(dir / item)) << item;
    }
    if (c.floppy) {
        const char* floppy = path.MakeFloppyName(counter, format);
        ASSERT_NE(floppy, nullptr);
        EXPECT_STREQ(floppy, c.floppy);
    }
}

// Clock 2006-03-07 14:05:09; counter 7 and PNG unless a row says otherwise.
INSTANTIATE_TEST_SUITE_P(
    Template, Naming,
    testing::Values(
        NamingCase{"worked example, day folder exists", "{S}\\shots\\$YER-$MTH-$DAY\\img$TTL.", "{S}",
                   "d:shots;d:shots\\2006-03-07", 7, 1, "{S}\\shots\\2006-03-07\\img$TTL.",
                   "{S}\\shots\\2006-03-07\\img007.PNG", "{S}\\shots\\2006-03-07", 7, true, nullptr,
                   "shots\\2006-03-07\\img$TTL.", nullptr},
        NamingCase{"worked example, day folder new: counter restarts", "{S}\\shots\\$YER-$MTH-$DAY\\img$TTL.",
                   "{S}", "", 7, 1, "{S}\\shots\\2006-03-07\\img$TTL.", "{S}\\shots\\2006-03-07\\img000.PNG",
                   "{S}\\shots\\2006-03-07", 0, true, "shots;shots\\2006-03-07", nullptr, nullptr},
        NamingCase{"second example, JPG", "{S}\\cap\\$DAY.$MTH.$YER\\$HOR-$MIN-$SEC.", "{S}", "", 7, 2,
                   "{S}\\cap\\07.03.2006\\$HOR-$MIN-$SEC.", "{S}\\cap\\07.03.2006\\14-05-09.JPG",
                   "{S}\\cap\\07.03.2006", 0, false, "cap\\07.03.2006", nullptr, nullptr},
        NamingCase{"time token in a folder stops the date pass; the expanded folders are made",
                   "{S}\\s\\$HOR\\$DAY\\x.", "{S}", "", 7, 1, "{S}\\s\\$HOR\\$DAY\\x.", "{S}\\s\\14\\$DAY\\x.PNG",
                   "{S}\\s\\14\\$DAY", 0, false, "s;s\\14;s\\14\\$DAY", "s\\$HOR", nullptr},
        NamingCase{"the counter in a folder: the folder of the restarted counter", "{S}\\n$TTL\\x$TTL.", "{S}", "",
                   7, 1, "{S}\\n$TTL\\x$TTL.", "{S}\\n000\\x000.PNG", "{S}\\n000", 0, true, "n007;n000",
                   nullptr, nullptr},
        NamingCase{"each pass stops at the other class", "img$TTL_$YER.", "{S}", "", 7, 1, "img$TTL_$YER.",
                   "img007_$YER.PNG", nullptr, 7, true, nullptr, nullptr, nullptr},
        NamingCase{"a token right after a token expands too", "$HOR$MIN$SEC.", "{S}", "", 7, 1, "$HOR$MIN$SEC.",
                   "140509.PNG", nullptr, 7, false, nullptr, nullptr, nullptr},
        NamingCase{"adjacent time and counter tokens", "{S}\\shot_$HOR$MIN$SEC_$TTL.", "{S}", "", 7, 2,
                   "{S}\\shot_$HOR$MIN$SEC_$TTL.", "{S}\\shot_140509_007.JPG", "{S}", 7, true, nullptr,
                   nullptr, nullptr},
        NamingCase{"back-to-back date tokens", "{S}\\$YER$MTH$DAY\\x.", "{S}", "", 7, 1,
                   "{S}\\20060307\\x.", "{S}\\20060307\\x.PNG", "{S}\\20060307", 0, false,
                   "20060307", nullptr, nullptr},
        NamingCase{"an adjacent token of the skipped class still ends the pass", "{S}\\$TTL$YER$SEC.", "{S}",
                   "", 7, 1, "{S}\\$TTL$YER$SEC.", "{S}\\007$YER$SEC.PNG", "{S}", 7, true, nullptr, nullptr,
                   nullptr},
        NamingCase{"tokens are case-sensitive", "{S}\\$yer\\$Hor$ttl.", "{S}", "", 7, 1,
                   "{S}\\$yer\\$Hor$ttl.", "{S}\\$yer\\$Hor$ttl.PNG", "{S}\\$yer", 0, false, "$yer",
                   nullptr, nullptr},
        NamingCase{"empty template: the current directory, pictures named img", "", "{S}\\Tools", "d:Tools", 7,
                   1, "{S}\\Tools\\img$TTL.", "{S}\\Tools\\img007.PNG", "{S}\\Tools", 7, true, "Tools",
                   "Tools\\img$TTL.", nullptr},
        NamingCase{"empty template in a drive root", "", "C:\\", "", 7, 1, "C:\\img$TTL.", "C:\\img007.PNG",
                   nullptr, 7, true, nullptr, nullptr, nullptr},
        NamingCase{"a folder with only the dot as its name", "{S}\\pics\\.", "{S}", "", 7, 3,
                   "{S}\\pics\\img$TTL.", "{S}\\pics\\img000.GIF", "{S}\\pics", 0, true, "pics", nullptr,
                   nullptr},
        NamingCase{"a dated folder without a name", "{S}\\$YER-$MTH\\", "{S}", "d:2006-03", 7, 0,
                   "{S}\\2006-03\\img$TTL.", "{S}\\2006-03\\img007.BMP", "{S}\\2006-03", 7, true, nullptr,
                   nullptr, nullptr},
        NamingCase{"a relative template of only the dot", ".", "{S}", "", 7, 1, "img$TTL.", "img007.PNG",
                   nullptr, 7, true, nullptr, nullptr, nullptr},
        NamingCase{"two dots are a name", "{S}\\..", "{S}", "", 7, 1, "{S}\\..", "{S}\\..PNG", "{S}", 7,
                   false, nullptr, nullptr, nullptr},
        NamingCase{"no closing dot: the format name is glued on", "{S}\\shots\\img$TTL", "{S}", "d:shots", 7,
                   1, "{S}\\shots\\img$TTL", "{S}\\shots\\img007PNG", "{S}\\shots", 7, true, nullptr,
                   "shots\\img$TTL;shots\\img007PNG", nullptr},
        NamingCase{"no backslash after the drive: no folder", "C:\\img$TTL.", "{S}", "", 7, 1, "C:\\img$TTL.",
                   "C:\\img007.PNG", nullptr, 7, true, nullptr, nullptr, nullptr},
        NamingCase{"relative template, first folder missing: both are made", "shots\\$DAY\\x.", "{S}", "", 7, 1,
                   "shots\\07\\x.", "shots\\07\\x.PNG", "shots\\07", 0, false, "shots;shots\\07", nullptr, nullptr},
        NamingCase{"relative template, first folder present", "shots\\$DAY\\x.", "{S}", "d:shots", 7, 1,
                   "shots\\07\\x.", "shots\\07\\x.PNG", "shots\\07", 0, false, "shots\\07", nullptr, nullptr},
        NamingCase{"a file in the way of a folder", "{S}\\f\\g\\x.", "{S}", "f:f", 7, 1, "{S}\\f\\g\\x.",
                   "{S}\\f\\g\\x.PNG", nullptr, 7, false, nullptr, "f\\g", nullptr},
        NamingCase{"a file in the way of the last folder counts as existing", "{S}\\f\\x.", "{S}", "f:f", 7, 1,
                   "{S}\\f\\x.", "{S}\\f\\x.PNG", "{S}\\f", 7, false, nullptr, nullptr, nullptr},
        NamingCase{"counter 12, BMP", "{S}\\c$TTL.", "{S}", "", 12, 0, "{S}\\c$TTL.", "{S}\\c012.BMP", "{S}",
                   12, true, nullptr, nullptr, "A:\\12BMP"},
        NamingCase{"counter 1234 stays whole", "{S}\\c$TTL.", "{S}", "", 1234, 1, "{S}\\c$TTL.",
                   "{S}\\c1234.PNG", "{S}", 1234, true, nullptr, nullptr, "A:\\1234PNG"},
        NamingCase{"a negative counter reads as 0", "{S}\\c$TTL.", "{S}", "", -3, 2, "{S}\\c$TTL.",
                   "{S}\\c000.JPG", "{S}", -3, true, nullptr, nullptr, "A:\\0JPG"},
        NamingCase{"the lowest counter reads as 0", "{S}\\c$TTL.", "{S}", "", INT_MIN, 3, "{S}\\c$TTL.",
                   "{S}\\c000.GIF", "{S}", INT_MIN, true, nullptr, nullptr, "A:\\0GIF"},
        NamingCase{"the longest counter", "{S}\\c$TTL.", "{S}", "", INT_MAX, 1, "{S}\\c$TTL.",
                   "{S}\\c2147483647.PNG", "{S}", INT_MAX, true, nullptr, nullptr, "A:\\2147483647PNG"},
        NamingCase{"format code above 3 appends nothing", "{S}\\c$TTL.", "{S}", "", 7, 4, "{S}\\c$TTL.",
                   "{S}\\c007.", "{S}", 7, true, nullptr, nullptr, "A:\\7"},
        NamingCase{"a token at the very end", "{S}\\x$SEC", "{S}", "", 7, 1, "{S}\\x$SEC", "{S}\\x09PNG", "{S}",
                   7, false, nullptr, nullptr, nullptr},
        NamingCase{"a date token after a time token stays", "{S}\\$HOR-$YER.", "{S}", "", 7, 1,
                   "{S}\\$HOR-$YER.", "{S}\\14-$YER.PNG", "{S}", 7, false, nullptr, nullptr, nullptr},
        NamingCase{"a counter skipped by the date pass is seen by the name pass", "{S}\\img$YER$TTL.", "{S}", "",
                   7, 1, "{S}\\img2006$TTL.", "{S}\\img2006007.PNG", "{S}", 7, true, nullptr, nullptr,
                   nullptr},
        NamingCase{"a counter right after a time token", "{S}\\$SEC$TTL.", "{S}", "", 7, 1,
                   "{S}\\$SEC$TTL.", "{S}\\09007.PNG", "{S}", 7, true, nullptr, nullptr, nullptr},
        // The system takes "/" for a separator; so do the folders made for a name.
        NamingCase{"forward slashes from the drive on", "{S/}/shots/$YER/img$TTL.", "{S}", "", 7, 1,
                   "{S/}/shots/2006/img$TTL.", "{S/}/shots/2006/img000.PNG", "{S/}/shots/2006", 0, true,
                   "shots;shots\\2006", nullptr, nullptr},
        NamingCase{"forward slashes and backslashes mixed", "{S}\\mix/$YER-$MTH\\sub//img$TTL.", "{S}", "", 7, 1,
                   "{S}\\mix/2006-03\\sub//img$TTL.", "{S}\\mix/2006-03\\sub//img000.PNG", "{S}\\mix/2006-03\\sub",
                   0, true, "mix;mix\\2006-03;mix\\2006-03\\sub", nullptr, nullptr},
        NamingCase{"a folder only, with a closing slash: pictures named img", "{S}/pics/", "{S}", "", 7, 1,
                   "{S}/pics/img$TTL.", "{S}/pics/img000.PNG", "{S}/pics", 0, true, "pics", "pics\\PNG",
                   nullptr},
        NamingCase{"a relative template with slashes", "shots/$DAY/x.", "{S}", "", 7, 1, "shots/07/x.",
                   "shots/07/x.PNG", "shots/07", 0, false, "shots;shots\\07", nullptr, nullptr}));

// ---------------------------------------------------------------------------------------
// When the passes run

// The date is that of the moment the template is set; the time is read for every name,
// and afresh for every token.
TEST_F(PathTest, DateIsFixedWhenSetAndTimeIsReadPerToken) {
    SetClock(2006, 3, 7, 23, 59, 59);
    path.SetTemplate(S("{S}\\$YER-$MTH-$DAY\\$HOR-$MIN-$SEC.").c_str());
    SetClock(2006, 3, 8, 0, 0, 1);
    const char* name = path.MakeFileName(counter, format);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name, S("{S}\\2006-03-07\\00-00-01.PNG"));
    EXPECT_TRUE(DirectoryExists(dir / "2006-03-07"));
    EXPECT_FALSE(DirectoryExists(dir / "2006-03-08"));

    path.SetTemplate(S("{S}\\$SEC-$SEC.").c_str());
    SetClock(2006, 3, 8, 0, 0, 10);
    clockTicks = true;
    name = path.MakeFileName(counter, format);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name, S("{S}\\10-11.PNG"));
}

// Folders are made for every name: one deleted since the last picture is made again,
// and the counter restarts in it; the format is read for every name.
TEST_F(PathTest, FoldersAreMadeForEveryName) {
    path.SetTemplate(S("{S}\\a\\b\\x$TTL.").c_str());
    ASSERT_NE(path.MakeFileName(counter, format), nullptr);
    ASSERT_TRUE(DirectoryExists(dir / "a\\b"));
    EXPECT_EQ(counter, 0);
    counter = 5;
    ASSERT_NE(path.MakeFileName(counter, format), nullptr);
    EXPECT_EQ(counter, 5) << "an existing folder restarted the counter";

    gctest::RemoveTree(dir / "a");
    ASSERT_FALSE(DirectoryExists(dir / "a"));
    format = 2;
    const char* name = path.MakeFileName(counter, format);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name, S("{S}\\a\\b\\x000.JPG"));
    EXPECT_TRUE(DirectoryExists(dir / "a\\b")) << "the deleted folders were not made again";
    EXPECT_EQ(path.GetOutputFolder(), S("{S}\\a\\b"));
    EXPECT_EQ(counter, 0);
}

// A folder made new restarts the counter only with a picture saved there: a save that
// fails gives the counter back, and the next name in that folder restarts it again.
TEST_F(PathTest, TheCounterRestartsOnlyWithAPictureInTheNewFolder) {
    path.SetTemplate(S("{S}\\new\\x$TTL.").c_str());
    counter = 5;
    for (int failure = 0; failure < 2; ++failure) {
        const char* name = path.MakeFileName(counter, format);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name, S("{S}\\new\\x000.PNG"));
        EXPECT_EQ(counter, 0);
        path.PictureNotSaved(counter);
        EXPECT_EQ(counter, 5) << "a failed save left the counter restarted";
    }
    ASSERT_NE(path.MakeFileName(counter, format), nullptr);
    ++counter;  // as the save step counts
    path.PictureSaved();
    EXPECT_EQ(path.MakeFileName(counter, format), S("{S}\\new\\x001.PNG"));
    path.PictureNotSaved(counter);
    EXPECT_EQ(counter, 1) << "a failure after the first picture moved the counter";
    // A name taken meanwhile moves the counter on from the restart, not back to 0.
    path.SetTemplate(S("{S}\\newer\\x$TTL.").c_str());
    counter = 9;
    ASSERT_NE(path.MakeFileName(counter, format), nullptr);
    counter = 1;
    EXPECT_EQ(path.MakeFileName(counter, format), S("{S}\\newer\\x001.PNG"));
}

TEST_F(PathTest, NothingIsNamedBeforeATemplateIsSet) {
    EXPECT_FALSE(path.UsesCounter());
    SetLastError(0);
    EXPECT_EQ(path.MakeFileName(counter, format), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
}

// ---------------------------------------------------------------------------------------
// Limits of the 260-byte buffers: what fits is used whole, what does not is refused.

TEST_F(PathTest, NamesAtTheLimitFitAndLongerOnesAreRefused) {
    const struct {
        const char* label;
        std::string pathTemplate;  // relative and without backslashes: no folder is made
        int counter;
        unsigned char format;
        size_t length;             // of the name, 0 when it is refused
    } cases[] = {
        {"256 characters and PNG", std::string(255, 'x') + ".", 7, 1, 259},
        {"257 characters and PNG", std::string(256, 'x') + ".", 7, 1, 0},
        {"259 characters, no format name", std::string(258, 'x') + ".", 7, 4, 259},
        {"a short counter fits", std::string(250, 'x') + "$TTL.", 7, 1, 257},
        {"a counter that grows the name too far", std::string(250, 'x') + "$TTL.", 123456789, 1, 0},
        {"the same counter in a shorter template", std::string(246, 'x') + "$TTL.", 123456789, 1, 259},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        counter = c.counter;
        format = c.format;
        path.SetTemplate(c.pathTemplate.c_str());
        ASSERT_EQ(path.GetTemplate(), c.pathTemplate);
        SetLastError(0);
        const char* name = path.MakeFileName(counter, format);
        if (c.length == 0) {
            EXPECT_EQ(name, nullptr);
            EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
        } else {
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(std::strlen(name), c.length);
        }
    }
}

// A folder prefix is formed in 256 bytes: 255 characters are created, 256 refuse the
// whole walk before any folder is made (counter and outputFolder stay). Wine creates
// the 255-character folder; Windows itself refuses folder names above 248 characters.
TEST_F(PathTest, FolderPrefixesAtTheLimit) {
    for (size_t prefix : {size_t(255), size_t(256)}) {
        SCOPED_TRACE(prefix);
        const std::string outer = dir / "o";
        const std::string folder = outer + "\\" + std::string(prefix - outer.size() - 1, 'p');
        ASSERT_EQ(folder.size(), prefix);
        const std::string pathTemplate = folder + "\\x";  // format 4: the name is the template
        counter = 7;
        format = 4;
        const std::string before = path.GetOutputFolder();
        path.SetTemplate(pathTemplate.c_str());
        const char* name = path.MakeFileName(counter, format);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name, pathTemplate);
        if (prefix == 255) {
            EXPECT_TRUE(DirectoryExists(folder));
            EXPECT_EQ(path.GetOutputFolder(), folder);
            EXPECT_EQ(counter, 0);
        } else {
            EXPECT_FALSE(DirectoryExists(outer));
            EXPECT_EQ(path.GetOutputFolder(), before);
            EXPECT_EQ(counter, 7);
        }
        gctest::RemoveTree(outer);
    }
}

TEST_F(PathTest, TemplatesThatDoNotFitAreRefusedWhole) {
    const std::string longest(259, 't');
    EXPECT_TRUE(path.SetTemplate(longest.c_str()));
    EXPECT_EQ(path.GetTemplate(), longest);

    for (size_t length : {size_t(260), size_t(319), size_t(1000)}) {
        SCOPED_TRACE(length);
        SetLastError(0);
        EXPECT_FALSE(path.SetTemplate(std::string(length, 'u').c_str()));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
        EXPECT_EQ(path.GetTemplate(), longest);
        EXPECT_EQ(path.GetDatedTemplate(), longest);
    }
}

// ---------------------------------------------------------------------------------------
// A folder the user chose, and the format a Save As name asks for

TEST_F(PathTest, AChosenFolderBecomesATemplateWithItsBackslash) {
    const struct {
        std::string folder;
        bool taken;
        std::string pathTemplate;  // when taken
    } cases[] = {
        {S("{S}\\shots"), true, S("{S}\\shots\\")},
        {S("{S}\\shots\\"), true, S("{S}\\shots\\")},
        {"C:\\", true, "C:\\"},
        {std::string(258, 'f'), true, std::string(258, 'f') + "\\"},
        {std::string(259, 'f'), false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        ASSERT_TRUE(path.SetTemplate(S("{S}\\before.").c_str()));
        EXPECT_EQ(path.SetFolder(c.folder.c_str()), c.taken);
        EXPECT_EQ(path.GetTemplate(), c.taken ? c.pathTemplate : S("{S}\\before."));
    }
}

TEST(FormatOfExtension, PictureExtensionsInAnyCaseAndNothingElse) {
    const struct {
        const char* name;
        int code;
    } cases[] = {
        {"shot.bmp", 0}, {"shot.PNG", 1}, {"shot.jpg", 2}, {"shot.JpEg", 2}, {"shot.Gif", 3},
        {"C:\\a.png\\b.gif", 3}, {"shot.txt", -1}, {"shotpng", -1}, {"shot.", -1}, {".png", -1},
        {"png", -1}, {"", -1}, {"shot.png.txt", -1}, {"shot.jpe", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatOfExtension(c.name), c.code) << c.name;
}

}  // namespace
