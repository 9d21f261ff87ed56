// The PNG writer in pieces: every picture, on every thread count from 1 to 8 whatever this
// machine's processors, is read back through zlib's inflate by the test's own decoder and
// must give its very pixels, with a palette exactly when it has at most 256 colours, and
// the same bytes on every thread count; a file of each kind is also read by ImageMagick
// and GDI+ and checked by pngcheck.
#include "output/PngEncoder.h"

#include "output/BandWorkers.h"
#include "support/ImageMagick.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

uint32_t Big32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

int PaethOf(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

struct Decoded {
    int width = 0, height = 0, bitDepth = 0, colourType = 0, paletteSize = 0, idatChunks = 0;
    std::vector<uint32_t> pixels;
    std::string error;  // empty when the file decoded
};

// A decoder of the PNG layout the writer uses (no interlace), on zlib's inflate: every
// chunk's CRC, the five row filters, RGB and palette rows of 1 to 8 bits.
Decoded Decode(const unsigned char* file, size_t size) {
    Decoded d;
    static const unsigned char signature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
    if (size < 8 || std::memcmp(file, signature, 8) != 0) return d.error = "no signature", d;
    std::vector<unsigned char> z;
    std::vector<uint32_t> palette;
    bool ended = false;
    for (size_t at = 8; !ended;) {
        if (at + 12 > size) return d.error = "a chunk past the end", d;
        const uint32_t length = Big32(file + at);
        if (at + 12 + length > size) return d.error = "a chunk past the end", d;
        const std::string type(reinterpret_cast<const char*>(file + at + 4), 4);
        const unsigned char* data = file + at + 8;
        if (crc32(crc32(0, Z_NULL, 0), file + at + 4, length + 4) != Big32(data + length)) {
            return d.error = "CRC of " + type, d;
        }
        if (type == "IHDR") {
            d.width = int(Big32(data));
            d.height = int(Big32(data + 4));
            d.bitDepth = data[8];
            d.colourType = data[9];
            if (data[10] || data[11] || data[12]) return d.error = "compression, filter or interlace method", d;
        } else if (type == "PLTE") {
            for (uint32_t k = 0; k + 3 <= length; k += 3) {
                palette.push_back(uint32_t(data[k]) << 16 | uint32_t(data[k + 1]) << 8 | data[k + 2]);
            }
            d.paletteSize = int(palette.size());
        } else if (type == "IDAT") {
            z.insert(z.end(), data, data + length);
            ++d.idatChunks;
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    const int channels = d.colourType == 2 ? 3 : 1;
    if (!(d.colourType == 2 && d.bitDepth == 8) && d.colourType != 3) return d.error = "colour type", d;
    const size_t rowBytes = (size_t(d.width) * size_t(channels) * size_t(d.bitDepth) + 7) / 8;
    std::vector<unsigned char> raw((rowBytes + 1) * size_t(d.height) + 1);
    uLongf rawSize = uLongf(raw.size());
    const int result = uncompress(raw.data(), &rawSize, z.data(), uLong(z.size()));
    if (result != Z_OK) return d.error = "inflate says " + std::to_string(result), d;
    if (rawSize != raw.size() - 1) return d.error = "inflated " + std::to_string(rawSize) + " bytes", d;

    const size_t left = d.colourType == 2 ? 3 : 1;
    std::vector<unsigned char> previous(rowBytes, 0), row(rowBytes);
    d.pixels.resize(size_t(d.width) * size_t(d.height));
    for (int y = 0; y < d.height; ++y) {
        const unsigned char* in = &raw[(rowBytes + 1) * size_t(y)];
        const int filter = in[0];
        for (size_t i = 0; i < rowBytes; ++i) {
            const int a = i >= left ? row[i - left] : 0, b = previous[i], c = i >= left ? previous[i - left] : 0;
            const int predicted = filter == 0 ? 0 : filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2
                                : PaethOf(a, b, c);
            if (filter > 4) return d.error = "filter " + std::to_string(filter), d;
            row[i] = static_cast<unsigned char>(in[1 + i] + predicted);
        }
        for (int x = 0; x < d.width; ++x) {
            uint32_t colour;
            if (d.colourType == 2) {
                const unsigned char* p = &row[3 * size_t(x)];
                colour = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            } else {
                const size_t bit = size_t(x) * size_t(d.bitDepth);
                const unsigned index = (row[bit / 8] >> (8 - d.bitDepth - bit % 8)) & ((1u << d.bitDepth) - 1);
                if (index >= palette.size()) return d.error = "index beyond the palette", d;
                colour = palette[index];
            }
            d.pixels[size_t(y) * size_t(d.width) + size_t(x)] = colour;
        }
        previous = row;
    }
    return d;
}

// `colours` distinct colours, each of them used: screen-like (panels and runs of glyphs)
// or scattered at random.
std::vector<uint32_t> Picture(int width, int height, int colours, bool scattered) {
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            uint32_t k;
            if (i < size_t(colours)) {
                k = uint32_t(i);  // every colour at least once
            } else if (scattered) {
                k = (uint32_t(x * 7919 + y * 104729) * 2654435761u >> 11) % uint32_t(colours);
            } else {
                const int glyph = (x / 8 + y / 14 * 5) % 7;
                k = (y % 14 < 11 && (glyph * 3 + y % 14 + x % 8) % 5 == 0) ? uint32_t(x / 8 + y) % uint32_t(colours) : 0;
            }
            // An odd multiplier keeps the low 24 bits distinct for distinct k.
            pixels[i] = (k * 0x9E3779B1u + 0x00ECE9D8u) & 0xFFFFFFu;
        }
    }
    return pixels;
}

// A row of each colour, the first `colours` of Picture's: with two bands or more, no
// band holds every colour, and only the bands' colours together reach the count.
std::vector<uint32_t> Rows(int width, int colours) {
    std::vector<uint32_t> pixels(size_t(width) * size_t(colours));
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = (uint32_t(i / size_t(width)) * 0x9E3779B1u + 0x00ECE9D8u) & 0xFFFFFFu;
    }
    return pixels;
}

