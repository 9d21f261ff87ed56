#include "output/ScreenDeflate.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

const size_t windowSize = 32768;
const size_t maxMatch = 258;
const int hashBits = 16;
// How many earlier places of the same hash the finder tries. RGB rows: 320 (a
// four-hundredth smaller than 256 on a dark desktop and one of windows, for a tenth more
// time; 384 gives half as much again for half as much time again).
const int chainLength = 320;
// Rows of palette indices wait a byte for a longer match instead. Their chains hash
// eight bytes, since the shorter matches come from the near distances and the table of
// three: on a screen of text that is a sixtieth smaller and a third quicker than four.
const int thoroughChainLength = 256;
const int hashBytes = 4, thoroughHashBytes = 8;
// Palette rows look two bytes ahead past a match shorter than this: a hundredth off a
// screen of text; past any match it is a fifth more again for an eighth more time.
const size_t secondLookBelow = 32;
// Past this length a match is taken without looking for a longer one.
const size_t goodEnough = 64;
// Matches up to this long have every position remembered.
const size_t insertWhole = 128;
// Symbols per block: long enough for the code tables to pay, short enough to follow the
// picture's changes from panel to text.
const size_t blockSymbols = 8192;
const int literalCodes = 286, distanceCodes = 30, lengthCodes = 19;

// Bits go out least significant first, as deflate reads them.
struct BitWriter {
    unsigned char* out;
    size_t at;
    uint64_t bits;
    int count;

    void Put(uint32_t value, int n) {
        bits |= uint64_t(value) << count;
        count += n;
        if (count >= 32) {
            for (int i = 0; i < 4; ++i) out[at++] = static_cast<unsigned char>(bits >> (8 * i));
            bits >>= 32;
            count -= 32;
        }
    }
    void Align() {
        while (count > 0) {
            out[at++] = static_cast<unsigned char>(bits);
            bits >>= 8;
            count = count > 8 ? count - 8 : 0;
        }
        bits = 0;
    }
};

// Length 3..258 and distance 1..32768 as code, extra bits and their value.
inline int HighBit(uint32_t x) {
    int n = 0;
    while (x >> (n + 1)) ++n;
    return n;
}

struct Coded {
    int code, extraBits;
    uint32_t extra;
};

inline Coded LengthCode(size_t length) {
    const uint32_t x = uint32_t(length - 3);
    if (x < 8) return {257 + int(x), 0, 0};
    if (x == 255) return {285, 0, 0};
    const int n = HighBit(x);
    return {257 + 4 * (n - 1) + int((x >> (n - 2)) & 3), n - 2, x & ((1u << (n - 2)) - 1)};
}

inline Coded DistanceCode(size_t distance) {
    const uint32_t x = uint32_t(distance - 1);
    if (x < 4) return {int(x), 0, 0};
    const int n = HighBit(x);
    return {2 * n + int((x >> (n - 1)) & 1), n - 1, x & ((1u << (n - 1)) - 1)};
}

