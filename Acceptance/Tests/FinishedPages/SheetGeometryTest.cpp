// Sheets fed straight or slanted come out of Pellora's job straight, at their own size, with
// no dark line left along an edge of the page.
#include <gtest/gtest.h>

#include <cmath>

#include "JobOutput.h"
#include "PageMeasures.h"
#include "PelScanSettingMdl.h"
#include "Programs.h"

using namespace acceptance;

namespace {

struct SheetCase {
    const char* name;
    const char* sheet;
    double slant;  // degrees on the feed
    double widthMm, heightMm;
};

constexpr double kDpi = 300;
constexpr double kMaxResidualDegrees = 0.1;
constexpr double kMeanResidualDegrees = 0.05;
constexpr double kSizeToleranceMm = 1.0;

// Scans the sheets in one simplex grey job into one TIFF file; its pages, or a failure.
std::vector<Page> ScanInOneJob(const std::vector<SheetCase>& cases, std::string* failure) {
    QStringList sheets;
    for (const SheetCase& c : cases) sheets << SampleSheet(QLatin1String(c.sheet), false, c.slant);
    return ScanGreyIntoOneTiff(sheets, PelScanSettingMdl::SideOne, failure);
}

void ExpectStraightAndSized(const std::vector<SheetCase>& cases, const std::vector<Page>& pages) {
    ASSERT_EQ(pages.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const SheetCase& c = cases[i];
        const Page& page = pages[i];
        SCOPED_TRACE(c.name);
        EXPECT_LE(std::fabs(ContentAngle(page)), kMaxResidualDegrees) << "the text lines lean";
        EXPECT_NEAR(WidthMm(page, kDpi), c.widthMm, kSizeToleranceMm);
        EXPECT_NEAR(HeightMm(page, kDpi), c.heightMm, kSizeToleranceMm);
        EXPECT_EQ(DarkEdges(page), std::vector<std::string>{}) << "dark lines along the page's edges";
    }
}

void ExpectStraightOnAverage(const std::vector<Page>& pages) {
    double sum = 0;
    for (const Page& page : pages) sum += std::fabs(ContentAngle(page));
    EXPECT_LE(sum / double(pages.size()), kMeanResidualDegrees) << "the text lines lean on average";
}

}  // namespace

// A5 fits the feed at every slant a feeder lets through.
TEST(SheetGeometry, SlantedSheetsComeOutStraightAtTheirSize) {
    const std::vector<SheetCase> cases = {
        {"A5 at -10 degrees", "a5-notice", -10, 148, 210}, {"A5 at -4 degrees", "a5-notice", -4, 148, 210},
        {"A5 straight", "a5-notice", 0, 148, 210},         {"A5 at 2.5 degrees", "a5-notice", 2.5, 148, 210},
        {"A5 at 7 degrees", "a5-notice", 7, 148, 210},     {"A5 at 10 degrees", "a5-notice", 10, 148, 210},
    };
    std::string failure;
    const std::vector<Page> pages = ScanInOneJob(cases, &failure);
    ASSERT_FALSE(pages.empty()) << failure;
    ExpectStraightAndSized(cases, pages);
    ExpectStraightOnAverage(pages);
}

// Every other size at the slants the feed lets it through: A4 fills the feed but for about a
// degree either way; cards and receipts go through at any slant a feeder allows.
TEST(SheetGeometry, SlantedSheetsOfEverySizeComeOutStraight) {
    const std::vector<SheetCase> cases = {
        {"A4 at -1 degree", "a4-report", -1, 210, 297},   {"A4 at 1 degree", "a4-report", 1, 210, 297},
        {"card at -10 degrees", "card", -10, 85, 55},     {"card at -3 degrees", "card", -3, 85, 55},
        {"card at 5 degrees", "card", 5, 85, 55},         {"card at 10 degrees", "card", 10, 85, 55},
        {"receipt at -10 degrees", "receipt", -10, 80, 300}, {"receipt at 4 degrees", "receipt", 4, 80, 300},
        {"receipt at 10 degrees", "receipt", 10, 80, 300},
    };
    std::string failure;
    const std::vector<Page> pages = ScanInOneJob(cases, &failure);
    ASSERT_FALSE(pages.empty()) << failure;
    ExpectStraightAndSized(cases, pages);
    ExpectStraightOnAverage(pages);
}

TEST(SheetGeometry, StraightSheetsOfEverySizeKeepNoShadowLine) {
    const std::vector<SheetCase> cases = {
        {"A4", "a4-report", 0, 210, 297},
        {"US Letter", "letter-memo", 0, 215.9, 279.4},
        {"business card", "card", 0, 85, 55},
        {"long receipt", "receipt", 0, 80, 300},
    };
    std::string failure;
    const std::vector<Page> pages = ScanInOneJob(cases, &failure);
    ASSERT_FALSE(pages.empty()) << failure;
    ExpectStraightAndSized(cases, pages);
}
