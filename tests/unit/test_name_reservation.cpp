#include "output/NameReservation.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class NameReservationTest : public ::testing::Test {
protected:
    void SetUp() override { path.Bind(&counter, &format); }
    void Touch(const std::string& name) { ASSERT_TRUE(gctest::WriteFileBytes(scratch / name, "old picture")); }
    std::string Name(const ReservedName& r) { return r.name ? r.name : "(null)"; }

    gctest::ScratchDir scratch{"reserve"};
    SavePath path;
    int counter = 0;
    unsigned char format = 1;  // PNG
};

TEST_F(NameReservationTest, ATakenCountedNameAdvancesTheCounterToTheNextFreeName) {
    path.SetTemplate((scratch.Path() + "\\img$TTL.").c_str());
    counter = 3;
    Touch("img003.PNG");
    Touch("img004.PNG");
    ReservedName r = ReserveUsualName(path);
    ASSERT_TRUE(r.reserved);
    EXPECT_EQ(scratch / "img005.PNG", Name(r));
    EXPECT_EQ(5, counter);
    // The free name is taken at once, empty, and the old pictures are untouched.
    EXPECT_EQ(0u, gctest::ReadFileBytes(scratch / "img005.PNG").size());
    EXPECT_TRUE(gctest::FileExists(scratch / "img005.PNG"));
    EXPECT_EQ(11u, gctest::ReadFileBytes(scratch / "img003.PNG").size());
}

TEST_F(NameReservationTest, ANameWithoutCounterGetsTheSmallestFreeNumber) {
    struct Case { const char* templateName; unsigned char format; const char* taken[3]; const char* expected; };
    const Case cases[] = {
        {"shot.", 1, {"shot.PNG"}, "shot (2).PNG"},
        {"shot.", 0, {"shot.BMP", "shot (2).BMP"}, "shot (3).BMP"},
        {"shot", 2, {"shotJPG"}, "shot (2)JPG"},
        {"new.", 3, {"other.GIF"}, "new.GIF"},
    };
    for (const Case& c : cases) {
        gctest::ScratchDir dir("numbered");
        format = c.format;
        path.SetTemplate((dir.Path() + "\\" + c.templateName).c_str());
        for (const char* t : c.taken) {
            if (!t) continue;
            ASSERT_TRUE(gctest::WriteFileBytes(dir / t, "x"));
        }
        ReservedName r = ReserveUsualName(path);
        ASSERT_TRUE(r.reserved) << c.templateName;
        EXPECT_EQ(dir / c.expected, Name(r)) << c.templateName;
        EXPECT_EQ(0, counter) << "the counter stays when the name does not carry it";
    }
}

TEST_F(NameReservationTest, AFolderThatCannotBeCreatedReservesNothing) {
    Touch("blocker");  // a file where the folder should be
    path.SetTemplate((scratch.Path() + "\\blocker\\sub\\img$TTL.").c_str());
    counter = 7;
    ReservedName r = ReserveUsualName(path);
    EXPECT_FALSE(r.reserved);
    EXPECT_EQ(scratch / "blocker\\sub\\img007.PNG", Name(r));
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, GetLastError());
    EXPECT_EQ(7, counter);
}

TEST_F(NameReservationTest, ANameTooLongForItsBufferReservesNothing) {
    std::string folder = scratch.Path() + "\\";
    std::string longName(MAX_PATH - 1 - folder.size() - 4, 'n');  // the format name no longer fits
    path.SetTemplate((folder + longName + "$TTL").c_str());
    ReservedName r = ReserveUsualName(path);
    EXPECT_FALSE(r.reserved);
    EXPECT_EQ(nullptr, r.name);
    EXPECT_EQ(ERROR_FILENAME_EXCED_RANGE, GetLastError());

    // Numbering that would overflow the name fails the same way, without cutting it.
    std::string nearLimit(MAX_PATH - 1 - folder.size() - 4, 'm');
    path.SetTemplate((folder + nearLimit + ".").c_str());
    ASSERT_TRUE(gctest::WriteFileBytes(folder + nearLimit + ".PNG", "x"));
    r = ReserveUsualName(path);
    EXPECT_FALSE(r.reserved);
    EXPECT_EQ(ERROR_FILENAME_EXCED_RANGE, GetLastError());
}

TEST_F(NameReservationTest, TheFloppyNameWithoutADriveReservesNothing) {
    if (GetDriveTypeA("A:\\") != DRIVE_NO_ROOT_DIR) GTEST_SKIP() << "this machine has a drive A:";
    counter = 12;
    ReservedName r = ReserveFloppyName(path);
    EXPECT_FALSE(r.reserved);
    EXPECT_EQ("A:\\12PNG", Name(r));
    EXPECT_NE(0u, GetLastError());
}

}  // namespace