// Code lengths of at most `limit` bits for the frequencies, every used symbol getting
// one; at least two symbols get a code, since decoders refuse a lone code of other than
// one bit. Lengths too long are cured by flattening the frequencies and trying again.
void CodeLengths(const uint32_t* frequencies, int n, int limit, unsigned char* lengths) {
    uint32_t f[literalCodes];
    int used = 0;
    for (int i = 0; i < n; ++i) {
        f[i] = frequencies[i];
        used += f[i] != 0;
    }
    for (int i = 0; used < 2 && i < n; ++i) {
        if (!f[i]) {
            f[i] = 1;
            ++used;
        }
    }
    for (;;) {
        // Leaves by frequency, then the two-queue construction: internal nodes are made in
        // order of weight, so the smallest two are always at the fronts.
        int leaves[literalCodes];
        int count = 0;
        for (int i = 0; i < n; ++i) {
            if (f[i]) leaves[count++] = i;
        }
        std::sort(leaves, leaves + count, [&f](int a, int b) { return f[a] != f[b] ? f[a] < f[b] : a < b; });
        uint64_t weight[2 * literalCodes];
        int parent[2 * literalCodes];
        for (int i = 0; i < count; ++i) weight[i] = f[leaves[i]];
        int nextLeaf = 0, nextNode = count, made = count;
        auto take = [&]() {
            if (nextLeaf < count && (nextNode >= made || weight[nextLeaf] <= weight[nextNode])) return nextLeaf++;
            return nextNode++;
        };
        while (made < 2 * count - 1) {
            const int a = take(), b = take();
            weight[made] = weight[a] + weight[b];
            parent[a] = parent[b] = made;
            ++made;
        }
        int depth[2 * literalCodes];
        depth[made - 1] = 0;
        for (int i = made - 2; i >= 0; --i) depth[i] = depth[parent[i]] + 1;
        int longest = 0;
        std::memset(lengths, 0, size_t(n));
        for (int i = 0; i < count; ++i) {
            lengths[leaves[i]] = static_cast<unsigned char>(depth[i]);
            longest = std::max(longest, depth[i]);
        }
        if (longest <= limit) return;
        for (int i = 0; i < n; ++i) {
            if (f[i]) f[i] = (f[i] + 1) / 2;
        }
    }
}

// Canonical codes from the lengths, bit-reversed for writing least significant first.
void Codes(const unsigned char* lengths, int n, uint16_t* codes) {
    int perLength[16] = {};
    for (int i = 0; i < n; ++i) ++perLength[lengths[i]];
    perLength[0] = 0;
    int next[16] = {};
    int code = 0;
    for (int bits = 1; bits < 16; ++bits) {
        code = (code + perLength[bits - 1]) << 1;
        next[bits] = code;
    }
    for (int i = 0; i < n; ++i) {
        const int len = lengths[i];
        if (!len) continue;
        uint32_t c = uint32_t(next[len]++), reversed = 0;
        for (int b = 0; b < len; ++b, c >>= 1) reversed = (reversed << 1) | (c & 1);
        codes[i] = static_cast<uint16_t>(reversed);
    }
}

struct Symbol {
    uint16_t length;  // 0: a literal
    uint16_t value;   // the literal, or the distance
};

