#include "output/NameReservation.h"

#include "output/DiskFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class NameReservationTest : public ::testing::Test {
protected:
    void Touch(const std::string& name) { ASSERT_TRUE(gctest::WriteFileBytes(scratch / name, "old picture")); }
    std::string Name(const ReservedName& r) { return r.name ? r.name : "(null)"; }

    gctest::ScratchDir scratch{"reserve"};
    SavePath path;
    int counter = 0;
    unsigned char format = 1;  // PNG
};

TEST_F(NameReservationTest, ATakenCountedNameAdvancesTheCounterToTheNextFreeName) {
    path.SetTemplate((scratch.Path() + "\\img$TTL.").c_str());
    counter = 3;
    Touch("img003.PNG");
    Touch("img004.PNG");
    ReservedName r = ReserveUsualName(path, counter, format);
    ASSERT_TRUE(r.Reserved());
    EXPECT_EQ(scratch / "img005.PNG", Name(r));
    EXPECT_EQ(5, counter);
    // The free name is taken at once, empty, and the old pictures are untouched.
    EXPECT_EQ(0u, gctest::ReadFileBytes(scratch / "img005.PNG").size());
    EXPECT_TRUE(gctest::FileExists(scratch / "img005.PNG"));
    EXPECT_EQ(11u, gctest::ReadFileBytes(scratch / "img003.PNG").size());
}

TEST_F(NameReservationTest, ANameWithoutCounterGetsTheSmallestFreeNumber) {
    struct Case { const char* templateName; unsigned char format; const char* taken[3]; const char* expected; };
    const Case cases[] = {
        {"shot.", 1, {"shot.PNG"}, "shot (2).PNG"},
        {"shot.", 0, {"shot.BMP", "shot (2).BMP"}, "shot (3).BMP"},
        {"shot", 2, {"shotJPG"}, "shot (2)JPG"},
        {"new.", 3, {"other.GIF"}, "new.GIF"},
    };
    for (const Case& c : cases) {
        gctest::ScratchDir dir("numbered");
        format = c.format;
        path.SetTemplate((dir.Path() + "\\" + c.templateName).c_str());
        for (const char* t : c.taken) {
            if (!t) continue;
            ASSERT_TRUE(gctest::WriteFileBytes(dir / t, "x"));
        }
        ReservedName r = ReserveUsualName(path, counter, format);
        ASSERT_TRUE(r.Reserved()) << c.templateName;
        EXPECT_EQ(dir / c.expected, Name(r)) << c.templateName;
        EXPECT_EQ(0, counter) << "the counter stays when the name does not carry it";
    }
}

TEST_F(NameReservationTest, AFolderThatCannotBeCreatedReservesNothing) {
    Touch("blocker");  // a file where the folder should be
    path.SetTemplate((scratch.Path() + "\\blocker\\sub\\img$TTL.").c_str());
    counter = 7;
    ReservedName r = ReserveUsualName(path, counter, format);
    EXPECT_FALSE(r.Reserved());
    EXPECT_EQ(scratch / "blocker\\sub\\img007.PNG", Name(r));
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, GetLastError());
    EXPECT_EQ(7, counter);
}

TEST_F(NameReservationTest, ANameTooLongForItsBufferReservesNothing) {
    std::string folder = scratch.Path() + "\\";
    std::string longName(MAX_PATH - 1 - folder.size() - 4, 'n');  // the format name no longer fits
    path.SetTemplate((folder + longName + "$TTL").c_str());
    ReservedName r = ReserveUsualName(path, counter, format);
    EXPECT_FALSE(r.Reserved());
    EXPECT_EQ(nullptr, r.name);
    EXPECT_EQ(ERROR_FILENAME_EXCED_RANGE, GetLastError());

    // Numbering that would overflow the name fails the same way, without cutting it.
    std::string nearLimit(MAX_PATH - 1 - folder.size() - 4, 'm');
    path.SetTemplate((folder + nearLimit + ".").c_str());
    ASSERT_TRUE(gctest::WriteFileBytes(folder + nearLimit + ".PNG", "x"));
    r = ReserveUsualName(path, counter, format);
    EXPECT_FALSE(r.Reserved());
    EXPECT_EQ(ERROR_FILENAME_EXCED_RANGE, GetLastError());
}

