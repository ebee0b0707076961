/*
 * Checks grey-level counting and the colour conversions that work row by row. CHist keeps its own
 * counters and finds two peaks from them, while GetHistogram adds to an array that the caller
 * supplies and may already have filled. Several pictures have row padding with telling values, so
 * a count that ran over the padding would come out too high. The conversion tests use the three
 * source layouts, pixel order, line order and 1 bit, with results worked out by hand.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Histogram/CGFunc.h"
#include "Histogram/CHist.h"
#include "Image/IpLastError.h"
#include "KdiTestImage.h"

using kditest::Picture;

namespace {

// The samples are split just above their mean and the fullest bin of each half is a peak. For 10,
// 10, 10, 200, 200 the sum 430 / 5 = 86, so the upper half starts at 87. With three 5s it starts
// at 6, has no counts, and its first index is returned.
struct PeakCase {
    const char* name;
    std::vector<unsigned char> samples;
    int first;
    int second;
};

TEST(CHistTest, TwoPeaksAroundTheMean) {
    const PeakCase cases[] = {
        {"two clusters: mean 86, split 87", {10, 10, 10, 200, 200}, 10, 200},
        {"one value: the upper half is empty, lowest index wins", {5, 5, 5}, 5, 6},
        {"ties take the lowest index", {1, 3, 250, 252}, 1, 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CHist h;
        h.Add(c.samples.data(), static_cast<uint32_t>(c.samples.size()));
        int32_t a = -1, b = -1;
        h.GetPeek(a, b);
        EXPECT_EQ(a, c.first);
        EXPECT_EQ(b, c.second);
        EXPECT_EQ(h.Count(), c.samples.size());
    }
}

TEST(CHistTest, PeaksAreKeptOnceComputed) {
    CHist h;
    const unsigned char s[] = {10, 10, 200};
    h.Add(s, 3);
    EXPECT_EQ(h.Peek2(), 200);
    // Computed afresh, the upper peak would now be 220 with three counts against one for 200. The
    // first query fixes the peaks, so all samples must be added before it; the colour count still
    // follows the new data.
    const unsigned char more[] = {220, 220, 220};
    h.Add(more, 3);
    EXPECT_EQ(h.Peek2(), 200);
    EXPECT_EQ(h.GetColorNum(), 3);
}

TEST(CHistTest, RowsOfAPictureSkipPadding) {
    Picture pic(3, 2, 8, 1, KDI_LINE_ORDER, 4, 9);
    CHist h;
    h.Add(&pic.info);
    EXPECT_EQ(h.Counters()[9], 6u);
    EXPECT_EQ(h.Count(), 6u);
}

TEST(GetHistogramTest, AddsToTheCallersCounters) {
    // Two words come before the 256 bins, so value v is counted at index v + 2. The caller must
    // zero the array before the first picture, because counts add up: 5 + 6 = 11.
    std::vector<uint32_t> array(258, 0);
    array[2 + 7] = 5;  // counts already there stay
    array[1] = 1000;   // replaced by the counters' sum
    Picture pic(3, 2, 8, 1, KDI_LINE_ORDER, 4, 7);
    EXPECT_EQ(GetHistogram(&pic.info, array.data()), 11u);
    EXPECT_EQ(array[1], 11u);
    EXPECT_EQ(array[2 + 7], 11u);
    EXPECT_EQ(array[2 + 0], 0u);  // the padding bytes were not counted
}

TEST(GetHistogramTest, ColourSamplesShareTheBins) {
    std::vector<uint32_t> array(258, 0);
    Picture pix(2, 1, 8, 3, KDI_PIXEL_ORDER, 8);
    pix.bytes = {1, 2, 3, 1, 2, 3, 99, 99};
    EXPECT_EQ(GetHistogram(&pix.info, array.data()), 6u);
    EXPECT_EQ(array[2 + 1], 2u);
    EXPECT_EQ(array[2 + 99], 0u);

    std::vector<uint32_t> lineArray(258, 0);
    Picture lines(2, 1, 8, 3, KDI_LINE_ORDER, 2);
    // Each colour line holds one value twice, so a bin count of 2 shows that all three lines go
    // into the same bins.
    lines.bytes = {4, 4, 5, 5, 6, 6};
    EXPECT_EQ(GetHistogram(&lines.info, lineArray.data()), 6u);
    EXPECT_EQ(lineArray[2 + 5], 2u);
}

TEST(ToGrayRectTest, ConvertsEachKindOfSource) {
    tagTOGRAYFUNCINFO info{TOGRAYFUNCINFO_SIZE, 3};

    Picture colour(3, 1, 8, 3, KDI_PIXEL_ORDER);
    colour.bytes = {255, 255, 255, 0, 0, 0, 100, 100, 100, 0, 0, 0};
    Picture grey(3, 1, 8, 1, KDI_LINE_ORDER);
    EXPECT_EQ(ToGrayRect(&grey.info, &colour.info, &info), 0);
    // The three shares are worked out separately and then added, so white gives 253 instead of 255
    // and an even 100 gives 99.
    EXPECT_EQ(grey.at8(0, 0), 253);  // 74 + 150 + 29
    EXPECT_EQ(grey.at8(1, 0), 0);
    EXPECT_EQ(grey.at8(2, 0), 99);   // 29 + 59 + 11
    EXPECT_EQ(info.lLineCount, 4);

    Picture lineColour(2, 2, 8, 3, KDI_LINE_ORDER, 2);
    // Row 1 has 255 just in its second line at column 1, so pixel (1, 1) gets the middle share
    // alone, 150.
    lineColour.bytes = {255, 0, 255, 0, 255, 0, 0, 0, 0, 255, 0, 0};
    Picture grey2(2, 2, 8, 1, KDI_LINE_ORDER);
    ToGrayRect(&grey2.info, &lineColour.info, &info);
    EXPECT_EQ(grey2.at8(0, 0), 253);
    EXPECT_EQ(grey2.at8(1, 0), 0);
    EXPECT_EQ(grey2.at8(0, 1), 0);
    EXPECT_EQ(grey2.at8(1, 1), 150);

    Picture bin(8, 1, 1, 1, KDI_LINE_ORDER);
    bin.bytes[0] = 0xA0;
    Picture grey3(8, 1, 8, 1, KDI_LINE_ORDER);
    // A set bit becomes 0 and a clear bit 255: 0xA0 is 10100000, so pixels 0 and 2 turn black.
    ToGrayRect(&grey3.info, &bin.info, &info);
    EXPECT_EQ(std::vector<unsigned char>(grey3.bytes.begin(), grey3.bytes.begin() + 8),
              (std::vector<unsigned char>{0, 255, 0, 255, 255, 255, 255, 255}));
}

TEST(ToGrayRectTest, ShortRecordDoesNothing) {
    tagTOGRAYFUNCINFO info{4, 0};
    Picture src(4, 1, 8, 1, KDI_LINE_ORDER, 0, 50);
    Picture dst(4, 1, 8, 1, KDI_LINE_ORDER);
    IpSetLastError(9);
    // The return value is 0 here as it is after a conversion, so the unchanged line count is what
    // tells the caller that nothing was done. The error word is cleared all the same.
    EXPECT_EQ(ToGrayRect(&dst.info, &src.info, &info), 0);
    EXPECT_EQ(IpGetLastError(), 0);
    EXPECT_EQ(dst.at8(0, 0), 0);
    EXPECT_EQ(info.lLineCount, 0);
}

TEST(ExtractPlaneTest, EachPlaneAndAnUnknownOne) {
    Picture src(2, 1, 8, 3, KDI_PIXEL_ORDER);
    src.bytes = {1, 2, 3, 4, 5, 6, 0, 0};
    CExtractRGBElementFromColor ex;
    for (int plane = 0; plane < 3; ++plane) {
        Picture dst(2, 1, 8, 1, KDI_LINE_ORDER);
        ex.Rect(&dst.info, &src.info, plane);
        EXPECT_EQ(dst.at8(0, 0), 1 + plane);
        EXPECT_EQ(dst.at8(1, 0), 4 + plane);
    }
    Picture dst(2, 1, 8, 1, KDI_LINE_ORDER);
    // A plane number past 2 writes nothing, so the target keeps its zeros.
    ex.Rect(&dst.info, &src.info, 3);
    EXPECT_EQ(dst.at8(0, 0), 0);
}

}  // namespace
