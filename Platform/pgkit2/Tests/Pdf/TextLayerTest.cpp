// Recognition through the exported calls: the invisible text layer holds the words printed
// on the page, orientation detection finds quarter turns, and the language data is checked
// when a file is opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "PdfReader.h"
#include "TextPage.h"
#include "pgkit2/pgkit2.h"

namespace {

namespace fs = std::filesystem;

// An unset TMPDIR falls back to /tmp. The names are fixed, so a later run in the same folder meets
// the files of the earlier one.
std::string tmpPath(const std::string& name) {
    const char* t = std::getenv("TMPDIR");
    return std::string(t ? t : "/tmp") + "/" + name;
}

// The system's recognition data, as the library finds it by default.
std::string systemData() {
    // The folders are tried in this order and the first one with English data wins. An empty
    // result means none was found, and SetUp turns that into a skip.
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
    // SetUp runs this before each test, so a link that is already there is kept: create_symlink
    // throws when the name exists.
    for (const char* f : {"eng.traineddata", "osd.traineddata"})
        if (!fs::exists(dir / f)) fs::create_symlink(fs::path(src) / f, dir / f);
    return dir.string();
}

// The result points into the pixels of r and owns nothing, so r has to outlive each call that gets
// it. One dpi value serves both directions.
PGK_PAGEINFO infoOf(const pgktest::RawPage& r, int kind, int dpi) {
    return PGK_PAGEINFO{r.pixels.data(), r.stride, r.width, r.height, dpi, dpi, kind, 0, 0};
}

// A word counts when w occurs anywhere in it, so "quick," still matches "quick". Case matters.
bool contains(const std::vector<std::string>& words, const std::string& w) {
    for (const std::string& s : words)
        if (s.find(w) != std::string::npos) return true;
    return false;
}

class Recognition : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip has to come before englishOnlyData, which would otherwise build links from an
        // empty source path. A skip or a failed assertion here keeps the test body from running.
        if (systemData().empty()) GTEST_SKIP() << "no English recognition data installed";
        ASSERT_EQ(PGKC_changepath(englishOnlyData().c_str()), PGK_OK);
    }
};

TEST_F(Recognition, TextLayerHoldsThePrintedWordsInvisibly) {
    const QImage text = pgktest::drawText(pgktest::sampleText(), 200);
    const pgktest::RawPage grey = pgktest::greyPage(text);
    const pgktest::RawPage bilevel = pgktest::bilevelPage(text);
    const std::string path = tmpPath("text.pdf");
    // The language of the text layer is fixed here, before the file is opened; exopen depends on
    // the mode set last.
    ASSERT_EQ(PGKC_exmodeset(PGK_MODE_COMPRESS, PGK_LANG_ENGLISH, 0), PGK_OK);
    ASSERT_EQ(PGKC_exopen(path.c_str(), PGK_OPEN_PDF_TEXT, 0), PGK_OK);
    PGK_PAGEINFO g = infoOf(grey, PGK_KIND_GRAY, 200);
    PGK_PAGEINFO b = infoOf(bilevel, PGK_KIND_BILEVEL, 200);
    // One rectangle serves both pages, which works because both are made from the same drawing.
    const PGK_RECT all{0, 0, grey.width, grey.height};
    ASSERT_EQ(PGKC_spmake(&g, &all), PGK_OK);
    ASSERT_EQ(PGKC_spmake(&b, &all), PGK_OK);
    ASSERT_EQ(PGKC_exclose(0), PGK_OK);

    const pgktest::PdfFile f = pgktest::readPdf(path);
    ASSERT_TRUE(f.valid) << f.error;
    // The count is asserted before the loop, since an empty page list would pass the loop without
    // checking anything.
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
    // No language is given, and the file is opened as plain PGK_OPEN_PDF, so the words drawn on
    // the page must stay pixels only.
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
    // Japanese with English: an English-only layer would be a wrong one.
    EXPECT_EQ(PGKC_exmodeset(PGK_MODE_PLAIN, PGK_LANG_JAPANESE | PGK_LANG_ENGLISH, 0), PGK_ERR_LOAD_MODULE);
    // English is accepted right after three refusals, so a refused language does not block the
    // next choice.
    EXPECT_EQ(PGKC_exmodeset(PGK_MODE_PLAIN, PGK_LANG_ENGLISH, 0), PGK_OK);
    // A refused mode leaves nothing to open.
    EXPECT_EQ(PGKC_exmodeset(PGK_MODE_PLAIN, PGK_LANG_TURKISH, 5), PGK_ERR_LOAD_MODULE);
    // English had been accepted just before the Turkish call. The state error shows that a refusal
    // also discards the mode that was valid until then.
    EXPECT_EQ(PGKC_exopen(tmpPath("tr.pdf").c_str(), PGK_OPEN_PDF_TEXT, 0), PGK_ERR_STATE);
}

