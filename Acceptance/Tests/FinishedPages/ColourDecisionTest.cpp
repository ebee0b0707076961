// Automatic colour decides page by page: the page with a colour logo stays colour, text
// pages become grey or black and white, the same kind for the same kind of content.
#include <gtest/gtest.h>

#include "JobOutput.h"
#include "PageMeasures.h"
#include "PelScanSettingMdl.h"
#include "Programs.h"

using namespace acceptance;

TEST(ColourDecision, LogoPagesStayColourTextPagesDoNot) {
    std::string failure;
    const std::vector<Page> pages = ScanIntoOneTiff({SampleSheet(QStringLiteral("a4-letter"), false),
                                                     SampleSheet(QStringLiteral("a4-report")),
                                                     SampleSheet(QStringLiteral("letter-memo")),
                                                     SampleSheet(QStringLiteral("card"))},
                                                    [](PelScanSettingMdl& scan) {
                                                        scan.setScnStColType(PelScanSettingMdl::ColAuto);
                                                        scan.setScnStReaderSideType(PelScanSettingMdl::SideOne);
                                                    },
                                                    &failure);
    ASSERT_EQ(pages.size(), 4u) << failure;

    EXPECT_STREQ(KindName(pages[0].kind), "colour") << "the letter with its logo";
    EXPECT_GT(ColourShare(pages[0]), 0.002) << "the logo's colour";
    EXPECT_STREQ(KindName(pages[3].kind), "colour") << "the card with its logo";
    EXPECT_STRNE(KindName(pages[1].kind), "colour") << "the text report";
    EXPECT_STRNE(KindName(pages[2].kind), "colour") << "the text memo";
    EXPECT_STREQ(KindName(pages[1].kind), KindName(pages[2].kind)) << "two text pages, one decision";
}
