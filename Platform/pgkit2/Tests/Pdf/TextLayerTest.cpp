// Recognition through the exported calls: the invisible text layer holds the words printed
// on the page, orientation detection finds quarter turns, and the language data is checked
// when a file is opened.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "PdfReader.h"
#include "TextPage.h"
#include "pgkit2/pgkit2.h"

namespace {

namespace fs = std::filesystem;

std::string tmpPath(const std::string& name) {
    const char* t = std::getenv("TMPDIR");
    return std::string(t ? t : "/tmp") + "/" + name;
}

// The system's recognition data, as the library finds it by default.
std::string systemData() {
    for (const char* d : {"/usr/share/tesseract-ocr/5/tessdata", "/usr/share/tesseract-ocr/4.00/tessdata",
                          "/usr/share/tessdata"})
        if (fs::exists(fs::path(d) / "eng.traineddata")) return d;
    return {};
}

// A data folder with English and orientation data only.
std::string englishOnlyData() {
    const std::string src = systemData();
    const fs::path dir = tmpPath("tessdata-eng");
    fs::create_directories(dir);
    for (const char* f : {"eng.traineddata", "osd.traineddata"})
        if (!fs::exists(dir / f)) fs::create_symlink(fs::path(src) / f, dir / f);
    return dir.string();
}

PGK_PAGEINFO infoOf(const pgktest::RawPage& r, int kind, int dpi) {
    return PGK_PAGEINFO{r.pixels.data(), r.stride, r.width, r.height, dpi, dpi, kind, 0, 0};
}

bool contains(const std::vector<std::string>& words, const std::string& w) {
    for (const std::string& s : words)
        if (s.find(w) != std::string::npos) return true;
    return false;
}

class Recognition : public ::testing::Test {
protected:
    void SetUp() override {
        if (systemData().empty()) GTEST_SKIP() << "no English recognition data installed";
        ASSERT_EQ(PGKC_changepath(englishOnlyData().c_str()), PGK_OK);
    }
};

TEST_F(Recognition, TextLayerHoldsThePrintedWordsInvisibly) {
    const QImage text = pgktest::drawText(pgktest::sampleText(), 200);
    const pgktest::RawPage grey = pgktest::greyPage(text);
    const pgktest::RawPage bilevel = pgktest::bilevelPage(text);
    const std::string path = tmpPath("text.pdf");
    ASSERT_EQ(PGKC_exmodeset(PGK_MODE_COMPRESS, PGK_LANG_ENGLISH, 0), PGK_OK);
    ASSERT_EQ(PGKC_exopen(path.c_str(), PGK_OPEN_PDF_TEXT, 0), PGK_OK);
    PGK_PAGEINFO g = infoOf(grey, PGK_KIND_GRAY, 200);
    PGK_PAGEINFO b = infoOf(bilevel, PGK_KIND_BILEVEL, 200);
    const PGK_RECT all{0, 0, grey.width, grey.height};
    ASSERT_EQ(PGKC_spmake(&g, &all), PGK_OK);
    ASSERT_EQ(PGKC_spmake(&b, &all), PGK_OK);
    ASSERT_EQ(PGKC_exclose(0), PGK_OK);

    const pgktest::PdfFile f = pgktest::readPdf(path);
    ASSERT_TRUE(f.valid) << f.error;
    ASSERT_EQ(f.pages.size(), 2u);
    for (const pgktest::PdfPage& p : f.pages) {
        EXPECT_TRUE(p.invisibleText);
        EXPECT_TRUE(contains(p.words, "quick")) << "words: " << p.words.size();
        EXPECT_TRUE(contains(p.words, "searchable"));
        EXPECT_TRUE(contains(p.words, "Orientation"));
    }
}

TEST_F(Recognition, PagesWithoutTextLayerCarryNoWords) {
    const pgktest::RawPage grey = pgktest::greyPage(pgktest::drawText(pgktest::sampleText(), 150));
    const std::string path = tmpPath("notext.pdf");
    ASSERT_EQ(PGKC_exmodeset(PGK_MODE_PLAIN, 0, 0), PGK_OK);
    ASSERT_EQ(PGKC_exopen(path.c_str(), PGK_OPEN_PDF, 0), PGK_OK);
    PGK_PAGEINFO g = infoOf(grey, PGK_KIND_GRAY, 150);
    const PGK_RECT all{0, 0, grey.width, grey.height};
    ASSERT_EQ(PGKC_spmake(&g, &all), PGK_OK);
    ASSERT_EQ(PGKC_exclose(0), PGK_OK);
    const pgktest::PdfFile f = pgktest::readPdf(path);
    ASSERT_TRUE(f.valid) << f.error;
    EXPECT_TRUE(f.pages.at(0).words.empty());
}

TEST_F(Recognition, LanguagesWithoutDataCannotBeChosen) {
    // The folder has English only.
    EXPECT_EQ(PGKC_exmodeset(PGK_MODE_PLAIN, PGK_LANG_JAPANESE, 0), PGK_ERR_LOAD_MODULE);
    EXPECT_EQ(PGKC_exmodeset(PGK_MODE_PLAIN, PGK_LANG_CHINESE, PGK_LANG_EXTRA_TRADITIONAL), PGK_ERR_LOAD_MODULE);
    // Japanese with English: the English part is made.
    EXPECT_EQ(PGKC_exmodeset(PGK_MODE_PLAIN, PGK_LANG_JAPANESE | PGK_LANG_ENGLISH, 0), PGK_OK);
    // A refused mode leaves nothing to open.
    EXPECT_EQ(PGKC_exmodeset(PGK_MODE_PLAIN, PGK_LANG_TURKISH, 5), PGK_ERR_LOAD_MODULE);
    EXPECT_EQ(PGKC_exopen(tmpPath("tr.pdf").c_str(), PGK_OPEN_PDF_TEXT, 0), PGK_ERR_STATE);
}

TEST_F(Recognition, DataFolderMustHoldRecognitionData) {
    const fs::path empty = tmpPath("no-data");
    fs::create_directories(empty);
    EXPECT_EQ(PGKC_changepath(empty.c_str()), PGK_ERR_PARAM);
    EXPECT_EQ(PGKC_changepath(nullptr), PGK_ERR_PARAM);
    // The earlier folder stays in use.
    EXPECT_EQ(PGKC_exmodeset(PGK_MODE_PLAIN, PGK_LANG_ENGLISH, 0), PGK_OK);
}

int detect(const pgktest::RawPage& r, int kind, int dpi, int32_t& direction, double& angle) {
    int rc = PGKC_exmodeset(PGK_MODE_DETECT, 2, 0);
    if (rc != PGK_OK) return rc;
    rc = PGKC_exopen(nullptr, PGK_OPEN_DETECT, 0);
    if (rc != PGK_OK) return rc;
    PGK_PAGEINFO info = infoOf(r, kind, dpi);
    rc = PGKD_spdetect(&info, &direction, &angle);
    const int closed = PGKC_exclose(0);
    return rc != PGK_OK ? rc : closed;
}

TEST_F(Recognition, OrientationOfQuarterTurnedPagesIsFound) {
    const QImage text = pgktest::drawText(pgktest::sampleText(), 200);
    for (int turn : {0, 90, 180, 270}) {
        const QImage page = pgktest::turned(text, turn);
        struct Form {
            const char* name;
            int kind;
            pgktest::RawPage raw;
        };
        const Form forms[] = {{"grey", PGK_KIND_GRAY, pgktest::greyPage(page)},
                              {"colour", PGK_KIND_COLOR, pgktest::colourPage(page, 200, 120)},
                              {"bi-level", PGK_KIND_BILEVEL, pgktest::bilevelPage(page)}};
        for (const Form& f : forms) {
            int32_t direction = -1;
            double angle = -1;
            ASSERT_EQ(detect(f.raw, f.kind, 200, direction, angle), PGK_OK) << f.name << " " << turn;
            EXPECT_EQ(direction, turn) << f.name;
            EXPECT_NEAR(angle, turn * M_PI / 180.0, 1e-9) << f.name;
        }
    }
}

TEST_F(Recognition, BlankPageHasNoOrientation) {
    pgktest::RawPage blank{std::vector<uint8_t>(400 * 300, 255), 400, 300, 400};
    int32_t direction = -1;
    double angle = -1;
    EXPECT_EQ(detect(blank, PGK_KIND_GRAY, 200, direction, angle), PGK_WARN_NO_ORIENTATION);
    EXPECT_EQ(direction, 0);
    EXPECT_EQ(angle, 0.0);
}

TEST_F(Recognition, DetectionNeedsItsSessionAndLeavesAnOpenFileAlone) {
    const pgktest::RawPage grey = pgktest::greyPage(pgktest::drawText({"Just a line"}, 100));
    PGK_PAGEINFO info = infoOf(grey, PGK_KIND_GRAY, 100);
    int32_t direction = 0;
    double angle = 0;
    EXPECT_EQ(PGKD_spdetect(&info, &direction, &angle), PGK_ERR_STATE);
    EXPECT_EQ(PGKC_exmodeset(PGK_MODE_DETECT, 0, 0), PGK_ERR_PARAM) << "a language is required";
    ASSERT_EQ(PGKC_exmodeset(PGK_MODE_DETECT, 2, 0), PGK_OK);
    EXPECT_EQ(PGKC_exopen(tmpPath("d.pdf").c_str(), PGK_OPEN_DETECT, 0), PGK_ERR_PARAM);

    // An output file stays open across a detection session on the same thread.
    const std::string path = tmpPath("around.pdf");
    ASSERT_EQ(PGKC_exmodeset(PGK_MODE_PLAIN, 0, 0), PGK_OK);
    ASSERT_EQ(PGKC_exopen(path.c_str(), PGK_OPEN_PDF, 0), PGK_OK);
    ASSERT_EQ(PGKC_exmodeset(PGK_MODE_DETECT, 2, 0), PGK_OK);
    ASSERT_EQ(PGKC_exopen(nullptr, PGK_OPEN_DETECT, 0), PGK_OK);
    ASSERT_EQ(PGKC_exclose(0), PGK_OK);  // the session
    const PGK_RECT all{0, 0, grey.width, grey.height};
    EXPECT_EQ(PGKC_spmake(&info, &all), PGK_OK);
    ASSERT_EQ(PGKC_exclose(0), PGK_OK);  // the file
    const pgktest::PdfFile f = pgktest::readPdf(path);
    ASSERT_TRUE(f.valid) << f.error;
    EXPECT_EQ(f.pages.size(), 1u);
}

}  // namespace
