// A turned sheet scanned through the virtual scanner's sensor model: the library is
// calibrated through its entry points as the driver does it, then the raw page goes through
// the model pipeline with the side's shading record, corner detection, deskew and automatic
// size, as the data source hands it over.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "CalibrationDriver.h"
#include "GeometryFixtures.h"

using namespace geotest;
using namespace Kdi::Ipvex::ZQNimbo;
using calibtest::Driver;
using calibtest::ScanSettings;
using VirtualScanner::ScanRequest;
using VirtualScanner::SensorConfig;
using VirtualScanner::VirtualSensor;

namespace {

// The calibration's resolution; the page is scanned at it and put out at half of it.
constexpr int32_t kRes = 300;
constexpr int32_t kLines = 1350;
// A 3 x 3.5 inch sheet turned by 2.5 degrees on a 4 inch wide feed.
const Sheet kCard{600, 630, 900, 1050, 2.5};
constexpr double kPaper = 0.75, kBacking = 0.6, kShadow = 0.15;
constexpr int32_t kBottomMargin = 170;  // lines read after the sheet (it ends near line 1180)

double reflectance(int32_t x, int32_t y) {
    const double cx = x + 0.5, cy = y + 0.5;
    if (kCard.inside(cx, cy)) return kPaper;
    const double t = kCard.beyondTop(cx, cy), b = kCard.beyondBottom(cx, cy);
    return (t > 0 && t <= 4) || (b > 0 && b <= 4) ? kShadow : kBacking;
}

TEST(SensorModelScan, TurnedSheetComesOutUprightAndCut) {
    SensorConfig config;
    config.maxWidth1200 = 4800;
    VirtualSensor sensor(config);
    Driver driver(sensor, ScanSettings{"simplex grey 300", false, kRes, false, {0, 0}, {0, 0}}, true);
    ASSERT_EQ(driver.calibrate(), 0);

    ScanRequest req;
    req.windows = 1;
    req.xResolution = kRes;
    req.colour = false;
    sensor.setLampSelection(0, 0, 0);
    const auto bytesIn = sensor.pageLines(req, [](int, int32_t x, int32_t y, int) { return reflectance(x, y); }, 0,
                                          kLines);
    const int32_t n = sensor.pixelsPerSide(kRes);
    ASSERT_EQ(n, 1200);

    for (bool autoSize : {true, false}) {
        SCOPED_TRACE(autoSize ? "deskew and automatic size" : "deskew alone");
        CImg raw;
        ASSERT_TRUE(raw.createImg(n, kLines, n, 8, 1, Kdi::LINE_ORDER, kRes, kRes));
        std::memcpy(ipvextest::info(raw).pImage, bytesIn.data(), bytesIn.size());

        tagDETECT4POINTSINFO points;
        std::memset(&points, 0, sizeof points);
        points.ulSize = 100;
        points.lBottomMargin = kBottomMargin;
        tagFILTERSIMPLEXINFO rec = pipetest::simplexRecord(n, kLines, kRes);
        rec.OutImageInfo = pipetest::descriptor(n / 2, kLines / 2, kRes / 2);
        rec.NormalFilterInfo.bSkewCorrection = 1;
        rec.NormalFilterInfo.bAutoSize = autoSize ? 1 : 0;
        rec.SpecialFilterInfo.pShadingInfo = &driver.rec[0];
        rec.SpecialFilterInfo.pDetect4PointsInfo = &points;

        CImg out;
        ASSERT_EQ(Kdi::Ipvex::ZQNimbo::FilterSimplex(out, raw, &rec), 0);
        ASSERT_FALSE(out.isNull());
        const int w = out.getWidth(), h = out.getHeight();
        EXPECT_NEAR(points.LeftTop.x, kCard.corner(0).x / 2, 4);
        EXPECT_NEAR(points.LeftTop.y, kCard.corner(0).y / 2, 4);
        EXPECT_NEAR(points.RightBottom.x, kCard.corner(2).x / 2, 4);
        EXPECT_NEAR(points.RightBottom.y, kCard.corner(2).y / 2, 4);
        if (autoSize) {
            EXPECT_NEAR(w, kCard.w / 2, 4);
            EXPECT_NEAR(h, kCard.h / 2, 4);
        } else {
            ASSERT_EQ(w, n / 2);
            ASSERT_EQ(h, kLines / 2);
        }
        // The sheet fills the paper rectangle at the top left, shaded flat.
        const uint8_t paper = px(out, 150, 175);
        EXPECT_NEAR(paper, kPaper / config.targetReflectance * 269, 8);
        for (int y = 10; y < 340; y += 30)
            for (int x = 10; x < 290; x += 30) ASSERT_NEAR(px(out, x, y), paper, 6) << x << "," << y;
        if (!autoSize) {
            // Outside the paper: the platen colour, one level everywhere, not the paper.
            const uint8_t platen = px(out, w - 5, 5);
            EXPECT_GT(std::abs(platen - paper), 10);
            for (int y = 5; y < h; y += 40) EXPECT_EQ(px(out, w - 5, y), platen) << y;
            for (int x = 5; x < w; x += 40) EXPECT_EQ(px(out, x, h - 5), platen) << x;
        }
    }
}

}  // namespace