// One block with codes of its own; false, with nothing written, when it would not leave
// `reserve` bytes of the room free.
bool WriteBlock(BitWriter& w, size_t room, size_t reserve, const Symbol* symbols, size_t count, bool final) {
    uint32_t litFreq[literalCodes] = {}, distFreq[distanceCodes] = {};
    for (size_t i = 0; i < count; ++i) {
        if (!symbols[i].length) {
            ++litFreq[symbols[i].value];
        } else {
            ++litFreq[LengthCode(symbols[i].length).code];
            ++distFreq[DistanceCode(symbols[i].value).code];
        }
    }
    litFreq[256] = 1;
    unsigned char litLengths[literalCodes], distLengths[distanceCodes];
    CodeLengths(litFreq, literalCodes, 15, litLengths);
    CodeLengths(distFreq, distanceCodes, 15, distLengths);
    int hlit = literalCodes, hdist = distanceCodes;
    while (hlit > 257 && !litLengths[hlit - 1]) --hlit;
    while (hdist > 1 && !distLengths[hdist - 1]) --hdist;
    unsigned char lengths[literalCodes + distanceCodes];
    std::memcpy(lengths, litLengths, size_t(hlit));
    std::memcpy(lengths + hlit, distLengths, size_t(hdist));

    // The code lengths, run-length coded: 16 repeats the last length 3-6 times, 17 and
    // 18 give 3-10 and 11-138 zeros.
    const int total = hlit + hdist;
    unsigned char runSymbols[literalCodes + distanceCodes];
    unsigned char runExtra[literalCodes + distanceCodes];
    int runs = 0;
    for (int i = 0; i < total;) {
        const unsigned char len = lengths[i];
        int same = 1;
        while (i + same < total && lengths[i + same] == len) ++same;
        if (len == 0 && same >= 3) {
            const int n = std::min(same, 138);
            runSymbols[runs] = n >= 11 ? 18 : 17;
            runExtra[runs++] = static_cast<unsigned char>(n >= 11 ? n - 11 : n - 3);
            i += n;
        } else if (len != 0 && same >= 4) {
            runSymbols[runs] = len;
            runExtra[runs++] = 0;
            const int n = std::min(same - 1, 6);
            runSymbols[runs] = 16;
            runExtra[runs++] = static_cast<unsigned char>(n - 3);
            i += 1 + n;
        } else {
            runSymbols[runs] = len;
            runExtra[runs++] = 0;
            ++i;
        }
    }
    uint32_t runFreq[lengthCodes] = {};
    for (int i = 0; i < runs; ++i) ++runFreq[runSymbols[i]];
    unsigned char runLengths[lengthCodes];
    CodeLengths(runFreq, lengthCodes, 7, runLengths);
    uint16_t runCodes[lengthCodes];
    Codes(runLengths, lengthCodes, runCodes);
    static const unsigned char order[lengthCodes] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    int hclen = lengthCodes;
    while (hclen > 4 && !runLengths[order[hclen - 1]]) --hclen;

    static const int runExtraBits[3] = {2, 3, 7};
    uint64_t bits = 3 + 14 + 3 * uint64_t(hclen);
    for (int i = 0; i < runs; ++i) bits += runLengths[runSymbols[i]] + (runSymbols[i] >= 16 ? runExtraBits[runSymbols[i] - 16] : 0);
    for (int c = 0; c < literalCodes; ++c) {
        static const unsigned char lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        bits += uint64_t(litFreq[c]) * (litLengths[c] + (c > 256 ? lengthExtra[c - 257] : 0));
    }
    for (int c = 0; c < distanceCodes; ++c) bits += uint64_t(distFreq[c]) * (distLengths[c] + (c < 4 ? 0 : c / 2 - 1));
    if (w.at + 4 + bits / 8 + 1 + reserve > room) return false;

    w.Put(final ? 1 : 0, 1);
    w.Put(2, 2);  // dynamic codes
    w.Put(uint32_t(hlit - 257), 5);
    w.Put(uint32_t(hdist - 1), 5);
    w.Put(uint32_t(hclen - 4), 4);
    for (int i = 0; i < hclen; ++i) w.Put(runLengths[order[i]], 3);
    for (int i = 0; i < runs; ++i) {
        w.Put(runCodes[runSymbols[i]], runLengths[runSymbols[i]]);
        if (runSymbols[i] >= 16) w.Put(runExtra[i], runExtraBits[runSymbols[i] - 16]);
    }

    uint16_t litCodes[literalCodes], distCodes[distanceCodes];
    Codes(litLengths, literalCodes, litCodes);
    Codes(distLengths, distanceCodes, distCodes);
    for (size_t i = 0; i < count; ++i) {
        const Symbol s = symbols[i];
        if (!s.length) {
            w.Put(litCodes[s.value], litLengths[s.value]);
            continue;
        }
        const Coded l = LengthCode(s.length), d = DistanceCode(s.value);
        w.Put(litCodes[l.code], litLengths[l.code]);
        if (l.extraBits) w.Put(l.extra, l.extraBits);
        w.Put(distCodes[d.code], distLengths[d.code]);
        if (d.extraBits) w.Put(d.extra, d.extraBits);
    }
    w.Put(litCodes[256], litLengths[256]);
    return true;
}

inline uint32_t Mix(uint64_t v) {
    return uint32_t((v * 0x9E3779B97F4A7C15ull) >> (64 - hashBits));
}

