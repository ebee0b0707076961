// The whole finishing chain for one A4 colour duplex sheet, through the library's entry points
// as the driver calls them: the raw interleaved scan handed over in bands of one inch, both
// sides deskewed and cut to the sheet (automatic size). Run at 150, 300 and 600 dpi to see
// whether the cost grows with the pixels and no faster.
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

using namespace Kdi::Ipvex;
using namespace Kdi::Ipvex::ZQNimbo;

namespace {

void finishing(benchmark::State& state, int32_t res, bool first) {
    finishtest::Sheet sheet(res);
    if (!first) {
        // One page beforehand: what is measured is the pages after the first.
        CImg front, back;
        if (sheet.finish(front, back) != 0) state.SkipWithError("finishing failed");
    }
    int32_t lastWidth = 0, lastHeight = 0;
    const std::size_t freshBefore = ImgAlloc::freshBuffers();
    for (auto _ : state) {
        CImg front, back;
        const int rc = sheet.finish(front, back);
        if (rc != 0 || front.isNull() || back.isNull()) state.SkipWithError("finishing failed");
        lastWidth = front.getWidth();
        lastHeight = front.getHeight();
        benchmark::DoNotOptimize(front);
        benchmark::DoNotOptimize(back);
    }
    state.counters["sides"] = benchmark::Counter(2 * state.iterations());
    state.counters["per_side_s"] =
        benchmark::Counter(2 * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["Mpx_side"] = double(sheet.sidePixels()) / 1e6;
    state.counters["fresh_bufs"] = double(ImgAlloc::freshBuffers() - freshBefore);
    state.counters["out_w"] = lastWidth;
    state.counters["out_h"] = lastHeight;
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

BENCHMARK(BM_FinishA4Colour300First)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1);
BENCHMARK(BM_FinishA4Colour150)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_FinishA4Colour300)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_FinishA4Colour600)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_BlankPageA4Colour300)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_EdgeEmphasisA4Colour300)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
