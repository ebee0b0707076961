// The whole finishing chain for one A4 colour duplex sheet, through the library's entry points
// as the driver calls them: the raw interleaved scan handed over in bands of one inch. "Job"
// runs every step a job preset switches on, its records built by the driver's own record
// builder from the scan settings the data source makes of the preset; the others only deskew
// and cut to the sheet (automatic size). Run at 150, 300 and 600 dpi to see whether the cost
// grows with the pixels and no faster.
//
// Process CPU time is what counts on a loaded machine. "First" runs the chain exactly once and
// is registered first, so run alone (--benchmark_filter=First) it is the first page of the
// process; the others report the pages after it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Core/ImgAlloc.h"
#include "EntryPoints.h"
#include "FinishingSheet.h"
#include "KestZQFilterRecords.h"
#include "ScanParam.h"

using namespace Kdi::Ipvex;
using namespace Kdi::Ipvex::ZQNimbo;

namespace {

// The scan settings the data source makes of a job preset (what the application sends for
// it, with the settings' defaults).
enum class Preset {
    // "Save as File", "Attach to E-mail" and "Save to Pictures": the full-automatic mode.
    // Colour or grey by the page, automatic resolution and size, deskew, both sides with blank
    // ones left out, text direction; the tone, edge emphasis (level 3) and shadow removal
    // every job has.
    Default,
    // "Notes (Documents)": the simple mode's defaults (colour, 200 dpi, automatic size, deskew,
    // blank sides left out) with text direction.
    NotesDocuments,
    // "Notes (Photos)" and a photo application's job: the simple mode's defaults.
    NotesPhotos,
};

// With `fixedResolution` the preset's steps at that resolution instead of its own (automatic
// resolution off), to see how the steps grow with the pixels.
tagScanParam presetParam(Preset preset, uint32_t fixedResolution = 0) {
    tagScanParam p;
    p.resolution = preset == Preset::Default ? 300 : 200;
    p.pixelType = preset == Preset::Default ? kPixelTypeDetect : kPixelTypeRGB;
    p.detectionMode = 1;  // colour or grey
    p.detectionThreshold = p.detectionAmount = 2;
    p.grayDetectionThreshold = p.grayDetectionAmount = 2;
    p.textEnhanceBrightness = p.textEnhanceContrast = 128;
    p.brightnessFront = p.brightnessBack = 128;
    p.contrastFront = p.contrastBack = 4;
    p.edgeEmphasis = 1 + 3 * 65536;
    p.sides = 2;
    p.detectPageSize = 1;
    p.deskew = 1;
    p.blankSkip = 1 | (10u << 16);
    p.removeShadow = 1;
    p.orientation = 1;
    p.recognizeDirection = preset == Preset::NotesPhotos ? 0 : 1;
    p.autoResolution = preset == Preset::Default ? 1 : 0;
    if (fixedResolution) {
        p.resolution = fixedResolution;
        p.autoResolution = 0;
    }
    return p;
}

// The sheet's record with the preset's steps, as the driver builds it for a sheet. The
// records it points to live in `side` and `shadow`.
Kdi::Ipvex::ZQNimbo::tagFILTERDUPLEXINFO jobRecord(const finishtest::Sheet& sheet, const tagScanParam& p,
                                                 kestzq::SSideRecords side[2], tagREMOVESHADOWINFO& shadow) {
    tagFILTERDUPLEXINFO rec = sheet.record();
    kestzq::BuildNormalFilterInfo(p, false, false, side[0], rec.FrontNormalFilterInfo);
    kestzq::BuildNormalFilterInfo(p, true, false, side[1], rec.BackNormalFilterInfo);
    if (!rec.FrontNormalFilterInfo.pBlankPageInfo) rec.BackNormalFilterInfo.pBlankPageInfo = nullptr;
    if (!rec.FrontNormalFilterInfo.pTextImageDirectionInfo) rec.BackNormalFilterInfo.pTextImageDirectionInfo = nullptr;
    const kestzq::SOutputDepth depth = kestzq::OutputDepth(p.pixelType);
    rec.OutImageInfo.lBps = depth.bits;
    rec.OutImageInfo.lSpp = depth.samples;
    rec.OutImageInfo.lXResolution = rec.OutImageInfo.lYResolution = int32_t(p.resolution);
    rec.OutImageInfo.lWidth = rec.OutImageInfo.lWidth * int32_t(p.resolution) / rec.RawImageInfo.lXResolution;
    rec.OutImageInfo.lHeight = rec.OutImageInfo.lHeight * int32_t(p.resolution) / rec.RawImageInfo.lYResolution;
    if (p.removeShadow) {
        shadow = sheet.shadowRecord();
        rec.FrontSpecialFilterInfo.pRemoveShadowInfo = &shadow;
        rec.BackSpecialFilterInfo.pRemoveShadowInfo = &shadow;
    }
    return rec;
}

// One sheet through the chain: the default chain (deskew and automatic size) or a preset's.
int finishSheet(finishtest::Sheet& sheet, const tagScanParam* job, CImg& front, CImg& back) {
    if (!job) return sheet.finish(front, back);
    // Built afresh for every sheet: the chain writes its verdicts into the records.
    kestzq::SSideRecords side[2];
    tagREMOVESHADOWINFO shadow{};
    const tagFILTERDUPLEXINFO rec = jobRecord(sheet, *job, side, shadow);
    return sheet.finish(front, back, rec);
}

// FNV-1a over both pages' rows (their padding left out), folded to 32 bits so that the
// counter, a double, shows it exactly.
uint32_t pagesDigest(const CImg& front, const CImg& back) {
    uint64_t h = 14695981039346656037ull;
    for (const CImg* page : {&front, &back}) {
        if (page->isNull()) continue;
        const auto* info = static_cast<const Kdi::tagIMAGEINFO*>(*page);
        const bool lineOrder = info->ulRGBOrder == Kdi::LINE_ORDER;
        const int32_t rows = info->lHeight * (lineOrder ? info->lSpp : 1);
        const std::size_t rowBytes = (std::size_t(info->lWidth) * info->lBps * (lineOrder ? 1 : info->lSpp) + 7) / 8;
        for (int32_t y = 0; y < rows; ++y) {
            const unsigned char* row = info->pImage + std::size_t(y) * std::size_t(info->lSync);
            for (std::size_t i = 0; i < rowBytes; ++i) h = (h ^ row[i]) * 1099511628211ull;
        }
    }
    return uint32_t(h ^ (h >> 32));
}

void finishing(benchmark::State& state, int32_t res, bool first, const tagScanParam* job = nullptr) {
    finishtest::Sheet sheet(res);
    if (!first) {
        // One page beforehand: what is measured is the pages after the first.
        CImg front, back;
        if (finishSheet(sheet, job, front, back) != 0) state.SkipWithError("finishing failed");
    }
    int32_t lastWidth = 0, lastHeight = 0, lastRes = 0, lastSamples = 0;
    CImg front, back;
    const std::size_t freshBefore = ImgAlloc::freshBuffers();
    for (auto _ : state) {
        front = CImg();
        back = CImg();
        const int rc = finishSheet(sheet, job, front, back);
        if (rc != 0 || front.isNull() || back.isNull()) state.SkipWithError("finishing failed");
        lastWidth = front.getWidth();
        lastHeight = front.getHeight();
        lastRes = static_cast<const Kdi::tagIMAGEINFO*>(front)->lXResolution;
        lastSamples = front.getSpp() * front.getBps();
        benchmark::DoNotOptimize(front);
        benchmark::DoNotOptimize(back);
    }
    state.counters["sides"] = benchmark::Counter(2 * state.iterations());
    state.counters["per_side_s"] =
        benchmark::Counter(2 * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["Mpx_side"] = double(sheet.sidePixels()) / 1e6;
    state.counters["fresh_bufs"] = double(ImgAlloc::freshBuffers() - freshBefore);
    // The pages' bytes, to show that a faster chain still makes the same pages.
    state.counters["pages_fnv"] = double(pagesDigest(front, back));
    state.counters["out_w"] = lastWidth;
    state.counters["out_h"] = lastHeight;
    if (job) {
        state.counters["out_dpi"] = lastRes;
        state.counters["out_bits"] = lastSamples;
    }
}

// One step of the normal chain on a finished A4 300 dpi colour page (the sheet's front): the
// step runs on a fresh copy each time, the copy not timed.
template <class Step>
void onFinishedPage(benchmark::State& state, Step step) {
    finishtest::Sheet sheet(300);
    CImg front, back;
    if (sheet.finish(front, back) != 0) state.SkipWithError("finishing failed");
    for (auto _ : state) {
        state.PauseTiming();
        CImg page(front);
        state.ResumeTiming();
        if (step(page) != 0) state.SkipWithError("the step failed");
        benchmark::DoNotOptimize(page);
    }
}

void BM_BlankPageA4Colour300(benchmark::State& s) {
    onFinishedPage(s, [](CImg& page) {
        Kdi::Ipvex::tagBLANKPAGEINFO rec{12, 5, 0, {0, 0, 0}};
        return IsBlankPage(page, &rec);
    });
}
void BM_EdgeEmphasisA4Colour300(benchmark::State& s) {
    onFinishedPage(s, [](CImg& page) {
        Kdi::Ipvex::tagEMPHASISEDGEINFO rec{8, 3};
        return EmphasisEdge(page, &rec);
    });
}

void BM_FinishA4Colour150(benchmark::State& s) { finishing(s, 150, false); }
void BM_FinishA4Colour300(benchmark::State& s) { finishing(s, 300, false); }
void BM_FinishA4Colour600(benchmark::State& s) { finishing(s, 600, false); }
void BM_FinishA4Colour300First(benchmark::State& s) { finishing(s, 300, true); }

const tagScanParam kDefaultJob = presetParam(Preset::Default);
const tagScanParam kDefaultJobAt300 = presetParam(Preset::Default, 300);
const tagScanParam kDefaultJobAt600 = presetParam(Preset::Default, 600);
const tagScanParam kNotesDocuments = presetParam(Preset::NotesDocuments);
const tagScanParam kNotesPhotos = presetParam(Preset::NotesPhotos);
void BM_JobDefaultA4Colour300First(benchmark::State& s) { finishing(s, 300, true, &kDefaultJob); }
void BM_JobDefaultA4Colour300(benchmark::State& s) { finishing(s, 300, false, &kDefaultJob); }
void BM_JobDefaultFixedA4Colour300(benchmark::State& s) { finishing(s, 300, false, &kDefaultJobAt300); }
void BM_JobDefaultFixedA4Colour600(benchmark::State& s) { finishing(s, 600, false, &kDefaultJobAt600); }
void BM_JobNotesDocumentsA4Colour300(benchmark::State& s) { finishing(s, 300, false, &kNotesDocuments); }
void BM_JobNotesPhotosA4Colour300(benchmark::State& s) { finishing(s, 300, false, &kNotesPhotos); }

BENCHMARK(BM_FinishA4Colour300First)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1);
BENCHMARK(BM_JobDefaultA4Colour300First)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1);
BENCHMARK(BM_JobDefaultA4Colour300)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_JobDefaultFixedA4Colour300)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_JobDefaultFixedA4Colour600)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_JobNotesDocumentsA4Colour300)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_JobNotesPhotosA4Colour300)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_FinishA4Colour150)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_FinishA4Colour300)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_FinishA4Colour600)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_BlankPageA4Colour300)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_EdgeEmphasisA4Colour300)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