std::vector<uint32_t> FullColour(int width, int height) {
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels[size_t(y) * size_t(width) + size_t(x)] =
                (uint32_t(x * 3 + y) & 0xFF) << 16 | (uint32_t(y * 5) & 0xFF) << 8 | (uint32_t(x ^ y) & 0xFF);
        }
    }
    return pixels;
}

struct PictureCase {
    const char* label;
    int width, height;
    std::vector<uint32_t> pixels;
    int colourType, bitDepth;  // what the file must declare
};

std::vector<PictureCase> Cases() {
    std::vector<PictureCase> cases;
    const struct {
        int colours, bitDepth;
    } counts[] = {{1, 1}, {2, 1}, {3, 2}, {16, 4}, {17, 8}, {256, 8}};
    for (const auto& c : counts) {
        for (bool scattered : {false, true}) {
            // Widths that leave a part-filled last byte at 1, 2 and 4 bits.
            const int width = scattered ? 333 : 1 + c.colours * 5;
            cases.push_back({scattered ? "scattered" : "screen-like", width, 150,
                             Picture(width, 150, c.colours, scattered), 3, c.bitDepth});
        }
    }
    cases.push_back({"257 colours, screen-like", 640, 160, Picture(640, 160, 257, false), 2, 8});
    cases.push_back({"257 colours, scattered", 300, 140, Picture(300, 140, 257, true), 2, 8});
    cases.push_back({"256 colours, a row each", 37, 256, Rows(37, 256), 3, 8});
    cases.push_back({"257 colours, a row each", 37, 257, Rows(37, 257), 2, 8});
    cases.push_back({"full colour", 401, 170, FullColour(401, 170), 2, 8});
    // Rows shorter than the filters' sixteen bytes at a time, and rows that end a few
    // bytes past them.
    for (int width : {1, 2, 5, 6, 11}) {
        cases.push_back({"full colour, narrow", width, 400, Picture(width, 400, 1000, true), 2, 8});
    }
    cases.push_back({"one column", 1, 130, Picture(1, 130, 3, true), 3, 2});
    return cases;
}

std::string Label(const PictureCase& c, int threads) {
    return std::string(c.label) + ", " + std::to_string(c.width) + "x" + std::to_string(c.height) + ", " +
           std::to_string(threads) + " threads";
}

std::string Difference(const std::vector<uint32_t>& expected, const std::vector<uint32_t>& actual) {
    if (expected.size() != actual.size()) return "pixel count";
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] != actual[i]) return "first difference at pixel " + std::to_string(i);
    }
    return "";
}

// Screen-like rows: flat panels with runs of glyphs, each word in a colour of its own
// (more than 256 in all).
uint32_t TextPixel(int x, int y) {
    const int glyph = (x / 7 + y / 13 * 3) % 11;
    const bool ink = y % 13 < 10 && x % 7 < 5 && ((glyph * 5 + y % 13 * 3 + x % 7) % 4 == 0);
    const uint32_t word = uint32_t(x / 42 + y / 13 * 23) % 400;
    return ink ? 0x100000u + word * 0x000A03u : (x / 300) % 2 ? 0xF0F0F0u : 0xD4D0C8u;
}

