#include "output/PictureFormats.h"

#include "platform/SameLetters.h"

#include <cstring>

int FormatOfExtension(const char* name) {
    const size_t length = std::strlen(name);
    for (const PictureFormatRow& row : pictureFormats) {
        for (const char* extension : row.extensions) {
            if (!extension) break;
            const size_t n = std::strlen(extension);
            if (length > n && SameAsciiLetters(name + length - n, extension, n)) return int(row.code);
        }
    }
    return -1;
}

std::string SaveAsFilter() {
    std::string filter;
    for (const PictureFormatRow& row : pictureFormats) {
        filter.append(row.name).push_back('\0');
        filter.append("*").append(row.extensions[0]).push_back('\0');
    }
    return filter;
}
