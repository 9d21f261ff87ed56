#include "output/ScreenDeflate.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

const size_t windowSize = 32768;
const size_t maxMatch = 258;
const int hashBits = 16;
// How many earlier places of the same hash the finder tries. RGB rows: 448 (0.3 %
// smaller than 320 on a dark desktop and one of windows, for a seventh more time, most
// places being passed over on four bytes; 640 gives 0.2 % more for as much time again).
const int chainLength = 448;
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
// Symbols gathered before blocks are chosen among them: most bands of screen rows give
// fewer, so their blocks follow the picture rather than a count.
const size_t bufferSymbols = 65536;
// Block ends are tried between stretches of at least this many symbols, and at most
// this many stretches per buffer: finer finds little more and costs the time of the codes
// worked out for every try.
const size_t minStretch = 128;
const size_t maxStretches = 64;
// A part of more stretches than this is first tried at this many ends evenly apart.
const size_t coarseCuts = 16;
// Block ends are moved afterwards by as little as this share of a stretch: finer moves
// save little more and cost the time of two blocks' codes each.
const size_t shiftSteps = 4;
const int literalCodes = 286, distanceCodes = 30, lengthCodes = 19;
// Neighbouring codes count as about as common within this many occurrences, or within
// their mean divided by this, and are evened out in runs of at least this many.
const uint64_t evenGap = 5, evenShare = 2;
const int evenRun = 4;
const int allCodes = literalCodes + distanceCodes;
// Rows are parsed again where the first pass left literals and matches shorter than
// this, at most this many symbols at a time: on a screen of text a sixtieth smaller, on
// the windows and dark desktops a three-hundredth, for a quarter and an eighth more of
// the deflate's time (16: two thirds as much; 32: two thirds as much again for a
// quarter more time).
const size_t reparseBelow = 24;
// A buffer where more bytes than this share are in such symbols (photo-like parts of a
// screen piece) is left as it is: little to gain for much time.
const size_t shortShare = 16;
const size_t stretchSymbols = 8;
// Past this length only the longest length of each length code is tried.
const size_t denseBelow = 8;
const size_t reparseBytes = stretchSymbols * 258;
// Room for the second pass to give more symbols than the first (it keeps the first's
// where they would not fit).
const size_t reparsedSymbols = bufferSymbols + bufferSymbols / 4;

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
constexpr int HighBit(uint32_t x) {
    int n = 0;
    if (x >> 8) {
        n += 8;
        x >>= 8;
    }
    if (x >> 4) {
        n += 4;
        x >>= 4;
    }
    if (x >> 2) {
        n += 2;
        x >>= 2;
    }
    return n + int(x >> 1);
}

struct Coded {
    int code, extraBits;
    uint32_t extra;
};

constexpr Coded WorkOutLengthCode(size_t length) {
    const uint32_t x = uint32_t(length - 3);
    if (x < 8) return {257 + int(x), 0, 0};
    if (x == 255) return {285, 0, 0};
    const int n = HighBit(x);
    return {257 + 4 * (n - 1) + int((x >> (n - 2)) & 3), n - 2, x & ((1u << (n - 2)) - 1)};
}

// Every length's code looked up: each symbol's is wanted twice, to count and to write.
struct LengthTable {
    Coded of[maxMatch + 1];
};
constexpr LengthTable MakeLengthTable() {
    LengthTable t = {};
    for (size_t length = 3; length <= maxMatch; ++length) t.of[length] = WorkOutLengthCode(length);
    return t;
}
constexpr LengthTable lengthTable = MakeLengthTable();

// For each length, the longest length of the next code: the reparse tries only those past
// its short lengths.
struct CodeEnds {
    size_t of[maxMatch + 1];
};
constexpr CodeEnds MakeCodeEnds() {
    CodeEnds t = {};
    for (size_t l = 3; l <= maxMatch; ++l) {
        size_t e = l + 1;
        while (e < maxMatch && lengthTable.of[e + 1].code == lengthTable.of[l + 1].code) ++e;
        t.of[l] = std::min(e, maxMatch);
    }
    return t;
}
constexpr CodeEnds codeEnds = MakeCodeEnds();

inline Coded LengthCode(size_t length) {
    return lengthTable.of[length];
}

inline Coded DistanceCode(size_t distance) {
    const uint32_t x = uint32_t(distance - 1);
    if (x < 4) return {int(x), 0, 0};
    const int n = HighBit(x);
    return {2 * n + int((x >> (n - 1)) & 1), n - 1, x & ((1u << (n - 1)) - 1)};
}

