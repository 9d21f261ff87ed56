#include "output/JpegEncoder.h"

namespace {

void AppendToBytes(void* context, void* data, int size) {
    auto* target = static_cast<EncodedBytes**>(context);
    if (*target && !(*target)->Append(data, size_t(size))) *target = nullptr;
}

}  // namespace

// The JPEG writer allocates nothing: its tables are on the stack and its bytes go through
// the callback into EncodedBytes, which takes its memory from the caller's function. The
// header's allocation macros serve its other formats alone, and keep their defaults.
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#elif defined(_MSC_VER)
#pragma warning(push, 1)
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#elif defined(_MSC_VER)
#pragma warning(pop)
#endif

bool EncodeJpeg(const unsigned char* rgb, int width, int height, int quality, EncodedBytes* out) {
    // Room for a typical picture at once, so that the writer's small pieces rarely
    // need the buffer to grow.
    if (!out->Reserve(size_t(width) * size_t(height) / 2 + 4096)) return false;
    EncodedBytes* target = out;
    // stb takes 0 for its own default (90): the lowest setting is its lowest quality.
    const int stbQuality = quality < 1 ? 1 : quality;
    const int written = stbi_write_jpg_to_func(AppendToBytes, &target, width, height, 3, rgb, stbQuality);
    return written && target;
}