TEST_F(Recognition, MissingLanguagesAreNamedWithTheirPackages) {
    // The folder has English only.
    const struct {
        int32_t flags, extra;
        // The expected return value: how many of the requested languages have no data. German with
        // Turkish gives 2, Japanese with English gives 1.
        int missing;
        // The language names as they must stand directly before the folder in the message.
        const char* note;
    } cases[] = {
        {PGK_LANG_ENGLISH, 0, 0, ""},
        {PGK_LANG_FRENCH, 0, 1, "French in "},
        {PGK_LANG_JAPANESE | PGK_LANG_ENGLISH, 0, 1, "Japanese in "},
        {PGK_LANG_CHINESE, PGK_LANG_EXTRA_TRADITIONAL, 1, "traditional Chinese in "},
        {PGK_LANG_GERMAN | PGK_LANG_TURKISH, 5, 2, "German, Turkish in "},
    };
    // This must be the folder SetUp handed to PGKC_changepath, because the message names the
    // folder in use.
    const std::string folder = tmpPath("tessdata-eng");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        // The buffer starts with text so that the English case proves the call writes an empty
        // string, rather than leaving the buffer alone.
        char text[300] = "untouched";
        EXPECT_EQ(PGKC_missinglanguages(c.flags, c.extra, text, sizeof text), c.missing);
        const std::string note = text;
        if (c.missing == 0) {
            EXPECT_EQ(note, "");
            continue;
        }
        // rfind with position 0 tests only the start of the string, so 0 means the message begins
        // with these words.
        EXPECT_EQ(note.rfind("No text-recognition data for ", 0), 0u) << note;
        EXPECT_NE(note.find(c.note + folder), std::string::npos) << note;
    }
    char text[300];
    // The flags are or-ed together, so the order they are written in is lost: German comes first
    // in the message although Chinese is written first here. Without the traditional flag, Chinese
    // asks for the chi-sim package.
    ASSERT_EQ(PGKC_missinglanguages(PGK_LANG_CHINESE | PGK_LANG_GERMAN, 0, text, sizeof text), 2);
    EXPECT_NE(std::string(text).find("(packages tesseract-ocr-deu, tesseract-ocr-chi-sim)"), std::string::npos) << text;
    // A short buffer gets the start of the line, closed.
    char shortText[8];
    // Eight bytes hold the seven characters of "No text" and the closing zero. The return value
    // still counts the missing languages, whatever was cut off.
    EXPECT_EQ(PGKC_missinglanguages(PGK_LANG_FRENCH, 0, shortText, sizeof shortText), 1);
    EXPECT_EQ(std::string(shortText), "No text");
    // A null buffer of size 0 asks for the count alone. A null buffer that claims a size is an
    // error and gives -1, which cannot be mistaken for a count.
    EXPECT_EQ(PGKC_missinglanguages(PGK_LANG_FRENCH, 0, nullptr, 0), 1);
    EXPECT_EQ(PGKC_missinglanguages(PGK_LANG_FRENCH, 0, nullptr, 10), -1);
}

TEST_F(Recognition, DataFolderMustHoldRecognitionData) {
    // The folder exists but holds nothing, so the refusal is about its contents and not about a
    // path that cannot be found.
    const fs::path empty = tmpPath("no-data");
    fs::create_directories(empty);
    EXPECT_EQ(PGKC_changepath(empty.c_str()), PGK_ERR_PARAM);
    EXPECT_EQ(PGKC_changepath(nullptr), PGK_ERR_PARAM);
    // The earlier folder stays in use.
    EXPECT_EQ(PGKC_exmodeset(PGK_MODE_PLAIN, PGK_LANG_ENGLISH, 0), PGK_OK);
}