// The lengths of at most `limit` bits that cost the fewest bits, for leaves sorted by
// weight (package-merge): each list holds the leaves and the pairs of the list before,
// by weight; of the last, the lightest 2 * count - 2 are taken, and each item taken
// takes both of its pair in the list before. A leaf's length is how many lists it is
// taken from, and those taken from a list are always its lightest.
void LimitedLengths(const uint64_t* weight, int count, int limit, int* depth) {
    const int most = 2 * literalCodes;
    uint64_t lists[2][most];
    unsigned char isLeaf[15][most];
    int size[15];
    for (int i = 0; i < count; ++i) {
        lists[0][i] = weight[i];
        isLeaf[0][i] = 1;
    }
    size[0] = count;
    for (int j = 1; j < limit; ++j) {
        const uint64_t* before = lists[(j - 1) & 1];
        uint64_t* list = lists[j & 1];
        const int pairs = size[j - 1] / 2;
        int leaf = 0, pair = 0, k = 0;
        while (leaf < count || pair < pairs) {
            const uint64_t pairWeight = pair < pairs ? before[2 * pair] + before[2 * pair + 1] : 0;
            if (leaf < count && (pair >= pairs || weight[leaf] <= pairWeight)) {
                list[k] = weight[leaf++];
                isLeaf[j][k++] = 1;
            } else {
                list[k] = pairWeight;
                isLeaf[j][k++] = 0;
                ++pair;
            }
        }
        size[j] = k;
    }
    for (int i = 0; i < count; ++i) depth[i] = 0;
    int taken = 2 * count - 2;
    for (int j = limit - 1; j >= 0; --j) {
        int leaves = 0;
        for (int k = 0; k < taken; ++k) leaves += isLeaf[j][k];
        for (int i = 0; i < leaves; ++i) ++depth[i];
        taken = 2 * (taken - leaves);
    }
}

// Code lengths of at most `limit` bits for the frequencies, every used symbol getting
// one; at least two symbols get a code, since decoders refuse a lone code of other than
// one bit.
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
    // Leaves by frequency, then the two-queue construction: internal nodes are made in
    // order of weight, so the smallest two are always at the fronts. Sorted as frequency
    // and symbol in one number, which sorts far quicker than pairs.
    uint64_t keys[literalCodes];
    int count = 0;
    for (int i = 0; i < n; ++i) {
        if (f[i]) keys[count++] = uint64_t(f[i]) << 9 | uint64_t(i);
    }
    std::sort(keys, keys + count);
    int leaves[literalCodes];
    uint64_t weight[2 * literalCodes];
    int parent[2 * literalCodes];
    for (int i = 0; i < count; ++i) {
        leaves[i] = int(keys[i] & 511);
        weight[i] = keys[i] >> 9;
    }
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
    for (int i = 0; i < count; ++i) longest = std::max(longest, depth[i]);
    // Too long (mostly the code lengths' own code, of 7 bits at most): the best code of
    // limited length, which flattening the frequencies until the tree fits is not.
    if (longest > limit) LimitedLengths(weight, count, limit, depth);
    std::memset(lengths, 0, size_t(n));
    for (int i = 0; i < count; ++i) lengths[leaves[i]] = static_cast<unsigned char>(depth[i]);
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

const unsigned char lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
inline int DistanceExtra(int code) {
    return code < 4 ? 0 : code / 2 - 1;
}

// How often each literal or length code (first) and distance code (after them) occurs.
struct Histogram {
    uint32_t f[allCodes];
};

void Count(const Symbol* symbols, size_t count, Histogram* h) {
    std::memset(h->f, 0, sizeof h->f);
    for (size_t i = 0; i < count; ++i) {
        if (!symbols[i].length) {
            ++h->f[symbols[i].value];
        } else {
            ++h->f[LengthCode(symbols[i].length).code];
            ++h->f[literalCodes + DistanceCode(symbols[i].value).code];
        }
    }
}

// A block's codes and how its code lengths are sent: 16 repeats the last length 3-6
// times, 17 and 18 give 3-10 and 11-138 zeros.
struct BlockCode {
    bool fixed;
    unsigned char lengths[allCodes];  // literal and length codes, then distance codes
    int hlit, hdist, hclen;
    int runs;
    unsigned char runSymbols[allCodes], runExtra[allCodes];
    unsigned char runLengths[lengthCodes];
    uint64_t bits;  // the whole block, its end code included
};

const unsigned char runOrder[lengthCodes] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
const int runExtraBits[3] = {2, 3, 7};

// The run coding of the code lengths; the repeat codes each may be left out, since
// where one is rare its own code costs more than the lengths it spares.
int RunCode(const unsigned char* lengths, int total, bool repeat, bool zeros, bool longZeros, unsigned char* symbols,
            unsigned char* extra) {
    int runs = 0;
    for (int i = 0; i < total;) {
        const unsigned char len = lengths[i];
        int same = 1;
        while (i + same < total && lengths[i + same] == len) ++same;
        if (len == 0 && (zeros || longZeros) && same >= 3) {
            while (same >= 3) {
                int n;
                if (longZeros && same >= 11) {
                    n = std::min(same, 138);
                    symbols[runs] = 18;
                    extra[runs++] = static_cast<unsigned char>(n - 11);
                } else if (zeros) {
                    n = std::min(same, 10);
                    symbols[runs] = 17;
                    extra[runs++] = static_cast<unsigned char>(n - 3);
                } else {
                    break;
                }
                i += n;
                same -= n;
            }
            for (; same > 0; --same, ++i) {
                symbols[runs] = 0;
                extra[runs++] = 0;
            }
            continue;
        }
        symbols[runs] = len;
        extra[runs++] = 0;
        ++i;
        --same;
        while (repeat && same >= 3) {
            const int n = std::min(same, 6);
            symbols[runs] = 16;
            extra[runs++] = static_cast<unsigned char>(n - 3);
            i += n;
            same -= n;
        }
        for (; same > 0; --same, ++i) {
            symbols[runs] = len;
            extra[runs++] = 0;
        }
    }
    return runs;
}