TEST_F(NameReservationTest, TheReservedFileIsWrittenThroughItsHandleWhileOthersMayReadIt) {
    path.SetTemplate((scratch.Path() + "\\img$TTL.").c_str());
    ReservedName r = ReserveUsualName(path, counter, format);
    ASSERT_TRUE(r.Reserved());
    const std::string name = Name(r);
    // An indexer or a virus scanner opens the new file as soon as it appears.
    HANDLE reader = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, reader) << "a reader with shared access cannot open " << name << ": "
                                            << GetLastError();
    // Nobody can take the name away from under the save meanwhile.
    EXPECT_FALSE(DeleteFileA(name.c_str())) << "the reserved file could be deleted";
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(r.File(), "picture", 7, &written, nullptr)) << GetLastError();
    EXPECT_TRUE(r.Keep());
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
    const std::vector<unsigned char> bytes = gctest::ReadFileBytes(name);
    EXPECT_EQ("picture", std::string(bytes.begin(), bytes.end()));
}

TEST_F(NameReservationTest, TheCounterNeverGoesPastItsEnd) {
    path.SetTemplate((scratch.Path() + "\\img$TTL.").c_str());
    // At its end a counted name is refused; a taken name just below it does not wrap.
    counter = lastCounterValue;
    ReservedName r = ReserveUsualName(path, counter, format);
    EXPECT_FALSE(r.Reserved());
    EXPECT_TRUE(r.counterAtEnd);
    EXPECT_EQ(lastCounterValue, counter);

    counter = lastCounterValue - 1;
    Touch("img2147483646.PNG");
    r = ReserveUsualName(path, counter, format);
    EXPECT_FALSE(r.Reserved());
    EXPECT_TRUE(r.counterAtEnd);
    EXPECT_EQ(lastCounterValue, counter);
    EXPECT_FALSE(gctest::FileExists(scratch / "img2147483647.PNG"));
    EXPECT_FALSE(gctest::FileExists(scratch / "img000.PNG")) << "the counter wrapped";

    // A template without the counter is not held back by it.
    path.SetTemplate((scratch.Path() + "\\shot.").c_str());
    r = ReserveUsualName(path, counter, format);
    EXPECT_TRUE(r.Reserved());
    EXPECT_FALSE(r.counterAtEnd);

    // The floppy name carries the counter too.
    counter = lastCounterValue;
    r = ReserveFloppyName(path, counter, format);
    EXPECT_TRUE(r.counterAtEnd);
}

TEST_F(NameReservationTest, ADeviceNameReservesNothing) {
    const char* const devices[] = {"NUL.", "nul.", "CON.", "PRN.", "AUX.", "COM1.", "com9.", "LPT1.", "LPT9.",
                                   "NUL.tar.", "CON ."};
    for (const char* device : devices) {
        path.SetTemplate((scratch.Path() + "\\" + device).c_str());
        SetLastError(0);
        ReservedName r = ReserveUsualName(path, counter, format);
        EXPECT_FALSE(r.Reserved()) << device;
        EXPECT_FALSE(r.counterAtEnd) << device;
        EXPECT_EQ(notDiskFileError, GetLastError()) << device;
    }
    // Names that only begin like a device are ordinary files.
    const char* const ordinary[] = {"NULL.", "CONSOLE.", "COM10.", "LPT.", "AUXX.", "NUL"};
    for (const char* name : ordinary) {
        path.SetTemplate((scratch.Path() + "\\" + name).c_str());
        ReservedName r = ReserveUsualName(path, counter, format);
        EXPECT_TRUE(r.Reserved()) << name << ": " << GetLastError();
    }
}