// Runs one whole detection session: mode, open, detect, close. When the mode or the open is
// refused, it returns that code and leaves direction and angle as the caller set them.
int detect(const pgktest::RawPage& r, int kind, int dpi, int32_t& direction, double& angle) {
    int rc = PGKC_exmodeset(PGK_MODE_DETECT, 2, 0);
    if (rc != PGK_OK) return rc;
    rc = PGKC_exopen(nullptr, PGK_OPEN_DETECT, 0);
    if (rc != PGK_OK) return rc;
    PGK_PAGEINFO info = infoOf(r, kind, dpi);
    rc = PGKD_spdetect(&info, &direction, &angle);
    // The session is closed even when detection reports a warning or an error, or it would stay
    // open for the next test. The detection code then takes precedence over the result of closing.
    const int closed = PGKC_exclose(0);
    return rc != PGK_OK ? rc : closed;
}

TEST_F(Recognition, OrientationOfQuarterTurnedPagesIsFound) {
    const QImage text = pgktest::drawText(pgktest::sampleText(), 200);
    for (int turn : {0, 90, 180, 270}) {
        // The drawing is turned before it is converted, so the three forms below show the same
        // turned picture.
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
            // Neither -1 is an expected result, so a call that reports success without writing its
            // outputs is caught.
            int32_t direction = -1;
            double angle = -1;
            ASSERT_EQ(detect(f.raw, f.kind, 200, direction, angle), PGK_OK) << f.name << " " << turn;
            EXPECT_EQ(direction, turn) << f.name;
            // The angle is in radians and belongs to the same quarter turn as direction: 90 gives
            // about 1.5708. The tight tolerance leaves no room for a measured skew.
            EXPECT_NEAR(angle, turn * M_PI / 180.0, 1e-9) << f.name;
        }
    }
}

TEST_F(Recognition, BlankPageHasNoOrientation) {
    // One byte per pixel, 400 by 300, all at 255, so there is nothing on the page to recognise.
    pgktest::RawPage blank{std::vector<uint8_t>(400 * 300, 255), 400, 300, 400};
    int32_t direction = -1;
    double angle = -1;
    EXPECT_EQ(detect(blank, PGK_KIND_GRAY, 200, direction, angle), PGK_WARN_NO_ORIENTATION);
    // The outputs are written along with the warning: both go from -1 to 0.
    EXPECT_EQ(direction, 0);
    EXPECT_EQ(angle, 0.0);
}

TEST_F(Recognition, DetectionNeedsItsSessionAndLeavesAnOpenFileAlone) {
    const pgktest::RawPage grey = pgktest::greyPage(pgktest::drawText({"Just a line"}, 100));
    PGK_PAGEINFO info = infoOf(grey, PGK_KIND_GRAY, 100);
    int32_t direction = 0;
    double angle = 0;
    // No detection session has been opened yet, so the call is refused although its arguments are
    // valid.
    EXPECT_EQ(PGKD_spdetect(&info, &direction, &angle), PGK_ERR_STATE);
    EXPECT_EQ(PGKC_exmodeset(PGK_MODE_DETECT, 0, 0), PGK_ERR_PARAM) << "a language is required";
    ASSERT_EQ(PGKC_exmodeset(PGK_MODE_DETECT, 2, 0), PGK_OK);
    // A detection session writes no file, so passing a path is a parameter error; the valid opens
    // pass null.
    EXPECT_EQ(PGKC_exopen(tmpPath("d.pdf").c_str(), PGK_OPEN_DETECT, 0), PGK_ERR_PARAM);

    // An output file stays open across a detection session on the same thread.
    const std::string path = tmpPath("around.pdf");
    ASSERT_EQ(PGKC_exmodeset(PGK_MODE_PLAIN, 0, 0), PGK_OK);
    ASSERT_EQ(PGKC_exopen(path.c_str(), PGK_OPEN_PDF, 0), PGK_OK);
    // Choosing a new mode while around.pdf is open must neither close that file nor change it.
    ASSERT_EQ(PGKC_exmodeset(PGK_MODE_DETECT, 2, 0), PGK_OK);
    ASSERT_EQ(PGKC_exopen(nullptr, PGK_OPEN_DETECT, 0), PGK_OK);
    ASSERT_EQ(PGKC_exclose(0), PGK_OK);  // the session
    const PGK_RECT all{0, 0, grey.width, grey.height};
    // The close above ended the session opened last. This page can only be accepted if around.pdf
    // is still open beneath it.
    EXPECT_EQ(PGKC_spmake(&info, &all), PGK_OK);
    ASSERT_EQ(PGKC_exclose(0), PGK_OK);  // the file
    const pgktest::PdfFile f = pgktest::readPdf(path);
    ASSERT_TRUE(f.valid) << f.error;
    EXPECT_EQ(f.pages.size(), 1u);
}