// Frequencies evened out where neighbouring codes are about as common, so that their
// lengths come out equal and cost repeat codes in the tables: where the tables shrink
// by more than the codes grow, the block is smaller so.
void EvenOut(const uint32_t* f, int n, uint32_t* out) {
    std::memcpy(out, f, size_t(n) * sizeof *f);
    for (int i = 0; i < n;) {
        if (!f[i]) {
            ++i;
            continue;
        }
        uint64_t sum = f[i];
        int j = i + 1;
        for (; j < n && f[j]; ++j) {
            const uint64_t mean = (sum + uint64_t(j - i) / 2) / uint64_t(j - i);
            const uint64_t gap = f[j] > mean ? f[j] - mean : mean - f[j];
            if (gap > std::max<uint64_t>(evenGap, mean / evenShare)) break;
            sum += f[j];
        }
        if (j - i >= evenRun) {
            const uint32_t mean = uint32_t(std::max<uint64_t>(1, (sum + uint64_t(j - i) / 2) / uint64_t(j - i)));
            for (int k = i; k < j; ++k) out[k] = mean;
        }
        i = j;
    }
}

// The codes for a block of these frequencies, and its size in bits. `thorough` tries
// evened out frequencies too, and leaving out each repeat code of the code lengths; the
// search for block ends takes the plain codes and all three repeat codes, nearly always
// the best.
void PlanBlock(const Histogram& h, bool thorough, BlockCode* code) {
    uint32_t f[allCodes];
    std::memcpy(f, h.f, sizeof f);
    f[256] = 1;
    uint64_t fixedBits = 3;
    for (int c = 0; c < literalCodes; ++c) {
        const int extra = c > 256 ? lengthExtra[c - 257] : 0;
        fixedBits += uint64_t(f[c]) * uint64_t((c < 144 ? 8 : c < 256 ? 9 : c < 280 ? 7 : 8) + extra);
    }
    for (int c = 0; c < distanceCodes; ++c) fixedBits += uint64_t(f[literalCodes + c]) * uint64_t(5 + DistanceExtra(c));
    code->bits = UINT64_MAX;
    BlockCode trial;
    for (int even = 0; even < (thorough ? 2 : 1); ++even) {
        if (even) {
            uint32_t evened[allCodes];
            EvenOut(f, literalCodes, evened);
            EvenOut(f + literalCodes, distanceCodes, evened + literalCodes);
            CodeLengths(evened, literalCodes, 15, trial.lengths);
            CodeLengths(evened + literalCodes, distanceCodes, 15, trial.lengths + literalCodes);
        } else {
            CodeLengths(f, literalCodes, 15, trial.lengths);
            CodeLengths(f + literalCodes, distanceCodes, 15, trial.lengths + literalCodes);
        }
        uint64_t dataBits = 0;
        for (int c = 0; c < literalCodes; ++c) {
            if (f[c]) dataBits += uint64_t(f[c]) * uint64_t(trial.lengths[c] + (c > 256 ? lengthExtra[c - 257] : 0));
        }
        for (int c = 0; c < distanceCodes; ++c) {
            dataBits += uint64_t(f[literalCodes + c]) * uint64_t(trial.lengths[literalCodes + c] + DistanceExtra(c));
        }
        int hlit = literalCodes, hdist = distanceCodes;
        while (hlit > 257 && !trial.lengths[hlit - 1]) --hlit;
        while (hdist > 1 && !trial.lengths[literalCodes + hdist - 1]) --hdist;
        // The distance lengths follow the literal ones without a gap, so runs cross over.
        unsigned char lengths[allCodes];
        std::memcpy(lengths, trial.lengths, size_t(hlit));
        std::memcpy(lengths + hlit, trial.lengths + literalCodes, size_t(hdist));
        trial.hlit = hlit;
        trial.hdist = hdist;
        for (int k = 0; k < (thorough ? 4 : 1); ++k) {
            // All three repeat codes, or one of them left out: leaving out two never paid.
            const int choice = 7 & ~((1 << k) >> 1);
            trial.runs =
                RunCode(lengths, hlit + hdist, choice & 1, choice & 2, choice & 4, trial.runSymbols, trial.runExtra);
            uint32_t runFreq[lengthCodes] = {};
            for (int i = 0; i < trial.runs; ++i) ++runFreq[trial.runSymbols[i]];
            CodeLengths(runFreq, lengthCodes, 7, trial.runLengths);
            int hclen = lengthCodes;
            while (hclen > 4 && !trial.runLengths[runOrder[hclen - 1]]) --hclen;
            trial.hclen = hclen;
            trial.bits = 3 + 14 + 3 * uint64_t(hclen) + dataBits;
            for (int s = 0; s < lengthCodes; ++s) {
                const int extra = s >= 16 ? runExtraBits[s - 16] : 0;
                trial.bits += uint64_t(runFreq[s]) * uint64_t(trial.runLengths[s] + extra);
            }
            if (trial.bits < code->bits) *code = trial;
        }
    }
    code->fixed = fixedBits < code->bits;
    if (code->fixed) code->bits = fixedBits;
}

