#include "output/GifEncoder.h"

#include "output/ColourReduction.h"

#include <cstdlib>
#include <cstring>

namespace {

const int maxCodeBits = 12;
const unsigned maxCodes = 1u << maxCodeBits;

// Packs variable-length codes, least significant bit first, into sub-blocks of at most
// 255 bytes, each preceded by its length.
class CodeWriter {
public:
    explicit CodeWriter(EncodedBytes* out) : out(out) {}
    void Put(unsigned code, int bits) {
        pending |= uint64_t(code) << pendingBits;
        pendingBits += bits;
        while (pendingBits >= 8) {
            Byte(static_cast<unsigned char>(pending));
            pending >>= 8;
            pendingBits -= 8;
        }
    }
    // Flushes the last bits and block; false when the output ran out of memory.
    bool Finish() {
        if (pendingBits > 0) Byte(static_cast<unsigned char>(pending));
        pendingBits = 0;
        FlushBlock();
        return ok && out->AppendByte(0);  // block terminator
    }

private:
    void Byte(unsigned char b) {
        block[blockSize++] = b;
        if (blockSize == 255) FlushBlock();
    }
    void FlushBlock() {
        if (!blockSize) return;
        ok = ok && out->AppendByte(static_cast<unsigned char>(blockSize)) && out->Append(block, blockSize);
        blockSize = 0;
    }

    EncodedBytes* out;
    uint64_t pending = 0;
    int pendingBits = 0;
    unsigned char block[255];
    unsigned blockSize = 0;
    bool ok = true;
};

// The string table: (prefix code, next index) -> code, open addressing; an entry is
// key << 12 | code, all ones when free.
class StringTable {
public:
    void Clear() { std::memset(entries, 0xFF, sizeof entries); }
    // The code of the string, or -1.
    int Find(uint32_t key) const {
        for (unsigned slot = Hash(key);; slot = (slot + 1) & (slots - 1)) {
            const uint32_t e = entries[slot];
            if (e == 0xFFFFFFFFu) return -1;
            if ((e >> maxCodeBits) == key) return int(e & (maxCodes - 1));
        }
    }
    void Add(uint32_t key, unsigned code) {
        unsigned slot = Hash(key);
        while (entries[slot] != 0xFFFFFFFFu) slot = (slot + 1) & (slots - 1);
        entries[slot] = (key << maxCodeBits) | code;
    }

private:
    static const unsigned slots = 8192;  // twice the codes: short probes
    static unsigned Hash(uint32_t key) { return (key * 2654435761u) >> 19; }
    uint32_t entries[slots];
};

void PutWord(unsigned char* at, unsigned value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

bool Compress(const unsigned char* indices, size_t count, int minCodeBits, EncodedBytes* out) {
    StringTable* table = static_cast<StringTable*>(out->Allocator()(sizeof(StringTable)));
    if (!table) return false;
    table->Clear();
    CodeWriter writer(out);
    const unsigned clearCode = 1u << minCodeBits, endCode = clearCode + 1;
    int codeBits = minCodeBits + 1;
    unsigned lastCode = endCode;  // the highest code in use
    writer.Put(clearCode, codeBits);
    unsigned prefix = indices[0];
    for (size_t i = 1; i < count; ++i) {
        const unsigned next = indices[i];
        const uint32_t key = (uint32_t(prefix) << 8) | next;
        const int found = table->Find(key);
        if (found >= 0) {
            prefix = unsigned(found);
            continue;
        }
        writer.Put(prefix, codeBits);
        table->Add(key, ++lastCode);
        if (lastCode >= (1u << codeBits) && codeBits < maxCodeBits) ++codeBits;
        if (lastCode == maxCodes - 1) {
            // The table is full: start afresh.
            writer.Put(clearCode, codeBits);
            table->Clear();
            codeBits = minCodeBits + 1;
            lastCode = endCode;
        }
        prefix = next;
    }
    writer.Put(prefix, codeBits);
    // The decoder adds one more string after this code and widens its codes when that
    // fills the current width.
    if (lastCode + 1 == (1u << codeBits) && codeBits < maxCodeBits && lastCode != endCode) ++codeBits;
    writer.Put(endCode, codeBits);
    std::free(table);
    return writer.Finish();
}

}  // namespace

bool EncodeGif(const uint32_t* pixels, int width, int height, EncodedBytes* out) {
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return false;
    const size_t count = size_t(width) * size_t(height);
    IndexedPixels reduced(out->Allocator());
    if (!reduced.Reduce(pixels, count)) return false;

    // The table holds a power of two entries, at least 2; LZW codes start one bit wider.
    int tableBits = 1;
    while ((1 << tableBits) < reduced.paletteSize) ++tableBits;
    const int minCodeBits = tableBits < 2 ? 2 : tableBits;

    unsigned char header[13] = {'G', 'I', 'F', '8', '9', 'a'};
    PutWord(header + 6, unsigned(width));
    PutWord(header + 8, unsigned(height));
    header[10] = static_cast<unsigned char>(0x80 | 0x70 | (tableBits - 1));  // global table, 8-bit colour
    header[11] = 0;  // background index
    header[12] = 0;  // no aspect ratio
    if (!out->Reserve(count / 2 + 1024) || !out->Append(header, sizeof header)) return false;
    for (int i = 0; i < (1 << tableBits); ++i) {
        const uint32_t c = i < reduced.paletteSize ? reduced.palette[i] : 0;
        const unsigned char rgb[3] = {static_cast<unsigned char>(c >> 16),
                                      static_cast<unsigned char>(c >> 8), static_cast<unsigned char>(c)};
        if (!out->Append(rgb, 3)) return false;
    }
    unsigned char descriptor[10] = {','};
    PutWord(descriptor + 1, 0);
    PutWord(descriptor + 3, 0);
    PutWord(descriptor + 5, unsigned(width));
    PutWord(descriptor + 7, unsigned(height));
    descriptor[9] = 0;  // no local table, not interlaced
    if (!out->Append(descriptor, sizeof descriptor) ||
        !out->AppendByte(static_cast<unsigned char>(minCodeBits))) {
        return false;
    }
    if (!Compress(reduced.indices, count, minCodeBits, out)) return false;
    return out->AppendByte(';');
}
