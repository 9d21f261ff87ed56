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