// Fixed codes, for blocks too short to pay for tables of their own. Their literal code
// counts two codes past the last used one, which move the 9-bit codes.
const int fixedLiteralCodes = 288;
void FixedCode(unsigned char* lengths) {
    for (int c = 0; c < fixedLiteralCodes; ++c) lengths[c] = c < 144 ? 8 : c < 256 ? 9 : c < 280 ? 7 : 8;
}

// How a block ends: more of the band follows, the band ends on a byte boundary without
// ending the stream, or the stream ends.
enum class Ending { none, band, stream };

// One block; false, with nothing written, when it would not fit the room. A band ends
// on a byte boundary by the cheapest of: unused code length codes after the block's own
// (3 bits each), empty fixed-code blocks (10 bits each), or an empty stored block (3
// bits, the rest of the byte and 4 bytes).
bool WriteBlock(BitWriter& w, size_t room, const Symbol* symbols, size_t count, BlockCode& code, Ending ending) {
    int padCodes = 0, emptyBlocks = 0;
    bool stored = ending == Ending::band;
    if (ending == Ending::band) {
        const uint64_t endsAt = uint64_t(w.count) + code.bits;
        int bestPad = int(3 + (8 - (endsAt + 3) % 8) % 8 + 32);
        const int spareCodes = code.fixed ? 0 : lengthCodes - code.hclen;
        for (int x = 0; x <= std::min(spareCodes, 7); ++x) {
            for (int y = 0; y < 4; ++y) {
                const int pad = 3 * x + 10 * y;
                if ((endsAt + uint64_t(pad)) % 8 == 0 && pad < bestPad) {
                    bestPad = pad;
                    padCodes = x;
                    emptyBlocks = y;
                    stored = false;
                }
            }
        }
    }
    const uint64_t bits = code.bits + 3 * uint64_t(padCodes) + 10 * uint64_t(emptyBlocks) + (stored ? 3 + 7 + 32 : 0);
    if (w.at + 4 + bits / 8 + 1 > room) return false;

    const bool final = ending == Ending::stream;
    w.Put(final ? 1 : 0, 1);
    uint16_t litCodes[fixedLiteralCodes], distCodes[distanceCodes];
    unsigned char fixedLengths[fixedLiteralCodes];
    const unsigned char* litLengths = code.lengths;
    const unsigned char* distLengths = code.lengths + literalCodes;
    if (code.fixed) {
        FixedCode(fixedLengths);
        Codes(fixedLengths, fixedLiteralCodes, litCodes);
        litLengths = fixedLengths;
        std::memset(code.lengths + literalCodes, 5, distanceCodes);
        w.Put(1, 2);
    } else {
        Codes(litLengths, literalCodes, litCodes);
        w.Put(2, 2);
        w.Put(uint32_t(code.hlit - 257), 5);
        w.Put(uint32_t(code.hdist - 1), 5);
        w.Put(uint32_t(code.hclen + padCodes - 4), 4);
        for (int i = 0; i < code.hclen; ++i) w.Put(code.runLengths[runOrder[i]], 3);
        for (int i = 0; i < padCodes; ++i) w.Put(0, 3);
        uint16_t runCodes[lengthCodes];
        Codes(code.runLengths, lengthCodes, runCodes);
        for (int i = 0; i < code.runs; ++i) {
            const int s = code.runSymbols[i];
            w.Put(runCodes[s], code.runLengths[s]);
            if (s >= 16) w.Put(code.runExtra[i], runExtraBits[s - 16]);
        }
    }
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
    for (int i = 0; i < emptyBlocks; ++i) w.Put(1 << 1, 10);  // not final, fixed codes, end code 0000000
    if (stored) {
        w.Put(0, 3);
        w.Align();
        static const unsigned char emptyStored[4] = {0, 0, 0xFF, 0xFF};
        std::memcpy(w.out + w.at, emptyStored, 4);
        w.at += 4;
    }
    return true;
}

