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
        if (!ScreenDeflate(rows.data(), start, end, 3, rowBytes, end == rows.size(), false, memory.data(), out.data(),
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

// A small deterministic random source for the pictures and the cuts below.
struct Random {
    uint32_t state;
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int Below(int n) { return int(Next() % uint32_t(n)); }
};

// Rows as the PNG writer hands them over, RGB (3 bytes a pixel) or palette indices (1):
// a filter byte, then the pixels. Screen-like: panels, frames, runs of "glyphs" in a few
// colours and stray pixels; noise: every byte drawn at random.
std::vector<unsigned char> RandomRows(Random& r, int width, int height, size_t pixelBytes, bool noise) {
    const size_t rowBytes = 1 + pixelBytes * size_t(width);
    std::vector<unsigned char> rows(rowBytes * size_t(height));
    const uint32_t colours[4] = {r.Next(), r.Next(), r.Next(), r.Next()};
    const int pitch = 5 + r.Below(9), lineHeight = 10 + r.Below(9), panel = 20 + r.Below(200);
    for (int y = 0; y < height; ++y) {
        unsigned char* out = &rows[rowBytes * size_t(y)];
        *out++ = 0;
        for (int x = 0; x < width; ++x) {
            uint32_t c;
            if (noise) {
                c = r.Next();
            } else if (y % panel < 3 || x % panel == 0) {
                c = colours[3];
            } else {
                const int glyph = (x / pitch * 7 + y / lineHeight * 13) % 11;
                const bool ink = y % lineHeight < lineHeight - 3 && (glyph * 5 + (y % lineHeight) * 3 + x % pitch) % 4 == 0;
                c = r.Below(500) == 0 ? r.Next() : ink ? colours[glyph % 3] : 0xFFFFFFu;
            }
            for (size_t k = 0; k < pixelBytes; ++k) *out++ = static_cast<unsigned char>(c >> (8 * k));
        }
    }
    return rows;
}

// The bytes deflated in bands that end where `cuts` say (the last at the end), as the
// PNG writer joins them into one zlib stream; false when a band did not fit.
bool DeflateCut(const std::vector<unsigned char>& data, const std::vector<size_t>& cuts, size_t pixelBytes,
                size_t rowBytes, bool thorough, std::vector<unsigned char>* z) {
    std::vector<unsigned char> memory(ScreenDeflateMemory());
    *z = {0x78, 0x9C};
    size_t start = 0;
    for (size_t end : cuts) {
        const size_t capacity = 2 * (end - start) + 1024;
        std::vector<unsigned char> out(capacity);
        size_t size = 0;
        if (!ScreenDeflate(data.data(), start, end, pixelBytes, rowBytes, end == data.size(), thorough, memory.data(),
                           out.data(), capacity, &size)) {
            return false;
        }
        z->insert(z->end(), out.begin(), out.begin() + std::ptrdiff_t(size));
        start = end;
    }
    const uLong adler = adler32(adler32(0, Z_NULL, 0), data.data(), uInt(data.size()));
    for (int shift = 24; shift >= 0; shift -= 8) z->push_back(static_cast<unsigned char>(adler >> shift));
    return true;
}

// Many pictures, screen-like and noise, RGB and palette rows, at both efforts, each cut
// into bands of random lengths (a single byte to the whole): every stream inflates to
// its bytes.
TEST(ScreenDeflate, RandomPicturesCutAnywhereInflateToTheirRows) {
    Random r = {2463534242u};
    for (int picture = 0; picture < 120; ++picture) {
        const bool noise = picture % 4 == 3, indexed = picture % 2 == 1, thorough = picture % 3 == 0;
        const size_t pixelBytes = indexed ? 1 : 3;
        const int width = 1 + r.Below(picture % 5 == 0 ? 8 : 900), height = 1 + r.Below(120);
        const size_t rowBytes = 1 + pixelBytes * size_t(width);
        const std::vector<unsigned char> rows = RandomRows(r, width, height, pixelBytes, noise);
        std::vector<size_t> cuts;
        const int bands = 1 + r.Below(9);
        for (int b = 1; b < bands; ++b) cuts.push_back(1 + size_t(r.Next()) % rows.size());
        cuts.push_back(rows.size());
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        SCOPED_TRACE("picture " + std::to_string(picture) + ": " + std::to_string(width) + "x" +
                     std::to_string(height) + (indexed ? " indices" : " RGB") + (noise ? ", noise" : ", screen") +
                     (thorough ? ", thorough" : "") + ", " + std::to_string(cuts.size()) + " bands");
        std::vector<unsigned char> z;
        ASSERT_TRUE(DeflateCut(rows, cuts, pixelBytes, rowBytes, thorough, &z));
        EXPECT_EQ(InflateDifference(z, rows), "");
    }
}

// Bytes in which no three in a row occur twice: nothing to match, so every byte is a
// literal and a band of n bytes is n symbols.
std::vector<unsigned char> Unrepeating(size_t size) {
    std::vector<bool> seen(size_t(1) << 24);
    Random r = {88172645u};
    std::vector<unsigned char> bytes = {0x5A, 0xC3};
    while (bytes.size() < size) {
        const size_t n = bytes.size();
        const uint32_t pair = uint32_t(bytes[n - 2]) << 16 | uint32_t(bytes[n - 1]) << 8;
        uint32_t next = r.Next() & 0xFF;
        for (int tries = 0; seen[pair | next] && tries < 256; ++tries) next = (next + 1) & 0xFF;
        seen[pair | next] = true;
        bytes.push_back(static_cast<unsigned char>(next));
    }
    return bytes;
}

// Bands whose symbols fill the deflate's buffer of symbols exactly (65,536, written out
// as blocks whenever full), and one either side of that: the last band's last block must
// end the stream however it falls.
TEST(ScreenDeflate, ALastBandEndingOnABlockBoundaryEndsTheStream) {
    const size_t block = 65536;
    const std::vector<unsigned char> data = Unrepeating(3 * block + 2);
    const struct {
        size_t before, last;  // the bytes of a band before, 0 for none; the last band's
    } cases[] = {{0, block}, {0, 2 * block}, {0, block - 1}, {0, block + 1}, {100, block},
                 {block, block}, {block - 1, 2 * block}, {block, 1}, {0, 1}};
    for (const auto& c : cases) {
        for (bool thorough : {false, true}) {
            SCOPED_TRACE(std::to_string(c.before) + " bytes before, " + std::to_string(c.last) + " in the last band" +
                         (thorough ? ", thorough" : ""));
            const std::vector<unsigned char> bytes(data.begin(), data.begin() + std::ptrdiff_t(c.before + c.last));
            std::vector<size_t> cuts;
            if (c.before) cuts.push_back(c.before);
            cuts.push_back(bytes.size());
            std::vector<unsigned char> z;
            ASSERT_TRUE(DeflateCut(bytes, cuts, 3, 1 + 3 * 500, thorough, &z));
            EXPECT_EQ(InflateDifference(z, bytes), "");
        }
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
    EXPECT_FALSE(ScreenDeflate(rows.data(), 0, rows.size(), 3, rowBytes, true, false, memory.data(), out.data(), capacity,
                               &size));
    for (size_t i = capacity; i < out.size(); ++i) ASSERT_EQ(out[i], 0xA5) << "byte " << i << " past the room";
}

// Room about the stream's own size, for bands that end the stream and bands that end on
// a byte boundary: refused or written whole, never a byte past the room, and refused
// only when the room is short of the stream by less than its last byte's slack.
TEST(ScreenDeflate, RoomAboutTheStreamsSizeIsNeverOverrun) {
    const struct {
        const char* label;
        int width, height;
        uint32_t (*colour)(int, int);
    } pictures[] = {
        {"window", 400, 60, Window},
        {"noise", 90, 40, Noise},
        {"one flat colour", 200, 20, [](int, int) { return 0x3A6EA5u; }},
    };
    for (const auto& p : pictures) {
        for (bool last : {false, true}) {
            SCOPED_TRACE(std::string(p.label) + (last ? ", last band" : ", a band before others"));
            const size_t rowBytes = 1 + 3 * size_t(p.width);
            const std::vector<unsigned char> rows = Rows(p.width, p.height, p.colour);
            std::vector<unsigned char> memory(ScreenDeflateMemory());
            std::vector<unsigned char> whole(2 * rows.size() + 1024);
            size_t size = 0;
            ASSERT_TRUE(ScreenDeflate(rows.data(), 0, rows.size(), 3, rowBytes, last, false, memory.data(), whole.data(),
                                      whole.size(), &size));
            const size_t slack = 8;
            for (size_t capacity = size - 3; capacity <= size + slack; ++capacity) {
                std::vector<unsigned char> out(capacity + 64, 0xA5);
                size_t written = 0;
                const bool fits = ScreenDeflate(rows.data(), 0, rows.size(), 3, rowBytes, last, false, memory.data(),
                                                out.data(), capacity, &written);
                for (size_t i = capacity; i < out.size(); ++i) {
                    ASSERT_EQ(out[i], 0xA5) << "byte " << i << " past a room of " << capacity;
                }
                if (capacity == size + slack) {
                    EXPECT_TRUE(fits) << "a room of " << capacity << " for " << size;
                }
                if (!fits) continue;
                ASSERT_EQ(written, size);
                EXPECT_TRUE(std::equal(out.begin(), out.begin() + std::ptrdiff_t(size), whole.begin()));
            }
        }
    }
}

}  // namespace
