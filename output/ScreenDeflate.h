// Deflate (RFC 1951) made for unfiltered rows of screen pixels: windows, text and flat
// panels repeat the pixel on the left, the row above or a glyph drawn before, and a match
// finder that tries those first finds them far quicker and better than a general one.
// One call deflates one band of rows as a piece of a larger stream: the bytes before the
// band are the window it may refer to, and a band that is not the last ends on a byte
// boundary without ending the stream.
#pragma once
#include <cstddef>

// The working memory of one call, which the caller provides.
size_t ScreenDeflateMemory();

// Deflates data[start, end) into out, data[0, start) being the stream's bytes before the
// band. `pixelBytes` and `rowBytes` are the distances to the same channel of the pixel
// on the left and of the one above. `thorough` searches longer and looks a byte ahead
// (for rows of palette indices, a third of RGB's bytes). False when the stream would not
// fit in `capacity` bytes; then out holds nothing of use.
bool ScreenDeflate(const unsigned char* data, size_t start, size_t end, size_t pixelBytes, size_t rowBytes, bool last,
                   bool thorough, void* memory, unsigned char* out, size_t capacity, size_t* outSize);
