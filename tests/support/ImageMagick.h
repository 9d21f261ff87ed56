// ImageMagick as the independent judge of the pictures the program writes. Under Wine
// its Debian tools run as Unix programs (Wine starts a non-Windows executable as one);
// on Windows, ImageMagick 7's magick.exe must be on the PATH.
#pragma once
#include <string>

#include "support/TestSupport.h"

namespace gctest {

// The file's pixels as ImageMagick decodes them (the first frame, 8 bits per channel).
bool DecodeWithImageMagick(const std::string& path, Pixels* out);
// identify -format FORMAT of the file, e.g. "%Q" (JPEG quality) or "%[opaque]"; "" when
// ImageMagick could not read it.
std::string IdentifyWithImageMagick(const std::string& path, const std::string& format);
// pngcheck's verdict on a PNG file (every chunk, CRC and the zlib stream): "" when it
// finds the file sound, else what it says. Under Wine Debian's pngcheck runs; on
// Windows, pngcheck.exe must be on the PATH.
std::string CheckWithPngcheck(const std::string& path);

}  // namespace gctest
