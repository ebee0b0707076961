// One A4 page at 300 dpi through pgkit2: the PDF page without a text layer (colour as JPEG,
// grey as Flate, bi-level as CCITT G4), with a text layer (recognition included), the
// recognition alone through the library's workers, tesseract alone on the same page as its
// own command runs it, and four pages recognised at once. Times are the whole process's
// CPU and the wall clock; see README.md for the figures and the command.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <tesseract/baseapi.h>

#include "TextPage.h"
#include "pgkit2/pgkit2.h"

namespace {

constexpr int kDpi = 300;

// A full A4 page of text lines at 300 dpi.
QImage a4Text() {
    QStringList lines;
    while (lines.size() < 44) lines += pgktest::sampleText();
    return pgktest::drawText(lines.mid(0, 44), kDpi, 8.27);
}

const QImage& page() {
    static const QImage image = a4Text();
    return image;
}

std::string outPath() {
    const char* t = std::getenv("TMPDIR");
    return std::string(t ? t : "/tmp") + "/pgkit2-bench.pdf";
}

PGK_PAGEINFO info(const pgktest::RawPage& r, int kind) {
    return PGK_PAGEINFO{r.pixels.data(), r.stride, r.width, r.height, kDpi, kDpi, kind, 0, 0};
}

// Every iteration writes a page that differs in one pixel, so no recognised words are
// reused.
void stamp(pgktest::RawPage& r, int64_t n) { r.pixels[static_cast<std::size_t>(n % r.stride)] ^= 1; }

void writePages(benchmark::State& state, pgktest::RawPage raw, int kind, int mode, int openMode) {
    if (PGKC_exmodeset(mode, openMode ? PGK_LANG_ENGLISH : 0, 0) != PGK_OK ||
        PGKC_exopen(outPath().c_str(), openMode, 0) != PGK_OK) {
        state.SkipWithError("cannot open the output file");
        return;
    }
    int64_t n = 0;
    for (auto _ : state) {
        stamp(raw, ++n);
        const PGK_PAGEINFO i = info(raw, kind);
        if (PGKC_spmake(&i, nullptr) != PGK_OK) state.SkipWithError("page refused");
    }
    PGKC_exclose(0);
    state.SetItemsProcessed(state.iterations());
}

void BM_PdfPageColourJpeg(benchmark::State& s) {
    writePages(s, pgktest::colourPage(page(), 220, 140), PGK_KIND_COLOR, PGK_MODE_COMPRESS, PGK_OPEN_PDF);
}
void BM_PdfPageGreyFlate(benchmark::State& s) {
    writePages(s, pgktest::greyPage(page()), PGK_KIND_GRAY, PGK_MODE_PLAIN, PGK_OPEN_PDF);
}
void BM_PdfPageBilevelG4(benchmark::State& s) {
    writePages(s, pgktest::bilevelPage(page()), PGK_KIND_BILEVEL, PGK_MODE_PLAIN, PGK_OPEN_PDF);
}
void BM_PdfPageGreyJpegWithText(benchmark::State& s) {
    writePages(s, pgktest::greyPage(page()), PGK_KIND_GRAY, PGK_MODE_COMPRESS, PGK_OPEN_PDF_TEXT);
}

// Recognition alone, through the library's workers, one page at a time.
void BM_RecognizePage(benchmark::State& state) {
    pgktest::RawPage raw = pgktest::greyPage(page());
    int64_t n = 0;
    for (auto _ : state) {
        stamp(raw, ++n);
        const PGK_PAGEINFO i = info(raw, PGK_KIND_GRAY);
        if (PGKC_sprecognize(&i, nullptr, PGK_LANG_ENGLISH, 0, 1) != PGK_OK) state.SkipWithError("refused");
    }
    state.SetItemsProcessed(state.iterations());
}

// Four pages handed ahead at once, then waited for: the workers take them in parallel.
void BM_RecognizeFourPagesAtOnce(benchmark::State& state) {
    std::vector<pgktest::RawPage> raws(4, pgktest::greyPage(page()));
    int64_t n = 0;
    for (auto _ : state) {
        for (pgktest::RawPage& r : raws) {
            stamp(r, ++n);
            const PGK_PAGEINFO i = info(r, PGK_KIND_GRAY);
            PGKC_sprecognize(&i, nullptr, PGK_LANG_ENGLISH, 0, 0);
        }
        for (const pgktest::RawPage& r : raws) {
            const PGK_PAGEINFO i = info(r, PGK_KIND_GRAY);
            if (PGKC_sprecognize(&i, nullptr, PGK_LANG_ENGLISH, 0, 1) != PGK_OK) state.SkipWithError("refused");
        }
    }
    state.SetItemsProcessed(state.iterations() * 4);
}

// Tesseract on its own, as its command runs a page: an engine, the page, its text. Its
// OpenMP teams are left as the environment sets them (OMP_THREAD_LIMIT).
void BM_TesseractAlone(benchmark::State& state) {
    const pgktest::RawPage raw = pgktest::greyPage(page());
    tesseract::TessBaseAPI api;
    api.SetVariable("debug_file", "/dev/null");
    const char* env = std::getenv("TESSDATA_PREFIX");
    if (api.Init(env, "eng") != 0) {
        state.SkipWithError("no English data");
        return;
    }
    for (auto _ : state) {
        api.SetImage(raw.pixels.data(), raw.width, raw.height, 1, raw.stride);
        api.SetSourceResolution(kDpi);
        std::unique_ptr<char[]> text(api.GetUTF8Text());
        benchmark::DoNotOptimize(text.get());
        api.Clear();
    }
    api.End();
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_PdfPageColourJpeg)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_PdfPageGreyFlate)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_PdfPageBilevelG4)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_PdfPageGreyJpegWithText)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_RecognizePage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_RecognizeFourPagesAtOnce)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_TesseractAlone)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

int main(int argc, char** argv) {
    // The pages are drawn with Qt's fonts.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