// The names of this process's threads, by name: how many carry each.
std::map<std::string, int> threadNames() {
    std::map<std::string, int> names;
    // On Linux this folder has one entry for each thread of the process.
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        // A thread may end between the listing and this read. Its name then stays empty and it is
        // counted under the empty name.
        std::getline(comm, name);
        ++names[name];
    }
    return names;
}

// Adds up the threads whose names begin with "pgk-ocr", whatever follows, so two different worker
// names carried once each give 2.
int recognitionWorkers(const std::map<std::string, int>& names) {
    int n = 0;
    for (const auto& [name, count] : names)
        if (name.rfind("pgk-ocr", 0) == 0) n += count;
    return n;
}

// Four pages that differ in their words and in their resolution.
std::vector<pgktest::RawPage> fourPages() {
    std::vector<pgktest::RawPage> pages;
    QStringList lines = pgktest::sampleText();
    for (int i = 0; i < 4; ++i) {
        // The rotation carries over from pass to pass, so each page starts one line further into
        // the sample text.
        std::rotate(lines.begin(), lines.begin() + 1, lines.end());
        // Page 0 has up to three lines at 150 dpi, page 3 up to six at 225. Callers repeat the
        // formula 150 + 25 * i for their page info, so a change here has to be made there too.
        pages.push_back(pgktest::greyPage(pgktest::drawText(lines.mid(0, 3 + i), 150 + 25 * i)));
    }
    return pages;
}

