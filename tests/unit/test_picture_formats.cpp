// The table of picture formats as its readers see it: the Save As filter's bytes, and
// every row's name and extensions read back as that row's format.
#include "output/PictureFormats.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

std::string Upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The dialog's types in code order, each text closed by a NUL and the list by another
// (the one c_str() adds).
TEST(PictureFormats, SaveAsFilterListsEachFormatByNameAndPattern) {
    const char expected[] = "BMP\0*.bmp\0PNG\0*.png\0JPG\0*.jpg\0GIF\0*.gif\0";
    const std::string filter = SaveAsFilter();
    EXPECT_EQ(filter, std::string(expected, sizeof expected - 1));
    EXPECT_EQ(filter.c_str()[filter.size()], '\0');
}

// Save As adds "." and the chosen type's name to a name without an extension, and the
// automatic names end in it: typed back in Save As, that name must ask for the same
// format, as must each extension in either case.
TEST(PictureFormats, EveryRowsNameAndExtensionsGiveItsCode) {
    for (const PictureFormatRow& row : pictureFormats) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FormatOfExtension((std::string("shot.") + row.name).c_str()), int(row.code));
        for (const char* extension : row.extensions) {
            if (!extension) break;
            EXPECT_EQ(FormatOfExtension((std::string("shot") + extension).c_str()), int(row.code)) << extension;
            EXPECT_EQ(FormatOfExtension(("shot" + Upper(extension)).c_str()), int(row.code)) << extension;
        }
    }
    // The stored code of no format, and the save step's "the format in force", are none.
    EXPECT_FALSE(IsKnownFormat(noPictureFormat));
    EXPECT_FALSE(IsKnownFormat(255));
}

}  // namespace
