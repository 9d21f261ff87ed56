// The bytes of one encoded picture, built in memory before its file is created, so that
// an encoder that fails (out of memory, a picture too large for the format) never leaves
// a file behind. Every buffer of the encoders comes from one allocation function that
// tests can replace; releases always go to std::free.
#pragma once
#include <cstddef>

using AllocateFunction = void* (*)(size_t size);

class EncodedBytes {
public:
    explicit EncodedBytes(AllocateFunction allocate) : allocate(allocate) {}
    ~EncodedBytes();
    EncodedBytes(const EncodedBytes&) = delete;
    EncodedBytes& operator=(const EncodedBytes&) = delete;

    // False (and the buffer unchanged) when more room cannot be had.
    bool Reserve(size_t total);
    bool Append(const void* bytes, size_t count);
    bool AppendByte(unsigned char byte) { return Append(&byte, 1); }
    // Takes over a block from the same allocation function.
    void Adopt(unsigned char* block, size_t count);

    const unsigned char* Data() const { return data; }
    size_t Size() const { return size; }
    AllocateFunction Allocator() const { return allocate; }

private:
    AllocateFunction allocate;
    unsigned char* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;
};

// A block kept from one save to the next: a picture that fits reuses it, so that its
// pages are not faulted in afresh on every capture (an 8 MB block, the pixels of a
// 1920x1080 screen, costs some 4 ms of first touches under Wine). It holds the largest
// block asked for so far.
class KeptBlock {
public:
    KeptBlock() = default;
    ~KeptBlock();
    KeptBlock(const KeptBlock&) = delete;
    KeptBlock& operator=(const KeptBlock&) = delete;

    // At least `bytes` bytes: the kept block when it is big enough, else a new one from
    // `allocate` in its place (released with std::free). Null when out of memory; the old
    // block is gone then.
    void* Take(size_t bytes, AllocateFunction allocate);
    // Gives the block back; the next Take allocates afresh.
    void Release();
    size_t Capacity() const { return capacity; }

private:
    void* data = nullptr;
    size_t capacity = 0;
};