inline uint64_t Load8(const unsigned char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// The first bytes that `mask` keeps of the eight at p.
inline uint32_t Hash(const unsigned char* p, uint64_t mask) {
    return Mix(Load8(p) & mask);
}

inline uint32_t Hash3(const unsigned char* p) {
    return Mix(uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16);
}

// How far data[a..] and data[b..] agree, up to limit bytes.
inline size_t Agreement(const unsigned char* a, const unsigned char* b, size_t limit) {
    size_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) {
            uint64_t diff = x ^ y;
            while (!(diff & 0xFF)) {
                diff >>= 8;
                ++n;
            }
            return n;
        }
        n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

struct Matcher {
    const unsigned char* data;
    size_t end;
    size_t pixelBytes, rowBytes;
    int32_t* head;  // the last position of each hash
    int32_t* chain;  // the position before, of the same hash, by position in the window
    int32_t* last3;  // the last position of each three bytes' hash
    int chainLength;
    uint64_t hashMask;

    void Insert(size_t i) {
        if (i + 8 > end) {
            if (i + 3 <= end) last3[Hash3(data + i)] = int32_t(i);
            return;
        }
        // One load for both hashes: every byte of the band passes here.
        const uint64_t v = Load8(data + i);
        last3[Mix(v & 0xFFFFFF)] = int32_t(i);
        const uint32_t h = Mix(v & hashMask);
        chain[i & (windowSize - 1)] = head[h];
        head[h] = int32_t(i);
    }

    // The longest match for the bytes at i (0 when none pays), and its distance.
    size_t Find(size_t i, size_t* distance) const {
        const size_t limit = std::min(maxMatch, end - i);
        if (limit < 3) return 0;
        size_t best = 0;
        // The pixel on the left and the rows above first: runs, repeated rows and the
        // patterns of a few rows that a chain full of runs does not reach.
        const size_t near[6] = {pixelBytes, rowBytes, 2 * rowBytes, 3 * rowBytes, 4 * rowBytes, 5 * rowBytes};
        for (size_t d : near) {
            if (d > i || d > windowSize || best >= limit || data[i + best] != data[i + best - d]) continue;
            const size_t n = Agreement(data + i, data + i - d, limit);
            if (n > best) {
                best = n;
                *distance = d;
            }
        }
        if (best < goodEnough && best < limit && i + 8 <= end) {
            int32_t candidate = head[Hash(data + i, hashMask)];
            for (int tries = 0; candidate >= 0 && tries < this->chainLength; ++tries) {
                const size_t c = size_t(candidate);
                if (c >= i || i - c > windowSize - 1) break;
                if (best == 0 || data[c + best] == data[i + best]) {
                    const size_t n = Agreement(data + i, data + c, limit);
                    if (n > best) {
                        best = n;
                        *distance = i - c;
                        if (n >= limit) break;
                    }
                }
                candidate = chain[c & (windowSize - 1)];
            }
        }
        if (best < 3) {
            // Three bytes hash apart from four: the nearest place of the three. Even far
            // back it costs less than three literals (a fiftieth off a dark desktop).
            const int32_t c = last3[Hash3(data + i)];
            if (c >= 0 && size_t(c) < i && i - size_t(c) < windowSize && data[c] == data[i] && data[c + 1] == data[i + 1] &&
                data[c + 2] == data[i + 2]) {
                best = 3;
                *distance = i - size_t(c);
            }
        }
        if (best < 3) return 0;
        return best;
    }
};

}  // namespace

size_t ScreenDeflateMemory() {
    return 2 * (size_t(1) << hashBits) * sizeof(int32_t) + windowSize * sizeof(int32_t) + blockSymbols * sizeof(Symbol);
}

