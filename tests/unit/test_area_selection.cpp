// The rectangle the overlay's band spans between the anchor and the pointer.
#include "capture/AreaSelection.h"

#include <gtest/gtest.h>

namespace {

struct SpanCase {
    const char* name;
    POINT anchor;
    POINT pointer;
    RECT expected;
};

// The anchor at (100, 50); the pointer in each direction, on each axis and on the anchor.
const SpanCase kSpanCases[] = {
    {"DownRight", {100, 50}, {300, 250}, {100, 50, 300, 250}},
    {"UpLeft", {100, 50}, {40, 10}, {40, 10, 100, 50}},
    {"UpRight", {100, 50}, {300, 10}, {100, 10, 300, 50}},
    {"DownLeft", {100, 50}, {40, 250}, {40, 50, 100, 250}},
    {"RightOnTheAnchorsRow", {100, 50}, {300, 50}, {100, 50, 300, 50}},
    {"AboveOnTheAnchorsColumn", {100, 50}, {100, 10}, {100, 10, 100, 50}},
    {"OnTheAnchor", {100, 50}, {100, 50}, {100, 50, 100, 50}},
    {"NegativeCoordinates", {-20, -30}, {-100, 5}, {-100, -30, -20, 5}},
};

class SpanRectCases : public ::testing::TestWithParam<SpanCase> {};

TEST_P(SpanRectCases, SpansTheAnchorAndThePointer) {
    const SpanCase& c = GetParam();
    RECT r = SpanRect(c.anchor, c.pointer);
    EXPECT_EQ(c.expected.left, r.left);
    EXPECT_EQ(c.expected.top, r.top);
    EXPECT_EQ(c.expected.right, r.right);
    EXPECT_EQ(c.expected.bottom, r.bottom);
}

INSTANTIATE_TEST_SUITE_P(Directions, SpanRectCases, ::testing::ValuesIn(kSpanCases),
                         [](const ::testing::TestParamInfo<SpanCase>& info) { return info.param.name; });

TEST(HasArea, OnlyAPositiveWidthAndHeightCount) {
    const struct {
        RECT r;
        bool expected;
    } cases[] = {
        {{0, 0, 0, 0}, false},      {{10, 10, 10, 50}, false}, {{10, 10, 50, 10}, false},
        {{50, 10, 10, 50}, false},  {{10, 50, 50, 10}, false}, {{10, 10, 11, 11}, true},
        {{-5, -5, 5, 5}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, HasArea(c.r)) << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
}

TEST(OnBand, TheBandAndItsFourCornersCountNothingOutsideOrOnAnEmptyBand) {
    const RECT band = {100, 50, 200, 150};
    const struct {
        POINT p;
        bool expected;
    } cases[] = {
        {{100, 50}, true},  {{200, 50}, true},  {{100, 150}, true}, {{200, 150}, true},  // corners
        {{150, 100}, true}, {{200, 100}, true}, {{150, 150}, true},                     // inside, far edges
        {{99, 100}, false}, {{201, 100}, false}, {{150, 49}, false}, {{150, 151}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, OnBand(band, c.p)) << c.p.x << "," << c.p.y;
    // Before any drag, or after a click, there is no band to click on.
    EXPECT_FALSE(OnBand(RECT{0, 0, 0, 0}, POINT{0, 0}));
    EXPECT_FALSE(OnBand(RECT{150, 150, 150, 150}, POINT{150, 150}));
}

}  // namespace