// Names outside a disk's file namespace are refused by their text, before anything is
// opened; disk paths in every spelling the system takes stay allowed.
TEST(NamesNoDiskFile, RefusesEveryNamespaceButADisksFiles) {
    const char* const refused[] = {
        "\\\\.\\pipe\\gc\\img000.PNG", "//./pipe/gc/img000.PNG", "\\\\.\\mailslot\\m", "\\\\.\\C:\\shots\\img.PNG",
        "\\\\.\\NUL", "\\\\.", "\\\\?\\GLOBALROOT\\Device\\NamedPipe\\gc", "\\\\?\\globalroot\\x", "\\\\?\\pipe\\gc",
        "\\??\\GLOBALROOT\\x", "\\\\?\\C:", "\\\\?\\CONIN$", "CONIN$", "conout$.png", "C:\\shots\\CONIN$",
        "C:\\shots\\CON\\img.PNG", "shots/nul.tar/x.PNG", "C:\\shots\\COM1 .x\\img.PNG", "\\\\server\\pipe\\gc",
        "\\\\localhost\\PIPE\\gc\\img.PNG", "//server/pipe/gc", "\\\\?\\UNC\\server\\pipe\\gc",
        "\\\\server\\mailslot\\m", "\\\\*\\mailslot\\m", "\\\\server\\IPC$\\x", "NUL.", "LPT9.GIF",
    };
    for (const char* name : refused) EXPECT_TRUE(NamesNoDiskFile(name)) << name;
    const char* const allowed[] = {
        "C:\\shots\\img.PNG", "C:/shots/img.PNG", "Z:/shots/2027/img000.PNG", "shots\\img.PNG", "img.PNG",
        "\\shots\\img.PNG", "\\\\?\\C:\\shots\\img.PNG", "\\??\\C:\\shots\\img.PNG",
        "\\\\?\\UNC\\server\\share\\img.PNG", "\\\\server\\share\\img.PNG", "//server/share/img.PNG",
        "\\\\server\\share\\pipe\\img.PNG", "C:\\pipe\\img.PNG", "C:\\shots\\CONSOLE\\img.PNG",
        "C:\\shots\\CONIN$PNG", "C:\\shots\\COM10.PNG", "C:\\..\\img.PNG",
        "\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\img.PNG",
    };
    for (const char* name : allowed) EXPECT_FALSE(NamesNoDiskFile(name)) << name;
}

// A pipe's server waiting for its one client: whether anybody connected is asked of it
// without waiting, and then by connecting ourselves, which only a pipe never opened
// before lets us do.
class PipeServer {
public:
    explicit PipeServer(const std::string& pipeName) : name(pipeName) {
        event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        pipe = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE | PIPE_WAIT,
                                1, 0, 4096, 0, nullptr);
        overlapped.hEvent = event;
        waiting = pipe != INVALID_HANDLE_VALUE && !ConnectNamedPipe(pipe, &overlapped) &&
                  GetLastError() == ERROR_IO_PENDING;
    }
    ~PipeServer() {
        if (pipe != INVALID_HANDLE_VALUE) {
            CancelIo(pipe);
            CloseHandle(pipe);
        }
        CloseHandle(event);
    }
    bool Waiting() const { return waiting; }
    // Whether a client came before us.
    bool SawClient() {
        if (WaitForSingleObject(event, 0) == WAIT_OBJECT_0) return true;
        HANDLE ours = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (ours == INVALID_HANDLE_VALUE) return true;  // its one instance is taken
        CloseHandle(ours);
        return false;
    }

private:
    std::string name;
    HANDLE pipe = INVALID_HANDLE_VALUE;
    HANDLE event = nullptr;
    OVERLAPPED overlapped = {};
    bool waiting = false;
};