bool ScreenDeflate(const unsigned char* data, size_t start, size_t end, size_t pixelBytes, size_t rowBytes, bool last,
                   bool thorough, void* memory, unsigned char* out, size_t capacity, size_t* outSize) {
    const size_t hashSize = size_t(1) << hashBits;
    auto* head = static_cast<int32_t*>(memory);
    int32_t* last3 = head + hashSize;
    int32_t* chain = last3 + hashSize;
    auto* symbols = reinterpret_cast<Symbol*>(chain + windowSize);
    std::memset(head, 0xFF, 2 * hashSize * sizeof(int32_t));
    const int bytes = thorough ? thoroughHashBytes : hashBytes;
    Matcher m = {data, end, pixelBytes, rowBytes, head, chain, last3, thorough ? thoroughChainLength : chainLength,
                 bytes == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * bytes)) - 1};
    const size_t windowStart = start > windowSize ? start - windowSize : 0;
    for (size_t i = windowStart; i < start; ++i) {
        // Inside a run of one pixel the pixel on the left finds it all, and its places
        // would only fill the chains.
        if (i >= windowStart + pixelBytes && i + 8 <= start && std::memcmp(data + i, data + i - pixelBytes, 8) == 0) continue;
        m.Insert(i);
    }

    // Room kept for the end: the bits still held and the empty stored block.
    const size_t ending = 16;
    BitWriter w = {out, 0, 0, 0};
    size_t count = 0;
    // The match found at `ahead` while looking a byte ahead, which the next step reuses.
    size_t ahead = end, aheadBest = 0, aheadDistance = 0;
    // Each position goes into the tables once, though the look two ahead may get there first.
    size_t inserted = start;
    auto insert = [&](size_t p) {
        if (p < inserted) return;
        m.Insert(p);
        inserted = p + 1;
    };
    for (size_t i = start; i < end;) {
        size_t distance = 0;
        size_t best = i == ahead ? aheadBest : m.Find(i, &distance);
        if (i == ahead) distance = aheadDistance;
        insert(i);
        // RGB rows go greedy: a longer chain pays more than looking a byte ahead. Palette
        // rows look ahead after a match of any length, not only a short one: half a percent
        // off a screen of text.
        if (thorough && best && i + 1 < end) {
            // A literal here when the next byte starts a match longer by more than it.
            ahead = i + 1;
            aheadBest = m.Find(ahead, &aheadDistance);
            if (aheadBest > best + 1) {
                best = 0;
            } else if (best < secondLookBelow && i + 2 < end && count + 1 < blockSymbols) {
                // Two literals when the byte after starts a match longer by more than them.
                insert(i + 1);
                size_t secondDistance = 0;
                const size_t second = m.Find(i + 2, &secondDistance);
                if (second > best + 2) {
                    symbols[count++] = {0, data[i]};
                    symbols[count++] = {0, data[i + 1]};
                    i += 2;
                    ahead = i;
                    aheadBest = second;
                    aheadDistance = secondDistance;
                    if (count == blockSymbols) {
                        if (!WriteBlock(w, capacity, ending, symbols, count, last && i >= end)) return false;
                        count = 0;
                    }
                    continue;
                }
            }
        }
        if (best) {
            symbols[count++] = {uint16_t(best), uint16_t(distance)};
            // Inside a long match only its end is worth remembering.
            if (best <= insertWhole) {
                for (size_t k = 1; k < best; ++k) insert(i + k);
            } else {
                for (size_t k = best - 4; k < best; ++k) insert(i + k);
            }
            i += best;
        } else {
            symbols[count++] = {0, data[i]};
            ++i;
        }
        if (count == blockSymbols) {
            if (!WriteBlock(w, capacity, ending, symbols, count, last && i >= end)) return false;
            count = 0;
        }
    }
    if (count && !WriteBlock(w, capacity, ending, symbols, count, last)) return false;
    if (!last) {
        // An empty stored block brings the band to a byte boundary.
        w.Put(0, 3);
        w.Align();
        static const unsigned char emptyStored[4] = {0, 0, 0xFF, 0xFF};
        std::memcpy(out + w.at, emptyStored, 4);
        w.at += 4;
    } else {
        w.Align();
    }
    *outSize = w.at;
    return true;
}
