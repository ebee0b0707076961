// With automatic resolution a page's resolution follows what is printed on it: the same sheet
// fed straight or at a slant comes out of the default job's settings at one resolution, so a
// document of such sheets does not mix resolutions.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "JobOutput.h"
#include "PageMeasures.h"
#include "PelScanSettingMdl.h"
#include "Programs.h"

using namespace acceptance;

namespace {

struct FeedCase {
    const char* sheet;  // a sample sheet, or a virtual-scanner sheet ("gen:...")
    double slant;       // degrees on the feed
    double widthMm;
    int pages;          // printed sides: the blank backs are left out
};

constexpr double kSizeToleranceMm = 1.0;

QString FeedSheet(const FeedCase& c) {
    const QString name = QLatin1String(c.sheet);
    if (!name.startsWith(QLatin1String("gen:"))) return SampleSheet(name, false, c.slant);
    return c.slant == 0 ? name : name + QLatin1Char('@') + QString::number(c.slant);
}

}  // namespace

TEST(AutomaticResolution, ASheetComesOutAtOneResolutionAtEverySlant) {
    // The virtual scanner's text pages, printed on both sides, have strokes whose fineness
    // the measure judges near the line between two resolutions; A4 fits the feed up to about
    // one degree either way, A5 at every slant a feeder lets through.
    const std::vector<FeedCase> cases = {
        {"gen:text:1", -1, 210, 2},  {"gen:text:1", 0, 210, 2},  {"gen:text:1", 1, 210, 2},
        {"a5-notice", -10, 148, 1},  {"a5-notice", -4, 148, 1},  {"a5-notice", 0, 148, 1},
        {"a5-notice", 2.5, 148, 1},  {"a5-notice", 10, 148, 1},
    };
    QStringList sheets;
    size_t expected = 0;
    for (const FeedCase& c : cases) {
        sheets << FeedSheet(c);
        expected += size_t(c.pages);
    }
    std::string failure;
    // The default job's scan settings: automatic colour, resolution and size, both sides with
    // blank backs left out, deskew, text direction.
    const std::vector<Page> loaded =
        ScanIntoOneTiff(sheets, [](PelScanSettingMdl& scan) { scan.setIsFullAutoMode(true); }, &failure);
    ASSERT_EQ(loaded.size(), expected) << failure;

    // Each case's pages, in feed order, with the side each shows.
    struct Seen {
        const FeedCase* feed;
        std::string side;  // the sheet and which of its printed sides
        const Page* page;
    };
    std::vector<Seen> pages;
    for (size_t i = 0, at = 0; i < cases.size(); at += size_t(cases[i].pages), ++i)
        for (int k = 0; k < cases[i].pages; ++k)
            pages.push_back({&cases[i], std::string(cases[i].sheet) + (k ? " back" : " front"), &loaded[at + size_t(k)]});
    std::map<std::string, double> straight;
    for (const Seen& s : pages)
        if (s.feed->slant == 0) straight[s.side] = s.page->xDpi;
    for (const Seen& s : pages) {
        SCOPED_TRACE(s.side + " at " + std::to_string(s.feed->slant) + " degrees");
        const Page& page = *s.page;
        ASSERT_GT(page.xDpi, 0) << "the file states no resolution";
        EXPECT_EQ(page.xDpi, straight[s.side]) << "fed straight it came out at " << straight[s.side] << " dpi";
        // The pixels agree with the stated resolution: the page is its sheet's size at it.
        EXPECT_NEAR(WidthMm(page, page.xDpi), s.feed->widthMm, kSizeToleranceMm);
    }
}
