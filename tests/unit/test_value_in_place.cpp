// One value of settings.ini changed where it stands: every other byte stays.
#include "config/ValueInPlace.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string Bytes(const std::string& path) {
    std::vector<unsigned char> bytes = gctest::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

struct Case {
    const char* label;
    std::string before;  // "(none)": no file
    const char* value;
    std::string after;
};

TEST(ValueInPlace, ChangesTheValueAloneWhereverItStands) {
    const std::string bom = "\xEF\xBB\xBF";
    const Case cases[] = {
        {"same length", "[SETTINGS]\r\nA = x ; note\r\nTOTAL_PICTURES=41\r\nB=2\r\n", "42",
         "[SETTINGS]\r\nA = x ; note\r\nTOTAL_PICTURES=42\r\nB=2\r\n"},
        {"longer, blanks and case kept", "[Settings]\r\n total_pictures = 99 \r\nПуть=я\r\n", "100",
         "[Settings]\r\n total_pictures = 100 \r\nПуть=я\r\n"},
        {"shorter", "[SETTINGS]\nTOTAL_PICTURES=1000\nB=2", "3", "[SETTINGS]\nTOTAL_PICTURES=3\nB=2"},
        {"the key of another section is not it", "[OTHER]\r\nTOTAL_PICTURES=7\r\n[SETTINGS]\r\nB=2\r\n", "8",
         "[OTHER]\r\nTOTAL_PICTURES=7\r\n[SETTINGS]\r\nB=2\r\nTOTAL_PICTURES=8\r\n"},
        {"a missing key after the section's last line", "[SETTINGS]\r\nA=1\r\n; note\r\n\r\n[NEXT]\r\nC=3", "4",
         "[SETTINGS]\r\nA=1\r\n; note\r\nTOTAL_PICTURES=4\r\n\r\n[NEXT]\r\nC=3"},
        {"a last line without its break", "[SETTINGS]\r\nA=1", "4", "[SETTINGS]\r\nA=1\r\nTOTAL_PICTURES=4\r\n"},
        {"a missing section", "[OTHER]\r\nB=2", "1", "[OTHER]\r\nB=2\r\n[SETTINGS]\r\nTOTAL_PICTURES=1\r\n"},
        {"a header on the last line", "[SETTINGS]", "1", "[SETTINGS]\r\nTOTAL_PICTURES=1\r\n"},
        {"UTF-8 with its mark", bom + "[SETTINGS]\r\nTOTAL_PICTURES=5\r\nКлюч=ё\r\n", "6",
         bom + "[SETTINGS]\r\nTOTAL_PICTURES=6\r\nКлюч=ё\r\n"},
        {"an empty value", "[SETTINGS]\r\nTOTAL_PICTURES=\r\n", "2", "[SETTINGS]\r\nTOTAL_PICTURES=2\r\n"},
        {"no file", "(none)", "1", "[SETTINGS]\r\nTOTAL_PICTURES=1\r\n"},
    };
    for (const Case& c : cases) {
        gctest::ScratchDir dir("inplace");
        const std::string file = dir / "settings.ini";
        if (c.before != "(none)") {
            ASSERT_TRUE(gctest::WriteFileBytes(file, c.before));
        }
        EXPECT_TRUE(WriteValueInPlace(file.c_str(), "SETTINGS", "TOTAL_PICTURES", c.value)) << c.label;
        EXPECT_EQ(c.after, Bytes(file)) << c.label;
        // What the profile functions read back.
        char read[32] = {};
        GetPrivateProfileStringA("SETTINGS", "TOTAL_PICTURES", "", read, sizeof read, file.c_str());
        if (c.before.compare(0, 3, bom) != 0) {
            EXPECT_STREQ(c.value, read) << c.label;
        }
    }
}

TEST(ValueInPlace, LeavesFilesItMustNotTouchAlone) {
    gctest::ScratchDir dir("inplace");
    const std::string large = dir / "large.ini";
    const std::string big = "[SETTINGS]\r\nTOTAL_PICTURES=1\r\n" + std::string(maxValueInPlaceFile, ';');
    ASSERT_TRUE(gctest::WriteFileBytes(large, big));
    EXPECT_FALSE(WriteValueInPlace(large.c_str(), "SETTINGS", "TOTAL_PICTURES", "2"));
    EXPECT_EQ(big, Bytes(large));

    const std::string wide = dir / "wide.ini";
    const std::string utf16("\xFF\xFE[\0S\0]\0", 8);
    ASSERT_TRUE(gctest::WriteFileBytes(wide, utf16));
    EXPECT_FALSE(WriteValueInPlace(wide.c_str(), "SETTINGS", "TOTAL_PICTURES", "2"));
    EXPECT_EQ(utf16, Bytes(wide));

    // A folder of that name: nothing written, the reason in the last error.
    const std::string folder = dir / "folder.ini";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    SetLastError(0);
    EXPECT_FALSE(WriteValueInPlace(folder.c_str(), "SETTINGS", "TOTAL_PICTURES", "2"));
    EXPECT_NE(0u, GetLastError());
}

}  // namespace
