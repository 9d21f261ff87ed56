// The picture formats, one row each, in the order of their codes: the numbers
// COMPRESSION_TYPE stores, the settings list's positions and the Save As types. Names,
// extensions, the Save As filter, every range check and the writers' entry all read
// these rows; a new format is a row here (with its code's name), and its writer's cases
// in ImageEncoders::Write and Encoded, where the compiler points.
#pragma once
#include <array>
#include <cstddef>
#include <string>

// Format codes, as COMPRESSION_TYPE holds them.
enum PictureFormat : unsigned int { formatBmp = 0, formatPng = 1, formatJpeg = 2, formatGif = 3 };

struct PictureFormatRow {
    PictureFormat code;
    // The file name's ending after its dot, and the Save As type's name.
    const char* name;
    // What a Save As name may end in to ask for this format, in any case; the first is
    // also the Save As type's pattern ("*" and it). Null past the last.
    const char* extensions[2];
};

constexpr PictureFormatRow pictureFormats[] = {
    {formatBmp, "BMP", {".bmp"}},
    {formatPng, "PNG", {".png"}},
    {formatJpeg, "JPG", {".jpg", ".jpeg"}},
    {formatGif, "GIF", {".gif"}},
};
constexpr size_t pictureFormatCount = sizeof pictureFormats / sizeof pictureFormats[0];

constexpr bool CodesArePositions() {
    for (size_t i = 0; i < pictureFormatCount; ++i)
        if (pictureFormats[i].code != i) return false;
    return true;
}
static_assert(CodesArePositions(), "a row's code is its position");

constexpr bool IsKnownFormat(unsigned int code) { return code < pictureFormatCount; }

// A stored code that names no format: every save with it fails and says so. The first
// code past the rows, so that it fits the byte the setting keeps and is never 255 (the
// save step's "the format in force").
constexpr unsigned char noPictureFormat = static_cast<unsigned char>(pictureFormatCount);
static_assert(pictureFormatCount < 255, "a format code is a byte, and 255 is none of them");

// The names by code, as the settings list shows them.
constexpr std::array<const char*, pictureFormatCount> NamesOfPictureFormats() {
    std::array<const char*, pictureFormatCount> names = {};
    for (size_t i = 0; i < pictureFormatCount; ++i) names[i] = pictureFormats[i].name;
    return names;
}
constexpr std::array<const char*, pictureFormatCount> pictureFormatNames = NamesOfPictureFormats();

// The name of the format of that code; "" for a code that names none.
constexpr const char* PictureFormatName(unsigned int code) {
    return IsKnownFormat(code) ? pictureFormats[code].name : "";
}

// The format a Save As name asks for by its extension (any case): its code, or -1 when
// it ends in none of them.
int FormatOfExtension(const char* name);

// The Save As dialog's filter: each format's name and pattern, in code order, each text
// closed by a NUL; c_str() adds the NUL that closes the list.
std::string SaveAsFilter();
