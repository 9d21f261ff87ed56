// The image writers on the real GDI: BMP files are checked byte by byte against the file
// layout and read back by GDI+ and ImageMagick; PNG, JPEG and GIF files are judged by
// ImageMagick against the source pixels.
#include "output/ImageEncoders.h"

#include "output/DiskFile.h"
#include "support/ImageMagick.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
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

// A bitmap of the screen's kind filled from a function of (x, y) giving 0x00RRGGBB.
template <typename Colour>
HBITMAP PaintedBitmap(int width, int height, Colour colour) {
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) pixels[size_t(y) * width + x] = colour(x, y) & 0xFFFFFF;
    }
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBits(screen, bitmap, 0, UINT(height), pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

// A bitmap of the kind the grabber makes (compatible with the screen), painted with
// a pattern of many colours.
HBITMAP MakeScreenBitmap(int width, int height) {
    Noise noise = {42};
    return PaintedBitmap(width, height, [&noise](int x, int y) {
        // Blocks of 4 x 4 pixels of one colour give JPEG something to compress.
        uint32_t c = uint32_t((x / 4) * 37 + (y / 4) * 91) * 2654435761u;
        return c ^ (noise.Next() & 0x03);
    });
}

// What ImageMagick decodes from the file against the bitmap's pixels: "" when equal,
// else the first difference.
std::string ImageMagickDifference(const std::string& file, HBITMAP bitmap) {
    Pixels decoded;
    if (!gctest::DecodeWithImageMagick(file, &decoded)) return "ImageMagick cannot read " + file;
    return ComparePixels(BitmapPixels(bitmap), decoded);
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

    ASSERT_EQ(Encoders().Write(formatBmp, memory.dc, dib, {name.c_str(), nullptr}), 0) << GetLastError();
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
TEST(BmpWriter, ScreenBitmapIsStoredBottomRowFirst) {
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

    ASSERT_EQ(Encoders().Write(formatBmp, memory.dc, bitmap, {name.c_str(), nullptr}), 0);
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

// The arrow cursor drawn into a capture, as the grabber draws it, leaves 255 in the
// fourth byte of the pixels around it and 0 elsewhere. Viewers read that byte as alpha
// when it is not the same everywhere: the file keeps 0 in every pixel, and ImageMagick
// reads an opaque picture with the capture's own colours.
TEST(BmpWriter, ThirtyTwoBitPixelsCarryNoAlpha) {
    ScratchDir dir("gc-bmp");
    const std::string name = dir / "cursor.bmp";
    HBITMAP bitmap = MakeScreenBitmap(64, 48);
    MemoryDC memory;
    HGDIOBJ old = SelectObject(memory.dc, bitmap);
    ASSERT_TRUE(DrawIconEx(memory.dc, 20, 10, LoadCursor(nullptr, IDC_ARROW), 0, 0, 0, nullptr, DI_NORMAL));
    SelectObject(memory.dc, old);

    ASSERT_EQ(Encoders().Write(formatBmp, memory.dc, bitmap, {name.c_str(), nullptr}), 0);
    std::vector<unsigned char> file = ReadFileBytes(name);
    ASSERT_EQ(Word(file, 28), 32u);
    const size_t start = Dword(file, 10);
    ASSERT_EQ(file.size(), start + 64 * 48 * 4);
    size_t nonZero = 0;
    for (size_t i = start + 3; i < file.size(); i += 4) nonZero += file[i] != 0;
    EXPECT_EQ(nonZero, 0u);

    EXPECT_EQ(gctest::IdentifyWithImageMagick(name, "%[opaque]"), "true");
    EXPECT_EQ(ImageMagickDifference(name, bitmap), "");
    DeleteObject(bitmap);
}

TEST(BmpWriter, ReplacesAnExistingFileWhole) {
    ScratchDir dir("gc-bmp");
    const std::string name = dir / "old.bmp";
    ASSERT_TRUE(WriteFileBytes(name, std::string(100000, 'x')));
    HBITMAP bitmap = MakeScreenBitmap(8, 8);
    MemoryDC memory;

    ASSERT_EQ(Encoders().Write(formatBmp, memory.dc, bitmap, {name.c_str(), nullptr}), 0);
    std::vector<unsigned char> file = ReadFileBytes(name);
    ASSERT_GE(file.size(), 54u);
    EXPECT_EQ(Word(file, 0), 0x4D42u);
    EXPECT_EQ(file.size(), Dword(file, 2)) << "no bytes of the old file remain";
    DeleteObject(bitmap);
}

TEST(BmpWriter, MissingFolderFailsWithPathNotFound) {
    ScratchDir dir("gc-bmp");
    HBITMAP bitmap = MakeScreenBitmap(8, 8);
    MemoryDC memory;
    const std::string name = dir / "missing\\x.bmp";

    SetLastError(0);
    EXPECT_EQ(Encoders().Write(formatBmp, memory.dc, bitmap, {name.c_str(), nullptr}), 1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(gctest::DirectoryExists(dir / "missing"));
    DeleteObject(bitmap);
}

TEST(BmpWriter, NullBitmapFailsWithoutAFile) {
    ScratchDir dir("gc-bmp");
    const std::string name = dir / "empty.bmp";
    MemoryDC memory;

    SetLastError(0);
    EXPECT_EQ(Encoders().Write(formatBmp, memory.dc, nullptr, {name.c_str(), nullptr}), 1);
    EXPECT_NE(GetLastError(), DWORD(ERROR_SUCCESS));
    EXPECT_FALSE(FileExists(name));
}

// GetDIBits fails for a device context that is not (or no longer) valid. The failure is
// reported, and neither a new file appears nor an existing one is touched.
TEST(BmpWriter, PixelFetchFailureWritesNothing) {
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
        EXPECT_EQ(Encoders().Write(formatBmp, c.dc, bitmap, {fresh.c_str(), nullptr}), 1);
        EXPECT_NE(GetLastError(), DWORD(ERROR_SUCCESS));
        EXPECT_FALSE(FileExists(fresh));

        SetLastError(0);
        EXPECT_EQ(Encoders().Write(formatBmp, c.dc, bitmap, {existing.c_str(), nullptr}), 1);
        EXPECT_NE(GetLastError(), DWORD(ERROR_SUCCESS));
        std::vector<unsigned char> kept = ReadFileBytes(existing);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "previous picture");
    }
    DeleteObject(bitmap);
}

// A write that fails after the file was opened: the target is a pipe whose server reads
// the file header and then disconnects, so the pixel write cannot complete. The save
// reports the failure with the write's own code instead of success. The pipe is handed
// in open, as a reserved file is: by its name it is refused as no disk file.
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

TEST(BmpWriter, FailedWriteIsReportedWithItsCode) {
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

    HANDLE client = CreateFileA(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE) << GetLastError();
    SetLastError(0);
    EXPECT_EQ(Encoders().Write(formatBmp, memory.dc, bitmap, {nullptr, client}), 1);
    const DWORD code = GetLastError();
    EXPECT_TRUE(code == ERROR_PIPE_NOT_CONNECTED || code == ERROR_NO_DATA ||
                code == ERROR_BROKEN_PIPE)
        << "last error " << code;
    CloseHandle(client);

    WaitForSingleObject(server.thread, 10000);
    CloseHandle(server.thread);
    CloseHandle(server.pipe);
    DeleteObject(bitmap);
}

// A name that opens no regular file on a disk swallows the picture: every writer refuses
// it, a device by its name before anything is opened, a pipe by the type it opens as.
TEST(AllWriters, ANameThatIsNoDiskFileIsRefused) {
    HBITMAP bitmap = MakeScreenBitmap(16, 16);
    MemoryDC memory;

    // A pipe takes one client: opened once, it is refused by its type.
    char pipeName[64];
    wsprintfA(pipeName, "\\\\.\\pipe\\gc-nodisk-%lu", GetCurrentProcessId());
    HANDLE pipe = CreateNamedPipeA(pipeName, PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 4096, 0,
                                   nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    SetLastError(0);
    EXPECT_EQ(1, Encoders().Write(formatBmp, memory.dc, bitmap, {pipeName, nullptr}));
    EXPECT_EQ(notDiskFileError, GetLastError()) << pipeName;
    CloseHandle(pipe);

    gctest::ScratchDir scratch("nodisk");
    const std::string devices[] = {scratch / "NUL.BMP", scratch / "con.png", scratch / "COM1.JPG", "LPT9.GIF", "AUX"};
    for (const std::string& name : devices) {
        const struct {
            const char* label;
            unsigned int format;
        } writers[] = {{"BMP", formatBmp}, {"PNG", formatPng}, {"JPEG", formatJpeg}, {"GIF", formatGif}};
        for (const auto& w : writers) {
            SetLastError(0);
            EXPECT_EQ(1, Encoders().Write(w.format, memory.dc, bitmap, {name.c_str(), nullptr}, 75))
                << w.label << " into " << name;
            EXPECT_EQ(notDiskFileError, GetLastError()) << w.label << " into " << name;
        }
    }
    DeleteObject(bitmap);
}

// ---------------------------------------------------------------------------------------
// PNG, JPEG and GIF, judged by ImageMagick

// The largest difference of one channel between two pictures of the same size, and the
// mean over all channels.
struct ChannelError {
    int largest = 256;
    double mean = 256;
};

ChannelError Compare(const Pixels& a, const Pixels& b) {
    ChannelError e;
    if (a.width != b.width || a.height != b.height || a.data.empty()) return e;
    long long total = 0;
    e.largest = 0;
    for (size_t i = 0; i < a.data.size(); ++i) {
        for (int shift = 0; shift <= 16; shift += 8) {
            const int d = std::abs(int((a.data[i] >> shift) & 0xFF) - int((b.data[i] >> shift) & 0xFF));
            total += d;
            e.largest = std::max(e.largest, d);
        }
    }
    e.mean = double(total) / (3.0 * double(a.data.size()));
    return e;
}

// A screen-like picture: flat panels, a smooth gradient and a band of fine noise.
uint32_t Busy(int x, int y) {
    if (y < 40) return (x / 50) % 2 ? 0xF0F0F0 : 0x3366CC;
    if (y < 120) return uint32_t(x & 0xFF) << 16 | uint32_t((y * 3) & 0xFF) << 8 | uint32_t((x + y) & 0xFF);
    uint32_t h = uint32_t(x * 73856093u ^ y * 19349663u) * 2654435761u;
    return h >> 8;
}

// Exact at every size: one band of rows or several deflated apart (each band's
// stream continues the one before), photo-like and flat content alike, bands narrower
// than the deflate window, and photo-like bands above screen-like ones in one stream.
// At most 256 colours are written with a palette, more as RGB; never with alpha.
TEST(PngWriter, IsPixelExactWithoutAlpha) {
    ScratchDir dir("gc-png");
    const struct {
        int width, height;
        uint32_t (*colour)(int, int);
    } cases[] = {
        {1, 1, Busy},
        {3, 17, Busy},
        {300, 200, Busy},
        {1920, 1080, Busy},
        {1023, 777, [](int x, int y) { return (x / 64 + y / 48) % 3 ? 0xECE9D8u : 0x0A246Au; }},
        {7, 600, [](int x, int y) { return (x + y / 5) % 3 ? 0xECE9D8u : 0x0A246Au; }},
        {640, 480, [](int x, int y) { return y < 240 ? Busy(x, y + 120) : (x / 40 + y / 30) % 4 ? 0xFFFFFFu : 0x316AC5u; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        HBITMAP bitmap = PaintedBitmap(c.width, c.height, c.colour);
        const std::string name = dir / "exact.png";
        ASSERT_EQ(Encoders().Write(formatPng, nullptr, bitmap, {name.c_str(), nullptr}), 0) << GetLastError();
        EXPECT_EQ(ImageMagickDifference(name, bitmap), "");
        std::vector<unsigned char> file = ReadFileBytes(name);
        ASSERT_GE(file.size(), 33u);
        const Pixels pixels = BitmapPixels(bitmap);
        const std::set<uint32_t> colours(pixels.data.begin(), pixels.data.end());
        if (colours.size() > 256) {
            EXPECT_EQ(file[24], 8) << "8 bits per channel";
            EXPECT_EQ(file[25], 2) << "colour type RGB: no alpha for viewers to misread";
        } else {
            EXPECT_EQ(file[25], 3) << "a palette of " << colours.size() << " colours";
        }
        DeleteObject(bitmap);
    }
}

// One writer object saves picture after picture, as the program does, reusing its
// memory: each file holds its own picture, whatever size and content came before, in
// every format.
TEST(AllWriters, EachPictureOfASeriesIsExact) {
    ScratchDir dir("gc-series");
    const struct {
        int width, height;
        uint32_t (*colour)(int, int);
    } series[] = {
        {640, 480, [](int x, int y) { return (x / 16 + y / 12) % 5 ? 0xECE9D8u : 0x0A246Au; }},
        {33, 7, [](int x, int y) { return (x + y) % 2 ? 0x316AC5u : 0xFFFFFFu; }},
        {641, 481, [](int x, int y) { return (x / 10 + y / 10) % 3 ? 0x000080u : 0xD4D0C8u; }},
        {640, 480, [](int x, int y) { return x < 320 ? 0xFF0000u : y < 240 ? 0x00FF00u : 0x0000FFu; }},
    };
    ImageEncoders encoders;
    for (const auto& s : series) {
        HBITMAP bitmap = PaintedBitmap(s.width, s.height, s.colour);
        const std::string label = std::to_string(s.width) + "x" + std::to_string(s.height);
        for (const char* format : {"png", "gif", "bmp"}) {
            SCOPED_TRACE(label + " " + format);
            const std::string name = dir / (std::string("series.") + format);
            MemoryDC memory;
            const int result = format[0] == 'p' ? encoders.Write(formatPng, nullptr, bitmap, {name.c_str(), nullptr})
                               : format[0] == 'g' ? encoders.Write(formatGif, nullptr, bitmap, {name.c_str(), nullptr})
                                                  : encoders.Write(formatBmp, memory.dc, bitmap, {name.c_str(), nullptr});
            ASSERT_EQ(result, 0) << GetLastError();
            EXPECT_EQ(ImageMagickDifference(name, bitmap), "");
            DeleteFileA(name.c_str());
        }
        DeleteObject(bitmap);
    }
}

// A desktop as users capture it: panels, frames and lines of text drawn by GDI in two
// fonts, the same glyphs again and again, antialiased where the font is.
TEST(PngWriter, WindowsAndTextArePixelExact) {
    ScratchDir dir("gc-png");
    const int width = 1920, height = 1080;
    HBITMAP bitmap = PaintedBitmap(width, height, [](int, int) { return 0x3A6EA5u; });
    MemoryDC memory;
    HGDIOBJ old = SelectObject(memory.dc, bitmap);
    const RECT windows[] = {{40, 30, 1100, 900}, {700, 200, 1800, 1000}};
    HFONT fonts[] = {CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, "Tahoma"),
                     CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY,
                                 FIXED_PITCH, "Courier New")};
    for (int w = 0; w < 2; ++w) {
        RECT r = windows[w];
        FillRect(memory.dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        FrameRect(memory.dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        RECT title = {r.left, r.top, r.right, r.top + 22};
        HBRUSH caption = CreateSolidBrush(RGB(10, 36, 106));
        FillRect(memory.dc, &title, caption);
        DeleteObject(caption);
        HGDIOBJ font = SelectObject(memory.dc, fonts[w]);
        SetBkMode(memory.dc, TRANSPARENT);
        for (int line = 0; r.top + 30 + line * 16 < r.bottom - 16; ++line) {
            const std::string text = "Line " + std::to_string(line) +
                                     ": the quick brown fox jumps over the lazy dog, 0123456789 (copy of it again)";
            TextOutA(memory.dc, r.left + 6, r.top + 30 + line * 16, text.c_str(), int(text.size()));
        }
        SelectObject(memory.dc, font);
    }
    SelectObject(memory.dc, old);
    for (HFONT f : fonts) DeleteObject(f);

    const std::string name = dir / "windows.png";
    ASSERT_EQ(Encoders().Write(formatPng, nullptr, bitmap, {name.c_str(), nullptr}), 0) << GetLastError();
    EXPECT_EQ(ImageMagickDifference(name, bitmap), "");
    DeleteObject(bitmap);
}

// Rows of a gradient repeat once filtered (each row adds the same step), so a filtered
// and deflated file is a small fraction of the pixels; unfiltered rows barely compress.
TEST(PngWriter, RowsAreFilteredBeforeDeflate) {
    ScratchDir dir("gc-png");
    HBITMAP bitmap = PaintedBitmap(512, 512, [](int x, int y) {
        return uint32_t(x / 2) << 16 | uint32_t(y / 2) << 8 | uint32_t((x + y) / 4);
    });
    const std::string name = dir / "gradient.png";

    ASSERT_EQ(Encoders().Write(formatPng, nullptr, bitmap, {name.c_str(), nullptr}), 0) << GetLastError();
    const size_t raw = 512 * 512 * 3;
    EXPECT_LT(ReadFileBytes(name).size(), raw / 50);
    EXPECT_EQ(ImageMagickDifference(name, bitmap), "");
    DeleteObject(bitmap);
}

// The quality a user sets is the one a decoder reads back from the file, and a higher
// setting writes a larger, truer picture. A quality beyond the range (a stored -1 reads
// as 255) writes the file of 100.
TEST(JpegWriter, TheQualityTakesEffect) {
    ScratchDir dir("gc-jpeg");
    HBITMAP bitmap = PaintedBitmap(320, 240, [](int x, int y) { return Busy(x, y); });
    const Pixels original = BitmapPixels(bitmap);
    size_t previousSize = 0;
    double previousError = 1e9;
    for (int quality : {10, 50, 90, 100}) {
        SCOPED_TRACE(quality);
        const std::string name = dir / ("q" + std::to_string(quality) + ".jpg");
        ASSERT_EQ(Encoders().Write(formatJpeg, nullptr, bitmap, {name.c_str(), nullptr}, quality), 0) << GetLastError();
        const std::string estimate = gctest::IdentifyWithImageMagick(name, "%Q");
        ASSERT_FALSE(estimate.empty());
        EXPECT_NEAR(std::atoi(estimate.c_str()), quality, 3) << estimate;
        const size_t size = ReadFileBytes(name).size();
        EXPECT_GT(size, previousSize);
        Pixels decoded;
        ASSERT_TRUE(gctest::DecodeWithImageMagick(name, &decoded));
        const ChannelError error = Compare(original, decoded);
        EXPECT_LT(error.mean, previousError);
        previousSize = size;
        previousError = error.mean;
    }
    EXPECT_LT(previousError, 3.0) << "quality 100 is close to the pixels";

    const std::string best = dir / "q100.jpg", stored = dir / "qbeyond.jpg", low = dir / "q0.jpg";
    for (int beyond : {255, 101, -1}) {
        SCOPED_TRACE(beyond);
        ASSERT_EQ(Encoders().Write(formatJpeg, nullptr, bitmap, {stored.c_str(), nullptr}, beyond), 0);
        EXPECT_EQ(ReadFileBytes(stored), ReadFileBytes(best));
    }
    ASSERT_EQ(Encoders().Write(formatJpeg, nullptr, bitmap, {low.c_str(), nullptr}, 0), 0);
    EXPECT_EQ(gctest::IdentifyWithImageMagick(low, "%Q"), "1");
    DeleteObject(bitmap);
}

// A stored quality beyond 0..100 is the best, however far beyond; the range's own ends
// stay as they are.
TEST(JpegWriter, AQualityBeyondTheRangeIsTheBest) {
    const struct {
        long long stored;
        int used;
    } cases[] = {{-1, 100},  {0, 0},     {1, 1},           {99, 99},          {100, 100},
                 {101, 100}, {255, 100}, {-2147483648LL, 100}, {4294967296LL, 100}};
    for (const auto& c : cases) EXPECT_EQ(c.used, JpegQualityOf(c.stored)) << c.stored;
}

// Pictures of at most 256 colours keep exactly their colours, from one colour to 256,
// small and large enough to fill the LZW string table many times over.
TEST(GifWriter, AtMost256ColoursArePixelExact) {
    ScratchDir dir("gc-gif");
    const struct {
        const char* label;
        int width, height, colours;
    } cases[] = {{"one pixel", 1, 1, 1},     {"two colours", 37, 11, 2},
                 {"five colours", 64, 64, 5}, {"window-like, 200 colours", 640, 480, 200},
                 {"256 colours of noise", 1024, 768, 256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const int colours = c.colours;
        HBITMAP bitmap = PaintedBitmap(c.width, c.height, [colours](int x, int y) {
            const uint32_t k = colours <= 5 ? uint32_t(x / 7 + y / 5) % colours
                                            : (uint32_t(x * 7919u + y * 104729u) * 2654435761u >> 13) % colours;
            return (k * 0x9E3779B1u) & 0xFFFFFF;
        });
        const std::string name = dir / "exact.gif";
        ASSERT_EQ(Encoders().Write(formatGif, nullptr, bitmap, {name.c_str(), nullptr}), 0) << GetLastError();
        EXPECT_EQ(ImageMagickDifference(name, bitmap), "");
        DeleteObject(bitmap);
    }
}

// At the palette's edge, with colours placed on cells of the 5-5-5 histogram that the
// reduction of richer pictures works on: 256 colours, two to a cell, keep exactly their
// colours, which no reduction over those cells could; 257, a cell each, get a palette
// of 256, in which all but the two colours that share an entry stay exact.
TEST(GifWriter, TheEdgeOfThePaletteIs256Colours) {
    ScratchDir dir("gc-gif");
    const struct {
        const char* label;
        int colours;
        bool paired;
        size_t inexactAtMost;  // colours with a pixel that came back other
    } cases[] = {{"256 colours, two to a cell", 256, true, 0}, {"257 colours, a cell each", 257, false, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        HBITMAP bitmap = PaintedBitmap(64, 64, [&c](int x, int y) {
            const uint32_t k = uint32_t(y * 64 + x) % uint32_t(c.colours);
            const uint32_t cell = c.paired ? k / 2 : k;
            // Three bits of the cell at the top of each channel; a pair differs in blue's lowest.
            return (cell & 7) << 21 | (cell >> 3 & 7) << 13 | (cell >> 6 & 7) << 5 | (c.paired ? k & 1 : 0);
        });
        const std::string name = dir / "edge.gif";
        ASSERT_EQ(Encoders().Write(formatGif, nullptr, bitmap, {name.c_str(), nullptr}), 0) << GetLastError();
        const Pixels original = BitmapPixels(bitmap);
        Pixels decoded;
        ASSERT_TRUE(gctest::DecodeWithImageMagick(name, &decoded));
        ASSERT_EQ(original.data.size(), decoded.data.size());
        ASSERT_EQ(size_t(c.colours), std::set<uint32_t>(original.data.begin(), original.data.end()).size());
        std::set<uint32_t> inexact;
        for (size_t i = 0; i < original.data.size(); ++i) {
            if (original.data[i] != decoded.data[i]) inexact.insert(original.data[i]);
        }
        EXPECT_LE(inexact.size(), c.inexactAtMost);
        EXPECT_LE(std::set<uint32_t>(decoded.data.begin(), decoded.data.end()).size(), 256u);
        DeleteObject(bitmap);
    }
}

// A richer picture gets a palette from its own colours: 1,000 close shades (which the
// fixed halftone palette would flatten to a few, up to 25 off) stay within a few
// levels, and a full-colour picture stays close on average.
TEST(GifWriter, MoreColoursGetAPaletteOfTheirOwn) {
    ScratchDir dir("gc-gif");
    const struct {
        const char* label;
        uint32_t (*colour)(int, int);
        int largest;
        double mean;
    } cases[] = {
        {"1,000 shades", [](int x, int y) { return uint32_t(100 + x % 40) << 16 | uint32_t(50 + y % 25) << 8 | 200u; },
         7, 4.0},
        {"busy screen", Busy, 255, 12.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        HBITMAP bitmap = PaintedBitmap(400, 300, c.colour);
        const std::string name = dir / "rich.gif";
        ASSERT_EQ(Encoders().Write(formatGif, nullptr, bitmap, {name.c_str(), nullptr}), 0) << GetLastError();
        Pixels decoded;
        ASSERT_TRUE(gctest::DecodeWithImageMagick(name, &decoded));
        const ChannelError error = Compare(BitmapPixels(bitmap), decoded);
        EXPECT_LE(error.largest, c.largest);
        EXPECT_LT(error.mean, c.mean);
        DeleteObject(bitmap);
    }
}

// Out of memory at any one allocation: the save fails with ERROR_NOT_ENOUGH_MEMORY and
// leaves no file; with memory enough it succeeds.
int allocationsLeft = 0;
void* Rationed(size_t size) {
    if (allocationsLeft == 0) return nullptr;
    --allocationsLeft;
    return std::malloc(size);
}

TEST(AllEncoders, OutOfMemoryFailsCleanly) {
    ScratchDir dir("gc-oom");
    HBITMAP rich = PaintedBitmap(200, 150, [](int x, int y) { return Busy(x, y); });
    HBITMAP poor = PaintedBitmap(200, 150, [](int x, int y) { return uint32_t(x / 20 + y / 30) * 0x102030u; });
    const struct {
        const char* label;
        unsigned int format;
        HBITMAP bitmap;
    } cases[] = {
        {"png", formatPng, rich},
        {"png, screen-like", formatPng, poor},
        {"jpeg", formatJpeg, rich},
        {"gif, reduced", formatGif, rich},
        {"gif, exact", formatGif, poor},
    };
    ImageEncoders encoders;
    encoders.allocate = Rationed;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string name = dir / "oom.pic";
        bool saved = false;
        for (int ration = 0; ration < 200 && !saved; ++ration) {
            SCOPED_TRACE(ration);
            allocationsLeft = ration;
            SetLastError(0);
            saved = encoders.Write(c.format, nullptr, c.bitmap, {name.c_str(), nullptr}, 90) == 0;
            if (!saved) {
                EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
                EXPECT_FALSE(FileExists(name));
            }
        }
        EXPECT_TRUE(saved);
        Pixels decoded;
        EXPECT_TRUE(gctest::DecodeWithImageMagick(name, &decoded));
        DeleteFileA(name.c_str());
    }
    DeleteObject(rich);
    DeleteObject(poor);
}

TEST(AllEncoders, NullBitmapFailsWithoutAFile) {
    ScratchDir dir("gc-null");
    const std::string name = dir / "null.pic";
    EXPECT_NE(Encoders().Write(formatPng, nullptr, nullptr, {name.c_str(), nullptr}), 0);
    EXPECT_NE(Encoders().Write(formatJpeg, nullptr, nullptr, {name.c_str(), nullptr}, 75), 0);
    EXPECT_NE(Encoders().Write(formatGif, nullptr, nullptr, {name.c_str(), nullptr}), 0);
    EXPECT_FALSE(FileExists(name));
}

// A format code with no writer (a COMPRESSION_TYPE of 4..255) saves nothing.
TEST(AllEncoders, AnUnknownFormatFailsWithoutAFile) {
    ScratchDir dir("gc-unknown");
    const std::string name = dir / "unknown.pic";
    HBITMAP bitmap = MakeScreenBitmap(8, 8);
    MemoryDC memory;
    for (unsigned int format : {4u, 255u}) {
        SetLastError(0);
        EXPECT_EQ(1, Encoders().Write(format, memory.dc, bitmap, {name.c_str(), nullptr})) << format;
        EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError()) << format;
    }
    EXPECT_FALSE(FileExists(name));
    DeleteObject(bitmap);
}

// Names reach the file system as given: a plain name lands in the current directory,
// and a name whose backslashes matter (the \\?\ prefix, like a UNC name) still works.
TEST(AllEncoders, NamesArePassedUnchanged) {
    ScratchDir dir("gc-names");
    HBITMAP bitmap = MakeScreenBitmap(8, 8);
    char previous[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryA(MAX_PATH, previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA(dir.Path().c_str()));
    EXPECT_EQ(Encoders().Write(formatPng, nullptr, bitmap, {"plain.png", nullptr}), 0);
    SetCurrentDirectoryA(previous);
    EXPECT_TRUE(FileExists(dir / "plain.png"));

    const std::string prefixed = "\\\\?\\" + (dir / "prefixed.gif");
    EXPECT_EQ(Encoders().Write(formatGif, nullptr, bitmap, {prefixed.c_str(), nullptr}), 0);
    EXPECT_TRUE(FileExists(dir / "prefixed.gif"));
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
        unsigned int format;
    } writers[] = {{".bmp", formatBmp}, {".png", formatPng}, {".jpg", formatJpeg}, {".gif", formatGif}};
    for (const auto& w : writers) {
        SCOPED_TRACE(w.ending);
        std::string base = dir.Path() + "\\";
        std::string longest = base + std::string(259 - base.size() - 4, 'n') + w.ending;
        ASSERT_EQ(longest.size(), 259u);
        EXPECT_EQ(e.Write(w.format, memory.dc, bitmap, {longest.c_str(), nullptr}, 75), 0) << GetLastError();
        EXPECT_TRUE(FileExists(longest));

        std::string tooLong = base + std::string(260 - base.size() - 4, 'm') + w.ending;
        ASSERT_EQ(tooLong.size(), 260u);
        SetLastError(0);
        EXPECT_NE(e.Write(w.format, memory.dc, bitmap, {tooLong.c_str(), nullptr}, 75), 0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
        EXPECT_FALSE(FileExists(tooLong));
    }
    DeleteObject(bitmap);
}

}  // namespace
