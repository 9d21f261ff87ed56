// The deflate for screen rows, judged by zlib's inflate (an independent decoder): bands
// deflated one after another join into one stream that inflates to the very bytes, and
// a band that would not fit its room is refused.
#include "output/ScreenDeflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Unfiltered PNG rows (a zero filter byte, then R, G, B per pixel) from a colour function.
template <typename Colour>
std::vector<unsigned char> Rows(int width, int height, Colour colour) {
    const size_t rowBytes = 1 + 3 * size_t(width);
    std::vector<unsigned char> rows(rowBytes * size_t(height));
    for (int y = 0; y < height; ++y) {
        unsigned char* out = &rows[rowBytes * size_t(y)];
        *out++ = 0;
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colour(x, y);
            *out++ = static_cast<unsigned char>(c >> 16);
            *out++ = static_cast<unsigned char>(c >> 8);
            *out++ = static_cast<unsigned char>(c);
        }
    }
    return rows;
}

uint32_t Noise(int x, int y) {
    return uint32_t(x * 73856093u ^ y * 19349663u) * 2654435761u >> 8;
}

// Panels, lines of "glyphs" (small patterns drawn again and again along the row) and a
// few stray pixels, as windows and text give.
uint32_t Window(int x, int y) {
    if (y % 97 < 12) return 0x0A246A;
    if (x % 211 < 2) return 0x808080;
    const int line = y % 16, column = x % 9, glyph = (x / 9 + y / 16) % 5;
    if (line < 12 && column < 7 && ((glyph * 31 + line * 7 + column * 3) % 4 == 0)) return 0x000000;
    if ((x * 7 + y * 13) % 1009 == 0) return Noise(x, y);
    return 0xFFFFFF;
}

// The bands of the rows deflated in turn into one zlib stream, as the PNG writer joins
// them; false when a band did not fit.
bool DeflateInBands(const std::vector<unsigned char>& rows, size_t rowBytes, int bands, std::vector<unsigned char>* z) {
    const size_t height = rows.size() / rowBytes;
    const size_t bandRows = (height + size_t(bands) - 1) / size_t(bands);
    std::vector<unsigned char> memory(ScreenDeflateMemory());
    *z = {0x78, 0x9C};
    for (size_t first = 0; first < height; first += bandRows) {
        const size_t start = first * rowBytes, end = std::min(height, first + bandRows) * rowBytes;
        const size_t capacity = 2 * (end - start) + 1024;
        std::vector<unsigned char> out(capacity);
        size_t size = 0;
        if (!ScreenDeflate(rows.data(), start, end, 3, rowBytes, end == rows.size(), memory.data(), out.data(),
                           capacity, &size)) {
            return false;
        }
        z->insert(z->end(), out.begin(), out.begin() + std::ptrdiff_t(size));
    }
    const uLong adler = adler32(adler32(0, Z_NULL, 0), rows.data(), uInt(rows.size()));
    for (int shift = 24; shift >= 0; shift -= 8) z->push_back(static_cast<unsigned char>(adler >> shift));
    return true;
}

// "" when the stream inflates to the rows, else what went wrong.
std::string InflateDifference(const std::vector<unsigned char>& z, const std::vector<unsigned char>& rows) {
    std::vector<unsigned char> back(rows.size() + 64);
    uLongf size = uLongf(back.size());
    const int result = uncompress(back.data(), &size, z.data(), uLong(z.size()));
    if (result != Z_OK) return "inflate says " + std::to_string(result);
    if (size != rows.size()) return "inflated " + std::to_string(size) + " bytes of " + std::to_string(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        if (back[i] != rows[i]) return "first difference at byte " + std::to_string(i);
    }
    return "";
}

// Wide and narrow rows, one band and several: narrow bands are shorter than the window,
// so matches reach back over several bands before them.
TEST(ScreenDeflate, BandsJoinIntoAStreamThatInflatesToTheRows) {
    const struct {
        const char* label;
        int width, height, bands;
        uint32_t (*colour)(int, int);
    } cases[] = {
        {"window, one band", 1024, 300, 1, Window},
        {"window, eight bands", 1920, 400, 8, Window},
        {"narrow, eight bands", 40, 400, 8, Window},
        {"one pixel wide", 1, 200, 4, Window},
        {"one flat colour", 700, 90, 3, [](int, int) { return 0xECE9D8u; }},
        {"noise", 300, 120, 2, Noise},
        {"a panel with every eighth pixel astray", 300, 120, 2,
         [](int x, int y) { return (Noise(x, y) & 7) == 0 ? Noise(y, x) : 0xEEEEEEu; }},
        {"a single pixel", 1, 1, 1, Noise},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const size_t rowBytes = 1 + 3 * size_t(c.width);
        const std::vector<unsigned char> rows = Rows(c.width, c.height, c.colour);
        std::vector<unsigned char> z;
        ASSERT_TRUE(DeflateInBands(rows, rowBytes, c.bands, &z));
        EXPECT_EQ(InflateDifference(z, rows), "");
    }
}

// Room short of the stream: refused, and nothing written past the room.
TEST(ScreenDeflate, TooLittleRoomIsRefused) {
    const int width = 300, height = 120;
    const size_t rowBytes = 1 + 3 * size_t(width);
    const std::vector<unsigned char> rows = Rows(width, height, Noise);
    std::vector<unsigned char> memory(ScreenDeflateMemory());
    const size_t capacity = rows.size() / 2;
    std::vector<unsigned char> out(capacity + 64, 0xA5);
    size_t size = 12345;
    EXPECT_FALSE(ScreenDeflate(rows.data(), 0, rows.size(), 3, rowBytes, true, memory.data(), out.data(), capacity,
                               &size));
    for (size_t i = capacity; i < out.size(); ++i) ASSERT_EQ(out[i], 0xA5) << "byte " << i << " past the room";
}

}  // namespace