// Photo-like rows: smooth gradients with a little noise, nearly every pixel its own.
uint32_t PhotoPixel(int x, int y) {
    const uint32_t noise = (uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 29;
    const uint32_t r = (uint32_t(x + y) / 3 + noise) & 0xFF, g = (uint32_t(y * 2) / 5 + noise * 2) & 0xFF,
                   b = (uint32_t(x) / 4 + 64 + noise) & 0xFF;
    return r << 16 | g << 8 | b;
}

struct MixedCase {
    const char* label;
    int width, height;
    std::vector<uint32_t> pixels;
};

std::vector<MixedCase> MixedCases() {
    std::vector<MixedCase> cases;
    auto make = [&](const char* label, int width, int height, bool (*isPhoto)(int x, int y, int w, int h)) {
        MixedCase c{label, width, height, std::vector<uint32_t>(size_t(width) * size_t(height))};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                c.pixels[size_t(y) * size_t(width) + size_t(x)] =
                    isPhoto(x, y, width, height) ? PhotoPixel(x, y) : TextPixel(x, y);
            }
        }
        cases.push_back(std::move(c));
    };
    make("screen-like", 900, 700, [](int, int, int, int) { return false; });
    make("photo-like", 700, 600, [](int, int, int, int) { return true; });
    // A page: paragraphs of text between pictures, and a picture beside text.
    make("text rows beside photo rows", 960, 1000, [](int x, int y, int w, int) {
        return (y % 250 >= 90 && y % 250 < 190) || (y >= 700 && y < 780 && x < w / 3);
    });
    // Windows over a wallpaper: the photo all around a window of text.
    make("a window over a photo", 800, 640, [](int x, int y, int, int) {
        return !(x >= 120 && x < 600 && y >= 100 && y < 520);
    });
    return cases;
}

// The file is a function of the picture alone: without threads and on 1 to 8 of them the
// same bytes, which give the pixels back.
TEST(EncodePng, EveryThreadCountWritesTheSameBytes) {
    BandWorkers workers;
    KeptBlock rows;
    std::vector<PictureCase> cases = Cases();
    for (MixedCase& m : MixedCases()) cases.push_back({m.label, m.width, m.height, std::move(m.pixels), 2, 8});
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(std::string(c.label) + ", " + std::to_string(c.width) + "x" + std::to_string(c.height));
        EncodedBytes alone(std::malloc);
        ASSERT_TRUE(EncodePng(c.pixels.data(), c.width, c.height, &alone, nullptr, nullptr));
        const std::string expected(reinterpret_cast<const char*>(alone.Data()), alone.Size());
        const Decoded d = Decode(alone.Data(), alone.Size());
        ASSERT_EQ(d.error, "");
        EXPECT_EQ(d.colourType, c.colourType);
        EXPECT_EQ(d.bitDepth, c.bitDepth);
        EXPECT_EQ(Difference(c.pixels, d.pixels), "");
        for (int threads = 1; threads <= 8; ++threads) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            EncodedBytes bytes(std::malloc);
            // The rows' block kept from one picture to the next, as the program keeps it.
            ASSERT_TRUE(EncodePng(c.pixels.data(), c.width, c.height, &bytes, &rows, &workers, threads));
            const std::string actual(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
            EXPECT_EQ(actual.size(), expected.size());
            EXPECT_TRUE(actual == expected) << "bytes differ from those written without threads";
        }
    }
}

// Without workers a thread count gives this thread that many sets of tools, one after
// another (the first takes every piece): the pixels back, and the same bytes as one set.
TEST(EncodePng, AThreadCountWithoutWorkersGivesThePixelsBack) {
    for (const PictureCase& c : Cases()) {
        SCOPED_TRACE(Label(c, 3));
        EncodedBytes one(std::malloc), bytes(std::malloc);
        ASSERT_TRUE(EncodePng(c.pixels.data(), c.width, c.height, &one, nullptr, nullptr));
        ASSERT_TRUE(EncodePng(c.pixels.data(), c.width, c.height, &bytes, nullptr, nullptr, 3));
        const Decoded d = Decode(bytes.Data(), bytes.Size());
        ASSERT_EQ(d.error, "");
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        EXPECT_EQ(Difference(c.pixels, d.pixels), "");
        EXPECT_TRUE(bytes.Size() == one.Size() && std::memcmp(bytes.Data(), one.Data(), one.Size()) == 0);
    }
}

// Each kind of file, on a thread count of its own, read by the decoders of other makers.
TEST(EncodePng, OtherDecodersReadEveryKind) {
    gctest::ScratchDir dir("gc-png-bands");
    BandWorkers workers;
    int n = 0;
    for (const PictureCase& c : Cases()) {
        const int threads = 1 + n++ % 8;
        SCOPED_TRACE(Label(c, threads));
        EncodedBytes bytes(std::malloc);
        ASSERT_TRUE(EncodePng(c.pixels.data(), c.width, c.height, &bytes, nullptr, &workers, threads));
        const std::string name = dir / ("kind" + std::to_string(n) + ".png");
        ASSERT_TRUE(gctest::WriteFileBytes(name, std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Size())));
        gctest::Pixels expected;
        expected.width = c.width;
        expected.height = c.height;
        expected.data = c.pixels;
        EXPECT_EQ(gctest::CheckWithPngcheck(name), "");
        gctest::Pixels decoded;
        ASSERT_TRUE(gctest::DecodeWithImageMagick(name, &decoded));
        EXPECT_EQ(gctest::ComparePixels(expected, decoded), "") << "ImageMagick";
        ASSERT_TRUE(gctest::LoadImagePixels(name, &decoded));
        EXPECT_EQ(gctest::ComparePixels(expected, decoded), "") << "GDI+";
    }
}

}  // namespace