TEST_F(NameReservationTest, APipesServerSeesNoConnectionFromATemplateThatNamesIt) {
    const std::string unique = "gc-reserve-" + std::to_string(GetCurrentProcessId());
    struct Case { std::string pipe; std::string templateName; int counter; };
    const Case cases[] = {
        {"\\\\.\\pipe\\" + unique + "-img000.PNG", "\\\\.\\pipe\\" + unique + "-img$TTL.", 0},
        {"\\\\.\\pipe\\" + unique + "-img001.PNG", "//./pipe/" + unique + "-img$TTL.", 1},
        // The folder would be made first: opening that name would connect too.
        {"\\\\.\\pipe\\" + unique + "-dir", "\\\\.\\pipe\\" + unique + "-dir\\img$TTL.", 0},
        {"\\\\.\\pipe\\" + unique + "-root", "\\\\?\\GLOBALROOT\\Device\\NamedPipe\\" + unique + "-root\\x.", 0},
    };
    for (const Case& c : cases) {
        PipeServer server(c.pipe);
        ASSERT_TRUE(server.Waiting()) << c.pipe;
        path.SetTemplate(c.templateName.c_str());
        counter = c.counter;
        SetLastError(0);
        ReservedName r = ReserveUsualName(path, counter, format);
        EXPECT_FALSE(r.Reserved()) << c.templateName;
        EXPECT_EQ(notDiskFileError, GetLastError()) << c.templateName;
        EXPECT_FALSE(server.SawClient()) << c.templateName << " connected to " << c.pipe;
    }
}

TEST_F(NameReservationTest, TheFloppyNameWithoutADriveReservesNothing) {
    if (GetDriveTypeA("A:\\") != DRIVE_NO_ROOT_DIR) GTEST_SKIP() << "this machine has a drive A:";
    counter = 12;
    ReservedName r = ReserveFloppyName(path, counter, format);
    EXPECT_FALSE(r.Reserved());
    EXPECT_EQ("A:\\12PNG", Name(r));
    EXPECT_NE(0u, GetLastError());
}

TEST_F(NameReservationTest, AReservationThatIsNotKeptLeavesNothing) {
    path.SetTemplate((scratch.Path() + "\\img$TTL.").c_str());
    {
        // A save that fails, or ends before the picture is complete.
        ReservedName r = ReserveUsualName(path, counter, format);
        ASSERT_TRUE(r.Reserved());
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(r.File(), "half a picture", 14, &written, nullptr));
        EXPECT_TRUE(gctest::FileExists(scratch / "img000.PNG")) << "the name is not taken while the save runs";
    }
    EXPECT_FALSE(gctest::FileExists(scratch / "img000.PNG")) << "a picture that was not kept stayed";
    ReservedName discarded = ReserveUsualName(path, counter, format);
    ASSERT_TRUE(discarded.Reserved());
    discarded.Discard();
    EXPECT_FALSE(gctest::FileExists(scratch / "img000.PNG"));
}

TEST_F(NameReservationTest, AStreamNameReservesNothing) {
    const std::string folder = scratch.Path();
    for (const char* name : {"\\x.png:stream$TTL.", "\\a:b.", "\\x.PNG::$DATA."}) {
        path.SetTemplate((folder + name).c_str());
        SetLastError(0);
        ReservedName r = ReserveUsualName(path, counter, format);
        EXPECT_FALSE(r.Reserved()) << name;
        EXPECT_EQ(streamNameError, GetLastError()) << name;
    }
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*.*").c_str(), &found);
    size_t entries = 0;
    for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileA(search, &found)) ++entries;
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    EXPECT_EQ(2u, entries) << "files were made for stream names";  // "." and ".."
    // The drive's colon is no stream, also behind the long-path prefix.
    EXPECT_FALSE(NamesStream("C:\\shots\\img.PNG"));
    EXPECT_FALSE(NamesStream("\\\\?\\C:\\shots\\img.PNG"));
    EXPECT_FALSE(NamesStream("shots\\img.PNG"));
    EXPECT_TRUE(NamesStream("C:\\shots\\img.PNG:s"));
    EXPECT_TRUE(NamesStream("shots:s\\img.PNG"));
}

}  // namespace