// The bits of a block of the frequencies, by the codes it would get.
uint64_t BlockBits(const Histogram& h) {
    BlockCode code;
    PlanBlock(h, false, &code);
    return code.bits;
}

void Add(Histogram* to, const Histogram& h) {
    for (int i = 0; i < allCodes; ++i) to->f[i] += h.f[i];
}

// log2 of x > 0 within a hundredth, from the float's exponent and a parabola through
// its mantissa (which gives one more than the mantissa's log2): quick enough to guess a
// block's bits at every place it might end.
inline float Log2(uint32_t x) {
    const float f = float(x);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    const float exponent = float(int(bits >> 23) - 128);
    bits = (bits & 0x7FFFFF) | 0x3F800000;
    float m;
    std::memcpy(&m, &bits, 4);
    return exponent + (-0.34484843f * m + 2.02466578f) * m - 0.67487759f;
}

// Tables cost about this much a block and per code they give a length.
const float guessTableBits = 310, guessBitsPerCode = 1.5f;

// A guess at a block's bits, leaving out the extra bits of lengths and distances (the
// same wherever blocks end): each symbol its information, no less than a bit, and tables
// by how many codes they give.
float GuessBits(const Histogram& h) {
    float bits = guessTableBits;
    for (int part = 0; part < 2; ++part) {
        const uint32_t* f = h.f + (part ? literalCodes : 0);
        const int n = part ? distanceCodes : literalCodes;
        uint32_t total = part ? 0 : 1;  // the end code
        uint32_t most = 0;
        int used = 0;
        float sum = 0;
        for (int c = 0; c < n; ++c) {
            if (!f[c]) continue;
            total += f[c];
            most = std::max(most, f[c]);
            ++used;
            sum += float(f[c]) * Log2(f[c]);
        }
        if (!total) continue;
        const float log2Total = Log2(total);
        bits += float(total) * log2Total - sum + guessBitsPerCode * float(used);
        // A code of its own costs a bit however common the symbol.
        if (2 * most > total) bits += float(most) * (1 - (log2Total - Log2(most)));
    }
    return bits;
}

// The end of a stretch in (a, b) that parts the stretches [a, b) into two blocks cheaper
// than `bits`, by the guess the cheapest; 0 when none is. The guess only chooses where:
// the codes worked out for both parts say whether.
size_t BestCut(const Histogram* stretches, size_t a, size_t b, uint64_t bits, uint64_t* leftBits, uint64_t* rightBits) {
    Histogram whole, left, right, atLeft;
    std::memset(whole.f, 0, sizeof whole.f);
    for (size_t s = a; s < b; ++s) Add(&whole, stretches[s]);
    float best = GuessBits(whole);
    size_t at = 0;
    auto tryCut = [&](size_t c) {
        for (int i = 0; i < allCodes; ++i) right.f[i] = whole.f[i] - left.f[i];
        const float guess = GuessBits(left) + GuessBits(right);
        if (guess < best) {
            best = guess;
            at = c;
            atLeft = left;
        }
    };
    // A long part is tried at every step-th end first, then about the best of those.
    const size_t step = (b - a + coarseCuts - 1) / coarseCuts;
    std::memset(left.f, 0, sizeof left.f);
    for (size_t c = a + 1; c < b; ++c) {
        Add(&left, stretches[c - 1]);
        if ((c - a) % step == 0) tryCut(c);
    }
    if (at && step > 1) {
        const size_t coarse = at, from = std::max(a + 1, coarse - step + 1), to = std::min(b, coarse + step);
        std::memset(left.f, 0, sizeof left.f);
        for (size_t s = a; s + 1 < from; ++s) Add(&left, stretches[s]);
        for (size_t c = from; c < to; ++c) {
            Add(&left, stretches[c - 1]);
            if (c != coarse) tryCut(c);
        }
    }
    if (!at) return 0;
    for (int i = 0; i < allCodes; ++i) right.f[i] = whole.f[i] - atLeft.f[i];
    *leftBits = BlockBits(atLeft);
    *rightBits = BlockBits(right);
    return *leftBits + *rightBits < bits ? at : 0;
}