// Writes the pages into one searchable file and returns its path, or an empty string as soon as a
// call fails. With handedAhead, the pages are first queued for recognition, before any mode is set
// or file opened here.
std::string writeFour(const std::vector<pgktest::RawPage>& pages, const std::string& name, bool handedAhead) {
    const std::string path = tmpPath(name);
    std::vector<PGK_PAGEINFO> infos;
    for (std::size_t i = 0; i < pages.size(); ++i)
        infos.push_back(infoOf(pages[i], PGK_KIND_GRAY, 150 + 25 * static_cast<int>(i)));
    if (handedAhead) {
        for (const PGK_PAGEINFO& info : infos)
            if (PGKC_sprecognize(&info, nullptr, PGK_LANG_ENGLISH, 0, 0) != PGK_OK) return {};
        // The workers run at once, at most one per core, and each is a thread of its own:
        // a worker whose tesseract started OpenMP teams would have helpers named like it.
        const auto names = threadNames();
        // These are EXPECT checks because ASSERT cannot be used in a function that returns a
        // value. hardware_concurrency may report 0, so the limit is at least 1.
        EXPECT_GE(recognitionWorkers(names), 1);
        EXPECT_LE(recognitionWorkers(names), static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    }
    if (PGKC_exmodeset(PGK_MODE_COMPRESS, PGK_LANG_ENGLISH, 0) != PGK_OK) return {};
    if (PGKC_exopen(path.c_str(), PGK_OPEN_PDF_TEXT, 0) != PGK_OK) return {};
    // The same page infos, with the same pixel pointers and a null rectangle, are used as when the
    // pages were handed ahead.
    for (const PGK_PAGEINFO& info : infos)
        if (PGKC_spmake(&info, nullptr) != PGK_OK) return {};
    if (PGKC_exclose(0) != PGK_OK) return {};
    return path;
}

TEST_F(Recognition, PagesHandedAheadMakeTheSameFileAsOneAtATime) {
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    const std::vector<pgktest::RawPage> pages = fourPages();
    // Both files are written while SOURCE_DATE_EPOCH is fixed, so that the time of writing cannot
    // make them differ.
    const std::string oneByOne = writeFour(pages, "one-by-one.pdf", false);
    const std::string ahead = writeFour(pages, "ahead.pdf", true);
    ::unsetenv("SOURCE_DATE_EPOCH");
    // The results are asserted only after the variable is removed: a failed assertion returns at
    // once and would leave it set for later tests.
    ASSERT_FALSE(oneByOne.empty());
    ASSERT_FALSE(ahead.empty());
    const std::string a = pgktest::readFile(oneByOne);
    const std::string b = pgktest::readFile(ahead);
    // Comparing inside EXPECT_TRUE keeps a failure from printing two whole PDF files; the sizes
    // are shown instead.
    EXPECT_TRUE(a == b) << "the files differ: " << a.size() << " and " << b.size() << " bytes";
    const pgktest::PdfFile f = pgktest::readPdf(ahead);
    ASSERT_TRUE(f.valid) << f.error;
    ASSERT_EQ(f.pages.size(), 4u);
    // Two files without any words could also be equal, so each page must have some.
    for (const pgktest::PdfPage& p : f.pages) EXPECT_FALSE(p.words.empty());
}

TEST_F(Recognition, TesseractStartsNoThreadsOfItsOwn) {
    // Every thread that recognised a page is one worker: none has OpenMP helpers, which
    // would carry its name.
    const std::vector<pgktest::RawPage> pages = fourPages();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const PGK_PAGEINFO info = infoOf(pages[i], PGK_KIND_GRAY, 150 + 25 * static_cast<int>(i));
        ASSERT_EQ(PGKC_sprecognize(&info, nullptr, PGK_LANG_ENGLISH, 0, 1), PGK_OK);
        for (const auto& [name, count] : threadNames()) {
            if (name.rfind("pgk-ocr", 0) == 0) {
                // This relies on the workers having names that differ from each other; two workers
                // sharing one would fail here just as a helper thread would.
                EXPECT_EQ(count, 1) << name;
            }
        }
    }
    // Orientation runs on the calling thread: it leaves the thread count as it was.
    const std::size_t before = [] {
        std::size_t n = 0;
        for (const auto& [name, count] : threadNames()) n += count;
        return n;
    }();
    int32_t direction = -1;
    double angle = 0;
    // The last page was drawn at 150 + 25 * 3 = 225 dpi.
    ASSERT_EQ(detect(pages[3], PGK_KIND_GRAY, 225, direction, angle), PGK_OK);
    std::size_t after = 0;
    for (const auto& [name, count] : threadNames()) after += count;
    // Fewer threads are accepted as well, since a worker may end between the two counts.
    EXPECT_LE(after, before);
}

TEST_F(Recognition, PagesCannotBeHandedAheadInLanguagesWithoutData) {
    const pgktest::RawPage grey = pgktest::greyPage(pgktest::drawText({"Just a line"}, 100));
    const PGK_PAGEINFO info = infoOf(grey, PGK_KIND_GRAY, 100);
    EXPECT_EQ(PGKC_sprecognize(&info, nullptr, PGK_LANG_JAPANESE, 0, 0), PGK_ERR_LOAD_MODULE);
    // One pixel wider than the page is enough to be refused.
    const PGK_RECT outside{0, 0, grey.width + 1, grey.height};
    EXPECT_EQ(PGKC_sprecognize(&info, &outside, PGK_LANG_ENGLISH, 0, 0), PGK_ERR_PARAM);
    // The last argument is 0 or 1 in the accepted calls above; 2 is out of range.
    EXPECT_EQ(PGKC_sprecognize(&info, nullptr, PGK_LANG_ENGLISH, 0, 2), PGK_ERR_PARAM);
    EXPECT_EQ(PGKC_sprecognize(nullptr, nullptr, PGK_LANG_ENGLISH, 0, 0), PGK_ERR_PARAM);
}

}  // namespace
