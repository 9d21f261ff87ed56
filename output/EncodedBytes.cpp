#include "output/EncodedBytes.h"

#include <cstdlib>
#include <cstring>

EncodedBytes::~EncodedBytes() {
    std::free(data);
}

bool EncodedBytes::Reserve(size_t total) {
    if (total <= capacity) return true;
    auto* bigger = static_cast<unsigned char*>(allocate(total));
    if (!bigger) return false;
    if (size) std::memcpy(bigger, data, size);
    std::free(data);
    data = bigger;
    capacity = total;
    return true;
}

bool EncodedBytes::Append(const void* bytes, size_t count) {
    if (count > capacity - size) {
        size_t wanted = capacity ? capacity : 4096;
        while (wanted - size < count) {
            if (wanted > (~size_t(0)) / 2) return false;
            wanted *= 2;
        }
        if (!Reserve(wanted)) return false;
    }
    std::memcpy(data + size, bytes, count);
    size += count;
    return true;
}

void EncodedBytes::Adopt(unsigned char* block, size_t count) {
    std::free(data);
    data = block;
    size = capacity = count;
}

KeptBlock::~KeptBlock() {
    std::free(data);
}

void KeptBlock::Release() {
    std::free(data);
    data = nullptr;
    capacity = 0;
}

void* KeptBlock::Take(size_t bytes, AllocateFunction allocate) {
    if (data && bytes <= capacity) return data;
    std::free(data);
    capacity = 0;
    data = allocate(bytes ? bytes : 1);
    if (data) capacity = bytes;
    return data;
}