// The symbols as blocks ending where the codes of each part cost fewer bits together
// than one code for both; the last block ends as told.
bool WriteBlocks(BitWriter& w, size_t room, const Symbol* symbols, size_t count, Ending ending,
                 Histogram* stretches) {
    const size_t stretch = std::max(minStretch, (count + maxStretches - 1) / maxStretches);
    const size_t n = (count + stretch - 1) / stretch;
    Histogram whole;
    std::memset(whole.f, 0, sizeof whole.f);
    for (size_t s = 0; s < n; ++s) {
        Count(symbols + s * stretch, std::min(count, (s + 1) * stretch) - s * stretch, &stretches[s]);
        Add(&whole, stretches[s]);
    }
    // Each part cut again while that pays.
    struct Part {
        size_t a, b;
        uint64_t bits;
    };
    Part parts[maxStretches], blocks[maxStretches];
    size_t partCount = 0, blockCount = 0;
    parts[partCount++] = {0, n, BlockBits(whole)};
    while (partCount) {
        const Part p = parts[--partCount];
        uint64_t left = 0, right = 0;
        const size_t at = p.b - p.a < 2 ? 0 : BestCut(stretches, p.a, p.b, p.bits, &left, &right);
        if (!at) {
            blocks[blockCount++] = p;
            continue;
        }
        parts[partCount++] = {p.a, at, left};
        parts[partCount++] = {at, p.b, right};
    }
    std::sort(blocks, blocks + blockCount, [](const Part& x, const Part& y) { return x.a < y.a; });
    // The blocks' frequencies take the place of their first stretches'.
    size_t ends[maxStretches];
    uint64_t bits[maxStretches];
    for (size_t k = 0; k < blockCount; ++k) {
        Histogram h;
        std::memset(h.f, 0, sizeof h.f);
        for (size_t s = blocks[k].a; s < blocks[k].b; ++s) Add(&h, stretches[s]);
        stretches[k] = h;
        ends[k] = std::min(count, blocks[k].b * stretch);
        bits[k] = blocks[k].bits;
    }
    // Each end moved by half a stretch, then a quarter, either way, while the two blocks
    // it parts cost fewer bits so.
    for (size_t k = 0; k + 1 < blockCount; ++k) {
        Histogram& left = stretches[k];
        Histogram& right = stretches[k + 1];
        for (size_t shift = stretch / 2; shift >= stretch / shiftSteps; shift /= 2) {
            for (int way = 0; way < 2; ++way) {
                const size_t first = k ? ends[k - 1] : 0;
                const size_t at = ends[k];
                if (way ? at + shift >= ends[k + 1] : at < first + shift + 1) continue;
                Histogram moved, l = left, r = right;
                Count(symbols + (way ? at : at - shift), shift, &moved);
                for (int i = 0; i < allCodes; ++i) {
                    l.f[i] = way ? l.f[i] + moved.f[i] : l.f[i] - moved.f[i];
                    r.f[i] = way ? r.f[i] - moved.f[i] : r.f[i] + moved.f[i];
                }
                const uint64_t leftBits = BlockBits(l), rightBits = BlockBits(r);
                if (leftBits + rightBits < bits[k] + bits[k + 1]) {
                    bits[k] = leftBits;
                    bits[k + 1] = rightBits;
                    left = l;
                    right = r;
                    ends[k] = way ? at + shift : at - shift;
                    break;
                }
            }
        }
    }
    size_t from = 0;
    for (size_t k = 0; k < blockCount; ++k) {
        BlockCode code;
        PlanBlock(stretches[k], true, &code);
        if (!WriteBlock(w, room, symbols + from, ends[k] - from, code, k + 1 == blockCount ? ending : Ending::none)) {
            return false;
        }
        from = ends[k];
    }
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

inline uint32_t Load4(const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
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
            // The bytes below the lowest differing bit, counted by their top bits.
            const uint64_t diff = x ^ y, below = (diff & (0 - diff)) - 1;
            return n + size_t(((below & 0x8080808080808080ull) >> 7) * 0x0101010101010101ull >> 56);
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
                // The last three bytes of the best so far and the one after it first: most
                // places of the chain end sooner.
                if (best < 3 ? data[c + best] == data[i + best]
                             : Load4(data + c + best - 3) == Load4(data + i + best - 3)) {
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

// The second pass: where the first left literals and short matches, the cheapest parse
// of that stretch by the codes the first pass's symbols would get, over the near
// distances and those of the first pass's matches around (a shortest path; the first
// pass's own symbols are one of the paths, so it never costs more by those codes).
struct Reparser {
    const unsigned char* data;
    size_t pixelBytes, rowBytes;
    uint32_t* cost;  // per byte of a stretch, the bits to reach it
    uint16_t* length;  // and the symbol that reaches it: a length (0: a literal)
    uint16_t* distance;
    uint32_t literalBits[256], lengthBits[maxMatch + 1];
    unsigned char distanceLengths[distanceCodes];

    uint32_t DistanceBits(size_t d) const {
        const Coded c = DistanceCode(d);
        return uint32_t(distanceLengths[c.code] + c.extraBits);
    }

    void Plan(const Symbol* symbols, size_t count) {
        Histogram h;
        Count(symbols, count, &h);
        h.f[256] = 1;
        unsigned char lengths[allCodes];
        CodeLengths(h.f, literalCodes, 15, lengths);
        CodeLengths(h.f + literalCodes, distanceCodes, 15, lengths + literalCodes);
        // A code the first pass left unused would cost about the longest.
        const unsigned char literalMost = *std::max_element(lengths, lengths + literalCodes);
        const unsigned char distanceMost = *std::max_element(lengths + literalCodes, lengths + allCodes);
        auto bits = [](unsigned char length, unsigned char most) {
            return uint32_t(length ? length : std::min(15, most + 1));
        };
        for (int c = 0; c < 256; ++c) literalBits[c] = bits(lengths[c], literalMost);
        for (size_t l = 3; l <= maxMatch; ++l) {
            const Coded c = LengthCode(l);
            lengthBits[l] = bits(lengths[c.code], literalMost) + uint32_t(c.extraBits);
        }
        for (int c = 0; c < distanceCodes; ++c) {
            distanceLengths[c] = static_cast<unsigned char>(bits(lengths[literalCodes + c], distanceMost));
        }
    }

    // The stretch of `n` bytes at `at`, which `in` (count symbols) covers, parsed again into
    // `out`; returns the new count, or 0 to keep the first pass's.
    size_t Stretch(size_t at, size_t n, const Symbol* in, size_t count, const uint16_t* around, int aroundCount,
                   Symbol* out) {
        uint32_t before = 0;
        for (size_t k = 0; k < count; ++k) {
            before += in[k].length ? lengthBits[in[k].length] + DistanceBits(in[k].value) : literalBits[in[k].value];
        }
        size_t distances[6 + stretchSymbols + 2];
        int dn = 0;
        const size_t near[6] = {pixelBytes, rowBytes, 2 * rowBytes, 3 * rowBytes, 4 * rowBytes, 5 * rowBytes};
        for (size_t d : near) distances[dn++] = d;
        for (int k = 0; k < aroundCount; ++k) {
            bool seen = false;
            for (int j = 0; j < dn; ++j) seen = seen || distances[j] == around[k];
            if (!seen) distances[dn++] = around[k];
        }
        uint32_t distanceBits[6 + stretchSymbols + 2];
        for (int j = 0; j < dn; ++j) distanceBits[j] = distances[j] <= windowSize ? DistanceBits(distances[j]) : 0;
        size_t agreed[6 + stretchSymbols + 2] = {};
        cost[0] = 0;
        for (size_t t = 1; t <= n; ++t) cost[t] = UINT32_MAX;
        size_t next = 0, nextAt = 0;  // the first pass's symbol, and where it starts
        for (size_t t = 0; t < n; ++t) {
            const size_t p = at + t;
            const uint32_t here = cost[t];
            if (t == nextAt && next < count) {
                // The first pass's own symbol, so that its parse is one of the paths.
                const Symbol g = in[next++];
                if (g.length) {
                    nextAt += g.length;
                    const uint32_t c = here + lengthBits[g.length] + DistanceBits(g.value);
                    if (c < cost[nextAt]) {
                        cost[nextAt] = c;
                        length[nextAt] = g.length;
                        distance[nextAt] = g.value;
                    }
                } else {
                    ++nextAt;
                }
            }
            if (here + literalBits[data[p]] < cost[t + 1]) {
                cost[t + 1] = here + literalBits[data[p]];
                length[t + 1] = 0;
            }
            const size_t limit = std::min(maxMatch, n - t);
            if (limit < 3) continue;
            for (int j = 0; j < dn; ++j) {
                const size_t d = distances[j];
                // A match one byte on is one byte shorter, unless the longest length cut it.
                size_t m, from = 3;
                if (agreed[j] > 1 && agreed[j] <= maxMatch) {
                    // Its shorter lengths were tried from the byte before, one longer:
                    // only the end it reaches (a fifth of the second pass's time).
                    m = std::min(agreed[j] - 1, limit);
                    from = m;
                } else {
                    if (d > p || d > windowSize || data[p] != data[p - d]) {
                        agreed[j] = 0;
                        continue;
                    }
                    m = Agreement(data + p, data + p - d, limit);
                }
                agreed[j] = m == maxMatch ? maxMatch + 1 : m;
                if (m < 3) continue;
                // Every short length, past them the longest of each length code: within a
                // code a length costs the same.
                for (size_t l = from; l <= m; l = l < denseBelow || l >= m ? l + 1 : std::min(m, codeEnds.of[l])) {
                    const uint32_t c = here + lengthBits[l] + distanceBits[j];
                    if (c < cost[t + l]) {
                        cost[t + l] = c;
                        length[t + l] = uint16_t(l);
                        distance[t + l] = uint16_t(d);
                    }
                }
            }
        }
        if (cost[n] >= before) return 0;
        size_t k = 0;
        for (size_t t = n; t > 0;) {
            const size_t l = length[t];
            out[k++] = l ? Symbol{uint16_t(l), distance[t]} : Symbol{0, data[at + t - 1]};
            t -= l ? l : 1;
        }
        std::reverse(out, out + k);
        return k;
    }

    // The buffer's symbols from `at` parsed again into `out` (room for reparsedSymbols);
    // returns their count.
    size_t Reparse(size_t at, const Symbol* in, size_t count, Symbol* out) {
        size_t shortBytes = 0, bytes = 0;
        for (size_t k = 0; k < count; ++k) {
            const size_t l = in[k].length ? in[k].length : 1;
            bytes += l;
            if (in[k].length < reparseBelow) shortBytes += l;
        }
        if (shortBytes * shortShare > bytes) {
            std::memcpy(out, in, count * sizeof *in);
            return count;
        }
        Plan(in, count);
        size_t o = 0;
        for (size_t k = 0; k < count;) {
            if (in[k].length >= reparseBelow) {
                out[o++] = in[k];
                at += in[k].length;
                ++k;
                continue;
            }
            size_t j = k, n = 0;
            while (j < count && j - k < stretchSymbols && in[j].length < reparseBelow) {
                n += in[j].length ? in[j].length : 1;
                ++j;
            }
            uint16_t around[stretchSymbols + 2];
            int an = 0;
            for (size_t x = k ? k - 1 : 0; x < std::min(count, j + 1); ++x) {
                if (in[x].length) around[an++] = in[x].value;
            }
            const bool room = o + n + (count - j) <= reparsedSymbols;
            size_t m = j - k > 1 && room ? Stretch(at, n, in + k, j - k, around, an, out + o) : 0;
            if (!m) {
                std::memcpy(out + o, in + k, (j - k) * sizeof *in);
                m = j - k;
            }
            o += m;
            at += n;
            k = j;
        }
        return o;
    }
};

}  // namespace

size_t ScreenDeflateMemory() {
    return 2 * (size_t(1) << hashBits) * sizeof(int32_t) + windowSize * sizeof(int32_t) + bufferSymbols * sizeof(Symbol) +
           maxStretches * sizeof(Histogram) + reparsedSymbols * sizeof(Symbol) + (reparseBytes + 1) * (4 + 2 + 2);
}

bool ScreenDeflate(const unsigned char* data, size_t start, size_t end, size_t pixelBytes, size_t rowBytes, bool last,
                   bool thorough, void* memory, unsigned char* out, size_t capacity, size_t* outSize) {
    const size_t hashSize = size_t(1) << hashBits;
    auto* head = static_cast<int32_t*>(memory);
    int32_t* last3 = head + hashSize;
    int32_t* chain = last3 + hashSize;
    auto* symbols = reinterpret_cast<Symbol*>(chain + windowSize);
    auto* stretches = reinterpret_cast<Histogram*>(symbols + bufferSymbols);
    auto* reparsed = reinterpret_cast<Symbol*>(stretches + maxStretches);
    Reparser reparser = {data, pixelBytes, rowBytes, reinterpret_cast<uint32_t*>(reparsed + reparsedSymbols),
                         nullptr, nullptr, {}, {}, {}};
    reparser.length = reinterpret_cast<uint16_t*>(reparser.cost + reparseBytes + 1);
    reparser.distance = reparser.length + reparseBytes + 1;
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

    const Ending bandEnding = last ? Ending::stream : Ending::band;
    BitWriter w = {out, 0, 0, 0};
    size_t count = 0;
    size_t bufferStart = start;
    auto flush = [&](Ending ending, size_t next) {
        const size_t n = reparser.Reparse(bufferStart, symbols, count, reparsed);
        bufferStart = next;
        return WriteBlocks(w, capacity, reparsed, n, ending, stretches);
    };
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
            } else if (best < secondLookBelow && i + 2 < end && count + 1 < bufferSymbols) {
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
                    if (count == bufferSymbols) {
                        if (!flush(i < end ? Ending::none : bandEnding, i)) {
                            return false;
                        }
                        count = 0;
                    }
                    continue;
                }
            }
        }
        if (best) {
            symbols[count++] = {uint16_t(best), uint16_t(distance)};
            // Inside a long run of one pixel only its end is worth remembering; inside
            // another long match (a row copied from above, a glyph drawn again) every
            // place but those inside runs: 0.6 % smaller on the windows and dark
            // desktops, 0.35 % on a screen of text, for an eighth more time.
            if (best <= insertWhole) {
                for (size_t k = 1; k < best; ++k) insert(i + k);
            } else {
                for (size_t k = 1; distance != pixelBytes && k < best - 4; ++k) {
                    const unsigned char* p = data + i + k;
                    if (i + k + 8 > end || Load8(p) != Load8(p - pixelBytes)) insert(i + k);
                }
                for (size_t k = best - 4; k < best; ++k) insert(i + k);
            }
            i += best;
        } else {
            symbols[count++] = {0, data[i]};
            ++i;
        }
        if (count == bufferSymbols) {
            if (!flush(i < end ? Ending::none : bandEnding, i)) {
                return false;
            }
            count = 0;
        }
    }
    if (count && !flush(bandEnding, end)) return false;
    if (!count && start == end) {
        // No symbols: an empty block all the same, to end the stream or the band.
        BlockCode code;
        code.fixed = true;
        code.bits = 3 + 7;
        if (!WriteBlock(w, capacity, symbols, 0, code, bandEnding)) return false;
    }
    w.Align();
    *outSize = w.at;
    return true;
}
