// The image writers on the real GDI and GDI+: BMP files are checked byte by byte against
// the file layout and read back by GDI+ as an independent decoder; the GDI+ formats are
// saved, loaded again and compared.
#include "output/ImageEncoders.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using gctest::BitmapPixels;
using gctest::ComparePixels;
using gctest::FileExists;
using gctest::LoadImagePixels;
using gctest::Pixels;
using gctest::ReadFileBytes;
using gctest::ScratchDir;
using gctest::WriteFileBytes;

namespace {

// One encoder object for the whole program, as the application has it: GDI+ is started
// once and never shut down.
ImageEncoders& Encoders() {
    static ImageEncoders encoders;
    return encoders;
}

bool RunningOnWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

uint32_t Dword(const std::vector<unsigned char>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

unsigned Word(const std::vector<unsigned char>& b, size_t at) {
    return unsigned(b[at]) | unsigned(b[at + 1]) << 8;
}

// A deterministic byte sequence, so that every pixel and palette entry differs from
// its neighbours.
struct Noise {
    uint32_t state;
    unsigned char Next() {
        state = state * 1103515245u + 12345u;
        return static_cast<unsigned char>(state >> 16);
    }
};

// A bottom-up DIB section of the given depth filled with noise (16 bits: 5-5-5, top bit
// clear; 32 bits: the unused byte clear), with a noise palette up to 8 bits. *bits
// receives the pixel memory, which is the layout a BMP file stores.
HBITMAP MakeDib(int bitsPerPixel, int width, int height, const unsigned char** bits,
                std::vector<RGBQUAD>* palette) {
    std::vector<unsigned char> block(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* info = reinterpret_cast<BITMAPINFO*>(block.data());
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = width;
    info->bmiHeader.biHeight = height;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = WORD(bitsPerPixel);
    info->bmiHeader.biCompression = BI_RGB;
    Noise noise = {uint32_t(bitsPerPixel * 7919 + width)};
    palette->clear();
    if (bitsPerPixel <= 8) {
        for (int i = 0; i < (1 << bitsPerPixel); ++i) {
            RGBQUAD q = {noise.Next(), noise.Next(), noise.Next(), 0};
            palette->push_back(q);
            info->bmiColors[i] = q;
        }
    }
    void* memory = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &memory, nullptr, 0);
    if (!dib) return nullptr;
    // Row padding stays zero, as GDI leaves it in what it returns.
    const size_t row = ((size_t(bitsPerPixel) * width + 31) & ~size_t(31)) / 8;
    const size_t usedBits = size_t(bitsPerPixel) * width;
    auto* p = static_cast<unsigned char*>(memory);
    std::memset(p, 0, row * height);
    for (int y = 0; y < height; ++y) {
        unsigned char* line = p + row * y;
        for (size_t i = 0; i < (usedBits + 7) / 8; ++i) {
            unsigned char v = noise.Next();
            if (bitsPerPixel == 16 && i % 2 == 1) v &= 0x7F;
            if (bitsPerPixel == 32 && i % 4 == 3) v = 0;
            line[i] = v;
        }
        if (usedBits % 8) line[usedBits / 8] &= static_cast<unsigned char>(0xFF00 >> (usedBits % 8));
    }
    GdiFlush();
    *bits = p;
    return dib;
}

// A bitmap of the kind the grabber makes (compatible with the screen), painted with
// a pattern of many colours.
HBITMAP MakeScreenBitmap(int width, int height) {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    std::vector<uint32_t> pattern(size_t(width) * height);
    Noise noise = {42};
    for (size_t i = 0; i < pattern.size(); ++i) {
        // Blocks of 4 x 4 pixels of one colour give JPEG something to compress.
        size_t x = i % width, y = i / width;
        uint32_t c = uint32_t((x / 4) * 37 + (y / 4) * 91) * 2654435761u;
        pattern[i] = (c ^ (noise.Next() & 0x03)) & 0x00FFFFFF;
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBits(screen, bitmap, 0, UINT(height), pattern.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

// The memory device context the grabber passes with its capture.
struct MemoryDC {
    HDC dc;
    MemoryDC() {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
    }
    ~MemoryDC() { DeleteDC(dc); }
};

// ---------------------------------------------------------------------------------------
// BMP writer

struct BmpCase {
    int bitsPerPixel, width, height;
    uint32_t sizeImage, offBits, fileSize, colours;
};

void PrintTo(const BmpCase& c, std::ostream* os) {
    *os << c.bitsPerPixel << " bpp " << c.width << "x" << c.height;
}

class BmpLayout : public testing::TestWithParam<BmpCase> {};

// Every header field, the colour table, the pixel rows and an independent decoding.
TEST_P(BmpLayout, FileMatchesTheLayoutAndDecodesToTheSamePixels) {
    const BmpCase c = GetParam();
    ScratchDir dir("gc-bmp");
    const std::string name = dir / "layout.bmp";
    const unsigned char* bits = nullptr;
    std::vector<RGBQUAD> palette;
    HBITMAP dib = MakeDib(c.bitsPerPixel, c.width, c.height, &bits, &palette);
    ASSERT_NE(dib, nullptr);
    MemoryDC memory;

    ASSERT_EQ(Encoders().SaveBmp(memory.dc, dib, name.c_str()), 0) << GetLastError();
    std::vector<unsigned char> file = ReadFileBytes(name);
    ASSERT_EQ(file.size(), c.fileSize);

    EXPECT_EQ(Word(file, 0), 0x4D42u);
    EXPECT_EQ(Dword(file, 2), c.fileSize);
    EXPECT_EQ(Dword(file, 6), 0u);  // both reserved words
    EXPECT_EQ(Dword(file, 10), c.offBits);
    EXPECT_EQ(Dword(file, 14), 40u);
    EXPECT_EQ(int32_t(Dword(file, 18)), c.width);
    EXPECT_EQ(int32_t(Dword(file, 22)), c.height);  // positive: bottom row first
    EXPECT_EQ(Word(file, 26), 1u);
    EXPECT_EQ(Word(file, 28), unsigned(c.bitsPerPixel));
    EXPECT_EQ(Dword(file, 30), uint32_t(BI_RGB));
    EXPECT_EQ(Dword(file, 34), c.sizeImage);
    EXPECT_EQ(Dword(file, 38), 0u);
    EXPECT_EQ(Dword(file, 42), 0u);
    EXPECT_EQ(Dword(file, 46), c.colours);
    EXPECT_EQ(Dword(file, 50), 0u);

    // The colour table: the palette for up to 8 bits, zero bytes for 16.
    for (uint32_t i = 0; i < c.colours; ++i) {
        const size_t at = 54 + 4 * size_t(i);
        uint32_t expected = 0;
        if (!palette.empty()) {
            const RGBQUAD& q = palette[i];
            expected = uint32_t(q.rgbBlue) | uint32_t(q.rgbGreen) << 8 | uint32_t(q.rgbRed) << 16;
        }
        ASSERT_EQ(Dword(file, at), expected) << "colour entry " << i;
    }
    // The pixel rows are the DIB's own memory, which is bottom-up with rounded rows.
    ASSERT_EQ(std::memcmp(file.data() + c.offBits, bits, c.sizeImage), 0);

    Pixels expected = BitmapPixels(dib), decoded;
    ASSERT_TRUE(LoadImagePixels(name, &decoded));
    if (c.bitsPerPixel == 16) {
        // GDI and GDI+ widen 5-bit channels to 8 bits differently; compare what a
        // 5-5-5 pixel carries.
        for (uint32_t& v : expected.data) v &= 0xF8F8F8;
        for (uint32_t& v : decoded.data) v &= 0xF8F8F8;
    }
    EXPECT_EQ(ComparePixels(expected, decoded), "");
    DeleteObject(dib);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, BmpLayout,
    testing::Values(BmpCase{24, 1024, 768, 2359296, 54, 2359350, 0},
                    BmpCase{32, 1024, 768, 3145728, 54, 3145782, 0},
                    BmpCase{16, 1024, 768, 1572864, 262198, 1835062, 65536},
                    BmpCase{8, 1024, 768, 786432, 1078, 787510, 256},
                    BmpCase{4, 1024, 768, 393216, 118, 393334, 16},
                    BmpCase{1, 1024, 768, 98304, 62, 98366, 2},
                    // Narrow rows are rounded up to whole 4-byte words.
                    BmpCase{16, 3, 5, 8 * 5, 262198, 262198 + 40, 65536},
                    BmpCase{24, 1, 5, 4 * 5, 54, 54 + 20, 0},
                    BmpCase{1, 33, 2, 8 * 2, 62, 62 + 16, 2}));

// A capture as the grabber makes it: top half red, bottom half blue. The first pixel row
// in the file is the bottom one, and GDI+ reads the whole picture back unchanged.
TEST(SaveBmp, ScreenBitmapIsStoredBottomRowFirst) {
    ScratchDir dir("gc-bmp");
    const std::string name = dir / "capture.bmp";
    HBITMAP bitmap = MakeScreenBitmap(16, 8);
    MemoryDC memory;
    HGDIOBJ old = SelectObject(memory.dc, bitmap);
    RECT top = {0, 0, 16, 4}, bottom = {0, 4, 16, 8};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(memory.dc, &top, red);
    FillRect(memory.dc, &bottom, blue);
    SelectObject(memory.dc, old);  // the grabber deselects its bitmap before the save
    DeleteObject(red);
    DeleteObject(blue);

    ASSERT_EQ(Encoders().SaveBmp(memory.dc, bitmap, name.c_str()), 0);
    std::vector<unsigned char> file = ReadFileBytes(name);
    ASSERT_GE(file.size(), 58u);
    const size_t pixels = Dword(file, 10);
    EXPECT_EQ(Dword(file, pixels) & 0x00FFFFFF, 0x000000FFu) << "blue first";
    EXPECT_EQ(Dword(file, file.size() - 4) & 0x00FFFFFF, 0x00FF0000u) << "red last";

    Pixels decoded;
    ASSERT_TRUE(LoadImagePixels(name, &decoded));
    EXPECT_EQ(ComparePixels(BitmapPixels(bitmap), decoded), "");
    DeleteObject(bitmap);
}

TEST(SaveBmp, ReplacesAnExistingFileWhole) {
    ScratchDir dir("gc-bmp");
    const std::string name = dir / "old.bmp";
    ASSERT_TRUE(WriteFileBytes(name, std::string(100000, 'x')));
    HBITMAP bitmap = MakeScreenBitmap(8, 8);
    MemoryDC memory;

    ASSERT_EQ(Encoders().SaveBmp(memory.dc, bitmap, name.c_str()), 0);
    std::vector<unsigned char> file = ReadFileBytes(name);
    ASSERT_GE(file.size(), 54u);
    EXPECT_EQ(Word(file, 0), 0x4D42u);
    EXPECT_EQ(file.size(), Dword(file, 2)) << "no bytes of the old file remain";
    DeleteObject(bitmap);
}

TEST(SaveBmp, MissingFolderFailsWithPathNotFound) {
    ScratchDir dir("gc-bmp");
    HBITMAP bitmap = MakeScreenBitmap(8, 8);
    MemoryDC memory;
    const std::string name = dir / "missing\\x.bmp";

    SetLastError(0);
    EXPECT_EQ(Encoders().SaveBmp(memory.dc, bitmap, name.c_str()), 1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(gctest::DirectoryExists(dir / "missing"));
    DeleteObject(bitmap);
}

TEST(SaveBmp, NullBitmapFailsWithoutAFile) {
    ScratchDir dir("gc-bmp");
    const std::string name = dir / "empty.bmp";
    MemoryDC memory;

    SetLastError(0);
    EXPECT_EQ(Encoders().SaveBmp(memory.dc, nullptr, name.c_str()), 1);
    EXPECT_NE(GetLastError(), DWORD(ERROR_SUCCESS));
    EXPECT_FALSE(FileExists(name));
}

// GetDIBits fails for a device context that is not (or no longer) valid. The failure is
// reported, and neither a new file appears nor an existing one is touched.
TEST(SaveBmp, PixelFetchFailureWritesNothing) {
    ScratchDir dir("gc-bmp");
    HBITMAP bitmap = MakeScreenBitmap(8, 8);
    HDC screen = GetDC(nullptr);
    HDC deleted = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    DeleteDC(deleted);
    const std::string existing = dir / "kept.bmp";
    ASSERT_TRUE(WriteFileBytes(existing, "previous picture"));

    const struct {
        const char* label;
        HDC dc;
    } cases[] = {{"null device context", nullptr}, {"deleted device context", deleted}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string fresh = dir / "fresh.bmp";
        SetLastError(0);
        EXPECT_EQ(Encoders().SaveBmp(c.dc, bitmap, fresh.c_str()), 1);
        EXPECT_NE(GetLastError(), DWORD(ERROR_SUCCESS));
        EXPECT_FALSE(FileExists(fresh));

        SetLastError(0);
        EXPECT_EQ(Encoders().SaveBmp(c.dc, bitmap, existing.c_str()), 1);
        EXPECT_NE(GetLastError(), DWORD(ERROR_SUCCESS));
        std::vector<unsigned char> kept = ReadFileBytes(existing);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "previous picture");
    }
    DeleteObject(bitmap);
}

// A write that fails after the file was opened: the target is a pipe whose server reads
// the file header and then disconnects, so the pixel write cannot complete. The save
// reports the failure with the write's own code instead of success.
struct PipeServer {
    HANDLE pipe;
    HANDLE thread;
    static DWORD WINAPI Serve(void* self) {
        HANDLE pipe = static_cast<PipeServer*>(self)->pipe;
        if (ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) {
            char header[14];
            DWORD read = 0;
            ReadFile(pipe, header, sizeof header, &read, nullptr);
            DisconnectNamedPipe(pipe);
        }
        return 0;
    }
};

TEST(SaveBmp, FailedWriteIsReportedWithItsCode) {
    char name[64];
    wsprintfA(name, "\\\\.\\pipe\\gc-output-%lu", GetCurrentProcessId());
    PipeServer server;
    server.pipe = CreateNamedPipeA(name, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0,
                                   4096, 0, nullptr);
    ASSERT_NE(server.pipe, INVALID_HANDLE_VALUE);
    server.thread = CreateThread(nullptr, 0, PipeServer::Serve, &server, 0, nullptr);
    ASSERT_NE(server.thread, nullptr);
    HBITMAP bitmap = MakeScreenBitmap(512, 512);  // far more than the pipe buffers
    MemoryDC memory;

    SetLastError(0);
    EXPECT_EQ(Encoders().SaveBmp(memory.dc, bitmap, name), 1);
    const DWORD code = GetLastError();
    EXPECT_TRUE(code == ERROR_PIPE_NOT_CONNECTED || code == ERROR_NO_DATA ||
                code == ERROR_BROKEN_PIPE)
        << "last error " << code;

    // The server ends once the client is gone; unblock it if the save never connected.
    if (WaitForSingleObject(server.thread, 10000) != WAIT_OBJECT_0) {
        HANDLE client = CreateFileA(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (client != INVALID_HANDLE_VALUE) CloseHandle(client);
        WaitForSingleObject(server.thread, 10000);
    }
    CloseHandle(server.thread);
    CloseHandle(server.pipe);
    DeleteObject(bitmap);
}

// ---------------------------------------------------------------------------------------
// GDI+ writers

TEST(GdiplusEncoders, AllThreeAreFoundByMimeType) {
    const CLSID zero = {};
    EXPECT_NE(std::memcmp(&Encoders().pngEncoder, &zero, sizeof zero), 0);
    EXPECT_NE(std::memcmp(&Encoders().jpegEncoder, &zero, sizeof zero), 0);
    EXPECT_NE(std::memcmp(&Encoders().gifEncoder, &zero, sizeof zero), 0);
    CLSID none = {};
    EXPECT_EQ(ImageEncoders::FindEncoderClsid(L"image/x-none", &none), -1);
    EXPECT_EQ(ImageEncoders::FindEncoderClsid(L"IMAGE/PNG", &none), -1) << "case-sensitive";
}

TEST(GdiplusEncoders, PngIsPixelExactAndGifKeepsTheSize) {
    ScratchDir dir("gc-gdip");
    HBITMAP bitmap = MakeScreenBitmap(64, 48);
    const Pixels original = BitmapPixels(bitmap);

    const std::string png = dir / "round.png";
    ASSERT_EQ(Encoders().SavePng(bitmap, png.c_str()), 0);
    Pixels decoded;
    ASSERT_TRUE(LoadImagePixels(png, &decoded));
    EXPECT_EQ(ComparePixels(original, decoded), "");

    const std::string gif = dir / "round.gif";
    ASSERT_EQ(Encoders().SaveGif(bitmap, gif.c_str()), 0);
    ASSERT_TRUE(LoadImagePixels(gif, &decoded));
    EXPECT_EQ(decoded.width, 64);
    EXPECT_EQ(decoded.height, 48);
    std::vector<unsigned char> bytes = ReadFileBytes(gif);
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "GIF");
    DeleteObject(bitmap);
}

// The quality reaches the encoder: both files decode, and the lower quality is smaller.
TEST(GdiplusEncoders, JpegQualityReachesTheEncoder) {
    ScratchDir dir("gc-gdip");
    HBITMAP bitmap = MakeScreenBitmap(128, 96);
    const std::string best = dir / "q100.jpg", usual = dir / "q75.jpg";

    ASSERT_EQ(Encoders().SaveJpeg(bitmap, best.c_str(), 100), 0);
    ASSERT_EQ(Encoders().SaveJpeg(bitmap, usual.c_str(), 75), 0);
    Pixels decoded;
    ASSERT_TRUE(LoadImagePixels(best, &decoded));
    EXPECT_EQ(decoded.width, 128);
    ASSERT_TRUE(LoadImagePixels(usual, &decoded));
    EXPECT_EQ(decoded.height, 96);
    const size_t usualSize = ReadFileBytes(usual).size(), bestSize = ReadFileBytes(best).size();
    DeleteObject(bitmap);
    if (RunningOnWine() && usualSize == bestSize) {
        GTEST_SKIP() << "Wine's GDI+ ignores the JPEG quality parameter";
    }
    EXPECT_LT(usualSize, bestSize);
}

// An encoder that was not found (zero CLSID) fails the save and leaves no file behind.
TEST(GdiplusEncoders, MissingEncoderFails) {
    ScratchDir dir("gc-gdip");
    ImageEncoders encoders;
    encoders.gifEncoder = CLSID();
    HBITMAP bitmap = MakeScreenBitmap(8, 8);
    const std::string name = dir / "none.gif";

    EXPECT_NE(encoders.SaveGif(bitmap, name.c_str()), 0);
    EXPECT_FALSE(FileExists(name));
    DeleteObject(bitmap);
}

TEST(GdiplusEncoders, NullBitmapFails) {
    ScratchDir dir("gc-gdip");
    const std::string name = dir / "null.png";
    EXPECT_NE(Encoders().SavePng(nullptr, name.c_str()), 0);
    EXPECT_FALSE(FileExists(name));
}

// Names reach GDI+ as given: a plain name lands in the current directory, and a name
// whose backslashes matter (the \\?\ prefix, like a UNC name) still works.
TEST(GdiplusEncoders, NamesArePassedUnchanged) {
    ScratchDir dir("gc-gdip");
    HBITMAP bitmap = MakeScreenBitmap(8, 8);
    char previous[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryA(MAX_PATH, previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA(dir.Path().c_str()));
    EXPECT_EQ(Encoders().SavePng(bitmap, "plain.png"), 0);
    SetCurrentDirectoryA(previous);
    EXPECT_TRUE(FileExists(dir / "plain.png"));
    EXPECT_STREQ(Encoders().encoderPath, "plain.png");

    const std::string prefixed = "\\\\?\\" + (dir / "prefixed.png");
    EXPECT_EQ(Encoders().SavePng(bitmap, prefixed.c_str()), 0);
    EXPECT_TRUE(FileExists(dir / "prefixed.png"));
    EXPECT_EQ(Encoders().encoderPath, prefixed);
    DeleteObject(bitmap);
}

// Every writer takes names up to 259 characters and refuses longer ones cleanly.
TEST(AllWriters, NamesUpToTheLimitWorkAndLongerOnesAreRefused) {
    ScratchDir dir("gc-long");
    HBITMAP bitmap = MakeScreenBitmap(8, 8);
    MemoryDC memory;
    ImageEncoders& e = Encoders();
    const struct {
        const char* ending;
        int (*save)(ImageEncoders&, HDC, HBITMAP, const char*);
    } writers[] = {
        {".bmp", [](ImageEncoders& x, HDC dc, HBITMAP b, const char* n) { return x.SaveBmp(dc, b, n); }},
        {".png", [](ImageEncoders& x, HDC, HBITMAP b, const char* n) { return x.SavePng(b, n); }},
        {".jpg", [](ImageEncoders& x, HDC, HBITMAP b, const char* n) { return x.SaveJpeg(b, n, 75); }},
        {".gif", [](ImageEncoders& x, HDC, HBITMAP b, const char* n) { return x.SaveGif(b, n); }},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.ending);
        std::string base = dir.Path() + "\\";
        std::string longest = base + std::string(259 - base.size() - 4, 'n') + w.ending;
        ASSERT_EQ(longest.size(), 259u);
        EXPECT_EQ(w.save(e, memory.dc, bitmap, longest.c_str()), 0) << GetLastError();
        EXPECT_TRUE(FileExists(longest));

        std::string tooLong = base + std::string(260 - base.size() - 4, 'm') + w.ending;
        ASSERT_EQ(tooLong.size(), 260u);
        SetLastError(0);
        EXPECT_NE(w.save(e, memory.dc, bitmap, tooLong.c_str()), 0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
        EXPECT_FALSE(FileExists(tooLong));
    }
    DeleteObject(bitmap);
}

}  // namespace
