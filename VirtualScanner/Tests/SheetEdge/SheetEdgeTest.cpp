// A generated sheet fed over the backing, seen through the sensor model after the library's
// calibration, and put through the library's pipeline with corner detection as the data
// source asks for it: the corners found lie where the sheet's edges are.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "CalibrationDriver.h"
#include "VirtualDevice.h"
#include "VirtualSheet.h"

using calibtest::Driver;
using Kdi::Ipvex::CImg;
using calibtest::ScanSettings;
using namespace Kdi::Ipvex::ZQNimbo;
using VirtualScanner::ScanRequest;
using VirtualScanner::SensorConfig;
using VirtualScanner::VirtualSensor;
using VirtualScanner::VirtualSheet;

namespace {

constexpr int32_t kRes = 300;
// The window starts this far (1/1200 inch) before the sheet's leading edge and goes on as far
// past its trailing edge, as the device feeds backing around a sheet.
constexpr int32_t kMargin = 300;
// The device's backing.
const double kBacking = VirtualScanner::DeviceConfig{}.backing;

struct Found {
    tagDETECT4POINTSINFO points;
    int rc;
};

// The sheet's front scanned in grey over the whole feed width and through the pipeline at
// the scanning resolution.
Found detect(const VirtualSheet& sheet) {
    SensorConfig config;
    VirtualSensor sensor(config);
    Driver driver(sensor, ScanSettings{"simplex grey", false, kRes, false, {0, 0}, {0, 0}}, true);
    EXPECT_EQ(driver.calibrate(), 0);

    const int32_t n = sensor.pixelsPerSide(kRes);
    const int32_t lines = int32_t((sheet.feedLength() + 2 * kMargin) * int64_t(kRes) / 1200);
    const double feedWidth = config.maxWidth1200;
    ScanRequest req;
    req.windows = 1;
    req.xResolution = kRes;
    req.colour = false;
    sensor.setLampSelection(0, 0, 0);
    const auto bytesIn = sensor.pageLines(
        req,
        [&](int side, int32_t x, int32_t y, int c) {
            const double fx = (x + 0.5) * 1200.0 / kRes;
            const double fy = -kMargin + (y + 0.5) * 1200.0 / kRes;
            return sheet.seenAt(side, fx, fy, c, feedWidth, kBacking);
        },
        0, lines, 0, kBacking);
    CImg raw;
    EXPECT_TRUE(raw.createImg(n, lines, n, 8, 1, Kdi::LINE_ORDER, kRes, kRes));
    std::memcpy(calibtest::info(raw).pImage, bytesIn.data(), bytesIn.size());

    Found f;
    std::memset(&f.points, 0, sizeof f.points);
    f.points.ulSize = 100;
    f.points.lTopMargin = kMargin * kRes / 1200;
    f.points.lBottomMargin = kMargin * kRes / 1200;
    tagFILTERSIMPLEXINFO rec;
    std::memset(&rec, 0, sizeof rec);
    rec.ulSize = FILTERSIMPLEXINFO_SIZE;
    Kdi::tagIMAGEINFO d{};
    d.ulSize = Kdi::IMAGEINFO_SIZE;
    d.lWidth = n;
    d.lHeight = lines;
    d.lXResolution = d.lYResolution = kRes;
    d.lBps = 8;
    d.lSpp = 1;
    rec.RawImageInfo = d;
    rec.OutImageInfo = d;
    rec.NormalFilterInfo.ulSize = Kdi::Ipvex::NORMALFILTERINFO_SIZE_FULL;
    rec.SpecialFilterInfo.ulSize = SPECIALFILTERINFO_SIZE;
    rec.SpecialFilterInfo.pShadingInfo = &driver.rec[0];
    rec.SpecialFilterInfo.pDetect4PointsInfo = &f.points;
    CImg out;
    f.rc = FilterSimplex(out, raw, &rec);
    return f;
}

// Where a point of the sheet (u across, v down from its top-left corner, 1/1200 inch) lies
// on the scan, in pixels and lines.
struct ScanPoint {
    double x, y;
};
ScanPoint onScan(const VirtualSheet& sheet, double u, double v, double feedWidth) {
    const double t = sheet.slantDegrees() * M_PI / 180.0, c = std::cos(t), s = std::sin(t);
    const double du = u - sheet.width() / 2.0, dv = v - sheet.length() / 2.0;
    const double fx = c * du - s * dv + feedWidth / 2, fy = s * du + c * dv + sheet.feedLength() / 2.0;
    return {fx * kRes / 1200.0, (fy + kMargin) * kRes / 1200.0};
}

TEST(SheetEdge, TopEdgeIsFoundWhereItIs) {
    // The shadow line the edge casts is 4 lines deep here; a level sheet's top edge is found
    // within it. A slanted sheet's corners come from lines fitted along its edges: within 8
    // lines, as the library's own sheet tests allow (4 at half this resolution).
    struct Case {
        const char* name;
        double lines;
    };
    for (const Case& c : {Case{"gen:text", 4}, Case{"gen:slant", 8}}) {
        SCOPED_TRACE(c.name);
        auto sheet = VirtualSheet::Parse(c.name, nullptr);
        ASSERT_TRUE(sheet);
        const Found f = detect(*sheet);
        ASSERT_EQ(f.rc, 0);
        const double feedWidth = SensorConfig{}.maxWidth1200;
        const ScanPoint lt = onScan(*sheet, 0, 0, feedWidth), rt = onScan(*sheet, sheet->width(), 0, feedWidth);
        EXPECT_NEAR(f.points.LeftTop.y, lt.y, c.lines);
        EXPECT_NEAR(f.points.RightTop.y, rt.y, c.lines);
        EXPECT_NEAR(f.points.LeftTop.x, lt.x, c.lines);
        EXPECT_NEAR(f.points.RightTop.x, rt.x, c.lines);
    }
}

}  // namespace
