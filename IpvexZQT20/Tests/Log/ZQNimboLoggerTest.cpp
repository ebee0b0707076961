/*
 * Calls the record and image dumps of ZQNimboLogger with logging switched on and checks the text
 * in the log or the .kdi files written beside it. The fixture supplies an active log for each
 * test, and the last test releases it halfway to see the image dump refuse.
 */
#include <gtest/gtest.h>

#include "Log/KdiLogger.h"
#include "Log/ZQNimboLogger.h"
#include "LogTestUtil.h"
#include "TestImages.h"

using namespace ipvextest;
using Kdi::KdiLogger;
using Kdi::Ipvex::ZQNimbo::ZQNimboLogger;

namespace {

class ZQNimboLoggerTest : public ::testing::Test {
protected:
    // The empty file has to exist before createLogger is called, or logging would stay off and the
    // dumps would leave nothing to check.
    void SetUp() override {
        KdiLogger::releaseLogger();
        path = tempPath("model.log");
        writeBytes(path, {});
        KdiLogger::createLogger(path.c_str());
        ASSERT_TRUE(KdiLogger::isLogOn());
    }
    void TearDown() override { KdiLogger::releaseLogger(); }
    std::string path;
};

TEST_F(ZQNimboLoggerTest, ImageInfoDumpIsTaggedAndAligned) {
    Kdi::tagIMAGEINFO i{};
    i.lXpos = -1;
    i.lWidth = 2480;
    ZQNimboLogger::writeIMAGEINFO(&i);
    std::string text = readText(path);
    EXPECT_EQ(text.rfind("<IMAGEINFO>\n", 0), 0u);
    // Values are printed as unsigned, so -1 shows as 4294967295, and they are right-aligned to one
    // column.
    EXPECT_NE(text.find("    .lXpos                           4294967295\n"), std::string::npos);
    EXPECT_NE(text.find("    .lWidth                                2480\n"), std::string::npos);
    EXPECT_NE(text.find("</IMAGEINFO>\n"), std::string::npos);
}

TEST_F(ZQNimboLoggerTest, NormalFilterDumpFollowsVersionAndSubRecords) {
    Kdi::Ipvex::tagNORMALFILTERINFO n{};
    Kdi::Ipvex::tagGRCINFO grc{};
    grc.ulSize = 1032;
    grc.ucBrightness = 140;
    // The size announces the base form, so bDetectResolution, which lies beyond it, must not be
    // printed even though the structure has the field.
    n.ulSize = Kdi::Ipvex::NORMALFILTERINFO_SIZE_BASE;
    n.pGRCInfo = &grc;
    ZQNimboLogger::writeNORMALFILTERINFO(&n);
    std::string text = readText(path);
    EXPECT_NE(text.find("\t\t.ucBrightness"), std::string::npos);
    EXPECT_EQ(text.find("bDetectResolution"), std::string::npos);
    EXPECT_NE(text.find("</NORMALFILTERINFO>"), std::string::npos);
}

TEST_F(ZQNimboLoggerTest, KdiDumpsTakeTheFirstFreeName) {
    Kdi::Ipvex::CImg img;
    makeGrey(img, 3, 2);
    std::string prefix = tempPath("dump");
    ASSERT_TRUE(ZQNimboLogger::writeKdi(img, prefix.c_str()));
    // The same prefix again: 000 is taken now, so this dump goes to 001.
    ASSERT_TRUE(ZQNimboLogger::writeKdi(img, prefix.c_str()));
    // 52 bytes of header and 3 x 2 pixels.
    EXPECT_EQ(readBytes(prefix + "000.kdi").size(), 58u);
    EXPECT_EQ(readBytes(prefix + "001.kdi").size(), 58u);
    KdiLogger::releaseLogger();
    EXPECT_FALSE(ZQNimboLogger::writeKdi(img, prefix.c_str()));
    EXPECT_TRUE(readBytes(prefix + "002.kdi").empty());
}

}  // namespace
